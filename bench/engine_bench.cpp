// The table engine against SQLite on the same rows, in one run.
//
// A table shaped like the appraisal's object table (its fields and its 41 index
// tags) is filled with generated objects, then scanned, searched and reindexed;
// SQLite does the same work on a table with the same columns and 41 indexes.
// Times are wall-clock seconds on a warm page cache; the ratio is ours / SQLite
// (below 1: we are faster).
//
// usage: engine_bench [--rows N] [--dir FOLDER]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "xbase/table.h"

using namespace xbase;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const char *kMemoNames[] = {"type",    "material", "date",    "origin",   "maker",      "inscript", "title",
                            "subject", "descriptio", "features", "provenance", "condition", "measure", "flex1",
                            "flex2",   "flex3",    "flex4",   "flex5",    "flex6",      "flex7",    "flex8"};
const char *kIndexNames[] = {"itype", "imat",  "idate", "iorigin", "imaker", "iinsc",  "ititle",
                             "isubject", "idesc", "ifeature", "iprov", "icond", "imeas", "iflex1",
                             "iflex2", "iflex3", "iflex4", "iflex5", "iflex6", "iflex7", "iflex8"};
const char *kTagOfIndex[] = {"type",  "material", "date",  "origin", "maker", "inscript", "title",
                             "subject", "descriptio", "feature", "provenance", "condition", "measure", "flex1",
                             "flex2", "flex3",    "flex4", "flex5",  "flex6", "flex7",    "flex8"};

std::string fieldList()
{
    std::string f =
        "serialno N(10,0), guid C(38), app_id C(30), cappserial C(40), appraiser C(35), id N(9,0), id_own C(20), "
        "chapter C(30), category C(30), subcat C(30), idxentry C(100), sort_key C(60), value Y, val1 Y, val2 Y, "
        "val3 Y, val4 Y, quantity N(10,2)";
    for (const char *m : kMemoNames) f += std::string(", ") + m + " M";
    for (const char *i : kIndexNames) f += std::string(", ") + i + " C(200)";
    return f;
}

struct TagSpec {
    const char *name, *vfp, *sqlite;
};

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

struct Row {
    long serialno;
    std::string guid, app_id, cappserial, appraiser, id_own, chapter, category, subcat, idxentry, sort_key;
    long id;
    std::int64_t value;  // ten-thousandths
    double quantity;
    std::string memo[21];
    std::string index[21];
};

std::vector<Row> makeRows(int n)
{
    std::mt19937 rng(2026);
    const char *words[] = {"silver", "sterling", "bowl",   "Georgian", "oil",    "canvas", "portrait", "mahogany",
                           "chest",  "drawers",  "signed", "dated",    "repair", "gilt",   "frame",    "vase",
                           "Ming",   "porcelain", "hallmark", "London", "1820",   "walnut", "brass",    "clock"};
    const char *chapters[] = {"Fine Art", "Silver", "Furniture", "Jewelry", "Vehicles", "Ceramics", "Clocks"};
    const char *cats[] = {"Paintings", "Flatware", "Hollowware", "Case Pieces", "Seating", "Rings", "Vases"};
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
        std::snprintf(guid, sizeof guid, "{%08X-%04X-%04X-%04X-%012X}", unsigned(rng()), unsigned(rng() & 0xFFFF),
                      unsigned(rng() & 0xFFFF), unsigned(rng() & 0xFFFF), unsigned(rng()));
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
        r.value = std::int64_t(rng() % 5000000) * 100;
        r.quantity = 1 + rng() % 12;
        for (int m = 0; m < 21; ++m) {
            // most long texts are short or empty; the description is long
            const bool filled = m == 8 || m < 3 || rng() % 5 == 0;
            if (!filled) continue;
            r.memo[m] = sentence(m == 8 ? 40 + int(rng() % 40) : 3 + int(rng() % 8));
            r.index[m] = r.memo[m].substr(0, 200);
        }
    }
    return rows;
}

struct Result_ {
    double ours = 0, sqlite = 0;
};

void line(const char *what, const Result_ &r)
{
    std::printf("%-44s ours %8.3f s   sqlite %8.3f s   ratio %6.2f\n", what, r.ours, r.sqlite, r.ours / r.sqlite);
}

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

}  // namespace

int main(int argc, char **argv)
{
    int rows = 100000;
    fs::path dir = fs::temp_directory_path() / "curavel-bench";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) rows = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::printf("engine benchmark: %d object records, 41 index tags, folder %s\n", rows, dir.c_str());
    const std::vector<Row> data = makeRows(rows);
    const auto tags = objectTags();
    Result_ append, scan, seek, rebuild, fullReindex;

    // ------------------------------------------------------------- ours
    const fs::path dbf = dir / "object.dbf";
    auto specs = parseFieldList(fieldList());
    must(specs.ok() ? Status() : Status(specs.error()), "field list");
    must(Table::create(dbf, *specs), "create");
    std::vector<TagDef> defs;
    for (const auto &t : tags) defs.push_back(TagDef{t.name, t.vfp, "", false, false, false});
    {
        auto opened = Table::open(dbf, OpenMode::Exclusive);
        must(opened.ok() ? Status() : Status(opened.error()), "open");
        Table &t = **opened;
        must(t.createTags(defs), "tags");
        auto idx = [&](const char *name) { return t.fieldIndex(name); };
        const int fSerial = idx("serialno"), fGuid = idx("guid"), fApp = idx("app_id"), fCapp = idx("cappserial"),
                  fAppr = idx("appraiser"), fId = idx("id"), fOwn = idx("id_own"), fChap = idx("chapter"),
                  fCat = idx("category"), fSub = idx("subcat"), fIdx = idx("idxentry"), fSort = idx("sort_key"),
                  fValue = idx("value"), fQty = idx("quantity");
        std::vector<int> fMemo, fIndex;
        for (int m = 0; m < 21; ++m) {
            fMemo.push_back(idx(kMemoNames[m]));
            fIndex.push_back(idx(kIndexNames[m]));
        }
        const auto start = Clock::now();
        for (const Row &r : data) {
            std::vector<Assignment> a = {
                {fSerial, Value::number(double(r.serialno))}, {fGuid, Value::text(r.guid)},
                {fApp, Value::text(r.app_id)},                  {fCapp, Value::text(r.cappserial)},
                {fAppr, Value::text(r.appraiser)},              {fId, Value::number(double(r.id))},
                {fOwn, Value::text(r.id_own)},                  {fChap, Value::text(r.chapter)},
                {fCat, Value::text(r.category)},                {fSub, Value::text(r.subcat)},
                {fIdx, Value::text(r.idxentry)},                {fSort, Value::text(r.sort_key)},
                {fValue, Value::currency(Currency{r.value})},   {fQty, Value::number(r.quantity)},
            };
            for (int m = 0; m < 21; ++m) {
                if (r.memo[m].empty()) continue;
                a.emplace_back(fMemo[std::size_t(m)], Value::text(r.memo[m]));
                a.emplace_back(fIndex[std::size_t(m)], Value::text(r.index[m]));
            }
            must(t.append(a), "append");
        }
        must(t.sync(), "sync");
        append.ours = seconds(start);
    }
    {
        auto opened = Table::open(dbf, OpenMode::Exclusive);
        Table &t = **opened;
        t.setDeletedHidden(true);
        auto cond = Expr::parse("category = 'Case' .AND. value > 1000", t);
        must(cond.ok() ? Status() : Status(cond.error()), "condition");
        auto start = Clock::now();
        auto n = t.count(&*cond);
        scan.ours = seconds(start);
        std::printf("  scan found %llu records\n", static_cast<unsigned long long>(n.ok() ? *n : 0));

        must(t.setOrder("id"), "order");
        std::mt19937 rng(5);
        start = Clock::now();
        std::size_t hits = 0;
        for (int i = 0; i < rows; ++i) {
            auto f = t.seek(Value::number(1 + double(rng() % unsigned(rows))));
            if (f.ok() && *f && t.get("category").ok()) ++hits;
        }
        seek.ours = seconds(start);
        if (hits != std::size_t(rows)) std::printf("  warning: %zu of %d seeks hit\n", hits, rows);
        must(t.setOrder(""), "order");

        start = Clock::now();
        for (const auto &d : defs) must(t.deleteTag(d.name), "delete tag");
        must(t.createTags(defs), "rebuild tags");
        must(t.sync(), "sync");
        rebuild.ours = seconds(start);

        start = Clock::now();
        must(t.reindex(), "reindex");
        fullReindex.ours = seconds(start);
        auto problems = t.verify();
        if (!problems.empty()) std::printf("  verify after reindex: %s\n", problems.front().c_str());
    }

    // Warm read rate of the table file: the floor for any scan of it.
    double floorRate = 0;
    const auto bytes = fs::file_size(dbf);
    {
        std::vector<char> buf(1 << 20);
        for (int pass = 0; pass < 2; ++pass) {
            std::ifstream in(dbf, std::ios::binary);
            const auto start = Clock::now();
            while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0) {
            }
            if (pass == 1) floorRate = double(bytes) / seconds(start);
        }
    }

    // ------------------------------------------------------------- SQLite
    const fs::path dbPath = dir / "object.sqlite";
    sqlite3 *db = nullptr;
    check(db, sqlite3_open(dbPath.c_str(), &db), "open");
    auto exec = [&](const std::string &sql) { check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql.c_str()); };
    // No syncs, as the engine does none: both measure the work, not the disk.
    exec("PRAGMA synchronous=OFF");
    exec("PRAGMA journal_mode=MEMORY");
    exec("PRAGMA cache_size=-262144");
    std::string create =
        "CREATE TABLE object(serialno INTEGER, guid TEXT, app_id TEXT, cappserial TEXT, appraiser TEXT, id INTEGER, "
        "id_own TEXT, chapter TEXT, category TEXT, subcat TEXT, idxentry TEXT, sort_key TEXT, value INTEGER, "
        "quantity REAL";
    for (const char *m : kMemoNames) create += std::string(", ") + m + " TEXT";
    for (const char *i : kIndexNames) create += std::string(", ") + i + " TEXT";
    exec(create + ")");
    for (const auto &t : tags) exec(std::string("CREATE INDEX x_") + t.name + " ON object(" + t.sqlite + ")");
    {
        std::string sql = "INSERT INTO object VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?";
        for (int i = 0; i < 42; ++i) sql += ",?";
        sql += ")";
        sqlite3_stmt *ins = nullptr;
        check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &ins, nullptr), "prepare insert");
        const auto start = Clock::now();
        exec("BEGIN");
        for (const Row &r : data) {
            int c = 1;
            auto text = [&](const std::string &s) { sqlite3_bind_text(ins, c++, s.c_str(), int(s.size()), SQLITE_STATIC); };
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
        exec("COMMIT");
        append.sqlite = seconds(start);
        sqlite3_finalize(ins);
    }
    {
        sqlite3_stmt *q = nullptr;
        check(db,
              sqlite3_prepare_v2(db, "SELECT count(*) FROM object WHERE substr(category,1,4) = 'Case' AND value > 10000000",
                                 -1, &q, nullptr),
              "prepare scan");
        const auto start = Clock::now();
        check(db, sqlite3_step(q), "scan");
        scan.sqlite = seconds(start);
        std::printf("  sqlite scan found %lld records\n", static_cast<long long>(sqlite3_column_int64(q, 0)));
        sqlite3_finalize(q);
    }
    {
        sqlite3_stmt *q = nullptr;
        check(db, sqlite3_prepare_v2(db, "SELECT category FROM object WHERE id = ?", -1, &q, nullptr), "prepare seek");
        std::mt19937 rng(5);
        const auto start = Clock::now();
        for (int i = 0; i < rows; ++i) {
            sqlite3_bind_int64(q, 1, 1 + rng() % unsigned(rows));
            check(db, sqlite3_step(q), "seek");
            sqlite3_reset(q);
        }
        seek.sqlite = seconds(start);
        sqlite3_finalize(q);
    }
    {
        auto start = Clock::now();
        exec("REINDEX");
        rebuild.sqlite = seconds(start);
        start = Clock::now();
        exec("VACUUM");
        fullReindex.sqlite = seconds(start);
    }
    sqlite3_close(db);

    std::printf("\n");
    line("append, keeping 41 tags / indexes", append);
    line("scan with a condition (count)", scan);
    char seeks[64];
    std::snprintf(seeks, sizeof seeks, "%d indexed seeks, reading a field", rows);
    line(seeks, seek);
    line("rebuild all 41 tags (sqlite: REINDEX)", rebuild);
    line("reindex with pack (sqlite: VACUUM)", fullReindex);
    std::printf("%-44s %.0f MB/s, %.0f records/ms over %.0f MB (the floor for a scan: %.3f s)\n",
                "warm read of the table file", floorRate / 1e6, floorRate / double(bytes) * rows / 1000.0,
                double(bytes) / 1e6, double(bytes) / floorRate);
    std::printf("sizes: table %.0f MB, memo %.0f MB, index %.0f MB; sqlite %.0f MB\n", double(bytes) / 1e6,
                double(fs::file_size(dir / "object.fpt")) / 1e6, double(fs::file_size(dir / "object.cdx")) / 1e6,
                double(fs::file_size(dbPath)) / 1e6);
    fs::remove_all(dir);
    return 0;
}
