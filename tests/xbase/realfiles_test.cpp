// Tables as other programs write them: Visual FoxPro's own sample (calls.*),
// and small files laid out byte by byte the way FoxPro 2, dBase and database
// containers leave them.
#include "test_util.h"

#include <algorithm>

#include "xbase/bytes.h"

using namespace xbase;
using namespace xbtest;

namespace {

const fs::path kData = CURAVEL_TEST_DATA;

// A copy of the Visual FoxPro sample: calls.dbf beside calls.FPT and calls.CDX.
fs::path copyCalls(const TempDir &dir)
{
    // The names keep their mixed case, so opening calls.dbf must find companions with upper-case
    // extensions. Tests that write do so on the copy, which leaves the sample as it was.
    for (const char *name : {"calls.dbf", "calls.FPT", "calls.CDX"}) fs::copy_file(kData / name, dir / name);
    return dir / "calls.dbf";
}

struct Field {
    std::string name;
    char type;
    int length;
    int decimals = 0;
    std::uint8_t flags = 0;
};

// A table file: header, descriptors, terminator, the backlink for Visual
// FoxPro types, records (delete flag included), end mark.
std::string tableBytes(std::uint8_t version, std::uint8_t codePage, std::uint8_t tableFlags,
                       const std::vector<Field> &fields, const std::vector<std::string> &records)
{
    const bool vfp = version == 0x30 || version == 0x31 || version == 0x32;
    // Starts at 1 for the delete flag, which each record string must carry as its first character.
    std::uint32_t recordLength = 1;
    for (const auto &f : fields) recordLength += std::uint32_t(f.length);
    // Two fields give 32 + 64 + 1 = 97 bytes for an older table and 360 for a Visual FoxPro one.
    const std::size_t headerLength = 32 + 32 * fields.size() + 1 + (vfp ? 263 : 0);
    std::string h(32, '\0');
    h[0] = static_cast<char>(version);
    // A fixed date; headerWithoutDateAndCount blanks these bytes before headers are compared.
    h[1] = 97, h[2] = 7, h[3] = 14;
    bytes::putLe32(h.data() + 4, std::uint32_t(records.size()));
    bytes::putLe16(h.data() + 8, std::uint16_t(headerLength));
    bytes::putLe16(h.data() + 10, std::uint16_t(recordLength));
    h[28] = static_cast<char>(tableFlags);
    h[29] = static_cast<char>(codePage);
    std::uint32_t offset = 1;
    for (const auto &f : fields) {
        std::string d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        bytes::putLe32(d.data() + 12, offset);
        d[16] = static_cast<char>(f.length & 0xFF);
        // Character fields have no decimals, so this byte carries the high part of a long width:
        // 300 is 0x012C, stored as 0x2C at byte 16 and 1 here.
        d[17] = static_cast<char>(f.type == 'C' ? f.length >> 8 : f.decimals);
        d[18] = static_cast<char>(f.flags);
        offset += std::uint32_t(f.length);
        h += d;
    }
    h += '\x0D';
    if (vfp) h += std::string(263, '\0');
    for (const auto &r : records) {
        // A record of the wrong length fails the test at this point, instead of shifting all later
        // records and showing up as an odd read error.
        EXPECT_EQ(r.size(), recordLength);
        h += r;
    }
    h += '\x1A';
    return h;
}

// Fills up to exactly n characters; a longer string is cut to n.
std::string padded(const std::string &s, std::size_t n, char pad = ' ')
{
    std::string out = s;
    out.resize(n, pad);
    return out;
}

std::string le32s(std::uint32_t v)
{
    std::string s(4, '\0');
    bytes::putLe32(s.data(), v);
    return s;
}

// An .fpt memo file with 64-byte blocks holding the texts from block 8 on;
// the block numbers come back in `blocks`.
std::string fptBytes(const std::vector<std::string> &texts, std::vector<std::uint32_t> &blocks)
{
    std::string body;
    // The header takes 512 bytes, which is eight blocks of 64, so the first text lands in block 8.
    std::uint32_t next = 8;
    for (const auto &t : texts) {
        // Numbers are appended, so the caller has to pass an empty vector for blocks[i] to belong
        // to texts[i].
        blocks.push_back(next);
        std::string b(8, '\0');
        b[3] = 1;  // text
        b[4] = static_cast<char>(t.size() >> 24), b[5] = static_cast<char>(t.size() >> 16);
        b[6] = static_cast<char>(t.size() >> 8), b[7] = static_cast<char>(t.size());
        b += t;
        // Rounds the 8-byte block header plus text up to whole blocks: a 150-character text needs
        // 158 bytes, hence 192, and moves the next number on by three.
        b.resize((b.size() + 63) / 64 * 64, '\0');
        next += std::uint32_t(b.size() / 64);
        body += b;
    }
    std::string h(512, '\0');
    // The next free block, big-endian as in the memo headers above.
    h[0] = static_cast<char>(next >> 24), h[1] = static_cast<char>(next >> 16);
    h[2] = static_cast<char>(next >> 8), h[3] = static_cast<char>(next);
    h[7] = 64;
    return h + body;
}

// The memo pointer of the older formats: a right-aligned decimal number, with ten blanks for block
// 0, meaning no memo. A 32-bit number has at most ten digits, so the padding count cannot go
// negative.
std::string tenDigits(std::uint32_t block)
{
    const std::string s = block ? std::to_string(block) : std::string();
    return std::string(10 - s.size(), ' ') + s;
}

// The header and descriptors of a table file, without the date and count.
std::string headerWithoutDateAndCount(const fs::path &p)
{
    const std::string bytes = readFile(p);
    // The header states its own length at byte 8, so the cut takes in the descriptors, the
    // terminator and any backlink.
    std::string h = bytes.substr(0, bytes::le16(bytes.data() + 8));
    // Bytes 1 to 3 are the date and 4 to 7 the record count, which a pack may change; all other
    // header bytes stay comparable.
    h.replace(1, 7, 7, '\0');
    return h;
}

// Where a tag's header lies in an index file: the page before its expression.
std::size_t tagHeaderOf(const std::string &cdx, const std::string &expr)
{
    // Steps through 512-byte pages, starting behind the file's own 1024-byte header. The
    // comparison includes the closing NUL, so "id" does not match a page that starts with a longer
    // expression such as "id_no".
    for (std::size_t page = 1024; page + 512 <= cdx.size(); page += 512)
        if (cdx.compare(page, expr.size() + 1, expr + '\0') == 0) return page - 512;
    ADD_FAILURE() << "no tag with expression " << expr;
    return 0;
}

// Gives a tag another key expression, as another program would have written it.
void setTagExpression(const fs::path &cdxPath, const std::string &from, const std::string &to)
{
    std::string cdx = readFile(cdxPath);
    const std::size_t header = tagHeaderOf(cdx, from);
    // The expression page is replaced entirely, which also drops any FOR text that stood behind
    // the key expression.
    cdx.replace(header + 512, 512, padded(to, 512, '\0'));
    // Positions and lengths count the closing NUL. For "NAME" the key text is at 0 with length 5,
    // and the empty FOR text is at 5 with length 1, its NUL alone.
    bytes::putLe16(cdx.data() + header + 504, std::uint16_t(to.size() + 1));  // FOR text, empty
    bytes::putLe16(cdx.data() + header + 506, 1);
    bytes::putLe16(cdx.data() + header + 508, 0);
    bytes::putLe16(cdx.data() + header + 510, std::uint16_t(to.size() + 1));
    writeFile(cdxPath, cdx);
}

}  // namespace

TEST(RealFiles, VisualFoxProSampleReadsInEveryOrderAndSeeksEveryKey)
{
    TempDir dir;
    const fs::path calls = copyCalls(dir);
    auto t = openTable(calls, OpenMode::ReadOnly);
    ASSERT_TRUE(t->hasMemo()) << "calls.FPT found beside calls.dbf";
    ASSERT_TRUE(t->hasIndex()) << "calls.CDX found beside calls.dbf";
    EXPECT_TRUE(t->verify().empty()) << t->verify().front();
    EXPECT_EQ(t->recordCount(), 16u);
    ASSERT_OK(t->go(1));
    EXPECT_EQ(textOf(*t, "subject"), "Buy flavored coffees.");
    EXPECT_EQ(value(*t, "notes").str(),
              "Nancy told me about their blends. Thinking about it. Should call back later.");

    const auto defs = t->tagDefs();
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].name, "CALL_ID");
    EXPECT_TRUE(defs[0].candidate) << "options 0x64: the candidate bit without the unique bit";
    EXPECT_FALSE(defs[0].unique);
    EXPECT_FALSE(defs[1].candidate);
    EXPECT_FALSE(defs[1].unique);
    for (const auto &d : defs) {
        ASSERT_OK(t->setOrder(d.name));
        const auto order = walk(*t);
        ASSERT_EQ(order.size(), 16u) << d.name;
        // Keys ascend, ties in record order; every key seeks to its first record.
        std::int32_t last = INT32_MIN;
        std::uint32_t lastRec = 0;
        for (std::uint32_t r : order) {
            ASSERT_OK(t->go(r));
            const std::int32_t k = value(*t, d.keyExpr).integer();
            EXPECT_TRUE(k > last || (k == last && r > lastRec)) << d.name << " at record " << r;
            last = k, lastRec = r;
            auto found = t->seek(Value::integer(k));
            ASSERT_OK(found);
            EXPECT_TRUE(*found) << d.name << " key " << k;
            EXPECT_EQ(value(*t, d.keyExpr).integer(), k);
        }
    }
}

TEST(RealFiles, NodeFlagsAndCandidateBitsSurviveChanges)
{
    TempDir dir;
    const fs::path calls = copyCalls(dir);
    {
        auto t = openTable(calls);
        // Fields are given by position, and the new call_id 17 follows the 16 records of the
        // sample, so the candidate tag accepts it.
        ASSERT_OK(t->append({{0, Value::integer(17)}, {1, Value::integer(2)}, {4, text("New beans.")}}));
        // The candidate tag refuses a key another record has.
        EXPECT_ERR(t->append({{0, Value::integer(5)}}), 1884);
        ASSERT_OK(t->go(3));
        // Changing an indexed field moves its key inside the tag, so the contact_id page is
        // rewritten too.
        ASSERT_OK(t->replace("contact_id", Value::integer(9)));
    }
    const std::string cdx = readFile(dir / "calls.CDX");
    // Each tag's root is a leaf whose attribute word keeps the 0x04 its writer set.
    for (const std::string expr : {"call_id", "contact_id"}) {
        const std::size_t header = tagHeaderOf(cdx, expr);
        // The first four bytes of a tag header hold the file offset of its root page.
        const std::uint32_t root = bytes::le32(cdx.data() + header);
        // 7 is root (0x01) plus leaf (0x02) plus the 0x04 found in the sample; a page rewritten
        // without that bit would read 3.
        EXPECT_EQ(bytes::le16(cdx.data() + root), 7) << expr;
        if (expr == "call_id") {
            EXPECT_EQ(static_cast<unsigned char>(cdx[header + 14]), 0x64);
        }
    }
    auto t = openTable(calls, OpenMode::ReadOnly);
    EXPECT_TRUE(t->verify().empty()) << t->verify().front();
    ASSERT_OK(t->setOrder("contact_id"));
    auto found = t->seek(Value::integer(9));
    ASSERT_OK(found);
    EXPECT_TRUE(*found);
    // Record 3 was given key 9 above, so the reopened index must lead there.
    EXPECT_EQ(t->recno(), 3u);
}

TEST(RealFiles, CandidateTagsAreWrittenAsRealFilesHaveThem)
{
    TempDir dir;
    createTable(dir / "t.dbf", "id I, name C(10)");
    auto t = openTable(dir / "t.dbf");
    ASSERT_OK(t->append({{0, Value::integer(1)}}));
    TagDef candidate = tag("ID", "id");
    TagDef filtered = tag("NAME", "name", "id > 0");
    candidate.candidate = filtered.candidate = true;
    ASSERT_OK(t->createTags({candidate, filtered}));
    // The table stays open for the checks below, so its changes have to reach the file before the
    // raw read.
    ASSERT_OK(t->sync());
    const std::string cdx = readFile(dir / "t.cdx");
    // 0x64 is compact (0x20) plus compound (0x40) plus candidate (0x04).
    EXPECT_EQ(static_cast<unsigned char>(cdx[tagHeaderOf(cdx, "id") + 14]), 0x64);
    // The same bits plus 0x08, which marks a tag with a FOR condition.
    EXPECT_EQ(static_cast<unsigned char>(cdx[tagHeaderOf(cdx, "name") + 14]), 0x6C);
    EXPECT_EQ(t->tagDefs(), (std::vector<TagDef>{candidate, filtered}));
    EXPECT_ERR(t->append({{0, Value::integer(1)}}), 1884);
}

TEST(RealFiles, CompanionFilesAreFoundInAnyLetterCase)
{
    TempDir dir;
    createTable(dir / "texto.dbf", "id I, note M");
    {
        auto t = openTable(dir / "texto.dbf");
        ASSERT_OK(t->append({{0, Value::integer(4)}, {1, text("kept")}}));
        ASSERT_OK(t->createTag(tag("ID", "id")));
    }
    // Each companion gets a different spelling, one all upper case and one mixed, so matching a
    // single alternative form would not be enough.
    fs::rename(dir / "texto.cdx", dir / "TEXTO.CDX");
    fs::rename(dir / "texto.fpt", dir / "Texto.Fpt");
    {
        auto t = openTable(dir / "texto.dbf");
        ASSERT_TRUE(t->hasIndex());
        EXPECT_EQ(value(*t, "note").str(), "kept");
        ASSERT_OK(t->append({{0, Value::integer(2)}, {1, text("also")}}));
        // Packing rewrites the companions, which is where files under default lower-case names
        // could appear beside the renamed ones.
        ASSERT_OK(t->pack());
    }
    // The rewrite kept the files' own names; nothing new beside them.
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorting puts upper case first, so TEXTO.CDX comes before
    // Texto.Fpt and texto.dbf.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"TEXTO.CDX", "Texto.Fpt", "texto.dbf"}));
    auto t = openTable(dir / "texto.dbf", OpenMode::ReadOnly);
    ASSERT_OK(t->setOrder("id"));
    // Record 1 has id 4 and record 2 has id 2, so the index order is the reverse of the record
    // order.
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{2, 1}));
    ASSERT_OK(t->goTop());
    EXPECT_EQ(value(*t, "note").str(), "also");
}

TEST(RealFiles, LongFieldNamesOfADatabaseContainerResolveAndUnknownExpressionsWaitForReindex)
{
    TempDir dir;
    createTable(dir / "c.dbf", "CONTACT_TY I, NAME C(8)");
    {
        auto t = openTable(dir / "c.dbf");
        for (int i : {3, 1, 2})
            ASSERT_OK(t->append({{0, Value::integer(i)}, {1, text("n" + std::to_string(i))}}));
        ASSERT_OK(t->createTags({tag("TYPE", "CONTACT_TY"), tag("NAME", "NAME")}));
    }
    setTagExpression(dir / "c.cdx", "CONTACT_TY", "contact_type_id");
    {
        auto t = openTable(dir / "c.dbf");
        EXPECT_TRUE(t->unusableTags().empty());
        ASSERT_OK(t->setOrder("type"));
        EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{2, 3, 1}));
        ASSERT_OK(t->append({{0, Value::integer(0)}}));
        EXPECT_EQ(walk(*t).front(), 4u);
    }
    // A function this engine does not know: the table opens and reads, the tag is
    // named, changes wait, and only a reindex that may drop it goes through.
    setTagExpression(dir / "c.cdx", "contact_type_id", "BINTOC(contact_type_id)");
    {
        auto t = openTable(dir / "c.dbf", OpenMode::ReadOnly);
        ASSERT_EQ(t->unusableTags().size(), 1u);
        EXPECT_EQ(t->unusableTags()[0].first, "TYPE");
        EXPECT_EQ(walk(*t).size(), 4u);
        EXPECT_ERR(t->setOrder("type"), 114);
        ASSERT_OK(t->setOrder("name"));
        EXPECT_EQ(walk(*t).size(), 4u);
        EXPECT_FALSE(t->verify().empty());
    }
    auto t = openTable(dir / "c.dbf");
    EXPECT_ERR(t->append({{0, Value::integer(9)}}), 114);
    EXPECT_ERR(t->reindex(), 114);
    ASSERT_OK(t->reindex({}, true));
    EXPECT_EQ(t->tagDefs().size(), 1u);
    ASSERT_OK(t->append({{0, Value::integer(9)}}));
    EXPECT_TRUE(t->verify().empty());
}

TEST(RealFiles, AKeyLengthThatDisagreesIsRebuiltByReindex)
{
    TempDir dir;
    createTable(dir / "k.dbf", "qty N(5)");
    {
        auto t = openTable(dir / "k.dbf");
        ASSERT_OK(t->append({{0, num(2)}}));
        ASSERT_OK(t->append({{0, num(1)}}));
        ASSERT_OK(t->createTag(tag("QTY", "qty")));
    }
    // The tag claims four-byte keys where a number gives eight.
    std::string cdx = readFile(dir / "k.cdx");
    // Byte 12 of a tag header holds the key length.
    bytes::putLe16(cdx.data() + tagHeaderOf(cdx, "qty") + 12, 4);
    writeFile(dir / "k.cdx", cdx);
    auto t = openTable(dir / "k.dbf");
    ASSERT_EQ(t->unusableTags().size(), 1u);
    EXPECT_ERR(t->replace("qty", num(3)), 114);
    // No permission to drop is needed this time: the expression is understood, so the keys can be
    // built anew at the right length.
    ASSERT_OK(t->reindex());
    EXPECT_TRUE(t->unusableTags().empty());
    ASSERT_OK(t->setOrder("qty"));
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{2, 1}));
}

TEST(RealFiles, PackKeepsTheHeaderOfEveryKindOfTable)
{
    TempDir dir;
    // dBase III / FoxPro 2 without memo.
    writeFile(dir / "d3.dbf", tableBytes(0x03, 0x01, 0x00, {{"NAME", 'C', 6}, {"QTY", 'N', 5}},
                                         {" alpha    12", "*beta      3", " gamma     7"}));
    // FoxPro 2 with ten-digit memo block numbers in an .fpt.
    std::vector<std::uint32_t> blocks;
    writeFile(dir / "f2.fpt",
              fptBytes({"first memo", "dropped with its record", std::string(150, 'x')}, blocks));
    writeFile(dir / "f2.dbf", tableBytes(0xF5, 0x03, 0x00, {{"ID", 'N', 3}, {"NOTE", 'M', 10}},
                                         {"   1" + tenDigits(blocks[0]), "*  2" + tenDigits(blocks[1]),
                                          "   3" + tenDigits(blocks[2]), "   4" + tenDigits(0)}));
    // Visual FoxPro with lower-case names, binary-flagged T and B fields.
    std::string t1(8, '\0'), b1(8, '\0');
    bytes::putLe32(t1.data(), 2460325);
    bytes::putLe32(t1.data() + 4, 49530000);
    const double d = 2.5;
    std::memcpy(b1.data(), &d, 8);
    writeFile(dir / "v.dbf",
              tableBytes(0x30, 0x03, 0x00,
                         {{"seen", 'T', 8, 0, 0x04}, {"weight", 'B', 8, 2, 0x04}, {"Label", 'C', 4}},
                         {" " + t1 + b1 + "abcd", "*" + t1 + b1 + "gone"}));
    // A wide FoxPro character field: 300 through the decimals byte.
    writeFile(dir / "w.dbf", tableBytes(0x30, 0x03, 0x00, {{"TEXT", 'C', 300}, {"N", 'N', 2}},
                                        {" " + padded("wide " + std::string(290, 'w') + " end", 300) + " 1",
                                         "*" + padded("", 300) + " 2"}));

    for (const char *name : {"d3.dbf", "f2.dbf", "v.dbf", "w.dbf"}) {
        const std::string before = headerWithoutDateAndCount(dir / name);
        {
            auto t = openTable(dir / name);
            const Status packed = t->pack();
            ASSERT_TRUE(packed.ok()) << name << ": " << packed.error().text();
            EXPECT_TRUE(t->verify().empty()) << name << ": " << t->verify().front();
        }
        EXPECT_EQ(hex(headerWithoutDateAndCount(dir / name)), hex(before)) << name;
    }

    auto d3 = openTable(dir / "d3.dbf");
    EXPECT_EQ(d3->recordCount(), 2u);
    ASSERT_OK(d3->go(2));
    EXPECT_EQ(textOf(*d3, "name"), "gamma");
    EXPECT_EQ(value(*d3, "qty").num(), 7);

    auto f2 = openTable(dir / "f2.dbf");
    ASSERT_EQ(f2->recordCount(), 3u);
    ASSERT_OK(f2->go(1));
    EXPECT_EQ(value(*f2, "note").str(), "first memo");
    ASSERT_OK(f2->go(2));
    EXPECT_EQ(value(*f2, "note").str(), std::string(150, 'x'));
    ASSERT_OK(f2->replace("note", text("changed after the pack")));
    ASSERT_OK(f2->go(3));
    EXPECT_EQ(value(*f2, "note").str(), "");
    f2.reset();
    // Still ten ASCII digits in the record.
    const std::string f2bytes = readFile(dir / "f2.dbf");
    const std::size_t second = bytes::le16(f2bytes.data() + 8) + 14;
    EXPECT_EQ(f2bytes.substr(second + 4, 10).find_first_not_of(" 0123456789"), std::string::npos);

    auto v = openTable(dir / "v.dbf");
    ASSERT_EQ(v->recordCount(), 1u);
    EXPECT_EQ(v->field(0).spec.name, "seen");
    EXPECT_EQ(value(*v, "WEIGHT").num(), 2.5);
    EXPECT_EQ(textOf(*v, "label"), "abcd");

    auto w = openTable(dir / "w.dbf");
    EXPECT_EQ(w->field(0).spec.length, 300);
    EXPECT_EQ(textOf(*w, "text"), "wide " + std::string(290, 'w') + " end");
    ASSERT_OK(w->replace("text", text(std::string(300, 'z'))));
    EXPECT_EQ(textOf(*w, "text"), std::string(300, 'z'));
}

TEST(RealFiles, StructureChangesKeepTheTypeByteNamesAndFlagsOfFieldsThatStay)
{
    TempDir dir;
    std::vector<std::uint32_t> blocks;
    writeFile(dir / "f2.fpt", fptBytes({"memo one"}, blocks));
    writeFile(dir / "f2.dbf", tableBytes(0xF5, 0x03, 0x00, {{"id", 'N', 3}, {"NOTE", 'M', 10}},
                                         {"   1" + tenDigits(blocks[0])}));
    auto t = openTable(dir / "f2.dbf");
    // A character field exists in the old format too, so the table need not change its type.
    ASSERT_OK(t->addField({"EXTRA", FieldType::Character, 5}));
    EXPECT_EQ(t->version(), 0xF5);
    EXPECT_EQ(t->field(0).spec.name, "id");
    // The pointer stays a ten-digit number; a switch to the four-byte form would change the layout
    // of NOTE.
    EXPECT_TRUE(t->field(1).memo10);
    EXPECT_EQ(value(*t, "note").str(), "memo one");
    // An integer field needs a Visual FoxPro table: that change converts it.
    ASSERT_OK(t->addField({"COUNT", FieldType::Integer, 4}));
    EXPECT_EQ(t->version(), 0x30);
    // The memo must stay reachable through the conversion of the table around it.
    EXPECT_EQ(value(*t, "note").str(), "memo one");
    EXPECT_TRUE(t->verify().empty());
}

TEST(RealFiles, DBaseMemoFilesAreRead)
{
    TempDir dir;
    // dBase III: 512-byte blocks, each value ended by 1A 1A; the header's next
    // free block is little-endian.
    std::string dbt3(512, '\0');
    dbt3[0] = 4;
    dbt3 += padded("dBase three memo\x1A\x1A", 512, '\0') +
            padded(std::string(600, 'm') + "\x1A\x1A", 1024, '\0');
    writeFile(dir / "d3.dbt", dbt3);
    writeFile(dir / "d3.dbf", tableBytes(0x83, 0x00, 0x00, {{"ID", 'N', 2}, {"MEMO", 'M', 10}},
                                         {"  1" + tenDigits(1), "  2" + tenDigits(2), "  3" + tenDigits(0)}));
    // dBase IV: FF FF 08 00 and a length counting those eight bytes.
    std::string dbt4(512, '\0');
    dbt4[0] = 3;
    bytes::putLe16(dbt4.data() + 20, 512);
    dbt4 += padded(std::string("\xFF\xFF\x08\x00", 4) + le32s(8 + 11) + "four's memo" + "\x1F", 1024, '\0');
    writeFile(dir / "D4.DBT", dbt4);
    writeFile(dir / "d4.dbf", tableBytes(0x8B, 0x00, 0x00, {{"MEMO", 'M', 10}}, {" " + tenDigits(1)}));

    auto d3 = openTable(dir / "d3.dbf");
    ASSERT_OK(d3->go(1));
    EXPECT_EQ(value(*d3, "memo").str(), "dBase three memo");
    ASSERT_OK(d3->go(2));
    EXPECT_EQ(value(*d3, "memo").str(), std::string(600, 'm'));
    ASSERT_OK(d3->go(3));
    EXPECT_EQ(value(*d3, "memo").str(), "");
    // A new value goes to the end, in the same form.
    ASSERT_OK(d3->replace("memo", text("written here")));
    ASSERT_OK(d3->pack());
    ASSERT_OK(d3->go(3));
    EXPECT_EQ(value(*d3, "memo").str(), "written here");
    ASSERT_OK(d3->go(2));
    EXPECT_EQ(value(*d3, "memo").str(), std::string(600, 'm'));
    EXPECT_TRUE(d3->verify().empty());

    auto d4 = openTable(dir / "d4.dbf", OpenMode::ReadOnly);
    EXPECT_EQ(value(*d4, "memo").str(), "four's memo");

    // A missing memo file stays error 41.
    d4.reset();
    fs::remove(dir / "D4.DBT");
    EXPECT_ERR(Table::open(dir / "d4.dbf"), 41);
}

TEST(RealFiles, OneBadMemoPointerIsOneBadValue)
{
    TempDir dir;
    createTable(dir / "m.dbf", "id I, note M");
    {
        auto t = openTable(dir / "m.dbf");
        for (int i = 1; i <= 3; ++i)
            ASSERT_OK(t->append({{0, Value::integer(i)}, {1, text("note " + std::to_string(i))}}));
    }
    // Record 2 points inside the memo file's header.
    std::string dbf = readFile(dir / "m.dbf");
    bytes::putLe32(dbf.data() + bytes::le16(dbf.data() + 8) + 9 + 5, 3);
    writeFile(dir / "m.dbf", dbf);
    auto t = openTable(dir / "m.dbf", OpenMode::ReadOnly);
    ASSERT_OK(t->go(1));
    EXPECT_EQ(value(*t, "note").str(), "note 1");
    ASSERT_OK(t->go(2));
    EXPECT_ERR(t->get("note"), 41);
    EXPECT_EQ(value(*t, "id").integer(), 2);
    ASSERT_OK(t->go(3));
    EXPECT_EQ(value(*t, "note").str(), "note 3");
    const auto problems = t->verify();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("record 2"), std::string::npos) << problems[0];
}

// A memo file that is gone, or is no memo file, takes the memo values and
// nothing else: the table opens read-only, its other fields read, its memo
// values are null, verify names the file, and every change is refused with
// error 41. Opened for writing it is refused as before (the program's repair path).
TEST(RealFiles, ALostMemoFileTakesOnlyTheMemoValues)
{
    TempDir dir;
    // The table commands read on without the memo file; the program's readers do not.
    struct Readable {
        Readable() { Table::setLostMemoReadable(true); }
        ~Readable() { Table::setLostMemoReadable(false); }
    } readable;
    createTable(dir / "m.dbf", "id I, name C(10), note M");
    {
        auto t = openTable(dir / "m.dbf");
        ASSERT_OK(t->createTag(tag("name", "UPPER(name)")));
        for (int i = 1; i <= 3; ++i)
            ASSERT_OK(t->append(
                {{0, Value::integer(i)}, {1, text("item " + std::to_string(i))}, {2, text("note")}}));
    }
    const std::string kept = readFile(dir / "m.fpt");
    for (const char *what : {"missing", "not a memo file"}) {
        SCOPED_TRACE(what);
        if (std::string(what) == "missing")
            fs::remove(dir / "m.fpt");
        else
            writeFile(dir / "m.fpt", "GIF89a");
        auto t = Table::open(dir / "m.dbf", OpenMode::ReadOnly);
        ASSERT_TRUE(t.ok()) << t.error().text();
        EXPECT_FALSE((*t)->memoProblem().empty());
        ASSERT_OK((*t)->setOrder("name"));
        ASSERT_OK((*t)->goTop());
        EXPECT_EQ(value(**t, "id").integer(), 1);
        EXPECT_EQ(textOf(**t, "name"), "item 1");
        EXPECT_TRUE(value(**t, "note").isNull());
        const auto problems = (*t)->verify();
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems.front().find("m.fpt"), std::string::npos) << problems.front();
        EXPECT_ERR((*t)->replace("name", text("changed")), 41);
        EXPECT_ERR((*t)->append({{0, Value::integer(4)}}), 41);
        EXPECT_ERR(Table::open(dir / "m.dbf", OpenMode::Shared), 41);
    }
    // Without the switch a read-only open reports the lost file, as the program's readers need.
    Table::setLostMemoReadable(false);
    EXPECT_ERR(Table::open(dir / "m.dbf", OpenMode::ReadOnly), 41);
    Table::setLostMemoReadable(true);
    // With its memo file back, the table is whole again.
    writeFile(dir / "m.fpt", kept);
    auto t = openTable(dir / "m.dbf", OpenMode::Shared);
    ASSERT_OK(t->go(2));
    EXPECT_EQ(value(*t, "note").str(), "note");
    EXPECT_TRUE(t->memoProblem().empty());
}

// One tag we cannot read never refuses the table: a header of a newer kind
// (its signature byte), an impossible key length, a key naming another
// table's alias are unusable tags with their reasons, while a key naming the
// table's own alias is the table's own fields. The table opens, reads in its
// good tags, refuses changes; a reindex rebuilds the tags whose keys it can
// read and drops the one naming another table.
TEST(RealFiles, OneTagWeCannotReadNeverRefusesTheTable)
{
    TempDir dir;
    createTable(dir / "test1.dbf", "FIRST C(10), LAST C(10)");
    {
        auto t = openTable(dir / "test1.dbf");
        for (const char *who : {"Ada Byron", "Carl Gauss", "Ada Adams"}) {
            const std::string w = who;
            const auto gap = w.find(' ');
            ASSERT_OK(t->append({{0, text(w.substr(0, gap))}, {1, text(w.substr(gap + 1))}}));
        }
        ASSERT_OK(t->createTag(tag("FULL", "TEST1->FIRST + TEST1->LAST")));
        ASSERT_OK(t->createTag(tag("NEWER", "UPPER(FIRST)")));
        ASSERT_OK(t->createTag(tag("WIDE", "UPPER(LAST)")));
        ASSERT_OK(t->createTag(tag("OTHER", "LOWER(FIRST)")));
        ASSERT_OK(t->createTag(tag("BITMAP", "LOWER(LAST)")));
    }
    {
        std::string cdx = readFile(dir / "test1.cdx");
        cdx[tagHeaderOf(cdx, "UPPER(FIRST)") + 15] = 7;     // a signature this engine does not know
        cdx[tagHeaderOf(cdx, "LOWER(LAST)") + 14] |= 0x10;  // a bit-vector tag of another driver
        bytes::putLe16(cdx.data() + tagHeaderOf(cdx, "UPPER(LAST)") + 12, 0);  // no key at all
        writeFile(dir / "test1.cdx", cdx);
    }
    setTagExpression(dir / "test1.cdx", "LOWER(FIRST)", "TEST2->FIRST");

    auto t = openTable(dir / "test1.dbf");
    ASSERT_TRUE(t);
    std::map<std::string, std::string> unusable;
    for (const auto &[name, why] : t->unusableTags()) unusable[name] = why;
    ASSERT_EQ(unusable.size(), 4u);
    EXPECT_NE(unusable["BITMAP"].find("bit-vector"), std::string::npos) << unusable["BITMAP"];
    EXPECT_NE(unusable["NEWER"].find("signature 7"), std::string::npos) << unusable["NEWER"];
    EXPECT_NE(unusable["WIDE"].find("key length 0"), std::string::npos) << unusable["WIDE"];
    EXPECT_NE(unusable["OTHER"].find("TEST2"), std::string::npos) << unusable["OTHER"];
    EXPECT_EQ(unusable.count("FULL"), 0u);
    ASSERT_OK(t->setOrder("FULL"));
    ASSERT_OK(t->goTop());
    EXPECT_EQ(textOf(*t, "LAST"), "Adams");
    EXPECT_FALSE(t->setOrder("NEWER").ok());
    EXPECT_FALSE(t->replace("LAST", text("Lovelace")).ok());  // changes wait for the reindex

    ASSERT_OK(t->reindex({}, true));
    EXPECT_TRUE(t->unusableTags().empty());
    std::vector<std::string> names;
    for (const auto &d : t->tagDefs()) names.push_back(d.name);
    EXPECT_EQ(names, (std::vector<std::string>{"FULL", "NEWER", "WIDE", "BITMAP"}));
    ASSERT_OK(t->setOrder("NEWER"));
    ASSERT_OK(t->goTop());
    EXPECT_EQ(textOf(*t, "FIRST"), "Ada");
    ASSERT_OK(t->go(1));
    ASSERT_OK(t->replace("LAST", text("Lovelace")));
    EXPECT_TRUE(t->verify().empty()) << t->verify().front();
}

// UNIQUE is not candidate: over duplicate keys a unique tag packs and
// reindexes keeping the first record of each key, as the family does; only a
// candidate tag refuses them (error 1884).
TEST(RealFiles, AUniqueTagKeepsTheFirstOfEachKeyAndOnlyACandidateRefuses)
{
    TempDir dir;
    createTable(dir / "u.dbf", "NAME C(10), N I");
    auto t = openTable(dir / "u.dbf");
    int n = 0;
    for (const char *name : {"bowl", "cup", "Bowl", "plate", "CUP"})
        ASSERT_OK(t->append({{0, text(name)}, {1, Value::integer(++n)}}));
    TagDef unique = tag("NAME", "UPPER(NAME)");
    unique.unique = true;
    ASSERT_OK(t->createTag(unique));
    ASSERT_OK(t->go(4));
    ASSERT_OK(t->markDeleted());
    ASSERT_OK(t->pack());
    ASSERT_OK(t->reindex());
    ASSERT_OK(t->setOrder("NAME"));
    std::vector<std::int64_t> kept;
    ASSERT_OK(t->goTop());
    while (!t->eof()) {
        kept.push_back(value(*t, "N").integer());
        ASSERT_OK(t->skip(1));
    }
    EXPECT_EQ(kept, (std::vector<std::int64_t>{1, 2}));  // BOWL from record 1, CUP from record 2
    EXPECT_TRUE(t->verify().empty()) << t->verify().front();

    TagDef candidate = tag("NAME2", "UPPER(NAME)");
    candidate.candidate = true;
    EXPECT_ERR(t->createTag(candidate), 1884);
}

// Null flags that do not cover the fields the descriptors mark nullable
// (missing, or too short) leave those fields not null; the table reads and
// verify says why. Flags that are there still count.
TEST(RealFiles, NullFlagsThatFallShortReadAsNotNull)
{
    TempDir dir;
    // No _NullFlags at all, while NAME is marked nullable.
    writeFile(dir / "a.dbf", tableBytes(0x30, 0x03, 0x00, {{"NAME", 'C', 5, 0, 0x02}, {"N", 'N', 3}},
                                        {" bowl  12", " cup    7"}));
    // Nine nullable one-letter fields and a one-byte _NullFlags: the ninth is not covered.
    std::vector<Field> nine;
    for (int i = 1; i <= 9; ++i) nine.push_back({"F" + std::to_string(i), 'C', 1, 0, 0x02});
    nine.push_back({"_NullFlags", '0', 1, 0, 0x05});
    writeFile(dir / "b.dbf",
              tableBytes(0x30, 0x03, 0x00, nine,
                         {std::string(" abcdefghi") + '\x01', std::string(" abcdefghi") + '\0'}));

    auto a = openTable(dir / "a.dbf", OpenMode::ReadOnly);
    ASSERT_TRUE(a);
    ASSERT_OK(a->go(1));
    EXPECT_EQ(textOf(*a, "NAME"), "bowl");
    EXPECT_EQ(value(*a, "N").num(), 12);
    const auto problems = a->verify();
    ASSERT_EQ(problems.size(), 1u) << problems.back();
    EXPECT_NE(problems[0].find("no _NullFlags"), std::string::npos) << problems[0];

    auto b = openTable(dir / "b.dbf", OpenMode::ReadOnly);
    ASSERT_TRUE(b);
    ASSERT_OK(b->go(1));
    EXPECT_TRUE(value(*b, "F1").isNull());  // its flag is set
    EXPECT_EQ(textOf(*b, "F9"), "i");       // no flag to say null
    ASSERT_OK(b->go(2));
    EXPECT_EQ(textOf(*b, "F1"), "a");
    ASSERT_EQ(b->verify().size(), 1u);
    EXPECT_NE(b->verify()[0].find("holds 8 flags, the fields need 9"), std::string::npos) << b->verify()[0];
}

// Header quirks of other writers: a field list ended by 0x00 instead of 0x0D,
// a header length that leaves spare bytes, a record count one larger than
// the file holds (what is whole is read, verify says so).
TEST(RealFiles, HeaderQuirksReadAsTheirWritersMeant)
{
    TempDir dir;
    std::string bytes = tableBytes(0x03, 0x03, 0x00, {{"NAME", 'C', 6}, {"N", 'N', 2}},
                                   {" teapot 3", " spoon 12", " vase   1"});
    bytes[32 + 2 * 32] = '\0';  // the terminator
    // Four spare bytes after the terminator, inside the header length.
    const std::uint16_t headerLength = bytes::le16(bytes.data() + 8);
    bytes.insert(headerLength, 4, '\0');
    bytes::putLe16(bytes.data() + 8, std::uint16_t(headerLength + 4));
    bytes::putLe32(bytes.data() + 4, 4);  // one more record than the file holds
    writeFile(dir / "q.dbf", bytes);

    auto t = openTable(dir / "q.dbf", OpenMode::ReadOnly);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->fieldCount(), 2);
    EXPECT_EQ(t->recordCount(), 3u);
    ASSERT_OK(t->go(3));
    EXPECT_EQ(textOf(*t, "NAME"), "vase");
    EXPECT_EQ(value(*t, "N").num(), 1);
    const auto problems = t->verify();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("header counts 4 records but the file holds 3"), std::string::npos)
        << problems[0];
}

// dBase IV memo values as writers lay them out: the length counts the
// eight-byte header, the text may be followed (or ended, inside the count) by
// the dBase III end marks, may fill its block to the last byte or run over
// several. Each reads back exactly as stored.
TEST(RealFiles, DBaseFourMemoLengthsGiveExactlyTheText)
{
    TempDir dir;
    const std::string mark("\xFF\xFF\x08\x00", 4);
    const std::string exact(504, 'e'), over(1300, 'o');
    struct Layout {
        std::string text, stored;  // what reads back, and the block(s) as written
    };
    const Layout layouts[] = {
        {"plain", mark + le32s(8 + 5) + "plain"},
        {"marks after", mark + le32s(8 + 11) + "marks after" + "\x1A\x1A"},
        {"marks counted", mark + le32s(8 + 15) + "marks counted\x1A\x1A"},
        {exact, mark + le32s(8 + 504) + exact},  // to the last byte of its block
        {over, mark + le32s(8 + 1300) + over},
    };
    std::string dbt(512, '\0');
    std::vector<std::string> records;
    std::uint32_t block = 1;
    for (const Layout &l : layouts) {
        const std::size_t blocks = (l.stored.size() + 511) / 512;
        dbt += padded(l.stored, blocks * 512, '\0');
        records.push_back(" " + tenDigits(block));
        block += std::uint32_t(blocks);
    }
    bytes::putLe32(dbt.data(), block);
    bytes::putLe16(dbt.data() + 20, 512);
    writeFile(dir / "d4.dbt", dbt);
    writeFile(dir / "d4.dbf", tableBytes(0x8B, 0x00, 0x00, {{"MEMO", 'M', 10}}, records));
    auto t = openTable(dir / "d4.dbf", OpenMode::ReadOnly);
    for (std::uint32_t r = 1; r <= std::size(layouts); ++r) {
        ASSERT_OK(t->go(r));
        EXPECT_EQ(value(*t, "memo").str(), layouts[r - 1].text) << "record " << r;
    }
    EXPECT_TRUE(t->verify().empty()) << t->verify().front();
}

// Field types and widths of other writers open the table: those whose
// meaning is known read as it ('+' a 4-byte integer, '@' Julian day and
// milliseconds, 'O' an 8-byte double, D of width 10 as text, I of width 1 to
// 3), the unknown ones as their raw bytes, a width 0 field is passed over and
// named, a C field's decimals byte counts only where the record length says
// so. Such a table is never written.
TEST(RealFiles, FieldTypesOfOtherWritersOpenTheTable)
{
    TempDir dir;
    const std::string pk = le32s(41);
    const std::string when = le32s(2461024) + le32s(3600000);  // 2026-12-14, 01:00
    std::string rate(8, '\0');
    const double r = 2.5;
    std::memcpy(rate.data(), &r, 8);
    const std::string row = std::string(" ") + "bowl " + pk + when + rate + "ROWVER01" + "\x01\x02\x03" +
                            "2026-12-14" + "14.12.2026" + "\xFE\xFF" + "wide  ";
    std::string bytes = tableBytes(0x30, 0x03, 0x00,
                                   {{"NAME", 'C', 5},
                                    {"PK", '+', 4},
                                    {"WHEN", '@', 8},
                                    {"RATE", 'O', 8},
                                    {"ROWV", '^', 8},
                                    {"U", '\x1A', 3},
                                    {"ISO", 'D', 10},
                                    {"DOTS", 'D', 10},
                                    {"SMALL", 'I', 2},
                                    {"GAP", 'C', 0},
                                    {"WIDEC", 'C', 6}},
                                   {row});
    bytes[32 + 10 * 32 + 17] = 3;  // WIDEC's decimals byte, which a wide C field would add 3 × 256 for
    writeFile(dir / "o.dbf", bytes);
    auto t = openTable(dir / "o.dbf");
    ASSERT_TRUE(t);
    ASSERT_OK(t->go(1));
    EXPECT_EQ(textOf(*t, "NAME"), "bowl");
    EXPECT_EQ(value(*t, "PK").integer(), 41);
    const DateTime at = value(*t, "WHEN").dateTime();
    EXPECT_EQ(at.jdn, 2461024);
    EXPECT_EQ(at.msec, 3600000);
    EXPECT_EQ(value(*t, "RATE").num(), 2.5);
    EXPECT_EQ(value(*t, "ROWV").str(), "ROWVER01");
    EXPECT_EQ(value(*t, "U").str(), "\x01\x02\x03");
    EXPECT_EQ(value(*t, "ISO").date(), Date::fromYmd(2026, 12, 14));
    EXPECT_EQ(value(*t, "DOTS").date(), Date::fromYmd(2026, 12, 14));
    EXPECT_EQ(value(*t, "SMALL").integer(), -2);
    EXPECT_EQ(textOf(*t, "WIDEC"), "wide");
    EXPECT_EQ(t->skippedFields(), std::vector<std::string>{"GAP"});
    EXPECT_EQ(t->fieldIndex("GAP"), -1);
    EXPECT_ERR(t->replace("NAME", text("cup")), 9);
    EXPECT_ERR(t->append({{0, text("cup")}}), 9);
    t.reset();
    EXPECT_EQ(readFile(dir / "o.dbf").substr(readFile(dir / "o.dbf").size() - row.size() - 1, row.size()),
              row);
}

// A database container is a table whose memo file is its .dct and whose index
// is its .dcx, never the .fpt or .cdx of a table of the same name beside it;
// a table of the container takes its long field names from the container's
// Field records, in field order, so two names that share ten characters
// resolve apart.
TEST(RealFiles, ADatabaseContainerAndTheLongNamesItGives)
{
    TempDir dir;
    // books.dbf, with its own memo and index, beside the container books.dbc.
    createTable(dir / "books.dbf", "TITLE C(20), NOTE M");
    {
        auto t = openTable(dir / "books.dbf");
        ASSERT_OK(t->append({{0, text("Hallmarks")}, {1, text("the table's own memo")}}));
        ASSERT_OK(t->createTag(tag("TITLE", "TITLE")));
    }
    createTable(dir / "books.dbc", "OBJECTID I, PARENTID I, OBJECTTYPE C(10), OBJECTNAME C(128), PROPERTY M");
    {
        auto c = openTable(dir / "books.dbc");
        const std::pair<int, const char *> rows[] = {
            {1, "Database"}, {1, "Table"}, {2, "Field"}, {2, "Field"}, {2, "Field"}};
        const char *names[] = {"Database", "assets", "name", "depreciationdate", "depreciationamount"};
        for (int i = 0; i < 5; ++i)
            ASSERT_OK(c->append({{0, Value::integer(i + 1)},
                                 {1, Value::integer(rows[i].first)},
                                 {2, text(rows[i].second)},
                                 {3, text(names[i])},
                                 {4, text(i == 1 ? "the container's own memo" : "")}}));
        ASSERT_OK(c->createTag(tag("OBJECTNAME", "UPPER(OBJECTNAME)")));
    }
    EXPECT_TRUE(fs::exists(dir / "books.dct"));
    EXPECT_TRUE(fs::exists(dir / "books.dcx"));
    {
        auto c = openTable(dir / "books.dbc", OpenMode::ReadOnly);
        ASSERT_OK(c->go(2));
        EXPECT_EQ(value(*c, "PROPERTY").str(), "the container's own memo");
        EXPECT_EQ(c->tagDefs().front().name, "OBJECTNAME");
        EXPECT_TRUE(c->verify().empty()) << c->verify().front();
    }

    // assets.dbf belongs to the container: its backlink names it.
    createTable(dir / "assets.dbf", "NAME C(10), DEPRECIATI D, DEPRECIAT2 N(10,2)");
    {
        auto t = openTable(dir / "assets.dbf");
        const double amounts[] = {300, 100, 200};
        for (int i = 0; i < 3; ++i)
            ASSERT_OK(t->append({{0, text("item" + std::to_string(i))}, {2, num(amounts[i])}}));
        ASSERT_OK(t->createTag(tag("AMOUNT", "DEPRECIAT2")));
    }
    setTagExpression(dir / "assets.cdx", "DEPRECIAT2", "depreciationamount");
    {
        std::string dbf = readFile(dir / "assets.dbf");
        const std::uint16_t headerLength = bytes::le16(dbf.data() + 8);
        dbf.replace(headerLength - 263, 9, "BOOKS.DBC");  // the link's letter case is not the file's
        writeFile(dir / "assets.dbf", dbf);
    }
    auto t = openTable(dir / "assets.dbf");
    EXPECT_EQ(t->longFieldNames(),
              (std::vector<std::string>{"name", "depreciationdate", "depreciationamount"}));
    EXPECT_TRUE(t->unusableTags().empty());
    ASSERT_OK(t->setOrder("AMOUNT"));
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{2, 3, 1}));  // by the amount, not the date
    EXPECT_TRUE(t->verify().empty()) << t->verify().front();
}

// A dBase level 7 table: the language driver's name at 32, 48-byte field
// descriptors from 68 with long names, integers and doubles big-endian with
// the sign bit turned, the timestamp such a double of milliseconds. It reads
// as its writer meant and is never written.
TEST(RealFiles, ADBaseLevelSevenTableReadsAsItsWriterMeant)
{
    TempDir dir;
    struct Field7 {
        std::string name;
        char type;
        int length;
    };
    const Field7 fields[] = {{"DESCRIPTION_OF_OBJECT", 'C', 12},
                             {"COUNT", 'I', 4},
                             {"SERIAL", '+', 4},
                             {"PRICE", 'O', 8},
                             {"SEEN", '@', 8}};
    auto be64 = [](std::uint64_t v) {
        std::string out(8, '\0');
        for (int i = 7; i >= 0; --i, v >>= 8) out[std::size_t(i)] = static_cast<char>(v & 0xFF);
        return out;
    };
    auto level7Double = [&](double d) {
        std::uint64_t u = 0;
        std::memcpy(&u, &d, 8);
        return be64(d >= 0 ? u ^ 0x8000000000000000ull : ~u);
    };
    auto level7Int = [](std::int32_t v) {
        const std::uint32_t u = static_cast<std::uint32_t>(v) ^ 0x80000000u;
        return std::string{char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
    };
    const double seen = 2461024.0 * 86400000.0 + 3600000.0;  // 2026-12-14, 01:00
    const std::string record = std::string(" ") + "Tea service " + level7Int(-3) + level7Int(7) +
                               level7Double(-12.75) + level7Double(seen);
    std::string h(68, '\0');
    h[0] = 0x04;
    h[1] = 126, h[2] = 12, h[3] = 14;
    bytes::putLe32(h.data() + 4, 1);
    const std::size_t headerLength = 68 + 48 * std::size(fields) + 1;
    bytes::putLe16(h.data() + 8, std::uint16_t(headerLength));
    bytes::putLe16(h.data() + 10, std::uint16_t(record.size()));
    h.replace(32, 7, "DBWINUS");  // the language driver
    for (const Field7 &f : fields) {
        std::string d(48, '\0');
        d.replace(0, f.name.size(), f.name);
        d[32] = f.type;
        d[33] = static_cast<char>(f.length);
        h += d;
    }
    h += '\x0D';
    writeFile(dir / "seven.dbf", h + record + '\x1A');

    auto t = openTable(dir / "seven.dbf");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->fieldCount(), 5);
    EXPECT_EQ(t->field(0).spec.name, "DESCRIPTION_OF_OBJECT");
    ASSERT_OK(t->go(1));
    EXPECT_EQ(textOf(*t, "DESCRIPTION_OF_OBJECT"), "Tea service");
    EXPECT_EQ(value(*t, "COUNT").integer(), -3);
    EXPECT_EQ(value(*t, "SERIAL").integer(), 7);
    EXPECT_EQ(value(*t, "PRICE").num(), -12.75);
    EXPECT_EQ(value(*t, "SEEN").dateTime().jdn, 2461024);
    EXPECT_EQ(value(*t, "SEEN").dateTime().msec, 3600000);
    EXPECT_ERR(t->replace("COUNT", Value::integer(1)), 9);
    EXPECT_TRUE(t->verify().empty()) << t->verify().front();
}

TEST(RealFiles, AHostileTagExpressionIsAnUnusableTagNotACrash)
{
    TempDir dir;
    createTable(dir / "h.dbf", "NAME C(10)");
    {
        auto t = openTable(dir / "h.dbf");
        ASSERT_OK(t->append({{0, text("a")}}));
        ASSERT_OK(t->createTag(tag("NAME", "NAME")));
    }
    for (const std::string &expr :
         std::vector<std::string>{"PADR(NAME, 10^13)", "SUBSTR(NAME, 10^400 - 10^400)", "LEFT(NAME, 0/0)"}) {
        setTagExpression(dir / "h.cdx", "NAME", expr);
        auto t = openTable(dir / "h.dbf", OpenMode::ReadOnly);
        ASSERT_TRUE(t) << expr.substr(0, 40);
        ASSERT_EQ(t->unusableTags().size(), 1u) << expr.substr(0, 40);
        EXPECT_EQ(walk(*t).size(), 1u);
        t.reset();
        setTagExpression(dir / "h.cdx", expr, "NAME");  // back, for the next case
    }
}
