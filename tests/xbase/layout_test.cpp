// Byte layouts: what we write must be what the FoxPro family writes.
#include "test_util.h"

using namespace xbase;
using namespace xbtest;

namespace {

// Builds one 32-byte field descriptor as it should appear on disk, with unset bytes left zero.
// Offset, length and decimals are each written as a single byte, so expected values must stay
// below 256, and a name longer than ten characters would run into the type byte at 11.
std::string descriptor(const std::string &name, char type, std::uint32_t offset, int len, int dec, int flags)
{
    std::string d(32, '\0');
    d.replace(0, name.size(), name);
    d[11] = type;
    d[12] = static_cast<char>(offset);
    d[16] = static_cast<char>(len);
    d[17] = static_cast<char>(dec);
    d[18] = static_cast<char>(flags);
    return d;
}

}  // namespace

TEST(Layout, HeaderOfAFreeTableWithNullableFieldAndMemo)
{
    TempDir dir;
    createTable(dir / "t.dbf", "ID I, NAME C(8) NULL, NOTE M");
    const std::string got = readFile(dir / "t.dbf");

    std::string want(32, '\0');
    want[0] = 0x30;
    // 32 header bytes + 4 descriptors of 32 + terminator + 263 backlink bytes = 424 = 0x1A8,
    // stored low byte first.
    want[8] = static_cast<char>(0xA8);  // header length 424
    want[9] = 0x01;
    // Delete flag 1 + ID 4 + NAME 8 + memo pointer 4 + null flags 1.
    want[10] = 18;    // record length
    want[28] = 0x02;  // has memo fields
    want[29] = 0x03;  // Windows-1252
    // Offsets count from the start of the record, where byte 0 is the delete flag, so the first
    // field begins at 1.
    want += descriptor("ID", 'I', 1, 4, 0, 0x04);
    want += descriptor("NAME", 'C', 5, 8, 0, 0x02);
    want += descriptor("NOTE", 'M', 13, 4, 0, 0x00);
    // The hidden field that holds the null bits; the single nullable field here needs only one
    // byte.
    want += descriptor("_NullFlags", '0', 17, 1, 0, 0x05);
    want += '\x0D';
    // The backlink to a database container stays all zero in a free table.
    want += std::string(263, '\0');
    want += '\x1A';

    ASSERT_EQ(got.size(), want.size());
    // Bytes 1-3 are today's date (two-digit year); everything else is fixed.
    std::string masked = got;
    masked.replace(1, 3, 3, '\0');
    EXPECT_EQ(hex(masked), hex(want));
    // Without the cast a byte of 0x80 or more could be a negative char and pass this check.
    EXPECT_LT(static_cast<unsigned char>(got[1]), 100);
    EXPECT_GE(got[2], 1);
    EXPECT_LE(got[2], 12);

    // The empty memo file: header of 512 bytes, next free block 8, block size 64.
    const std::string fpt = readFile(dir / "t.fpt");
    ASSERT_EQ(fpt.size(), 512u);
    // Unlike the table header, these numbers are big-endian. Block 8 × 64 bytes = 512, the first
    // byte after the header.
    EXPECT_EQ(hex(fpt.substr(0, 8)), "00 00 00 08 00 00 00 40");
    EXPECT_EQ(fpt.find_first_not_of('\0', 8), std::string::npos);
}

TEST(Layout, RecordWithNullAndMemo)
{
    TempDir dir;
    createTable(dir / "t.dbf", "ID I, NAME C(8) NULL, NOTE M");
    {
        // The inner scope closes the table before its files are read back as raw bytes.
        auto t = openTable(dir / "t.dbf");
        ASSERT_OK(t->append({{0, Value::integer(7)}, {1, Value::null()}, {2, text("Hello")}}));
    }
    const std::string dbf = readFile(dir / "t.dbf");
    EXPECT_EQ(dbf[4], 1);  // record count
    // Delete flag, ID 7 in little-endian, eight blanks for the null NAME, memo block 8, then null
    // bit 0 set. The blanks alone would not tell null from an empty text.
    EXPECT_EQ(hex(dbf.substr(424, 18)), "20 07 00 00 00 20 20 20 20 20 20 20 20 08 00 00 00 01");
    EXPECT_EQ(hex(dbf.substr(442)), "1A");

    const std::string fpt = readFile(dir / "t.fpt");
    ASSERT_EQ(fpt.size(), 9u * 64);  // padded to whole blocks
    EXPECT_EQ(hex(fpt.substr(0, 4)), "00 00 00 09");
    // Block 8 starts at 512: type 1 for text, length 5, both big-endian, then the text itself.
    EXPECT_EQ(hex(fpt.substr(512, 13)), "00 00 00 01 00 00 00 05 48 65 6C 6C 6F");
    EXPECT_EQ(fpt.find_first_not_of('\0', 512 + 13), std::string::npos);
}

TEST(Layout, FixedWidthEncodings)
{
    TempDir dir;
    createTable(dir / "t.dbf", "Y Y, B B, I I, T T, D D, L L, N N(10,2), F F(8,3)");
    {
        auto t = openTable(dir / "t.dbf");
        ASSERT_OK(t->append({{0, money("12.3456")},
                             {1, num(2.5)},
                             {2, Value::integer(-2)},
                             {3, Value::dateTime(DateTime::fromParts(2024, 1, 15, 13, 45, 30))},
                             {4, Value::date(Date::fromYmd(2024, 1, 15))},
                             {5, Value::logical(true)},
                             {6, num(-12.345)},
                             {7, num(3.14159)}}));
    }
    // No field is nullable or variable in length, so there are just eight descriptors and no null
    // flag byte at the end of the record.
    const std::string rec =
        readFile(dir / "t.dbf").substr(32 + 8 * 32 + 1 + 263, 1 + 8 + 8 + 4 + 8 + 8 + 1 + 10 + 8);
    // Currency is an integer of ten-thousandths: 12.3456 becomes 123456 = 0x1E240.
    EXPECT_EQ(hex(rec.substr(1, 8)), "40 E2 01 00 00 00 00 00");
    EXPECT_EQ(hex(rec.substr(9, 8)), "00 00 00 00 00 00 04 40");
    EXPECT_EQ(hex(rec.substr(17, 4)), "FE FF FF FF");
    // Two little-endian integers: Julian day 2460325 (0x258AA5), then 49530000 milliseconds since
    // midnight for 13:45:30.
    EXPECT_EQ(hex(rec.substr(21, 8)), "A5 8A 25 00 90 C4 F3 02");
    EXPECT_EQ(rec.substr(29, 8), "20240115");
    EXPECT_EQ(rec.substr(37, 1), "T");
    EXPECT_EQ(rec.substr(38, 10), "    -12.35");  // half away from zero, as typed
    EXPECT_EQ(rec.substr(48, 8), "   3.142");
}

TEST(Layout, VarcharLengthsAndNullFlagBits)
{
    TempDir dir;
    createTable(dir / "t.dbf", "V1 V(8) NULL, C1 C(4) NULL, V2 V(8) NULL");
    {
        auto t = openTable(dir / "t.dbf");
        ASSERT_OK(t->append({{0, text("row-one")}, {1, Value::null()}, {2, text("row-two")}}));
        ASSERT_OK(t->append({{0, text("full-8ch")}, {1, text("ab")}, {2, text("")}}));
        EXPECT_EQ(t->version(), 0x32);
    }
    const std::string dbf = readFile(dir / "t.dbf");
    // The fourth descriptor is the hidden _NullFlags field, whose byte is the last of the record,
    // at offset 21.
    const std::size_t header = 32 + 4 * 32 + 1 + 263;
    const std::size_t reclen = 1 + 8 + 4 + 8 + 1;
    const std::string r1 = dbf.substr(header, reclen);
    // A text shorter than its field keeps its length in the field's last byte, here 7.
    EXPECT_EQ(r1.substr(1, 8), std::string("row-one\x07", 8));
    EXPECT_EQ(r1.substr(13, 8), std::string("row-two\x07", 8));
    // Bits are dealt out in field order, and a nullable varchar takes two, length before null: V1
    // has bits 0 and 1, C1 bit 2, V2 bits 3 and 4. So 0x01 + 0x04 + 0x08 = 0x0D.
    EXPECT_EQ(static_cast<unsigned char>(r1[21]), 0x0D);  // V1 varlength, C1 null, V2 varlength
    const std::string r2 = dbf.substr(header + reclen, reclen);
    // A text that fills the field leaves no room for a length byte; the clear length bit says that
    // all eight bytes are text.
    EXPECT_EQ(r2.substr(1, 8), "full-8ch");
    EXPECT_EQ(static_cast<unsigned char>(r2[21]), 0x08);  // only V2 is shorter than its width

    auto t = openTable(dir / "t.dbf");
    EXPECT_EQ(textOf(*t, "v1"), "row-one");
    EXPECT_TRUE(value(*t, "c1").isNull());
    ASSERT_OK(t->skip(1));
    EXPECT_EQ(value(*t, "v1").str(), "full-8ch");
    EXPECT_EQ(value(*t, "v2").str(), "");
}

// The highest version a table's features call for wins: autoincrement asks for 0x31, V and W
// fields for 0x32, and a table with both gets 0x32.
TEST(Layout, VersionByteFollowsTheFeatures)
{
    struct Case {
        const char *fields;
        int version;
    } cases[] = {{"a C(1)", 0x30},
                 {"a I AUTOINC", 0x31},
                 {"a V(3)", 0x32},
                 {"a I AUTOINC, b V(2)", 0x32},
                 {"a W", 0x32}};
    TempDir dir;
    int n = 0;
    for (const auto &c : cases) {
        const auto p = dir / ("t" + std::to_string(n++) + ".dbf");
        createTable(p, c.fields);
        EXPECT_EQ(static_cast<unsigned char>(readFile(p)[0]), c.version) << c.fields;
    }
}

TEST(Layout, ReadsAnOlderFoxProTable)
{
    // Read-only, so that the shared sample file stays as it is.
    auto t = openTable(fs::path(CURAVEL_TEST_DATA) / "rooms.dbf", OpenMode::ReadOnly);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->version(), 0x03);
    EXPECT_EQ(t->recordCount(), 42u);
    ASSERT_EQ(t->fieldCount(), 2);
    // The leading blank belongs to the stored value and must survive reading.
    EXPECT_EQ(textOf(*t, "roomname"), " None");
    ASSERT_OK(t->skip(1));
    EXPECT_EQ(textOf(*t, "ROOMNAME"), "Bay  1");
    EXPECT_EQ(textOf(*t, "Facility"), "Main");
}
