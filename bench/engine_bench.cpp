// The table engine against SQLite on the same rows, in one run.
//
// A table shaped like the appraisal's object table (its fields and its 41 index
// tags) is filled with generated objects, then scanned, searched and reindexed;
// SQLite does the same work on a table with the same columns and 41 indexes.
//
// Fair by construction: every line runs in a child process of its own, both
// sides open their files afresh in it, and each line runs several times (the
// minimum and the median are printed, and the peak memory the work added to
// the process). Both sides are durable where they write: our sync() forces
// the files to disk, SQLite runs with synchronous=FULL and its rollback
// journal. The scan is timed in each of our open modes beside both of
// SQLite's plans (a full scan, and its index on the category), and again as
// whole processes: curavel-cli against the sqlite3 shell. Times are
// wall-clock seconds on a warm page cache; a ratio is ours / SQLite (below 1:
// we are faster).
//
// usage: engine_bench [--rows N] [--runs R] [--dir FOLDER] [--cli PATH]
// (ENGINE_BENCH_KEEP=1 leaves the tables in the folder)
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "measure.h"
#include "xbase/table.h"

using namespace xbase;
using bench::Sample;
using bench::Stats;
using bench::statsOf;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// These three lists run in parallel: entry i names a memo field, the C(200) column that holds the
// start of its text, and the tag on that column. Entry 9, for instance, is features, ifeature and
// feature. Row::memo and Row::index use the same positions, so an entry has to be added, moved or
// removed in all three at once, along with the count 21 used in the loops.
const char *kMemoNames[] = {"type",    "material", "date",       "origin",   "maker",      "inscript",
                            "title",   "subject",  "descriptio", "features", "provenance", "condition",
                            "measure", "flex1",    "flex2",      "flex3",    "flex4",      "flex5",
                            "flex6",   "flex7",    "flex8"};
const char *kIndexNames[] = {"itype",    "imat",   "idate",    "iorigin", "imaker", "iinsc",  "ititle",
                             "isubject", "idesc",  "ifeature", "iprov",   "icond",  "imeas",  "iflex1",
                             "iflex2",   "iflex3", "iflex4",   "iflex5",  "iflex6", "iflex7", "iflex8"};
// The tag carries the memo's plain name, or nearly so, but its key is the C(200) column: tag
// "type" is built on itype, not on the memo type.
const char *kTagOfIndex[] = {"type",    "material", "date",       "origin",  "maker",      "inscript",
                             "title",   "subject",  "descriptio", "feature", "provenance", "condition",
                             "measure", "flex1",    "flex2",      "flex3",   "flex4",      "flex5",
                             "flex6",   "flex7",    "flex8"};

// Builds the field list that parseFieldList() reads in appendOurs. The 21 C(200) columns dominate
// the record: 21 x 200 = 4200 bytes however short the texts are, so 100000 rows make a table file
// of more than 420 MB, which is what the scans have to get through.
std::string fieldList()
{
    std::string f =
        "serialno N(10,0), guid C(38), app_id C(30), cappserial C(40), appraiser C(35), id N(9,0), id_own "
        "C(20), "
        "chapter C(30), category C(30), subcat C(30), idxentry C(100), sort_key C(60), value Y, val1 Y, val2 "
        "Y, "
        "val3 Y, val4 Y, quantity N(10,2)";
    for (const char *m : kMemoNames) f += std::string(", ") + m + " M";
    for (const char *i : kIndexNames) f += std::string(", ") + i + " C(200)";
    return f;
}

// One index, with its key written twice: vfp in the engine's expression language and sqlite in
// SQL. The pointers refer to string literals, so copying a TagSpec is cheap and nothing has to be
// freed.
struct TagSpec {
    const char *name, *vfp, *sqlite;
};

// Gives both engines the same set of indexes: 20 listed here plus one for each of the 21 text
// columns, 41 in all, the number the headings print. A tag added here reaches both sides, but its
// two key expressions have to order the rows alike. In chapter_id, printf('%10d') stands in for
// STR(), which pads to ten places: id 42 becomes eight blanks and "42".
std::vector<TagSpec> objectTags()
{
    std::vector<TagSpec> t = {
        {"app_id", "app_id", "app_id"},
        {"id", "id", "id"},
        {"id_own", "UPPER(id_own)", "upper(id_own)"},
        {"serialno", "serialno", "serialno"},
        {"sort_key", "sort_key", "sort_key"},
        {"category", "category", "category"},
        {"subcat", "subcat", "subcat"},
        {"catsub", "category + subcat", "category || subcat"},
        {"idxentry", "idxentry", "idxentry"},
        {"value", "value", "value"},
        {"chapter", "chapter", "chapter"},
        {"chacat", "chapter + category", "chapter || category"},
        {"chacatscat", "chapter + category + subcat", "chapter || category || subcat"},
        {"cha_own", "chapter + id_own", "chapter || id_own"},
        {"chapterid", "chapter + id_own", "chapter || id_own"},
        {"chcascid", "chapter + category + subcat + id_own", "chapter || category || subcat || id_own"},
        {"chacatid", "chapter + category + id_own", "chapter || category || id_own"},
        {"catsubid", "category + subcat + id_own", "category || subcat || id_own"},
        {"categoryid", "category + id_own", "category || id_own"},
        {"chapter_id", "chapter + STR(id)", "chapter || printf('%10d', id)"},
    };
    for (int i = 0; i < 21; ++i) t.push_back({kTagOfIndex[i], kIndexNames[i], kIndexNames[i]});
    return t;
}

// One generated record, held in memory in neutral form so that both loaders take their input from
// the same vector and no generating time falls into a timed run.
struct Row {
    long serialno;
    std::string guid, app_id, cappserial, appraiser, id_own, chapter, category, subcat, idxentry, sort_key;
    long id;
    std::int64_t value;  // ten-thousandths
    double quantity;
    std::string memo[21];
    std::string index[21];
};

// Builds the rows from a generator with a fixed seed. The order of the rng() calls is part of the
// data: an extra draw anywhere shifts the values that follow it, and with them the number of
// records the scan finds.
std::vector<Row> makeRows(int n)
{
    std::mt19937 rng(2026);
    const char *words[] = {"silver",   "sterling", "bowl",  "Georgian", "oil",    "canvas",
                           "portrait", "mahogany", "chest", "drawers",  "signed", "dated",
                           "repair",   "gilt",     "frame", "vase",     "Ming",   "porcelain",
                           "hallmark", "London",   "1820",  "walnut",   "brass",  "clock"};
    const char *chapters[] = {"Fine Art", "Silver", "Furniture", "Jewelry", "Vehicles", "Ceramics", "Clocks"};
    const char *cats[] = {"Paintings", "Flatware", "Hollowware", "Case Pieces", "Seating", "Rings", "Vases"};
    // Joins random words with single blanks. The moduli 24 here and 7 for chapters and cats below
    // are the lengths of those arrays and have to follow them; too large a modulus would read past
    // the end. The longest word has 9 letters, so the four words of idxentry take at most 39
    // characters of its 100.
    auto sentence = [&](int words_) {
        std::string s;
        for (int i = 0; i < words_; ++i) {
            if (i) s += ' ';
            s += words[rng() % 24];
        }
        return s;
    };
    std::vector<Row> rows(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Row &r = rows[std::size_t(i)];
        r.serialno = i + 1;
        r.id = i + 1;
        char guid[64];
        // The pattern yields exactly 38 characters with braces and dashes
        // (1+8+1+4+1+4+1+4+1+12+1), the width of the guid field.
        std::snprintf(guid, sizeof guid, "{%08X-%04X-%04X-%04X-%012X}", unsigned(rng()),
                      unsigned(rng() & 0xFFFF), unsigned(rng() & 0xFFFF), unsigned(rng() & 0xFFFF),
                      unsigned(rng()));
        r.guid = guid;
        r.app_id = "Estate of J. Smith 2026";
        r.cappserial = r.app_id + std::to_string(r.serialno);
        r.appraiser = "Pat Example";
        r.id_own = "A-" + std::to_string(rng() % 100000);
        r.chapter = chapters[rng() % 7];
        r.category = cats[rng() % 7];
        r.subcat = sentence(1);
        r.idxentry = sentence(4);
        r.sort_key = sentence(2);
        // Whole cents in ten-thousandths: a draw of 1234567 gives 123456700, which is 12345.67.
        // The range is 0 to 49999.99, so the scan's limit of 1000 leaves out only about one record
        // in fifty.
        r.value = std::int64_t(rng() % 5000000) * 100;
        r.quantity = 1 + rng() % 12;
        for (int m = 0; m < 21; ++m) {
            // most long texts are short or empty; the description is long
            const bool filled = m == 8 || m < 3 || rng() % 5 == 0;
            if (!filled) continue;
            // Position 8 is descriptio, with 40 to 79 words; the other filled texts get 3 to 10.
            // Positions 0 to 2 are filled in every row and the rest in about one row of five.
            r.memo[m] = sentence(m == 8 ? 40 + int(rng() % 40) : 3 + int(rng() % 8));
            // Cut to the 200 characters the index column can hold, so both engines index the same
            // text.
            r.index[m] = r.memo[m].substr(0, 200);
        }
    }
    return rows;
}

// Adapts work that returns nothing to bench::inChild, which wants a success flag. The work reports
// failure by leaving the child process with exit(2), so reaching the return already means success.
Sample inChild(const std::function<void()> &work)
{
    return bench::inChild([&] {
        work();
        return true;
    });
}

// Whole processes are started by a small helper forked before the rows are
// made: a child forked from this large process would count the parent's
// memory in its own peak.
struct Launcher {
    // The caller's ends of the two pipes: requests go down toHelper and one Sample comes back on
    // fromHelper. They are -1 until start() has run, which has to happen before run().
    int toHelper = -1, fromHelper = -1;

    void start()
    {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) std::exit(2);
        // Each side closes the pipe ends it does not use. This matters most for down[1]: if the
        // helper kept its own copy of the writing end, its read would never see the end of input
        // and serve() would not return once the benchmark has gone.
        if (fork() == 0) {
            close(down[1]);
            close(up[0]);
            serve(down[0], up[1]);
            _exit(0);
        }
        close(down[0]);
        close(up[1]);
        toHelper = down[1];
        fromHelper = up[0];
    }

    // Runs argv with its output to outFile: wall time, and its peak resident size (MB).
    Sample run(const std::vector<std::string> &argv, const std::string &outFile)
    {
        // The request is a 4-byte length followed by zero-terminated strings, the output file
        // first and then argv. Running sqlite3 x.db into out.txt sends the number 21 and then 8 +
        // 8 + 5 bytes. An argument may therefore contain blanks and quotes, as the conditions do,
        // and no shell takes part.
        std::string msg = outFile + '\0';
        for (const auto &a : argv) msg += a + '\0';
        const std::uint32_t n = std::uint32_t(msg.size());
        if (write(toHelper, &n, 4) != 4 || write(toHelper, msg.data(), n) != ssize_t(n)) std::exit(2);
        Sample s;
        // Blocks until the helper answers, so two programs never run at the same time. The Sample
        // crosses the pipe as raw bytes and has to remain a plain struct without pointers or
        // strings.
        if (read(fromHelper, &s, sizeof s) != sizeof s) std::exit(2);
        return s;
    }

private:
    // The helper's loop: read a request, run the program, send back its Sample, until the pipe
    // closes. The clock starts after the request is unpacked, so the time covers fork, exec, the
    // program's work and its exit, but not the messaging.
    static void serve(int in, int out)
    {
        for (;;) {
            std::uint32_t n = 0;
            if (read(in, &n, 4) != 4) return;
            std::string msg(n, '\0');
            // A pipe may deliver fewer bytes than asked for, so the body is gathered until all n
            // have arrived.
            for (std::size_t got = 0; got < n;) {
                const ssize_t r = read(in, msg.data() + got, n - got);
                if (r <= 0) return;
                got += std::size_t(r);
            }
            std::vector<std::string> parts;
            // Every string ends with a zero byte, the last one too, so find() succeeds each time
            // and the final step puts at exactly on msg.size().
            for (std::size_t at = 0; at < msg.size();) {
                const std::size_t end = msg.find('\0', at);
                parts.push_back(msg.substr(at, end - at));
                at = end + 1;
            }
            const auto start = Clock::now();
            const pid_t pid = fork();
            if (pid == 0) {
                // Only standard output goes to the file, which "w" empties first; error messages
                // still reach the terminal. The codes 126 (no output file) and 127 (program not
                // started) are nonzero, so both count as failed runs below.
                if (!freopen(parts[0].c_str(), "w", stdout)) _exit(126);
                std::vector<char *> a;
                for (std::size_t i = 1; i < parts.size(); ++i) a.push_back(parts[i].data());
                a.push_back(nullptr);
                execvp(a[0], a.data());
                _exit(127);
            }
            int status = 0;
            struct rusage use {};
            // wait4 reports the usage of this one child. getrusage(RUSAGE_CHILDREN) would instead
            // give the largest peak of all children so far, and a small program run after a big
            // one would show the wrong figure.
            wait4(pid, &status, 0, &use);
            Sample s;
            s.seconds = seconds(start);
            // Linux gives ru_maxrss in kilobytes, hence the division to MB.
            s.peakMb = double(use.ru_maxrss) / 1024.0;
            // A negative time marks a failed run; main tests for it before it prints the line.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) s.seconds = -1;
            if (write(out, &s, sizeof s) != sizeof s) return;
        }
    }
};

std::vector<Sample> repeat(int runs, const std::function<Sample()> &one)
{
    std::vector<Sample> v;
    for (int i = 0; i < runs; ++i) v.push_back(one());
    return v;
}

// The ratio compares the fastest runs, not the medians: 0.5 s against 1.0 s prints 0.50. The flush
// shows each line as soon as it is measured, and it leaves nothing in the buffer that a child
// forked later could print a second time.
void line(const std::string &what, const Stats &ours, const Stats &sqlite)
{
    std::printf(
        "%-46s ours %8.3f (med %8.3f) s %6.0f MB | sqlite %8.3f (med %8.3f) s %6.0f MB | ratio %5.2f\n",
        what.c_str(), ours.min, ours.median, ours.peakMb, sqlite.min, sqlite.median, sqlite.peakMb,
        ours.min / sqlite.min);
    std::fflush(stdout);
}

// Accepts the three codes that mean success: OK from open, prepare and exec, and ROW or DONE from
// step. Anything else ends the process, whether that is a child or the benchmark itself.
void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

void must(const Status &st, const char *what)
{
    if (!st) {
        std::fprintf(stderr, "engine: %s: %s\n", what, st.error().text().c_str());
        std::exit(2);
    }
}

std::unique_ptr<Table> openOrDie(const fs::path &p, OpenMode mode)
{
    auto t = Table::open(p, mode);
    if (!t) {
        std::fprintf(stderr, "engine: open: %s\n", t.error().text().c_str());
        std::exit(2);
    }
    return std::move(*t);
}

// Reads run with SQLite's own cache size (a large one only slows a scan that
// fills it); writes with a 256 MB cache, which spares its B-trees spills.
sqlite3 *openDb(const fs::path &p, bool writing = false)
{
    sqlite3 *db = nullptr;
    check(db, sqlite3_open(p.c_str(), &db), "open");
    // Durable as our sync() is: every commit forced to disk.
    check(db, sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), "pragma");
    // A negative cache_size counts KiB instead of pages: 262144 KiB are 256 MB.
    if (writing)
        check(db, sqlite3_exec(db, "PRAGMA cache_size=-262144", nullptr, nullptr, nullptr), "pragma");
    return db;
}

void exec(sqlite3 *db, const std::string &sql)
{
    check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql.c_str());
}

long long countQuery(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *q = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &q, nullptr), sql);
    check(db, sqlite3_step(q), sql);
    const long long n = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    return n;
}

// Reads a tool's whole answer and strips trailing newlines and blanks, so that it can be printed
// in the middle of a line. A file that cannot be opened gives an empty string.
std::string readAll(const std::string &file)
{
    std::ifstream in(file);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

// The sections depend on their order. The last append run leaves object.dbf and object.sqlite in
// the folder, and the scans, seeks, rebuilds and size figures all work on those files; the
// children pass nothing else on to later sections.
int main(int argc, char **argv)
{
    int rows = 100000, runs = 3;
    fs::path dir = fs::temp_directory_path() / "curavel-bench";
    std::string cli;
    for (int i = 1; i + 1 < argc; ++i) {
        // The loop bound guarantees that a value follows the option. At least one run is forced,
        // since a minimum and a median need a sample.
        if (!std::strcmp(argv[i], "--rows"))
            rows = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--dir"))
            dir = argv[++i];
        else if (!std::strcmp(argv[i], "--cli"))
            cli = argv[++i];
    }
    if (cli.empty()) {
        // Beside this program in the build tree.
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        const fs::path guess = self.parent_path().parent_path() / "src" / "curavel-cli";
        if (fs::exists(guess, ec)) cli = guess.string();
    }
    Launcher launcher;
    launcher.start();
    // The folder is emptied here and, unless ENGINE_BENCH_KEEP is set, removed at the end, so
    // --dir has to name a folder that holds nothing else.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::printf("engine benchmark: %d object records, 41 index tags, %d runs a line, folder %s\n", rows, runs,
                dir.c_str());
    std::printf(
        "times: the fastest run (and the median); memory: what the work added to its process at the "
        "peak\n\n");
    const std::vector<Row> data = makeRows(rows);
    const auto tags = objectTags();
    const fs::path dbf = dir / "object.dbf";
    const fs::path dbPath = dir / "object.sqlite";
    std::vector<TagDef> defs;
    for (const auto &t : tags) defs.push_back(TagDef{t.name, t.vfp, "", false, false, false});

    // ---------------------------------------------------------------- append
    auto appendOurs = [&] {
        // Each run starts without the table, its memo file and its index file, so that repeated
        // runs do the same work.
        for (const char *ext : {".dbf", ".fpt", ".cdx"}) fs::remove(dir / (std::string("object") + ext));
        auto specs = parseFieldList(fieldList());
        must(specs.ok() ? Status() : Status(specs.error()), "field list");
        must(Table::create(dbf, *specs), "create");
        auto tp = openOrDie(dbf, OpenMode::Exclusive);
        Table &t = *tp;
        // The tags exist before the first record, so each append has to update all 41 of them;
        // building them afterwards would measure a bulk build, which is the rebuild section's job.
        must(t.createTags(defs), "tags");
        // Field numbers are looked up once, ahead of the loop, so the time per record goes into
        // appending and not into searching names.
        auto idx = [&](const char *name) { return t.fieldIndex(name); };
        const int fSerial = idx("serialno"), fGuid = idx("guid"), fApp = idx("app_id"),
                  fCapp = idx("cappserial"), fAppr = idx("appraiser"), fId = idx("id"), fOwn = idx("id_own"),
                  fChap = idx("chapter"), fCat = idx("category"), fSub = idx("subcat"),
                  fIdx = idx("idxentry"), fSort = idx("sort_key"), fValue = idx("value"),
                  fQty = idx("quantity");
        std::vector<int> fMemo, fIndex;
        for (int m = 0; m < 21; ++m) {
            fMemo.push_back(idx(kMemoNames[m]));
            fIndex.push_back(idx(kIndexNames[m]));
        }
        for (const Row &r : data) {
            std::vector<Assignment> a = {
                {fSerial, Value::number(double(r.serialno))},
                {fGuid, Value::text(r.guid)},
                {fApp, Value::text(r.app_id)},
                {fCapp, Value::text(r.cappserial)},
                {fAppr, Value::text(r.appraiser)},
                {fId, Value::number(double(r.id))},
                {fOwn, Value::text(r.id_own)},
                {fChap, Value::text(r.chapter)},
                {fCat, Value::text(r.category)},
                {fSub, Value::text(r.subcat)},
                {fIdx, Value::text(r.idxentry)},
                {fSort, Value::text(r.sort_key)},
                {fValue, Value::currency(Currency{r.value})},
                {fQty, Value::number(r.quantity)},
            };
            // Empty texts are left out of the assignment. A filled one sets two fields, the memo
            // and its index column.
            for (int m = 0; m < 21; ++m) {
                if (r.memo[m].empty()) continue;
                a.emplace_back(fMemo[std::size_t(m)], Value::text(r.memo[m]));
                a.emplace_back(fIndex[std::size_t(m)], Value::text(r.index[m]));
            }
            must(t.append(a), "append");
        }
        // Part of the timed work, as the counterpart of SQLite's COMMIT: one forced write after
        // all rows on either side.
        must(t.sync(), "sync");
    };
    auto appendSqlite = [&] {
        fs::remove(dbPath);
        sqlite3 *db = openDb(dbPath, true);
        std::string create =
            "CREATE TABLE object(serialno INTEGER, guid TEXT, app_id TEXT, cappserial TEXT, appraiser TEXT, "
            "id INTEGER, "
            "id_own TEXT, chapter TEXT, category TEXT, subcat TEXT, idxentry TEXT, sort_key TEXT, value "
            "INTEGER, "
            "quantity REAL";
        for (const char *m : kMemoNames) create += std::string(", ") + m + " TEXT";
        for (const char *i : kIndexNames) create += std::string(", ") + i + " TEXT";
        exec(db, create + ")");
        for (const auto &t : tags)
            exec(db, std::string("CREATE INDEX x_") + t.name + " ON object(" + t.sqlite + ")");
        std::string sql = "INSERT INTO object VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?";
        // 14 leading columns and 2 x 21 texts make 56 placeholders, in the order of the CREATE
        // TABLE above.
        for (int i = 0; i < 42; ++i) sql += ",?";
        sql += ")";
        sqlite3_stmt *ins = nullptr;
        check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &ins, nullptr), "prepare insert");
        // A single transaction for all rows. Without it each INSERT would commit by itself, and
        // with synchronous=FULL each would wait for the disk.
        exec(db, "BEGIN");
        for (const Row &r : data) {
            // Parameters count from 1 and c advances with each bind, so the binds below have to
            // keep the column order. SQLITE_STATIC makes SQLite use the string in place without
            // copying it; that holds because the rows in data outlive the statement.
            int c = 1;
            auto text = [&](const std::string &s) {
                sqlite3_bind_text(ins, c++, s.c_str(), int(s.size()), SQLITE_STATIC);
            };
            sqlite3_bind_int64(ins, c++, r.serialno);
            text(r.guid);
            text(r.app_id);
            text(r.cappserial);
            text(r.appraiser);
            sqlite3_bind_int64(ins, c++, r.id);
            text(r.id_own);
            text(r.chapter);
            text(r.category);
            text(r.subcat);
            text(r.idxentry);
            text(r.sort_key);
            sqlite3_bind_int64(ins, c++, r.value);
            sqlite3_bind_double(ins, c++, r.quantity);
            for (int m = 0; m < 21; ++m) text(r.memo[m]);
            for (int m = 0; m < 21; ++m) text(r.index[m]);
            check(db, sqlite3_step(ins), "insert");
            sqlite3_reset(ins);
        }
        exec(db, "COMMIT");
        sqlite3_finalize(ins);
        sqlite3_close(db);
    };
    char what[96];
    std::snprintf(what, sizeof what, "append %d records, keeping 41 tags / indexes", rows);
    line(what, statsOf(repeat(runs, [&] { return inChild(appendOurs); })),
         statsOf(repeat(runs, [&] { return inChild(appendSqlite); })));

    // ---------------------------------------------------------------- scans
    // One condition, answered by the category tag's range, and read from end
    // to end with the index plans off (SET OPTIMIZE OFF): the same work as
    // sqlite's full scan.
    const char *ourCondition = "category = 'Case' .AND. value > 1000";
    // Both SQL forms state our condition in SQLite's terms. The engine's = matches on the prefix
    // 'Case', so "Case Pieces" qualifies; here that is substr() or the range from 'Case' up to,
    // but without, 'Casf'. The value is stored in ten-thousandths, so 1000 becomes 10000000.
    const char *fullScan =
        "SELECT count(*) FROM object NOT INDEXED WHERE substr(category,1,4) = 'Case' AND value > 10000000";
    const char *indexScan =
        "SELECT count(*) FROM object WHERE category >= 'Case' AND category < 'Casf' AND value > 10000000";
    long long ourCount = 0;
    auto scanOurs = [&](OpenMode mode, bool optimize) {
        // mode and optimize are captured by copy because the returned function runs after scanOurs
        // has ended, when references to its parameters would dangle. The same goes for sql in
        // sqliteScan.
        return [&, mode, optimize] {
            auto t = openOrDie(dbf, mode);
            t->setDeletedHidden(true);
            t->setOptimize(optimize);
            auto cond = Expr::parse(ourCondition, *t);
            must(cond.ok() ? Status() : Status(cond.error()), "condition");
            auto n = t->count(&*cond);
            must(n.ok() ? Status() : Status(n.error()), "count");
            // The data is bound to contain matches at ordinary sizes, so a count of zero is
            // treated as a failed run and not as a very fast one.
            if (*n == 0) std::exit(2);
        };
    };
    {
        // Untimed: the three counts are printed side by side so that a reader can see whether both
        // engines answer the same question before comparing their times.
        auto t = openOrDie(dbf, OpenMode::ReadOnly);
        auto cond = Expr::parse(ourCondition, *t);
        ourCount = static_cast<long long>(*t->count(&*cond));
        sqlite3 *db = openDb(dbPath);
        const long long full = countQuery(db, fullScan), viaIndex = countQuery(db, indexScan);
        sqlite3_close(db);
        std::printf("  the scan finds %lld records (sqlite: %lld by a full scan, %lld through its index)\n",
                    ourCount, full, viaIndex);
    }
    auto sqliteScan = [&](const char *sql) {
        return [&, sql] {
            sqlite3 *db = openDb(dbPath);
            countQuery(db, sql);
            sqlite3_close(db);
        };
    };
    // Each SQLite plan is measured once and set against several of our open modes. scanExclusive
    // is kept as well, since the read-rate figures at the end are worked out from it.
    const Stats sqliteFull = statsOf(repeat(runs, [&] { return inChild(sqliteScan(fullScan)); }));
    const Stats sqliteIndexed = statsOf(repeat(runs, [&] { return inChild(sqliteScan(indexScan)); }));
    const Stats scanExclusive =
        statsOf(repeat(runs, [&] { return inChild(scanOurs(OpenMode::Exclusive, false)); }));
    line("scan with a condition, exclusive (sqlite: full scan)", scanExclusive, sqliteFull);
    line("scan with a condition, shared (sqlite: full scan)",
         statsOf(repeat(runs, [&] { return inChild(scanOurs(OpenMode::Shared, false)); })), sqliteFull);
    line("scan with a condition, read-only (sqlite: full scan)",
         statsOf(repeat(runs, [&] { return inChild(scanOurs(OpenMode::ReadOnly, false)); })), sqliteFull);
    line("a condition a tag answers, exclusive (sqlite: its index)",
         statsOf(repeat(runs, [&] { return inChild(scanOurs(OpenMode::Exclusive, true)); })), sqliteIndexed);
    line("a condition a tag answers, shared (sqlite: its index)",
         statsOf(repeat(runs, [&] { return inChild(scanOurs(OpenMode::Shared, true)); })), sqliteIndexed);

    // Process to process: the command-line tools.
    if (!cli.empty()) {
        const std::string out = (dir / "out.txt").string();
        // Both through an index: the tag's range walk, and sqlite's.
        const std::string sqliteSql = std::string(indexScan) + ";";
        auto ours = statsOf(repeat(runs, [&] {
            return launcher.run({cli, "table", "count", dbf.string(), "--for", ourCondition}, out);
        }));
        // Has to be read before the sqlite3 runs, which write to the same file and replace its
        // contents.
        const std::string ourAnswer = readAll(out);
        auto theirs = statsOf(repeat(runs, [&] {
            return launcher.run({"sqlite3", dbPath.string(), sqliteSql}, out);
        }));
        const std::string theirAnswer = readAll(out);
        if (ours.min < 0 || theirs.min < 0)
            std::printf("  (curavel-cli or the sqlite3 shell failed: is the sqlite3 package installed?)\n");
        else
            line("a tag's condition, whole process: table count", ours, theirs);
        std::printf("  answers: curavel-cli %s, sqlite3 %s\n", ourAnswer.c_str(), theirAnswer.c_str());
    } else {
        std::printf("  (no curavel-cli found: --cli PATH times the scan process to process)\n");
    }

    // ---------------------------------------------------------------- seeks
    auto seekOurs = [&] {
        auto t = openOrDie(dbf, OpenMode::Exclusive);
        must(t->setOrder("id"), "order");
        // Both sides seed with 5 and so look up the same ids in the same order. The ids run from 1
        // to rows without gaps, so every seek must hit, and a miss ends the run.
        std::mt19937 rng(5);
        for (int i = 0; i < rows; ++i) {
            auto f = t->seek(Value::number(1 + double(rng() % unsigned(rows))));
            if (!f.ok() || !*f || !t->get("category").ok()) std::exit(2);
        }
    };
    auto seekSqlite = [&] {
        sqlite3 *db = openDb(dbPath);
        sqlite3_stmt *q = nullptr;
        check(db, sqlite3_prepare_v2(db, "SELECT category FROM object WHERE id = ?", -1, &q, nullptr),
              "prepare seek");
        std::mt19937 rng(5);
        for (int i = 0; i < rows; ++i) {
            sqlite3_bind_int64(q, 1, 1 + rng() % unsigned(rows));
            check(db, sqlite3_step(q), "seek");
            sqlite3_reset(q);
        }
        sqlite3_finalize(q);
        sqlite3_close(db);
    };
    std::snprintf(what, sizeof what, "%d indexed seeks, reading a field", rows);
    line(what, statsOf(repeat(runs, [&] { return inChild(seekOurs); })),
         statsOf(repeat(runs, [&] { return inChild(seekSqlite); })));

    // ---------------------------------------------------------------- rebuilds
    auto rebuildOurs = [&] {
        auto t = openOrDie(dbf, OpenMode::Exclusive);
        // Leaves the table with the same 41 tags it started with, so the next run and the sections
        // after it find the state they expect.
        for (const auto &d : defs) must(t->deleteTag(d.name), "delete tag");
        must(t->createTags(defs), "rebuild tags");
        must(t->sync(), "sync");
    };
    auto rebuildSqlite = [&] {
        sqlite3 *db = openDb(dbPath, true);
        exec(db, "REINDEX");
        sqlite3_close(db);
    };
    line("rebuild all 41 tags (sqlite: REINDEX)", statsOf(repeat(runs, [&] { return inChild(rebuildOurs); })),
         statsOf(repeat(runs, [&] { return inChild(rebuildSqlite); })));
    auto reindexOurs = [&] {
        auto t = openOrDie(dbf, OpenMode::Exclusive);
        must(t->reindex(), "reindex");
    };
    auto reindexSqlite = [&] {
        sqlite3 *db = openDb(dbPath, true);
        // VACUUM rewrites the whole database file, to match the packing on our side; REINDEX then
        // builds the indexes anew.
        exec(db, "VACUUM");
        exec(db, "REINDEX");
        sqlite3_close(db);
    };
    line("reindex with pack (sqlite: VACUUM + REINDEX)",
         statsOf(repeat(runs, [&] { return inChild(reindexOurs); })),
         statsOf(repeat(runs, [&] { return inChild(reindexSqlite); })));
    {
        auto t = openOrDie(dbf, OpenMode::Exclusive);
        auto problems = t->verify();
        if (!problems.empty()) std::printf("  verify after reindex: %s\n", problems.front().c_str());
    }

    // ---------------------------------------------------------------- the floor
    // Warm read rate of the table file: no scan of it can be faster.
    double floorRate = 0;
    const auto bytes = fs::file_size(dbf);
    {
        std::vector<char> buf(1 << 20);
        for (int pass = 0; pass < 3; ++pass) {
            std::ifstream in(dbf, std::ios::binary);
            const auto start = Clock::now();
            // The last block is usually short: read() then fails but gcount() is above zero, so
            // the loop goes round once more and stops at a count of zero. A file of 2.5 buffers
            // takes four reads.
            while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0) {
            }
            // The best of three passes counts, as a floor should be the fastest read seen.
            floorRate = std::max(floorRate, double(bytes) / seconds(start));
        }
    }
    // Worked example: a 480 MB table scanned in 0.4 s gives 1200 MB/s; against a warm read rate of
    // 3000 MB/s that is 0.40, above the goal of 0.33.
    const double scanRate = double(bytes) / scanExclusive.min;
    std::printf("\n%-46s %.0f MB/s over %.0f MB (a scan could take no less than %.3f s)\n",
                "warm read of the table file", floorRate / 1e6, double(bytes) / 1e6,
                double(bytes) / floorRate);
    std::printf("%-46s %.0f MB/s: %.2f of the warm read rate (goal: at least 0.33)\n",
                "our scan reads the table at", scanRate / 1e6, scanRate / floorRate);
    std::printf("sizes: table %.0f MB, memo %.0f MB, index %.0f MB; sqlite %.0f MB\n", double(bytes) / 1e6,
                double(fs::file_size(dir / "object.fpt")) / 1e6,
                double(fs::file_size(dir / "object.cdx")) / 1e6, double(fs::file_size(dbPath)) / 1e6);
    if (!std::getenv("ENGINE_BENCH_KEEP")) fs::remove_all(dir);  // kept to look into a line by hand
    return 0;
}
