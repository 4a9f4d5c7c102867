// Records, navigation, memos and errors of single tables.
#include "test_util.h"

#include <fcntl.h>
#include <unistd.h>

using namespace xbase;
using namespace xbtest;

namespace {

// Only link and ltext accept null, and pk is numbered by the table. The rows below look up fields
// by name, so the order of this list does not matter to them.
const char *kAllTypes =
    "name C(20), code V(10), note M, qty I, price N(10,2), ratio F(12,4), dbl B, amount Y, born D, "
    "seen T, ok L, blob G, pic P, raw Q(6), link N(8,0) NULL, ltext C(5) NULL, pk I AUTOINC";

}  // namespace

TEST(Table, EveryFieldTypeRoundTrips)
{
    TempDir dir;
    createTable(dir / "t.dbf", kAllTypes);
    const std::string binary("\x00\x01\xFF\x1A\x0D", 5);
    const std::string longMemo(5000, 'x');
    struct Row {
        std::vector<std::pair<std::string, Value>> values;
    };
    const std::vector<Row> rows = {
        {{{"name", text("Café \x80 plain")},  // bytes pass through untouched
          {"code", text("ab ")},
          {"note", text(longMemo)},
          {"qty", Value::integer(-2147483647 - 1)},
          {"price", num(-123456.78)},
          {"ratio", num(0.0001)},
          {"dbl", num(-1e300)},
          {"amount", money("-922337203685477.5807")},
          {"born", Value::date(Date::fromYmd(1, 1, 1))},
          {"seen", Value::dateTime(DateTime::fromParts(9999, 12, 31, 23, 59, 59))},
          {"ok", Value::logical(true)},
          {"blob", Value::bytes(binary)},
          {"pic", Value::bytes("GIF89a")},
          {"raw", Value::bytes(std::string("\0\0\x01", 3))},
          {"link", Value::null()},
          {"ltext", text("x")}}},
        {{{"name", text("")},
          {"code", text("0123456789")},
          {"note", text("")},
          {"qty", Value::integer(2147483647)},
          {"price", num(0)},
          {"amount", money("0.0001")},
          {"born", Value::date({})},
          {"seen", Value::dateTime({})},
          {"ok", Value::logical(false)},
          {"link", num(-9999999)},
          {"ltext", Value::null()}}},
    };
    {
        auto t = openTable(dir / "t.dbf");
        for (const auto &row : rows) {
            std::vector<Assignment> a;
            for (const auto &[name, v] : row.values) a.emplace_back(t->fieldIndex(name), v);
            ASSERT_OK(t->append(a));
        }
    }
    auto t = openTable(dir / "t.dbf");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (const auto &[name, want] : rows[r].values) {
            Value got = value(*t, name);
            if (got.kind() == Value::Kind::Text &&
                t->field(t->fieldIndex(name)).spec.type == FieldType::Character) {
                std::string s = got.str();
                while (!s.empty() && s.back() == ' ') s.pop_back();
                got = Value::text(s);
            }
            if (want.kind() == Value::Kind::Currency || got.kind() != want.kind()) {
                EXPECT_EQ(got.kind(), want.kind()) << "record " << r + 1 << " field " << name;
                if (want.kind() == Value::Kind::Currency) {
                    EXPECT_EQ(got.currency().raw, want.currency().raw) << name;
                }
                continue;
            }
            EXPECT_TRUE(got == want) << "record " << r + 1 << " field " << name << ": " << hex(got.str());
        }
        EXPECT_EQ(value(*t, "pk").integer(), static_cast<int>(r + 1));
        if (r + 1 < rows.size()) ASSERT_OK(t->skip(1));
    }
    EXPECT_TRUE(t->verify().empty());
}

TEST(Table, NavigationPassesOverDeletedRecordsWhenHidden)
{
    TempDir dir;
    createTable(dir / "t.dbf", "n I");
    auto t = openTable(dir / "t.dbf");
    // empty table: top is at once bof and eof
    EXPECT_TRUE(t->eof());
    // With no records, position 1 is already one past the end, which is why reading a field or
    // skipping forward fails with 4.
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recno(), 1u);
    EXPECT_ERR(t->skip(1), 4);
    EXPECT_ERR(t->get("n"), 4);
    for (int i = 1; i <= 6; ++i) ASSERT_OK(t->append({{0, Value::integer(i)}}));
    // Deleting the first, a middle and the last record makes goTop, goBottom and skip each meet a
    // hidden one.
    for (std::uint32_t r : {1u, 3u, 6u}) {
        ASSERT_OK(t->go(r));
        ASSERT_OK(t->markDeleted());
    }
    t->setDeletedHidden(true);
    std::vector<int> seen;
    ASSERT_OK(t->goTop());
    for (; !t->eof(); (void)t->skip(1)) seen.push_back(value(*t, "n").integer());
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(t->recno(), 7u);  // eof sits one past the last record

    ASSERT_OK(t->goBottom());
    EXPECT_EQ(t->recno(), 5u);
    // Skip counts visible records: from 5 it passes 4, ignores the deleted 3 and lands on 2.
    ASSERT_OK(t->skip(-2));
    EXPECT_EQ(t->recno(), 2u);
    ASSERT_OK(t->skip(-1));  // nothing before: stays on the first visible record, flagged bof
    EXPECT_TRUE(t->bof());
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->recno(), 2u);
    // Stepping off the top succeeds once and sets bof; only a further step back from there is an
    // error.
    EXPECT_ERR(t->skip(-1), 38);

    // go reaches hidden records; out of range is error 5
    ASSERT_OK(t->go(3));
    // The delete mark can be read on a hidden record because go, unlike skip, takes a record
    // number literally. It does refuse 7, even though recno() reports 7 at eof.
    EXPECT_TRUE(t->deleted());
    EXPECT_ERR(t->go(0), 5);
    EXPECT_ERR(t->go(7), 5);

    // a filter narrows further; recall brings a record back
    t->setFilter([](Table &tb) { return tb.get("n")->integer() % 2 == 0; });
    // Record 6 is still hidden here, so it has to be reached by number before it can be recalled.
    // After that the filter drops 5, while 1 and 3 stay deleted, which leaves 2, 4 and 6.
    ASSERT_OK(t->go(6));
    ASSERT_OK(t->recall());
    seen.clear();
    ASSERT_OK(t->goTop());
    for (; !t->eof(); (void)t->skip(1)) seen.push_back(value(*t, "n").integer());
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 6}));

    t->setDeletedHidden(false);
    t->setFilter(nullptr);
    EXPECT_EQ(t->recordCount(), 6u);
    ASSERT_OK(t->goTop());
    // Record 1 is still marked deleted; it is the top again only because hiding has been switched
    // off.
    EXPECT_EQ(t->recno(), 1u);
}

TEST(Table, MemoBlocksAreReusedOnlyWhenTheNewValueFits)
{
    TempDir dir;
    createTable(dir / "t.dbf", "a M, b M");
    auto t = openTable(dir / "t.dbf");
    // Reads the low two bytes of the memo pointer straight from the record, least significant
    // first, which is enough for the small block numbers here. The casts keep bytes above 127 from
    // turning negative.
    auto blockOf = [&](int field) {
        const std::string &rec = t->rawRecord();
        const auto off = t->field(field).offset;
        return static_cast<unsigned char>(rec[off]) | (static_cast<unsigned char>(rec[off + 1]) << 8);
    };
    // 56 bytes + the 8-byte block header fill exactly one 64-byte block; 57 spill into a second.
    ASSERT_OK(t->append({{0, text(std::string(56, 'a'))}, {1, text(std::string(57, 'b'))}}));
    // The 512-byte file header covers blocks 0 to 7 of 64 bytes each, so the first value lands in
    // block 8 and b takes 9 and 10.
    EXPECT_EQ(blockOf(0), 8);
    EXPECT_EQ(blockOf(1), 9);
    ASSERT_OK(t->append({{0, text("next")}}));
    EXPECT_EQ(blockOf(0), 11);  // after b's two blocks

    ASSERT_OK(t->go(1));
    ASSERT_OK(t->replace("b", text(std::string(120, 'B'))));  // 128 bytes: still two blocks
    EXPECT_EQ(blockOf(1), 9);
    ASSERT_OK(t->replace("a", text(std::string(57, 'A'))));  // needs two blocks: moves to the end
    // The 57 letters and the header make 65 bytes, one more than block 8 holds. The value goes
    // behind "next" in block 11 and takes 12 and 13; block 8 is not given back.
    EXPECT_EQ(blockOf(0), 12);
    ASSERT_OK(t->replace("b", text("")));  // empty memo: no block at all
    // A zero pointer is how a record says that its memo is empty.
    EXPECT_EQ(blockOf(1), 0);

    // every value is intact
    EXPECT_EQ(value(*t, "a").str(), std::string(57, 'A'));
    EXPECT_EQ(value(*t, "b").str(), "");
    ASSERT_OK(t->go(2));
    EXPECT_EQ(value(*t, "a").str(), "next");
    EXPECT_TRUE(t->verify().empty());
    // Blocks 0 to 13 exist, orphans included: replacing values never shrinks the file, so 14 * 64
    // = 896 bytes.
    EXPECT_EQ(fs::file_size(dir / "t.fpt"), 14u * 64);
}

// The values a scan reads come from a window of the memo file and the values
// a report band reads again from the record's own: a value rewritten in its
// block, values still held for writing, a record moved to and back, another
// handle's view once it reads afresh — each reads what the file holds.
TEST(Table, MemoValuesReadThroughTheirCachesAreWhatTheFileHolds)
{
    TempDir dir;
    createTable(dir / "t.dbf", "n N(4,0), note M");
    auto t = openTable(dir / "t.dbf");
    for (int i = 1; i <= 300; ++i)
        ASSERT_OK(t->append({{0, num(i)}, {1, text("value " + std::to_string(i))}}));
    auto walk = [&] {
        std::vector<std::string> out;
        EXPECT_TRUE(t->goTop().ok());
        while (!t->eof()) {
            out.push_back(value(*t, "note").str());
            EXPECT_TRUE(t->skip(1).ok());
        }
        return out;
    };
    auto all = walk();
    ASSERT_EQ(all.size(), 300u);
    EXPECT_EQ(all[149], "value 150");
    // Rewritten in place (it fits its block), then read again through the window and the record.
    ASSERT_OK(t->go(150));
    EXPECT_EQ(value(*t, "note").str(), "value 150");
    ASSERT_OK(t->replace("note", text("VALUE 150")));
    EXPECT_EQ(value(*t, "note").str(), "VALUE 150");
    all = walk();
    EXPECT_EQ(all[149], "VALUE 150");
    EXPECT_EQ(all[150], "value 151");
    // Appended values are held for writing, then written: read before and after.
    ASSERT_OK(t->append({{0, num(301)}, {1, text("value 301")}}));
    EXPECT_EQ(walk().back(), "value 301");
    ASSERT_OK(t->sync());
    EXPECT_EQ(walk().back(), "value 301");
    t.reset();
    auto again = openTable(dir / "t.dbf");
    ASSERT_OK(again->go(150));
    EXPECT_EQ(value(*again, "note").str(), "VALUE 150");
    ASSERT_OK(again->go(301));
    EXPECT_EQ(value(*again, "note").str(), "value 301");
}

TEST(Table, RejectedValuesLeaveTheRecordUnchanged)
{
    TempDir dir;
    createTable(dir / "t.dbf", "n N(5,2), c C(3), i I, note M, y Y");
    auto t = openTable(dir / "t.dbf");
    ASSERT_OK(t->append({{0, num(1.5)}, {1, text("abc")}, {3, text("keep")}}));
    // The raw bytes include the memo pointer, so a memo moved by a failed replace would show up in
    // the comparison too.
    const std::string before = t->rawRecord();
    // The valid memo comes first in the list on purpose: had it been stored before the number was
    // checked, the record would end up half changed. 1234.50 needs seven characters and the field
    // has five.
    EXPECT_ERR(t->replace({{3, text("changed")}, {0, num(1234.5)}}), 39);  // overflow; memo untouched too
    // 3e9 is above 2147483647, the largest value of a four-byte integer field.
    EXPECT_ERR(t->replace("i", num(3e9)), 39);
    EXPECT_ERR(t->replace("c", Value::null()), 1581);
    EXPECT_ERR(t->replace("c", num(1)), 9);
    EXPECT_ERR(t->replace("y", text("1")), 9);
    EXPECT_ERR(t->replace("nosuch", num(1)), 12);
    EXPECT_EQ(t->rawRecord(), before);
    EXPECT_ERR(Table::open(dir / "t.dbf", OpenMode::ReadOnly), 1705);  // still held exclusively by t
    // The exclusive table is closed first, both to allow the reopening and to compare with what is
    // really on disk.
    t.reset();
    t = openTable(dir / "t.dbf");
    EXPECT_EQ(t->rawRecord(), before);
    EXPECT_EQ(value(*t, "note").str(), "keep");
    // text longer than the field is cut to its width, as the family does
    ASSERT_OK(t->replace("c", text("abcdef")));
    EXPECT_EQ(value(*t, "c").str(), "abc");
    // numbers round half away from zero on their decimal form
    ASSERT_OK(t->replace("n", num(2.675)));
    // Byte 0 is the delete mark, so n starts at 1. As a double 2.675 lies slightly below its
    // decimal form, and rounding the binary value would give 2.67.
    EXPECT_EQ(t->rawRecord().substr(1, 5), " 2.68");
    ASSERT_OK(t->replace("n", num(-0.001)));
    // A negative value that rounds to zero loses its sign, so no "-0.00" is stored.
    EXPECT_EQ(t->rawRecord().substr(1, 5), " 0.00");
    EXPECT_ERR(t->replace("n", money("99.995")), 39);  // rounds to 100.00: too wide
    ASSERT_OK(t->replace("n", money("99.994")));
    EXPECT_EQ(t->rawRecord().substr(1, 5), "99.99");
}

// The numbers separate the causes: 1 for a file that does not exist, 15 for something that is not
// a valid table, and 41 for trouble with the memo file.
TEST(Table, OpenErrorsAreNumbered)
{
    TempDir dir;
    EXPECT_ERR(Table::open(dir / "missing.dbf"), 1);
    writeFile(dir / "junk.dbf", "this is not a table at all, just some text that is long enough");
    EXPECT_ERR(Table::open(dir / "junk.dbf"), 15);
    writeFile(dir / "short.dbf", "0");
    EXPECT_ERR(Table::open(dir / "short.dbf"), 15);
    fs::create_directory(dir / "folder.dbf");
    EXPECT_ERR(Table::open(dir / "folder.dbf"), 15);

    // A header that lies about the record length.
    createTable(dir / "bad.dbf", "a C(10)");
    std::string b = readFile(dir / "bad.dbf");
    // Byte 10 is the low byte of the record length in the header. One C(10) field plus the delete
    // mark makes 11, so 50 contradicts the field list.
    b[10] = 50;
    writeFile(dir / "bad.dbf", b);
    EXPECT_ERR(Table::open(dir / "bad.dbf"), 15);

    // Memo file missing, or with a broken header: error 41, not 15.
    createTable(dir / "m.dbf", "a M");
    {
        auto t = openTable(dir / "m.dbf");
        // The table is closed at the end of this block, before its memo file is read, removed and
        // replaced below.
        ASSERT_OK(t->append({{0, text("hello")}}));
    }
    const std::string fpt = readFile(dir / "m.fpt");
    fs::remove(dir / "m.fpt");
    EXPECT_ERR(Table::open(dir / "m.dbf"), 41);
    writeFile(dir / "m.fpt", std::string(100, '\0'));
    EXPECT_ERR(Table::open(dir / "m.dbf"), 41);
    // A memo pointer beyond the end of the file: the table opens, the value fails with 41.
    writeFile(dir / "m.fpt", fpt.substr(0, 512));
    // Only the 512-byte header of the memo file is left, so it passes the check on opening while
    // the block holding "hello" is gone. The damage surfaces when the value is read, and in
    // verify().
    auto t = openTable(dir / "m.dbf");
    ASSERT_TRUE(t);
    EXPECT_ERR(t->get("a"), 41);
    EXPECT_FALSE(t->verify().empty());
}

TEST(Table, ExclusiveUseExcludesEveryOtherOpen)
{
    TempDir dir;
    createTable(dir / "t.dbf", "a C(1)");
    {
        auto ex = openTable(dir / "t.dbf", OpenMode::Exclusive);
        EXPECT_ERR(Table::open(dir / "t.dbf", OpenMode::Shared), 1705);
        EXPECT_ERR(Table::open(dir / "t.dbf", OpenMode::Exclusive), 1705);
        // ...but the same table once more under another alias is allowed.
        auto again = ex->openAgain();
        ASSERT_OK(again);
        ASSERT_OK((*again)->append({{0, text("x")}}));
        // ex was positioned on an empty table, so it has to move before it can show the record
        // added through the alias.
        ASSERT_OK(ex->goTop());
        EXPECT_EQ(textOf(*ex, "a"), "x");
        // pack needs the table to itself
        EXPECT_ERR(ex->pack(), 3);
    }
    auto s1 = openTable(dir / "t.dbf", OpenMode::Shared);
    auto s2 = openTable(dir / "t.dbf", OpenMode::Shared);
    // Two shared users coexist, but either one is enough to keep an exclusive open out.
    EXPECT_ERR(Table::open(dir / "t.dbf", OpenMode::Exclusive), 1705);
    // Pack and zap replace the whole content, so shared use is refused with 1705; an exclusively
    // opened table with a second alias gets 3 instead.
    EXPECT_ERR(s1->pack(), 1705);
    EXPECT_ERR(s1->zap(), 1705);
    auto ro = openTable(dir / "t.dbf", OpenMode::ReadOnly);
    EXPECT_ERR(ro->append({}), 111);
}

// Two separate opens count as two users even within one process, while openAgain() gives a second
// view that belongs to the same user.
TEST(Table, RecordLocksExcludeOtherUsersButNotOtherAliases)
{
    TempDir dir;
    createTable(dir / "t.dbf", "a C(5)");
    {
        auto t = openTable(dir / "t.dbf");
        ASSERT_OK(t->append({{0, text("one")}}));
        ASSERT_OK(t->append({{0, text("two")}}));
    }
    auto user1 = openTable(dir / "t.dbf", OpenMode::Shared);
    auto user2 = openTable(dir / "t.dbf", OpenMode::Shared);
    // Without retries a conflict is reported at once, which keeps the expected failures below
    // quick.
    user1->setLockRetries(0);
    user2->setLockRetries(0);
    ASSERT_OK(user1->lockRecord(1));
    ASSERT_OK(user2->go(1));
    EXPECT_ERR(user2->replace("a", text("nope")), 109);
    EXPECT_ERR(user2->lockRecord(1), 109);
    // One record locked by someone else is enough to block a lock on the whole table. That is
    // reported as 108, a record conflict as 109.
    EXPECT_ERR(user2->lockTable(), 108);
    ASSERT_OK(user2->go(2));
    ASSERT_OK(user2->replace("a", text("TWO")));  // automatic lock of another record

    // An alias of user1's table shares its locks; closing it keeps them.
    {
        auto alias = user1->openAgain();
        ASSERT_OK(alias);
        ASSERT_OK((*alias)->go(1));
        ASSERT_OK((*alias)->replace("a", text("ONE")));
    }
    ASSERT_OK(user2->go(1));
    // The alias has been closed by now, and user1's lock must have outlived it.
    EXPECT_ERR(user2->lockRecord(1), 109);
    EXPECT_EQ(textOf(*user2, "a"), "ONE");

    ASSERT_OK(user1->unlockRecord(1));
    ASSERT_OK(user2->lockTable());
    // It works the other way round too: a table lock held by one user blocks every record for the
    // other, even one that nobody locked separately.
    EXPECT_ERR(user1->lockRecord(2), 109);
    user2->unlockAll();
    ASSERT_OK(user1->lockRecord(2));
    ASSERT_OK(user1->go(2));
    EXPECT_EQ(textOf(*user1, "a"), "TWO");  // a move reads the record afresh
}
