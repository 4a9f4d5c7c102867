// Two processes sharing one table.
#include "test_util.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <map>

using namespace xbase;
using namespace xbtest;

namespace {

// The child loop and the parent's totals both derive from this: two writers at 2000 each make 4000
// records, 4000 distinct names and a highest key of 4000.
constexpr int kPerProcess = 2000;

// Runs in a forked child, where a failed gtest check would not reach the parent's results, so each
// failing step has its own exit code: 3 for open, 4 for append, 5 for go, 6 for replace, and 0 for
// success.
int appendAndReplace(const fs::path &p, int who)
{
    auto r = Table::open(p, OpenMode::Shared);
    if (!r) return 3;
    Table &t = **r;
    // Both writers keep locking the same table, so a collision has to be retried; a lock error
    // that still gets through ends the child with 4 or 6.
    t.setLockRetries(1000);
    for (int i = 0; i < kPerProcess; ++i) {
        const std::string name = "p" + std::to_string(who) + "-" + std::to_string(i);
        // memo lengths vary so that blocks of the two writers interleave
        const std::string note = name + ":" + std::string(std::size_t((i * 37 + who * 11) % 200), 'x');
        if (!t.append({{0, Value::text(name)}, {1, Value::text(note)}})) return 4;
        // and rewrite someone's record (possibly the other process's) under its automatic lock
        const std::uint32_t target = 1 + std::uint32_t(i * 7919 + who) % t.recordCount();
        // The modulo binds tighter than the addition, so the target lies in 1..recordCount(): with
        // i = 1, who = 0 and 3 records, 7919 % 3 is 2 and record 3 is chosen. The append just
        // before keeps the divisor above zero.
        if (!t.go(target)) return 5;
        std::string owner = t.get(0)->str();
        // The name comes back padded to its 12 characters; cutting at the first blank restores
        // what was appended.
        owner = owner.substr(0, owner.find(' '));
        // Whoever rewrites a record keeps the "name:" prefix, so the parent can check each memo
        // against its own record without knowing which process wrote last.
        if (!t.replace(1, Value::text(owner + ":" + std::string(std::size_t((i * 13) % 300), 'y')))) return 6;
    }
    return 0;
}

}  // namespace

TEST(SharedUse, TwoProcessesAppendingAndReplacingNeverLoseOrOverlap)
{
    TempDir dir;
    const auto p = dir / "t.dbf";
    createTable(p, "name C(12), note M, pk I AUTOINC");
    pid_t kids[2];
    for (int who = 0; who < 2; ++who) {
        kids[who] = fork();
        ASSERT_GE(kids[who], 0);
        // _exit leaves without running destructors, so the child's copy of dir does not delete the
        // folder the others are still using, and the child does not go on to run the rest of the
        // tests.
        if (kids[who] == 0) _exit(appendAndReplace(p, who));
    }
    for (pid_t k : kids) {
        int status = 0;
        waitpid(k, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    auto t = openTable(p);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->verify().empty());
    EXPECT_EQ(t->recordCount(), 2u * kPerProcess);
    std::map<std::string, int> names;
    std::set<int> keys;
    ASSERT_OK(t->goTop());
    for (; !t->eof(); (void)t->skip(1)) {
        const std::string name = textOf(*t, "name");
        ++names[name];
        keys.insert(value(*t, "pk").integer());
        const std::string note = value(*t, "note").str();
        ASSERT_EQ(note.substr(0, name.size() + 1), name + ":") << "record " << t->recno();
    }
    EXPECT_EQ(names.size(), 2u * kPerProcess);
    EXPECT_EQ(keys.size(), 2u * kPerProcess);  // auto-increment never handed out twice
    // The set is ordered, so this is the highest key; 4000 distinct keys ending at 4000 also mean
    // that no number was skipped.
    EXPECT_EQ(*keys.rbegin(), 2 * kPerProcess);
}

TEST(SharedUse, AScanWhileAnotherProcessAppendsSeesAConsistentPrefix)
{
    TempDir dir;
    const auto p = dir / "t.dbf";
    createTable(p, "n I, name C(40), mirror C(40)");
    constexpr int kAppends = 30000;
    const pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
        auto r = Table::open(p, OpenMode::Shared);
        if (!r) _exit(3);
        for (int i = 1; i <= kAppends; ++i) {
            const std::string s = "record " + std::to_string(i) + std::string(std::size_t(i % 23), '.');
            // Both text columns get the same string, at most 34 characters ("record 30000" is 12,
            // plus 22 dots), so C(40) cuts nothing and a difference between them can only come
            // from a torn record.
            if (!(*r)->append({{0, Value::integer(i)}, {1, Value::text(s)}, {2, Value::text(s)}})) _exit(4);
        }
        _exit(0);
    }
    // Scans in read-only and in shared use while the appends go on: every record
    // read is whole (its two copies agree, its number is its place), and the
    // records seen are the first ones, none missing between.
    int scans = 0;
    std::uint32_t lastSeen = 0;
    for (bool done = false; !done;) {
        // The child's state is sampled before the scans, so one more pair runs after it has exited
        // and sees the finished table.
        done = waitpid(kid, nullptr, WNOHANG) == kid;
        for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::Shared}) {
            auto t = openTable(p, mode);
            ASSERT_TRUE(t);
            std::uint32_t seen = 0;
            ASSERT_OK(t->goTop());
            for (; !t->eof(); (void)t->skip(1)) {
                ++seen;
                ASSERT_EQ(value(*t, "n").integer(), std::int32_t(seen)) << "record " << t->recno();
                ASSERT_EQ(t->recno(), seen);
                ASSERT_EQ(textOf(*t, "name"), textOf(*t, "mirror")) << "record " << seen << " half written";
            }
            EXPECT_GE(seen, lastSeen) << "a later scan never sees fewer records";
            lastSeen = seen;
            ++scans;
        }
    }
    // A pass makes two scans, so more than two means that the child was still running when the
    // first pass began.
    EXPECT_GT(scans, 2);
    auto t = openTable(p, OpenMode::ReadOnly);
    ASSERT_OK(t->goTop());
    std::uint32_t all = 0;
    for (; !t->eof(); (void)t->skip(1)) ++all;
    EXPECT_EQ(all, std::uint32_t(kAppends));
}

namespace {

// What another program sees of the lock on one byte of the file (F_UNLCK when free).
short lockSeenAt(const fs::path &p, std::uint64_t offset)
{
    const int fd = ::open(p.c_str(), O_RDWR);
    EXPECT_GE(fd, 0);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = 1;
    EXPECT_EQ(::fcntl(fd, F_OFD_GETLK, &fl), 0);
    ::close(fd);
    return fl.l_type;
}

}  // namespace

// Other programs of the format family on the same share honour these bytes
// (the scheme of tables with a structural index): record n at 0x7FFFFFFE − n,
// the whole table 0x07FFFFFF bytes below the header byte 0x7FFFFFFE. The
// numbers are written out here, not taken from the engine.
TEST(SharedUse, TheLocksLieWhereTheFormatFamilyPutsThem)
{
    TempDir dir;
    const auto p = dir / "t.dbf";
    createTable(p, "name C(12)");
    auto r = Table::open(p, OpenMode::Shared);
    ASSERT_TRUE(r);
    Table &t = **r;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(t.append({{0, Value::text("x")}}));

    ASSERT_TRUE(t.lockRecord(5));
    EXPECT_EQ(lockSeenAt(p, 0x7FFFFFFEu - 5), F_WRLCK);
    EXPECT_EQ(lockSeenAt(p, 0x7FFFFFFEu - 4), F_UNLCK);
    EXPECT_EQ(lockSeenAt(p, 0x7FFFFFFEu - 6), F_UNLCK);
    EXPECT_EQ(lockSeenAt(p, 0x7FFFFFFEu), F_UNLCK);
    ASSERT_TRUE(t.unlockRecord(5));
    EXPECT_EQ(lockSeenAt(p, 0x7FFFFFFEu - 5), F_UNLCK);

    ASSERT_TRUE(t.lockTable());
    EXPECT_EQ(lockSeenAt(p, 0x7FFFFFFEu - 0x07FFFFFFu), F_WRLCK);  // 0x77FFFFFF, the first byte
    EXPECT_EQ(lockSeenAt(p, 0x7FFFFFFEu - 1), F_WRLCK);            // the last: record 1
    EXPECT_EQ(lockSeenAt(p, 0x7FFFFFFEu - 0x07FFFFFFu - 1), F_UNLCK);
    EXPECT_EQ(lockSeenAt(p, 0x7FFFFFFEu), F_UNLCK);
    t.unlockAll();

    ASSERT_TRUE(t.holdAppends());
    EXPECT_EQ(lockSeenAt(p, 0x7FFFFFFEu), F_WRLCK);
    t.releaseAppends();
    EXPECT_EQ(lockSeenAt(p, 0x7FFFFFFEu), F_UNLCK);
}
