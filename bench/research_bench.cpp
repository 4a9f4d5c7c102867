// The research library against its peers, in one run: 500 appraisals of 200
// objects each (100,000 objects with texts drawn from a vocabulary of several
// hundred words, descriptions of 20-80 words).
//   - rebuild: our build of the library (with its word index) beside copying the
//     same records with the engine alone (the floor);
//   - a word in all text fields: our search (opening the library and its word
//     index included) beside SQLite FTS5 answering the same word over the same
//     texts (opening the database included), and beside a plain scan of the
//     library table by the engine (our search without its index).
//   research_bench [--appraisals N] [--objects-each N] [--runs R]
#include <sqlite3.h>
#include <QDate>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "appraisals/create.h"
#include "measure.h"
#include "platform/clock.h"
#include "research/library.h"
#include "research/search.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using bench::inChild;
using bench::Sample;
using bench::statsOf;

namespace {

// Fills many appraisals with random words, then times the building of the research library and the
// search for one word in it, beside a plain copy, SQLite's FTS5 and a scan without the index.
// makeAppraisals writes the objects, the library is built from them, and makeFts copies the
// library's texts into SQLite, so each step needs the one before it. Most timings come from child
// processes, the last ones from whole commands run through the shell. The words are drawn from one
// generator with a fixed seed, and the clock here stands still, so the data doesn't depend on the
// day of the run.
class FixedClock : public platform::Clock {
public:
    // The same day as main hands to the building of the library.
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 14), QTime(9, 0)); }
};

// A vocabulary of appraisal words and made-up names; "sterling" among them, in
// no other word.
std::vector<QString> vocabulary(std::mt19937 &rng)
{
    // The order of the list matters: the drawing in makeAppraisals favours the front. The rotation
    // further down takes the first two words to places 38 and 39, counted from 0, and moves the 38
    // after them up by two.
    std::vector<QString> v;
    for (const char *w :
         {"silver",       "sterling",  "bowl",       "georgian",    "victorian", "oil",        "canvas",
          "portrait",     "mahogany",  "walnut",     "oak",         "chest",     "drawers",    "signed",
          "dated",        "gilt",      "frame",      "vase",        "porcelain", "glaze",      "crackle",
          "chip",         "repair",    "restored",   "original",    "finish",    "patina",     "wear",
          "minor",        "scratches", "dent",       "handle",      "lid",       "cover",      "teapot",
          "coffeepot",    "creamer",   "sugar",      "tray",        "salver",    "flatware",   "spoon",
          "fork",         "knife",     "ladle",      "candlestick", "pair",      "set",        "service",
          "pattern",      "engraved",  "monogram",   "hallmarked",  "london",    "paris",      "boston",
          "philadelphia", "american",  "english",    "french",      "chinese",   "japanese",   "export",
          "famille",      "rose",      "blue",       "white",       "landscape", "harbor",     "figures",
          "cartouche",    "carved",    "inlaid",     "veneer",      "brass",     "bronze",     "marble",
          "top",          "base",      "feet",       "ball",        "claw",      "cabriole",   "legs",
          "seat",         "back",      "arms",       "upholstered", "diamond",   "ruby",       "emerald",
          "sapphire",     "platinum",  "gold",       "karat",       "ring",      "brooch",     "necklace",
          "watch",        "movement",  "dial",       "case",        "enamel",    "cloisonne",  "jade",
          "ivory",        "bone",      "horn",       "leather",     "silk",      "wool",       "rug",
          "carpet",       "tapestry",  "quilt",      "sampler",     "print",     "etching",    "lithograph",
          "watercolor",   "drawing",   "pencil",     "ink",         "paper",     "board",      "panel",
          "sight",        "height",    "width",      "depth",       "inches",    "diameter",   "weight",
          "troy",         "ounces",    "circa",      "century",     "early",     "late",       "mid",
          "period",       "style",     "revival",    "manner",      "after",     "attributed", "school",
          "workshop",     "maker",     "mark",       "stamped",     "impressed", "incised",    "label",
          "provenance",   "estate",    "collection", "auction",     "purchased", "inherited",  "family",
          "gift",         "condition", "good",       "fair",        "excellent", "poor",       "loss",
          "losses",       "crack",     "hairline",   "stain",       "foxing",    "fading",     "tear"})
        v.push_back(QString::fromLatin1(w));
    // "sterling" among the middling-frequent words, not the most frequent.
    std::rotate(v.begin(), v.begin() + 2, v.begin() + 40);
    // Makers' and places' names: syllables put together.
    const char *syl[] = {"ban", "cor", "del", "fin", "gar", "hol", "kem", "lor", "mar", "nel", "pen", "quin",
                         "ros", "tal", "ven", "wil", "yor", "zan", "bri", "cla", "dru", "fle", "gro", "kra"};
    // Made-up names of two or three syllables fill the list up to 600. A name may come up twice,
    // which only makes it a little more frequent.
    while (v.size() < 600) {
        QString w;
        const int n = 2 + int(rng() % 2);
        for (int i = 0; i < n; ++i) w += QString::fromLatin1(syl[rng() % 24]);
        // With the searched word inside no other, a search for whole words and one for parts of
        // words find the same rows.
        if (!w.contains(QLatin1String("sterling"))) v.push_back(w);
    }
    return v;
}

bool makeAppraisals(const fs::path &root, int appraisals, int each)
{
    FixedClock clock;
    std::mt19937 rng(7);
    const auto words = vocabulary(rng);
    // Each place is drawn 0.98 times as often as the one before: the first word comes up in 2% of
    // the draws, "sterling" at place 39 in about 0.9%.
    std::geometric_distribution<int> pick(0.02);  // some words much more frequent than others
    // The distribution has no upper end, so the remainder brings a draw past the last word back
    // into the list.
    auto word = [&]() { return words[std::size_t(pick(rng)) % words.size()]; };
    auto sentence = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i) s += word() + QLatin1Char(' ');
        return s.trimmed();
    };
    for (int a = 1; a <= appraisals; ++a) {
        // Padded with zeros to four digits, as in Client0001.
        const QString name = QStringLiteral("Client%1").arg(a, 4, 10, QLatin1Char('0'));
        if (!appraisals::createAppraisal(root, name, {}, clock)) return false;
        // The table is held by the loop body alone, so it is closed before the next appraisal is
        // made.
        auto t = xbase::Table::open(store::tablePath(store::appraisalFolder(root, name), "object"),
                                    xbase::OpenMode::Exclusive);
        if (!t) return false;
        for (int i = 1; i <= each; ++i) {
            store::RecordWriter w(**t);
            // Number and id start again at 1 in every appraisal; the guid joins both counters, as
            // in {3-17}, and is different for each object. Descriptions have 20 to 80 words, and
            // values run from 10.00 to 20,009.99.
            w.integer("serialno", i)
                .integer("id", i)
                .text("app_id", name)
                .text("guid", QStringLiteral("{%1-%2}").arg(a).arg(i))
                .text("type", sentence(2 + int(rng() % 3)))
                .text("material", sentence(2 + int(rng() % 2)))
                .text("descriptio", sentence(20 + int(rng() % 61)))
                .text("maker", sentence(2))
                .text("condition", sentence(5 + int(rng() % 6)))
                .text("measure", sentence(3))
                .text("category", word())
                .text("subcat", word())
                .text("title", sentence(3))
                .money("value", store::Money::fromCents(1000 + rng() % 2000000));
            if (!w.append()) return false;
        }
    }
    return true;
}

// The floor of a build: the same object records copied by the engine into one
// table of the library's layout.
bool copyWithEngine(const fs::path &root, const fs::path &into)
{
    // The copy takes the library's field list and nothing else, so no index is made along with it.
    const store::TableDef *def = store::findTable("objectarchive");
    if (!xbase::Table::create(into / "copy.dbf", def->fields)) return false;
    auto to = xbase::Table::open(into / "copy.dbf", xbase::OpenMode::Exclusive);
    if (!to) return false;
    auto reg = appraisals::readRegister(root);
    if (!reg) return false;
    for (const auto &row : *reg) {
        // The appraisal of this name is left out, however its letters are cased.
        if (row.name.toUpper() == QLatin1String("SAMPLE")) continue;
        auto from = xbase::Table::open(store::tablePath(store::appraisalFolder(root, row.name), "object"),
                                       xbase::OpenMode::ReadOnly);
        if (!from) return false;
        // Pairs of field numbers, source and target, found once for each appraisal so that no
        // names are looked up for each record. A field the library lacks, or has with another
        // type, is not copied.
        std::vector<std::pair<int, int>> pairs;
        for (int i = 0; i < (*from)->fieldCount(); ++i) {
            const int j = (*to)->fieldIndex((*from)->field(i).spec.name);
            if (j >= 0 && (*to)->field(j).spec.type == (*from)->field(i).spec.type) pairs.emplace_back(i, j);
        }
        for (std::uint32_t r = 1; r <= (*from)->recordCount(); ++r) {
            if (!(*from)->go(r)) return false;
            // Only fields with a value are handed to the append; nulls are left out.
            std::vector<xbase::Assignment> values;
            for (const auto &[i, j] : pairs) {
                auto v = (*from)->get(i);
                if (!v) return false;
                if (!v->isNull()) values.emplace_back(j, *v);
            }
            if (!(*to)->append(values)) return false;
        }
    }
    return true;
}

// The library's texts in an FTS5 table, one row per library record.
bool makeFts(const fs::path &library, const fs::path &db)
{
    sqlite3 *s = nullptr;
    if (sqlite3_open(db.c_str(), &s) != SQLITE_OK) return false;
    std::string cols;
    // The columns are the library's text fields, in the order in which the loop below binds them.
    for (const auto &f : research::allTextFields()) cols += (cols.empty() ? "" : ", ") + f;
    sqlite3_exec(s, ("CREATE VIRTUAL TABLE lib USING fts5(" + cols + ")").c_str(), nullptr, nullptr, nullptr);
    // One transaction for all rows, otherwise each insert would be a commit of its own.
    sqlite3_exec(s, "BEGIN", nullptr, nullptr, nullptr);
    // One mark for each text field; the statement puts another in front for the rowid.
    std::string marks;
    for (std::size_t i = 0; i < research::allTextFields().size(); ++i) marks += i ? ",?" : "?";
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(s, ("INSERT INTO lib(rowid, " + cols + ") VALUES (?," + marks + ")").c_str(), -1, &ins,
                       nullptr);
    auto t = xbase::Table::open(library, xbase::OpenMode::ReadOnly);
    if (!t) return false;
    for (std::uint32_t r = 1; r <= (*t)->recordCount(); ++r) {
        if (!(*t)->go(r)) return false;
        // The record number serves as the rowid, so a hit in FTS5 can be traced to its library
        // record.
        sqlite3_bind_int64(ins, 1, r);
        // Parameter 1 is the rowid, so the texts start at 2.
        int k = 2;
        for (const auto &f : research::allTextFields()) {
            // SQLite expects UTF-8, and a text that can't be read goes in as an empty one. SQLite
            // is told to copy the bytes, because utf8 ends with each turn of the loop.
            const QByteArray utf8 = store::RecordReader(**t).text(f).value_or({}).toUtf8();
            sqlite3_bind_text(ins, k++, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(ins);
        // Makes the statement ready for the next record; all its parameters are then bound anew.
        sqlite3_reset(ins);
    }
    // The statement has to go before the connection: sqlite3_close refuses while one is still
    // open.
    sqlite3_finalize(ins);
    sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(s);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    const int appraisals = bench::intOption(argc, argv, "--appraisals", 500);
    const int each = bench::intOption(argc, argv, "--objects-each", 200);
    const int runs = bench::intOption(argc, argv, "--runs", 3);
    // The measured children leave through _exit, which runs no destructors, so only this process
    // removes the folder.
    QTemporaryDir tmp;
    // RESEARCH_BENCH_KEEP=1 leaves the data behind for a closer look (its folder is printed).
    if (qEnvironmentVariableIsSet("RESEARCH_BENCH_KEEP")) {
        tmp.setAutoRemove(false);
        std::printf("data in %s\n", qPrintable(tmp.path()));
    }
    const fs::path base(tmp.path().toStdString()), root = base / "appraiser";
    std::printf("research benchmark: %d appraisals of %d objects, %d runs a line\n", appraisals, each, runs);
    std::fflush(stdout);
    if (!store::install(root) || !makeAppraisals(root, appraisals, each)) {
        std::fprintf(stderr, "the appraisals could not be made\n");
        return 2;
    }

    std::vector<Sample> built, floor;
    for (int i = 0; i < runs; ++i) {
        // Every child builds into the same root, so a later run finds the library of the one
        // before in place.
        built.push_back(inChild([&] { return bool(research::buildLibrary(root, QDate(2026, 12, 14))); }));
        floor.push_back(inChild([&] {
            // The X's are replaced to give each copy a folder of its own. The folder is removed
            // when the work returns, inside the child, so the removal counts towards the copy's
            // time.
            QTemporaryDir d(QString::fromStdString((base / "floorXXXXXX").string()));
            return copyWithEngine(root, fs::path(d.path().toStdString()));
        }));
    }
    bench::compare("rebuild (library and word index)", statsOf(built), "copy", statsOf(floor));
    // Built in this process once more; makeFts and the searches below read this library.
    if (!research::buildLibrary(root, QDate(2026, 12, 14))) return 2;

    const fs::path library = store::tablePath(root / "sharedfiles", "objectarchive");
    const fs::path fts = base / "fts.db";
    if (!makeFts(library, fts)) return 2;
    research::Query q;
    research::Criterion c;
    // The FTS5 query names no column and so looks in all of them, which is the counterpart of this
    // field.
    c.field = "all";
    c.text = QStringLiteral("sterling");
    q.rows.push_back(c);
    // Opens the library on every call, so the opening is part of each timed search. Gives the
    // number of hits, or -1 when the opening or the search fails; index chooses between the word
    // index and the scan.
    auto ours = [&](bool index) {
        auto t = xbase::Table::open(library, xbase::OpenMode::ReadOnly);
        if (!t) return -1L;
        auto hits = research::run(**t, q, {index});
        return hits ? long(hits->size()) : -1L;
    };
    // Counted once outside the timing, as the answers the timed searches have to repeat.
    long oursHits = ours(true), scanHits = ours(false), ftsHits = 0;
    {
        sqlite3 *s = nullptr;
        sqlite3_open(fts.c_str(), &s);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(s, "SELECT rowid FROM lib WHERE lib MATCH 'sterling'", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) ++ftsHits;
        sqlite3_finalize(st);
        sqlite3_close(s);
    }
    // Our count and the one of FTS5 are only printed side by side; nothing below compares them.
    std::printf("hits: ours %ld, scan %ld, FTS5 %ld\n", oursHits, scanHits, ftsHits);
    std::vector<Sample> withIndex, scan, sqlite;
    for (int i = 0; i < runs; ++i) {
        withIndex.push_back(inChild([&] { return ours(true) == oursHits; }));
        // The scan is held to the count found with the index: if the two differ, the child fails
        // and the benchmark ends.
        scan.push_back(inChild([&] { return ours(false) == oursHits; }));
        sqlite.push_back(inChild([&] {
            sqlite3 *s = nullptr;
            // Each child opens the database itself, which counts towards its time and keeps a
            // connection from crossing the fork.
            if (sqlite3_open_v2(fts.c_str(), &s, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(s, "SELECT rowid FROM lib WHERE lib MATCH 'sterling'", -1, &st, nullptr);
            // The rows are stepped through to the last, so the time covers all hits and not just
            // the first.
            long n = 0;
            while (sqlite3_step(st) == SQLITE_ROW) ++n;
            sqlite3_finalize(st);
            sqlite3_close(s);
            return n == ftsHits;
        }));
    }
    bench::compare("search a word in all text fields", statsOf(withIndex), "FTS5", statsOf(sqlite));
    bench::compare("search a word in all text fields", statsOf(withIndex), "scan", statsOf(scan));

    // Whole processes, every hit printed with its text: curavel-cli beside the
    // sqlite3 shell selecting the same rows (and all their texts) from FTS5.
    std::error_code ec;
    // Found from the place of the running program: from build/bench/research_bench it leads to
    // build/src.
    const fs::path cli =
        fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "src" / "curavel-cli";
    const fs::path out = base / "out.txt";
    // Runs a command through the shell, with its output going to a file that each call writes
    // over. The shell's own start is counted on both sides. A failed command gives -1 seconds as a
    // mark, and no memory is measured here.
    auto process = [&](const std::string &command) {
        const auto start = bench::Clock::now();
        const int rc = std::system((command + " > '" + out.string() + "' 2>/dev/null").c_str());
        return Sample{rc == 0 ? bench::since(start) : -1.0, 0};
    };
    // The single quotes keep a path with blanks together as one argument.
    const std::string ourCommand =
        "'" + cli.string() + "' --data '" + root.string() + "' research search sterling";
    const std::string theirCommand =
        "sqlite3 '" + fts.string() + "' \"SELECT rowid, * FROM lib WHERE lib MATCH 'sterling';\"";
    std::vector<Sample> ourProcess, theirProcess;
    for (int i = 0; i < runs; ++i) {
        ourProcess.push_back(process(ourCommand));
        theirProcess.push_back(process(theirCommand));
    }
    // Ends with 0 all the same: the results above are already printed, and only this last
    // comparison needs the two outside programs.
    if (ourProcess.front().seconds < 0 || theirProcess.front().seconds < 0) {
        std::printf("  (curavel-cli or the sqlite3 shell failed: is the sqlite3 package installed?)\n");
        return 0;
    }
    bench::compare("search, whole process, every hit printed", statsOf(ourProcess), "sqlite3",
                   statsOf(theirProcess));
    return 0;
}
