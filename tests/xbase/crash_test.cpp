// A writer killed at any moment leaves a table that opens and verifies.
#include "test_util.h"

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <random>

using namespace xbase;
using namespace xbtest;

namespace {

// Runs work() in a child process, kills it after a random pause, and waits for it.
void runAndKill(const std::function<void()> &work, std::mt19937 &rng, int maxMicros)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        work();
        _exit(0);
    }
    usleep(std::uniform_int_distribution<int>(200, maxMicros)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Opens the table, verifies it and reads every value of every record.
void expectSound(const fs::path &p, std::uint32_t &records)
{
    auto r = Table::open(p, OpenMode::Exclusive);
    ASSERT_TRUE(r.ok()) << r.error().text();
    Table &t = **r;
    const auto problems = t.verify();
    ASSERT_TRUE(problems.empty()) << problems.front();
    ASSERT_OK(t.goTop());
    for (; !t.eof(); (void)t.skip(1)) {
        for (int i = 0; i < t.fieldCount(); ++i) ASSERT_OK(t.get(i));
        // each record's memo repeats its own name: no memo overwrote another's
        const std::string name = textOf(t, "name");
        const std::string note = value(t, "note").str();
        if (!note.empty()) {
            ASSERT_EQ(note.substr(0, name.size()), name) << "record " << t.recno();
        }
    }
    records = t.recordCount();
}

void writerLoop(const fs::path &p, unsigned seed, bool withPack, bool flushIndex = false)
{
    std::mt19937 rng(seed);
    auto r = Table::open(p, OpenMode::Exclusive);
    if (!r) _exit(3);
    Table &t = **r;
    for (int op = 0;; ++op) {
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        const std::uint32_t count = t.recordCount();
        if (kind < 5 || count == 0) {
            const std::string name = "n" + std::to_string(seed) + "-" + std::to_string(op);
            (void)t.append(
                {{0, Value::text(name)},
                 {1, Value::text(name + std::string(std::uniform_int_distribution<int>(0, 300)(rng), '.'))},
                 {2, Value::number(op)}});
        } else if (kind < 8) {
            const auto rec = std::uniform_int_distribution<std::uint32_t>(1, count)(rng);
            if (!t.go(rec)) continue;
            const std::string name = t.get(0)->str();
            std::string trimmed = name.substr(0, name.find(' '));
            (void)t.replace(
                {{1,
                  Value::text(trimmed + std::string(std::uniform_int_distribution<int>(0, 500)(rng), '#'))},
                 {2, Value::number(-op)}});
        } else if (kind == 8) {
            if (t.go(std::uniform_int_distribution<std::uint32_t>(1, count)(rng))) (void)t.markDeleted();
        } else if (withPack && op % 7 == 0) {
            (void)t.pack();
        }
        if (flushIndex && op % 5 == 0) (void)t.sync();
    }
}

}  // namespace

TEST(CrashSafety, KilledWriterLeavesEveryTableReadable)
{
    TempDir dir;
    const auto p = dir / "t.dbf";
    createTable(p, "name C(20), note M, n N(10,0), pk I AUTOINC");
    std::mt19937 rng(20261213);
    std::uint32_t records = 0;
    // Forty rounds, and more while the writers have got little done (a busy
    // machine, or a sanitizer build, lets a writer run only briefly before it
    // is killed: the later rounds also give it longer before the kill).
    int window = 20000;
    for (int round = 0; round < 40 || (records <= 100 && round < 400); ++round) {
        if (round >= 40) window = std::min(window + 5000, 500000);
        runAndKill([&] { writerLoop(p, static_cast<unsigned>(round + 1), round % 2 == 1); }, rng, window);
        expectSound(p, records);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(records, 100u);  // the writers got somewhere
}

TEST(CrashSafety, AKilledWriterLeavesAnIndexThatReindexMends)
{
    TempDir dir;
    const auto p = dir / "t.dbf";
    createTable(p, "name C(20), note M, n N(10,0), pk I AUTOINC");
    const std::vector<TagDef> tags = {TagDef{"name", "UPPER(name)", "", false, false, false},
                                      TagDef{"n", "n", "n > 0", false, false, false},
                                      TagDef{"pk", "pk", "", true, false, false}};
    {
        auto t = openTable(p);
        for (const auto &tag : tags) ASSERT_OK(t->createTag(tag));
    }
    std::mt19937 rng(99);
    for (int round = 0; round < 20; ++round) {
        runAndKill([&] { writerLoop(p, static_cast<unsigned>(round + 100), round % 3 == 2, true); }, rng,
                   20000);
        // The table itself is always sound; its index may lag behind what was
        // written last, and the repair path rebuilds it from the known tags.
        auto t = Table::open(p, OpenMode::Exclusive, false);
        ASSERT_OK(t);
        ASSERT_OK((*t)->reindex(tags));
        const auto problems = (*t)->verify();
        ASSERT_TRUE(problems.empty()) << problems.front();
    }
}

TEST(CrashSafety, AnIndexLeftBehindByAKilledExclusiveWriterIsNeverReadAsWhole)
{
    TempDir dir;
    const auto p = dir / "t.dbf";
    createTable(p, "n I, name C(10)");
    {
        auto t = openTable(p);
        for (int i = 0; i < 1000; ++i) ASSERT_OK(t->append({{0, Value::integer(i)}}));
        TagDef byN;
        byN.name = "n";
        byN.keyExpr = "n";
        ASSERT_OK(t->createTag(byN));
    }
    // Exclusive use keeps new keys in memory; the writer dies before writing them.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto r = Table::open(p, OpenMode::Exclusive);
        if (!r) _exit(3);
        for (int i = 1000; i < 21000; ++i)
            if (!(*r)->append({{0, Value::integer(i)}})) _exit(4);
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    {
        // Read-only: the records are all there, the order refuses with a numbered error, verify says why.
        auto t = openTable(p, OpenMode::ReadOnly);
        EXPECT_EQ(t->recordCount(), 21000u);
        EXPECT_ERR(t->setOrder("n"), 114);
        auto found = t->seek(Value::integer(20000));
        EXPECT_FALSE(found.ok() && *found);
        const auto problems = t->verify();
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems.front().find("not in step"), std::string::npos) << problems.front();
        EXPECT_ERR(Table::open(p, OpenMode::Shared).value()->append({}), 114);
    }
    // Opened for writing, the index is rebuilt at once.
    auto t = openTable(p);
    EXPECT_TRUE(t->unusableTags().empty());
    ASSERT_OK(t->setOrder("n"));
    std::uint32_t n = 0;
    ASSERT_OK(t->goTop());
    for (; !t->eof(); (void)t->skip(1)) ++n;
    EXPECT_EQ(n, 21000u);
    EXPECT_TRUE(t->verify().empty());
}

TEST(CrashSafety, AnIndexInStepIsNeverTakenForStale)
{
    // Changes of every kind, in exclusive and shared use, an index another
    // program wrote (without our mark), and a closed table: none reads as stale.
    TempDir dir;
    const auto p = dir / "t.dbf";
    createTable(p, "n I, name C(10)");
    TagDef byN;
    byN.name = "n";
    byN.keyExpr = "n";
    {
        auto t = openTable(p);
        for (int i = 0; i < 50; ++i) ASSERT_OK(t->append({{0, Value::integer(i)}}));
        ASSERT_OK(t->createTag(byN));
    }
    // As another program leaves it: no mark in the header page.
    std::string cdx = readFile(dir / "t.cdx");
    cdx.replace(476, 16, 16, '\0');
    writeFile(dir / "t.cdx", cdx);
    for (int round = 0; round < 3; ++round) {
        {
            auto t = openTable(p);
            EXPECT_TRUE(t->unusableTags().empty()) << round;
            ASSERT_OK(t->go(3));
            ASSERT_OK(t->replace("name", text("r" + std::to_string(round))));  // a change that adds no record
        }
        {
            auto a = openTable(p, OpenMode::Shared);
            auto b = openTable(p, OpenMode::Shared);
            ASSERT_OK(a->append({{0, Value::integer(100 + round)}}));
            ASSERT_OK(b->go(1));
            ASSERT_OK(b->replace("name", text("b")));
            auto reader = openTable(p, OpenMode::ReadOnly);
            EXPECT_TRUE(reader->unusableTags().empty()) << round;
            EXPECT_TRUE(reader->verify().empty()) << round;
        }
    }
    auto t = openTable(p, OpenMode::ReadOnly);
    EXPECT_TRUE(t->unusableTags().empty());
    ASSERT_OK(t->setOrder("n"));
    EXPECT_EQ(t->recordCount(), 53u);
}
