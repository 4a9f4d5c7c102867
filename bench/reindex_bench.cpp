// The reindex every single-user start runs: an appraisal of 10,000 objects
// (every tag of the object table and of the appraisal's other tables) and the
// shared files, against SQLite's REINDEX of the same rows with the same
// indexes, in one run.
//   reindex_bench [--objects N] [--runs R]
#include <sqlite3.h>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "large_appraisal.h"
#include "measure.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "repair/reindex.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using bench::inChild;
using bench::Sample;
using bench::Stats;
using bench::statsOf;

namespace {

// Times the program's reindex of an appraisal against SQLite's REINDEX over a copy of the same
// rows. The appraisal is made in a temporary folder, mirror copies its tables and the shared ones
// into one SQLite file, and indexColumns turns each tag's key into the columns of an index. Each
// run then measures one child process of either kind, and the two sets of samples are printed on
// one line. The copy must be committed and closed before the first child starts, because the
// children open the file themselves. An SQLite error while copying ends the process with status 2.
void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

// A tag's key as an SQLite index expression: "chapter + UPPER(id_own)" →
// "chapter, upper(id_own)".
std::string indexColumns(const std::string &key)
{
    std::string out, part;
    // Turns the piece gathered in part into one column, adds it to out and empties part for the
    // next piece.
    auto flush = [&] {
        std::string p;
        // Blanks go first, so the prefix tests below need not allow for them; a piece of blanks
        // alone adds no column.
        for (char c : part)
            if (c != ' ') p += c;
        if (p.empty()) return;
        std::string lower;
        for (char c : p) lower += char(std::tolower(static_cast<unsigned char>(c)));
        // Takes off the function's name, its opening parenthesis and the closing one:
        // "upper(id_own)" has 13 characters, so 6 are taken from position 6, giving "id_own".
        auto inner = [&](const std::string &fn) {
            return lower.substr(fn.size() + 1, lower.size() - fn.size() - 2);
        };
        // Quoted, so a field named like an SQL keyword still works as a column.
        auto q = [](const std::string &n) { return "\"" + n + "\""; };
        std::string col;
        // In "alltrim(upper(type))" the prefix takes 14 of the 20 characters and the two closing
        // parentheses 2, which leaves the 4 of "type". A str() key keeps only its first argument,
        // "str(id,10)" giving "id": the column holds numbers, which sort by value without padding.
        if (lower.rfind("alltrim(upper(", 0) == 0)
            col = "trim(upper(" + q(lower.substr(14, lower.size() - 16)) + "))";
        else if (lower.rfind("upper(", 0) == 0)
            col = "upper(" + q(inner("upper")) + ")";
        else if (lower.rfind("str(", 0) == 0)
            col = q(inner("str").substr(0, inner("str").find(',')));
        else
            col = q(lower);
        if (!out.empty()) out += ", ";
        out += col;
        part.clear();
    };
    // Only a plus outside all parentheses parts two columns; one inside belongs to a function's
    // argument and stays in the piece.
    int depth = 0;
    for (char c : key) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == '+' && depth == 0)
            flush();
        else
            part += c;
    }
    // The last piece has no plus after it to end it.
    flush();
    return out;
}

// The same rows in SQLite, one table per reindexed table, with its tags as indexes.
void mirror(sqlite3 *db, const fs::path &folder, const std::vector<const char *> &tables,
            const std::string &prefix)
{
    for (const char *name : tables) {
        const store::TableDef *def = store::findTable(name);
        auto t = xbase::Table::open(store::tablePath(folder, name), xbase::OpenMode::ReadOnly);
        if (!def || !t) continue;
        // The appraisal's and the shared tables go into one database, so the prefix keeps equal
        // names apart.
        const std::string table = prefix + name;
        std::string create = "CREATE TABLE \"" + table + "\" (";
        std::vector<int> fields;
        for (int i = 0; i < (*t)->fieldCount(); ++i) {
            const auto &f = (*t)->field(i).spec;
            // Memo and general fields get no column. As columns and fields then no longer count
            // alike, fields keeps the table's field number of each column: parameter i + 1 takes
            // field fields[i].
            if (f.type == xbase::FieldType::Memo || f.type == xbase::FieldType::General) continue;
            std::string n;
            for (char c : f.name) n += char(std::tolower(static_cast<unsigned char>(c)));
            // The columns have no declared type, so SQLite keeps a text as text and a number as a
            // number, as they are bound.
            create += (fields.empty() ? "\"" : ", \"") + n + "\"";
            fields.push_back(i);
        }
        check(db, sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr), "create");
        std::string insert = "INSERT INTO \"" + table + "\" VALUES (";
        for (std::size_t i = 0; i < fields.size(); ++i) insert += i ? ", ?" : "?";
        sqlite3_stmt *q = nullptr;
        check(db, sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &q, nullptr), "insert");
        for (std::uint32_t r = 1; r <= (*t)->recordCount(); ++r) {
            if (!(*t)->go(r)) break;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                // A field that can't be read is stored as NULL, like an empty one. SQLite is told
                // to copy each text, because v is gone before the row is stepped.
                auto v = (*t)->get(fields[i]);
                if (!v || v->isNull())
                    sqlite3_bind_null(q, int(i) + 1);
                else if (v->kind() == xbase::Value::Kind::Text)
                    sqlite3_bind_text(q, int(i) + 1, v->str().c_str(), int(v->str().size()),
                                      SQLITE_TRANSIENT);
                else
                    sqlite3_bind_double(q, int(i) + 1, v->num());
            }
            check(db, sqlite3_step(q), "row");
            // Makes the statement ready for the next row. The old values stay bound until then,
            // but every parameter is bound anew for each row.
            sqlite3_reset(q);
        }
        sqlite3_finalize(q);
        // The indexes are made once the rows are in, so the inserts need not keep them up to date.
        for (const auto &tag : def->tags) {
            // Index names are shared by the whole database, so the table's name goes in front of
            // the tag's.
            const std::string sql = "CREATE INDEX \"" + table + "_" + tag.name + "\" ON \"" + table + "\" (" +
                                    indexColumns(tag.keyExpr) + ")";
            check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql.c_str());
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is made, which picks its platform then; with it
    // the benchmark needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int objects = bench::intOption(argc, argv, "--objects", 10000);
    const int runs = bench::intOption(argc, argv, "--runs", 5);
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    platform::SystemClock clock;
    // Each step needs the one before: the installed folder, the appraisal in it, then its objects.
    // The first failure skips the rest.
    if (!store::install(root) || !appraisals::createAppraisal(root, QStringLiteral("Large"), {}, clock) ||
        !bench::fillLargeAppraisal(root, QStringLiteral("Large"), objects)) {
        std::fprintf(stderr, "could not make the appraisal\n");
        return 1;
    }
    const fs::path folder = store::appraisalFolder(root, QStringLiteral("Large"));
    const std::string dbPath = (fs::path(tmp.path().toStdString()) / "peer.sqlite").string();
    {
        sqlite3 *db = nullptr;
        check(db, sqlite3_open(dbPath.c_str(), &db), "open");
        // One transaction around all the rows; otherwise each insert would be a commit of its own.
        check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
        mirror(db, folder, repair::reindexedAppraisalTables(), "");
        mirror(db, root / "sharedfiles", repair::reindexedSharedTables(), "shared_");
        check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
        // Closed before the first fork, since an SQLite connection must not be carried into a
        // child process.
        sqlite3_close(db);
    }
    std::printf("reindex benchmark: an appraisal of %d objects and the shared files, %d runs a line\n\n",
                objects, runs);
    std::vector<Sample> ours, peer;
    // The two kinds take turns, so a slow change in the machine's load falls on both and not on
    // one of them.
    for (int r = 0; r < runs; ++r) {
        ours.push_back(
            inChild([&] { return bool(repair::reindexAppraisal(root, QStringLiteral("Large"))); }));
        peer.push_back(inChild([&] {
            sqlite3 *db = nullptr;
            if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
            // SQLite waits for its data to reach the disk when it commits, and that wait is part
            // of its time.
            sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            // Without a name after it, REINDEX rebuilds all indexes of the database, those of the
            // shared tables included.
            const bool ok = sqlite3_exec(db, "REINDEX", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            return ok;
        }));
    }
    bench::compare("reindex (appraisal and shared files)", statsOf(ours), "SQLite", statsOf(peer));
    return 0;
}
