// The structural compound index: reading FoxPro's files, keeping tags right
// through every kind of change, order and search, relations.
#include "test_util.h"

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "xbase/key.h"
#include "xbase/keysort.h"

using namespace xbase;
using namespace xbtest;

namespace {

std::vector<std::uint32_t> walkBack(Table &t)
{
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(t.goBottom().ok());
    while (!t.eof()) {
        out.push_back(t.recno());
        if (!t.skip(-1) || t.bof()) break;
    }
    return out;
}

void expectVerified(Table &t, const std::string &when)
{
    const auto problems = t.verify();
    EXPECT_TRUE(problems.empty()) << when << ": " << problems.front();
}

}  // namespace

TEST(Keys, SortableEncodings)
{
    EXPECT_EQ(hex(encodeDouble(0.0)), "80 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(encodeDouble(-0.0)), "80 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(encodeDouble(1.0)), "BF F0 00 00 00 00 00 00");
    EXPECT_EQ(hex(encodeDouble(2.5)), "C0 04 00 00 00 00 00 00");
    EXPECT_EQ(hex(encodeDouble(-1.0)), "40 0F FF FF FF FF FF FF");
    EXPECT_EQ(hex(encodeDouble(-2.5)), "3F FB FF FF FF FF FF FF");
    EXPECT_EQ(decodeDouble(encodeDouble(-123.25)), -123.25);
    const KeySpec date{KeyType::Date, 8};
    EXPECT_EQ(hex(*makeKey(date, Value::date(Date::fromYmd(2024, 1, 15)))), "C1 42 C5 52 80 00 00 00");
    EXPECT_EQ(hex(*makeKey(date, Value::date(Date::fromYmd(2000, 1, 1)))), "C1 42 B4 2C 80 00 00 00");
    const KeySpec integer{KeyType::Integer, 4};
    EXPECT_EQ(hex(*makeKey(integer, Value::integer(0))), "80 00 00 00");
    EXPECT_EQ(hex(*makeKey(integer, Value::integer(-1))), "7F FF FF FF");
    EXPECT_EQ(hex(*makeKey(integer, Value::integer(1000))), "80 00 03 E8");
    const KeySpec text{KeyType::Character, 5};
    EXPECT_EQ(*makeKey(text, Value::text("ab")), "ab   ");
    EXPECT_EQ(*makeSearchKey(text, Value::text("ab")), "ab");
    EXPECT_EQ(*makeKey(text, Value::text("abcdefg")), "abcde");
}

TEST(Index, ReadsACompoundIndexWrittenByFoxPro)
{
    TempDir dir;
    fs::copy_file(fs::path(CURAVEL_TEST_DATA) / "rooms.dbf", dir / "rooms.dbf");
    fs::copy_file(fs::path(CURAVEL_TEST_DATA) / "rooms.cdx", dir / "rooms.cdx");
    auto t = openTable(dir / "rooms.dbf", OpenMode::ReadOnly);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->hasIndex());
    const auto defs = t->tagDefs();
    ASSERT_EQ(defs.size(), 5u);
    EXPECT_EQ(defs[0].name, "ROOMNAME");
    EXPECT_EQ(defs[0].keyExpr, "roomname");
    EXPECT_EQ(defs[2].name, "AUDIO");
    EXPECT_EQ(defs[2].forExpr, "TRIM(UPPER(facility))==\"AUDIO\"");
    expectVerified(*t, "as written by FoxPro");

    // Each tag walks the records in key order (ties by record number).
    for (const auto &d : defs) {
        ASSERT_OK(t->setOrder(d.name));
        auto key = Expr::parse(d.keyExpr, *t);
        auto cond = d.forExpr.empty() ? Result<Expr>(Expr()) : Expr::parse(d.forExpr, *t);
        ASSERT_OK(key);
        ASSERT_OK(cond);
        std::vector<std::pair<std::string, std::uint32_t>> want;
        ASSERT_OK(t->setOrder(""));
        ASSERT_OK(t->goTop());
        while (!t->eof()) {
            if (cond->empty() || *cond->test(*t)) want.emplace_back(key->eval(*t)->str(), t->recno());
            ASSERT_OK(t->skip(1));
        }
        std::sort(want.begin(), want.end());
        std::vector<std::uint32_t> wantOrder;
        for (const auto &w : want) wantOrder.push_back(w.second);
        ASSERT_OK(t->setOrder(d.name));
        EXPECT_EQ(walk(*t), wantOrder) << d.name;
    }
    ASSERT_OK(t->setOrder("roomname"));
    auto found = t->seek(Value::text("Mix"));
    ASSERT_OK(found);
    EXPECT_TRUE(*found);
    EXPECT_EQ(textOf(*t, "roomname"), "Mix A");
}

TEST(Index, TagsFollowEveryKindOfChange)
{
    TempDir dir;
    createTable(dir / "t.dbf", "name C(24), qty I, price N(10,2), born D, ok L, note M");
    auto t = openTable(dir / "t.dbf");
    std::mt19937 rng(7);
    auto randomName = [&]() {
        static const char *stems[] = {"vase", "Chair", "TABLE", "ring", "bowl", "", "Silver spoon set"};
        return std::string(stems[rng() % 7]) + std::to_string(rng() % 400);
    };
    for (int i = 0; i < 300; ++i)
        ASSERT_OK(t->append({{0, text(randomName())}, {1, Value::integer(int(rng() % 2001) - 1000)}}));
    // Tags built over existing records, then kept up to date.
    TagDef desc = tag("price_d", "price");
    desc.descending = true;
    TagDef uniq = tag("uname", "UPPER(name)");
    uniq.unique = true;
    for (const auto &d : {tag("name", "UPPER(name)"), tag("qty", "qty"), desc, tag("born", "born"),
                          tag("okname", "name", "ok .AND. !DELETED()"), uniq,
                          tag("mixed", "STR(qty, 6) + DTOS(born)"), tag("memo", "PADR(note, 20)")})
        ASSERT_OK(t->createTag(d));
    expectVerified(*t, "after building");

    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 700; ++i) {
            const int op = int(rng() % 10);
            const std::uint32_t n = t->recordCount();
            if (op < 4 || n == 0) {
                ASSERT_OK(
                    t->append({{0, text(randomName())},
                               {1, Value::integer(int(rng() % 2001) - 1000)},
                               {2, num(double(int(rng() % 100000)) / 100 - 500)},
                               {3, Value::date(Date::fromYmd(1900 + int(rng() % 130), 1 + int(rng() % 12),
                                                             1 + int(rng() % 28)))},
                               {4, Value::logical(rng() % 2)},
                               {5, text(randomName() + std::string(rng() % 100, 'm'))}}));
            } else if (op < 8) {
                ASSERT_OK(t->go(1 + rng() % n));
                ASSERT_OK(t->replace({{0, text(randomName())}, {4, Value::logical(rng() % 2)}}));
                if (op == 7) ASSERT_OK(t->replace("note", text(randomName())));
            } else {
                ASSERT_OK(t->go(1 + rng() % n));
                ASSERT_OK(op == 8 ? t->markDeleted() : t->recall());
            }
        }
        expectVerified(*t, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
    t.reset();
    // Everything survives closing and opening again, and a pack.
    t = openTable(dir / "t.dbf");
    expectVerified(*t, "reopened");
    ASSERT_OK(t->pack());
    expectVerified(*t, "packed");
    EXPECT_EQ(t->tagDefs().size(), 8u);
    // Walking a tag both ways gives mirror images; a descending tag walks high to low.
    t->setDeletedHidden(true);
    ASSERT_OK(t->setOrder("price_d"));
    auto down = walk(*t);
    auto up = walkBack(*t);
    std::reverse(up.begin(), up.end());
    EXPECT_EQ(down, up);
    ASSERT_GT(down.size(), 100u);
    ASSERT_OK(t->go(down.front()));
    const double first = value(*t, "price").num();
    ASSERT_OK(t->go(down.back()));
    EXPECT_GE(first, value(*t, "price").num());
}

TEST(Index, OrderSeekAndVisibility)
{
    TempDir dir;
    createTable(dir / "t.dbf", "name C(10), id N(5,0)");
    auto t = openTable(dir / "t.dbf");
    const char *names[] = {"pear", "Apple", "fig", "apple", "Banana", "fig", "date"};
    for (int i = 0; i < 7; ++i) ASSERT_OK(t->append({{0, text(names[i])}, {1, num(i + 1)}}));
    ASSERT_OK(t->createTag(tag("name", "UPPER(name)")));
    ASSERT_OK(t->createTag(tag("id", "id")));
    t->setDeletedHidden(true);
    ASSERT_OK(t->setOrder("NAME"));
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{2, 4, 5, 7, 3, 6, 1}));
    // Hidden records drop out of the order too.
    ASSERT_OK(t->go(4));
    ASSERT_OK(t->markDeleted());
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{2, 5, 7, 3, 6, 1}));
    // descending on demand
    ASSERT_OK(t->setOrder("name", true));
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{1, 6, 3, 7, 5, 2}));
    ASSERT_OK(t->setOrder("name"));

    struct Case {
        const char *key;
        bool soft, found;
        std::uint32_t at;  // 0: end of file
    } cases[] = {
        {"FIG", false, true, 3},     {"F", false, true, 3},      {"APPLE", false, true, 2},
        {"CHERRY", false, false, 0}, {"CHERRY", true, false, 7}, {"ZZZ", true, false, 0},
        {"", false, true, 2},
    };
    for (const auto &c : cases) {
        auto f = t->seek(Value::text(c.key), c.soft);
        ASSERT_OK(f);
        EXPECT_EQ(*f, c.found) << c.key;
        EXPECT_EQ(t->found(), c.found) << c.key;
        if (c.at) {
            EXPECT_EQ(t->recno(), c.at) << c.key;
        } else {
            EXPECT_TRUE(t->eof()) << c.key;
        }
    }
    // the deleted "apple" (record 4) is never found; a numeric tag seeks numbers
    ASSERT_OK(t->setOrder("id"));
    EXPECT_FALSE(*t->seek(num(4)));
    EXPECT_TRUE(*t->seek(num(5)));
    EXPECT_EQ(textOf(*t, "name"), "Banana");
    // skipping from a record reached by go() continues in the order
    ASSERT_OK(t->setOrder("name"));
    ASSERT_OK(t->go(7));
    ASSERT_OK(t->skip(1));
    EXPECT_EQ(t->recno(), 3u);
    ASSERT_OK(t->skip(-2));
    EXPECT_EQ(t->recno(), 5u);
    // a changed key moves the record within the order
    ASSERT_OK(t->replace("name", text("zucchini")));
    ASSERT_OK(t->skip(1));
    EXPECT_TRUE(t->eof());
    ASSERT_OK(t->setOrder(""));
    EXPECT_ERR(t->seek(Value::text("x")), 1683);
    EXPECT_ERR(t->setOrder("nosuch"), 1683);

    // locate and continue, count, sum, max
    auto cond = Expr::parse("'a' $ LOWER(name)", *t);
    ASSERT_OK(cond);
    auto hit = t->locate(*cond);
    ASSERT_OK(hit);
    EXPECT_TRUE(*hit);
    EXPECT_EQ(t->recno(), 1u);
    ASSERT_OK(t->continueLocate());
    EXPECT_EQ(t->recno(), 2u);
    ASSERT_OK(t->continueLocate());
    EXPECT_EQ(t->recno(), 7u);  // 4 is deleted, 5 now reads zucchini
    EXPECT_FALSE(*t->continueLocate());
    EXPECT_EQ(*t->count(&*cond), 3u);
    auto idExpr = Expr::parse("id", *t);
    ASSERT_OK(idExpr);
    EXPECT_EQ(t->sum(*idExpr)->num(), 1 + 2 + 3 + 5 + 6 + 7);
    EXPECT_EQ(t->max(*idExpr)->num(), 7);
}

TEST(Index, CandidateTagsRefuseDuplicatesAndLeaveTheTableUnchanged)
{
    TempDir dir;
    createTable(dir / "t.dbf", "code C(6), note M");
    auto t = openTable(dir / "t.dbf");
    ASSERT_OK(t->append({{0, text("A1")}}));
    ASSERT_OK(t->append({{0, text("A2")}}));
    TagDef cand = tag("code", "UPPER(code)");
    cand.candidate = true;
    ASSERT_OK(t->createTag(cand));
    EXPECT_TRUE(t->tagDefs()[0].candidate);
    EXPECT_ERR(t->append({{0, text("a1")}, {1, text("memo")}}), 1884);
    EXPECT_EQ(t->recordCount(), 2u);
    ASSERT_OK(t->go(2));
    EXPECT_ERR(t->replace("code", text("a1")), 1884);
    EXPECT_EQ(textOf(*t, "code"), "A2");
    ASSERT_OK(t->replace("code", text("a2")));  // its own key, other case: fine
    expectVerified(*t, "after refusals");
    // A candidate tag over data that already repeats a key is refused.
    ASSERT_OK(t->append({{0, text("x")}}));
    TagDef dup = tag("dup", "LEFT(code, 0) + 'k'");
    dup.candidate = true;
    EXPECT_ERR(t->createTag(dup), 1884);
}

TEST(Index, MissingOrDamagedIndexIsNumberedAndReindexRebuildsIt)
{
    TempDir dir;
    createTable(dir / "t.dbf", "name C(10), n I");
    {
        auto t = openTable(dir / "t.dbf");
        for (int i = 0; i < 500; ++i)
            ASSERT_OK(t->append({{0, text("n" + std::to_string(i % 37))}, {1, Value::integer(i)}}));
        ASSERT_OK(t->createTag(tag("name", "name")));
        ASSERT_OK(t->createTag(tag("n", "n", "n % 2 = 0")));
    }
    const std::string cdx = readFile(dir / "t.cdx");
    fs::remove(dir / "t.cdx");
    {
        // Without its index the table still reads, in record order, and refuses changes.
        auto t = openTable(dir / "t.dbf", OpenMode::ReadOnly);
        EXPECT_TRUE(t->indexMissing());
        EXPECT_EQ(walk(*t).size(), 500u);
        EXPECT_ERR(t->setOrder("name"), 1707);
        t.reset();
        auto w = openTable(dir / "t.dbf");
        EXPECT_ERR(w->append({{1, Value::integer(1)}}), 1707);
    }
    writeFile(dir / "t.cdx", cdx.substr(0, 700));
    EXPECT_ERR(Table::open(dir / "t.dbf"), 114);
    // A tag whose nodes are garbage: the table opens, verify says so.
    std::string broken = cdx;
    for (std::size_t i = 2048; i < broken.size(); i += 97) broken[i] = static_cast<char>(broken[i] ^ 0x5A);
    writeFile(dir / "t.cdx", broken);
    {
        auto t = Table::open(dir / "t.dbf");
        if (t.ok()) {
            EXPECT_FALSE((*t)->verify().empty());
        } else {
            EXPECT_EQ(t.error().number(), 114);
        }
    }
    // Rebuild from the known tags, the index left closed.
    auto t = Table::open(dir / "t.dbf", OpenMode::Exclusive, false);
    ASSERT_OK(t);
    ASSERT_OK((*t)->reindex({tag("name", "name"), tag("n", "n", "n % 2 = 0")}));
    expectVerified(**t, "reindexed");
    ASSERT_OK((*t)->setOrder("n"));
    EXPECT_EQ(walk(**t).size(), 250u);
    // deleting every tag removes the file and the table's index flag
    ASSERT_OK((*t)->deleteTag("name"));
    ASSERT_OK((*t)->deleteTag("n"));
    EXPECT_FALSE((*t)->hasIndex());
    EXPECT_FALSE(fs::exists(dir / "t.cdx"));
    t->reset();
    EXPECT_EQ(readFile(dir / "t.dbf")[28] & 1, 0);
}

TEST(Index, ZapAndStructureChangesKeepTheTags)
{
    TempDir dir;
    createTable(dir / "t.dbf", "name C(10), n I");
    auto t = openTable(dir / "t.dbf");
    for (int i = 0; i < 50; ++i)
        ASSERT_OK(t->append({{0, text("x" + std::to_string(i))}, {1, Value::integer(i)}}));
    ASSERT_OK(t->createTag(tag("name", "UPPER(name)")));
    ASSERT_OK(t->setOrder("name"));
    ASSERT_OK(t->addField(FieldSpec{"extra", FieldType::Character, 5}));
    EXPECT_EQ(t->order(), "NAME");
    expectVerified(*t, "after adding a column");
    ASSERT_OK(t->zap());
    expectVerified(*t, "after zap");
    ASSERT_OK(t->append({{0, text("again")}}));
    expectVerified(*t, "after zap and append");
    EXPECT_EQ(t->tagDefs().size(), 1u);
}

TEST(Index, RelationsWalkEachParentWithItsChildren)
{
    TempDir dir;
    createTable(dir / "object.dbf", "serialno N(6,0), name C(10)");
    createTable(dir / "comp.dbf", "serialno N(6,0), sale C(10)");
    auto parent = openTable(dir / "object.dbf");
    auto child = openTable(dir / "comp.dbf");
    for (int s : {3, 1, 2}) ASSERT_OK(parent->append({{0, num(s)}, {1, text("obj" + std::to_string(s))}}));
    for (auto [s, sale] :
         std::vector<std::pair<int, const char *>>{{2, "b1"}, {3, "c1"}, {2, "b2"}, {3, "c2"}, {3, "c3"}})
        ASSERT_OK(child->append({{0, num(s)}, {1, text(sale)}}));
    ASSERT_OK(parent->createTag(tag("serialno", "serialno")));
    ASSERT_OK(child->createTag(tag("serialno", "serialno")));
    ASSERT_OK(parent->setOrder("serialno"));
    ASSERT_OK(child->setOrder("serialno"));
    auto key = Expr::parse("serialno", *parent);
    ASSERT_OK(key);
    ASSERT_OK(parent->setRelation(*key, child.get()));
    std::string report;
    ASSERT_OK(parent->goTop());
    for (; !parent->eof(); (void)parent->skip(1)) {
        report += textOf(*parent, "name") + ":";
        for (; !child->eof(); (void)child->skipInRelation()) report += textOf(*child, "sale") + ",";
        report += " ";
    }
    EXPECT_EQ(report, "obj1: obj2:b1,b2, obj3:c1,c2,c3, ");
}

TEST(Index, TwoProcessesAppendingToAnIndexedTable)
{
    TempDir dir;
    const auto p = dir / "t.dbf";
    createTable(p, "name C(12), n I");
    {
        auto t = openTable(p);
        ASSERT_OK(t->createTag(tag("name", "name")));
        ASSERT_OK(t->createTag(tag("n", "n")));
    }
    constexpr int kEach = 1500;
    pid_t kids[2];
    for (int who = 0; who < 2; ++who) {
        kids[who] = fork();
        ASSERT_GE(kids[who], 0);
        if (kids[who] == 0) {
            auto r = Table::open(p, OpenMode::Shared);
            if (!r) _exit(3);
            (*r)->setLockRetries(1000);
            for (int i = 0; i < kEach; ++i) {
                const int n = who * kEach + i;
                if (!(*r)->append({{0, Value::text("k" + std::to_string(n % 97))}, {1, Value::integer(n)}}))
                    _exit(4);
                if (i % 3 == 0) {
                    if (!(*r)->go(1 + std::uint32_t(n) % (*r)->recordCount())) _exit(5);
                    if (!(*r)->replace(0, Value::text("r" + std::to_string(n % 89)))) _exit(6);
                }
            }
            _exit(0);
        }
    }
    for (pid_t k : kids) {
        int status = 0;
        waitpid(k, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    auto t = openTable(p);
    EXPECT_EQ(t->recordCount(), 2u * kEach);
    expectVerified(*t, "after two writers");
    ASSERT_OK(t->setOrder("n"));
    EXPECT_EQ(walk(*t).size(), 2u * kEach);
}

TEST(Index, TagsOnNullableFieldsSortNullsFirst)
{
    TempDir dir;
    createTable(dir / "t.dbf", "obj_link N(10,0) NULL, name C(8) NULL");
    auto t = openTable(dir / "t.dbf");
    const std::vector<Value> links = {num(5), Value::null(), num(-2), num(7), Value::null()};
    for (const auto &v : links) ASSERT_OK(t->append({{0, v}, {1, text("n")}}));
    ASSERT_OK(t->createTag(tag("obj_link", "obj_link")));
    ASSERT_OK(t->createTag(tag("name", "name")));
    ASSERT_OK(t->setOrder("obj_link"));
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{2, 5, 3, 1, 4}));
    EXPECT_TRUE(*t->seek(num(7)));
    EXPECT_EQ(t->recno(), 4u);
    ASSERT_OK(t->replace("obj_link", Value::null()));  // unlinked
    ASSERT_OK(t->go(2));
    ASSERT_OK(t->replace("obj_link", num(1)));
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{4, 5, 3, 2, 1}));
    expectVerified(*t, "after changes");
    t.reset();
    // The key carries the null byte: 8 bytes of number plus one.
    auto again = openTable(dir / "t.dbf");
    EXPECT_EQ(again->tagDefs().size(), 2u);
    expectVerified(*again, "reopened");
    const std::string cdx = readFile(dir / "t.cdx");
    const std::size_t header = 1536;  // the first tag's header follows the directory
    EXPECT_EQ(static_cast<unsigned char>(cdx[header + 12]), 9);
}

TEST(Index, ADamagedLeafChainThatRunsInACircleIsAnErrorNotAHang)
{
    TempDir dir;
    createTable(dir / "t.dbf", "name C(40)");
    {
        auto t = openTable(dir / "t.dbf");
        for (int i = 0; i < 400; ++i)
            ASSERT_OK(t->append({{0, text("entry number " + std::to_string(i * 7919 % 1000))}}));
        ASSERT_OK(t->createTag(tag("name", "name")));
    }
    // The tag's leaves follow its header; point the last one back at the first.
    std::string cdx = readFile(dir / "t.cdx");
    const std::size_t first = 0xA00;
    std::size_t last = 0;
    for (std::size_t at = first; at + 512 <= cdx.size(); at += 512) {
        if (cdx[at] != 2) break;  // leaves only
        if (static_cast<unsigned char>(cdx[at + 8]) == 0xFF) last = at;
    }
    ASSERT_GT(last, first);
    cdx[last + 8] = static_cast<char>(first & 0xFF);
    cdx[last + 9] = static_cast<char>((first >> 8) & 0xFF);
    cdx[last + 10] = 0;
    cdx[last + 11] = 0;
    writeFile(dir / "t.cdx", cdx);
    auto t = openTable(dir / "t.dbf");
    ASSERT_OK(t->setOrder("name"));
    ASSERT_OK(t->goTop());
    Status st;
    for (int i = 0; i < 100000 && st && !t->eof(); ++i) st = t->skip(1);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().number(), 114);
    EXPECT_FALSE(t->verify().empty());
}

TEST(Index, KeysOfTrimmedFieldsTakeTheWidestLength)
{
    TempDir dir;
    createTable(dir / "t.dbf", "type C(20), descriptio C(60)");
    auto t = openTable(dir / "t.dbf");  // empty: the blank record alone would give a key of length 0
    ASSERT_OK(t->createTag(tag("type_desc", "ALLTRIM(UPPER(type)) + ALLTRIM(UPPER(descriptio))")));
    for (auto [type, desc] :
         std::vector<std::pair<const char *, const char *>>{{"Letter", "Cover"},
                                                            {"", "Orphan"},
                                                            {"Addendum", "Limiting conditions"},
                                                            {"letter", "Appendix"}})
        ASSERT_OK(t->append({{0, text(type)}, {1, text(desc)}}));
    ASSERT_OK(t->setOrder("type_desc"));
    EXPECT_EQ(walk(*t),
              (std::vector<std::uint32_t>{3, 4, 1, 2}));  // ADDENDUM.., LETTERAPPENDIX, LETTERCOVER, ORPHAN
    EXPECT_TRUE(*t->seek(text("LETTERC")));
    EXPECT_EQ(t->recno(), 1u);
    expectVerified(*t, "trimmed keys");
    t.reset();
    auto again = openTable(dir / "t.dbf");
    expectVerified(*again, "reopened");
}

// Long keys leave room for two entries in an interior node; a tree that only
// split would grow a level for nearly every split when keys come in falling
// order ("deeper than possible" after a few dozen records). Falling, rising and
// scattered keys with a long shared prefix, as 200-character copies of
// descriptions are, keep the tree shallow and every key findable. A seek after
// each append puts each key into the tree as it comes (keys not read back are
// merged in bulk).
TEST(Index, LongKeysInAnyOrderKeepTheTreeBalanced)
{
    struct Case {
        const char *order;
        int rows;
    };
    for (const Case c : {Case{"falling", 100000}, Case{"rising", 20000}, Case{"scattered", 30000}}) {
        SCOPED_TRACE(c.order);
        TempDir dir;
        createTable(dir / "o.dbf", "idesc C(200), n I");
        auto t = openTable(dir / "o.dbf");
        ASSERT_OK(t->createTag(tag("descriptio", "idesc")));
        ASSERT_OK(t->setOrder("descriptio"));
        std::mt19937 rng(7);
        std::vector<std::string> keys;
        for (int i = 0; i < c.rows; ++i) {
            const int k = c.order[0] == 'f' ? c.rows - i : c.order[0] == 'r' ? i : int(rng() % 1000000);
            char head[64];
            std::snprintf(head, sizeof head, "An English sterling silver teapot, lot %07d, ", k);
            std::string s = head;
            while (s.size() < 200) s += "with chased decoration of flowers and scrolls ";
            s.resize(200);
            keys.push_back(s);
            ASSERT_OK(t->append({{0, text(s)}, {1, num(i)}}));
            auto found = t->seek(text(s));
            ASSERT_TRUE(found.ok() && *found) << "row " << i;
        }
        auto depth = t->tagDepth("descriptio");
        ASSERT_OK(depth);
        // At most two thirds of the nodes of a level above it: about 1.7 times
        // the depth of a full binary tree over the leaves.
        EXPECT_LE(*depth, 2 + int(std::ceil(std::log(double(c.rows)) / std::log(1.5))));
        ASSERT_OK(t->sync());
        t.reset();
        auto again = openTable(dir / "o.dbf");
        expectVerified(*again, c.order);
        ASSERT_OK(again->setOrder("descriptio"));
        for (int i = 0; i < c.rows; i += 997) {
            auto found = again->seek(text(keys[std::size_t(i)]));
            ASSERT_OK(found);
            EXPECT_TRUE(*found) << "row " << i;
            EXPECT_EQ(textOf(*again, "idesc"), keys[std::size_t(i)]);
        }
    }
}

// Keys held for a bulk build come out in (key, record) order however they were
// added, through sorted runs on disk when they outgrow the budget, without the
// entries taken back.
TEST(Index, KeySorterOrdersThroughSpilledRunsAndDropsCancelledEntries)
{
    TempDir dir;
    for (const std::size_t budget : {std::size_t(1) << 30, std::size_t(4096)}) {
        SCOPED_TRACE(budget);
        KeySorter sorter({' ', '\0'}, dir.path(), budget);
        std::mt19937 rng(3);
        std::vector<std::vector<std::pair<std::string, std::uint32_t>>> expected(2);
        for (std::uint32_t r = 1; r <= 3000; ++r) {
            for (std::size_t tag = 0; tag < 2; ++tag) {
                // Keys of varied length sharing prefixes, many equal, some empty.
                std::string key = "k" + std::string(rng() % 12, 'x') + std::to_string(rng() % 50);
                if (rng() % 10 == 0) key.clear();
                const std::uint32_t recno = tag == 0 ? r : 3001 - r;  // rising, then falling
                ASSERT_OK(sorter.add(tag, key, recno));
                expected[tag].emplace_back(key, recno);
            }
        }
        // A few entries taken back while still in memory.
        for (std::size_t tag = 0; tag < 2; ++tag) {
            auto &list = expected[tag];
            for (std::size_t i = list.size() - 1; i > list.size() - 40; i -= 3) {
                if (sorter.cancel(tag, list[i].first, list[i].second)) list[i].second = 0;
            }
            list.erase(std::remove_if(list.begin(), list.end(), [](const auto &e) { return e.second == 0; }),
                       list.end());
            std::sort(list.begin(), list.end(), [&](const auto &a, const auto &b) {
                const int c = compareKeys(a.first, b.first, tag == 0 ? ' ' : '\0');
                return c < 0 || (c == 0 && a.second < b.second);
            });
            EXPECT_EQ(sorter.spilled(tag), budget < 100000);
            std::vector<std::pair<std::string, std::uint32_t>> got;
            ASSERT_OK(sorter.drain(tag, [&](std::string_view k, std::uint32_t r) -> Status {
                got.emplace_back(std::string(k), r);
                return {};
            }));
            EXPECT_EQ(got, list);
            EXPECT_TRUE(sorter.empty(tag));
        }
    }
}

// New keys held back in exclusive use: records changed, deleted from the tag
// and walked in order before and after the held keys are merged, and the
// table reopened, always agree with the data.
TEST(Index, KeysHeldBackAgreeWithTheDataThroughChangesAndWalks)
{
    TempDir dir;
    createTable(dir / "t.dbf", "name C(30), n N(6,0)");
    auto t = openTable(dir / "t.dbf");
    ASSERT_OK(t->createTag(tag("name", "name")));
    ASSERT_OK(t->createTag(tag("n", "n", "n % 3 != 0")));
    std::map<std::uint32_t, std::string> names;
    auto nameOf = [](int i) { return "item " + std::to_string((i * 7919) % 6007); };
    for (int i = 1; i <= 6000; ++i) {
        ASSERT_OK(t->append({{0, text(nameOf(i))}, {1, num(i)}}));
        names[std::uint32_t(i)] = nameOf(i);
        if (i == 1000) {
            // Read in the middle: what is held so far goes into the tree.
            ASSERT_OK(t->setOrder("name"));
            EXPECT_EQ(walk(*t).size(), 1000u);
            ASSERT_OK(t->setOrder(""));
        }
    }
    // Changes of records whose keys are still held, newest first: the order
    // of held records breaks, and the held keys are merged on the way.
    for (std::uint32_t r = 6000; r > 5000; r -= 7) {
        ASSERT_OK(t->go(r));
        names[r] = "changed " + std::to_string(r);
        ASSERT_OK(t->replace({{0, text(names[r])}, {1, num(-double(r))}}));
    }
    ASSERT_OK(t->setOrder("name"));
    std::vector<std::uint32_t> byName;
    for (const auto &[r, n] : names) byName.push_back(r);
    std::stable_sort(byName.begin(), byName.end(), [&](std::uint32_t a, std::uint32_t b) {
        std::string x = names[a], y = names[b];
        x.resize(30, ' ');
        y.resize(30, ' ');
        return x < y;
    });
    EXPECT_EQ(walk(*t), byName);
    // Appends while a walk is under way are merged and the walk goes on.
    ASSERT_OK(t->goTop());
    ASSERT_OK(t->skip(10));
    const std::uint32_t at = t->recno();
    ASSERT_OK(t->append({{0, text("zzz last")}, {1, num(1)}}));
    ASSERT_OK(t->go(at));
    ASSERT_OK(t->skip(1));
    EXPECT_EQ(t->recno(), byName[11]);
    expectVerified(*t, "held keys merged");
    t.reset();
    auto again = openTable(dir / "t.dbf");
    expectVerified(*again, "reopened");
    ASSERT_OK(again->setOrder("name"));
    ASSERT_OK(again->goBottom());
    EXPECT_EQ(textOf(*again, "name"), "zzz last");
}

// Reindex packs: with nothing to drop the table and memo files stay byte for
// byte as they were and only the tags are built anew; a memo value left
// behind by a longer replacement, or a deleted record, makes it pack.
TEST(Index, ReindexLeavesATableWithNothingToPackAsItIs)
{
    TempDir dir;
    const auto p = dir / "t.dbf";
    createTable(p, "name C(20), note M");
    {
        auto t = openTable(p);
        ASSERT_OK(t->createTag(tag("name", "UPPER(name)")));
        for (const char *n : {"Teapot", "Salver", "Ewer"})
            ASSERT_OK(
                t->append({{0, text(n)}, {1, text(std::string(n) + " with a long note of its condition")}}));
    }
    const std::string dbfBefore = readFile(p), fptBefore = readFile(dir / "t.fpt");
    {
        auto t = openTable(p);
        ASSERT_OK(t->reindex());
        expectVerified(*t, "reindexed in place");
        ASSERT_OK(t->setOrder("name"));
        EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{3, 2, 1}));
    }
    EXPECT_EQ(readFile(p), dbfBefore);
    EXPECT_EQ(readFile(dir / "t.fpt"), fptBefore);

    // A longer note goes to the end of the memo file; the old one is garbage.
    {
        auto t = openTable(p);
        ASSERT_OK(t->go(2));
        ASSERT_OK(t->replace({{1, text(std::string(300, 'x'))}}));
    }
    const auto grown = fs::file_size(dir / "t.fpt");
    {
        auto t = openTable(p);
        ASSERT_OK(t->reindex());
        ASSERT_OK(t->go(2));
        EXPECT_EQ(value(*t, "note").str(), std::string(300, 'x'));
        expectVerified(*t, "packed memo");
    }
    EXPECT_LT(fs::file_size(dir / "t.fpt"), grown);
    {
        auto t = openTable(p);
        ASSERT_OK(t->go(1));
        ASSERT_OK(t->markDeleted());
        ASSERT_OK(t->reindex());
        EXPECT_EQ(t->recordCount(), 2u);
        expectVerified(*t, "packed records");
    }
}

// A damaged free page list: pointing at a page a tag still uses (its root, a
// leaf deeper down), outside the file, or round in a circle. Taking such a page
// would overwrite a live node; the change is refused with error 114 and
// reindex mends the index.
TEST(Index, ADamagedFreeListIsRefusedNotReused)
{
    struct Case {
        const char *what;
        int kind;
    };
    for (const Case c :
         {Case{"the root", 0}, Case{"a leaf", 1}, Case{"past the end", 2}, Case{"a circle", 3}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto p = dir / "t.dbf";
        createTable(p, "name C(200)");
        {
            auto t = openTable(p);
            ASSERT_OK(t->createTag(tag("name", "name")));
            ASSERT_OK(t->createTag(tag("spare", "UPPER(name)")));
            // Long keys that share little: two to a leaf, several levels.
            for (int i = 0; i < 60; ++i)
                ASSERT_OK(
                    t->append({{0, text(std::to_string(1000 + i) + std::string(150, char('a' + i % 26)))}}));
            if (c.kind == 3) ASSERT_OK(t->deleteTag("spare"));  // its pages make a real free list
        }
        std::string cdx = readFile(dir / "t.cdx");
        std::uint32_t root = 0, leaf = 0;
        {
            auto f = CdxFile::open(dir / "t.cdx", false, false);
            ASSERT_OK(f);
            const auto &tg = (*f)->tags()[std::size_t((*f)->findTag("name"))];
            root = tg.root;
            const unsigned char *b = reinterpret_cast<const unsigned char *>(cdx.data()) + root;
            ASSERT_EQ(b[0] & 2, 0) << "the root should be an interior node";
            const unsigned char *child = b + 12 + tg.keyLength + 4;
            leaf = (std::uint32_t(child[0]) << 24) | (std::uint32_t(child[1]) << 16) |
                   (std::uint32_t(child[2]) << 8) | child[3];
        }
        auto putLe32 = [&](std::size_t at, std::uint32_t v) {
            for (int k = 0; k < 4; ++k) cdx[at + std::size_t(k)] = static_cast<char>(v >> (8 * k));
        };
        auto le32 = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(cdx[at + std::size_t(k)]);
            return v;
        };
        if (c.kind == 0) putLe32(4, root);
        if (c.kind == 1) putLe32(4, leaf);
        if (c.kind == 2) putLe32(4, std::uint32_t(cdx.size() + 512 * 40));
        if (c.kind == 3) {
            const std::uint32_t first = le32(4);
            ASSERT_NE(first, 0u);
            putLe32(first, first);  // the first free page names itself next
        }
        writeFile(dir / "t.cdx", cdx);
        {
            auto t = openTable(p);
            // Enough new long keys to split nodes and ask for pages.
            Status st;
            for (int i = 0; i < 60 && st; ++i)
                st = t->append({{0, text(std::to_string(2000 + i) + std::string(150, char('a' + i % 26)))}});
            if (st) st = t->sync();
            EXPECT_ERR(st, 114);
        }
        auto t = openTable(p);
        ASSERT_OK(t->reindex());
        expectVerified(*t, c.what);
    }
}

// A condition a tag answers walks the tag's range instead of the table; every
// operator gives what the scan gives, over deleted records with the deleted
// switch either way, in the tag's own type and through an UPPER() tag. Tags
// that hold only some records (a FOR condition, unique) never answer.
TEST(Index, ConditionsATagAnswersGiveWhatTheScanGives)
{
    TempDir dir;
    createTable(dir / "t.dbf", "name C(12), price N(8,2), bought D, lot I");
    auto t = openTable(dir / "t.dbf");
    std::mt19937 rng(7);
    const char *names[] = {"Silver", "silver", "Silverware", "SILVER", "Sil",
                           "Pewter", "Glass",  "gold",       "",       "Brass"};
    for (int i = 0; i < 400; ++i) {
        const std::string name = names[rng() % 10];
        ASSERT_OK(t->append(
            {{0, text(name)},
             {1, num(double(rng() % 20000) / 100)},
             {2, Value::date(Date::fromYmd(2020 + int(rng() % 6), 1 + int(rng() % 12), 1 + int(rng() % 28)))},
             {3, Value::integer(std::int64_t(rng() % 50))}}));
        if (rng() % 7 == 0) ASSERT_OK(t->markDeleted());
    }
    ASSERT_OK(t->createTag(tag("name", "name")));
    ASSERT_OK(t->createTag(tag("uname", "UPPER(name)")));
    ASSERT_OK(t->createTag(tag("price", "price")));
    ASSERT_OK(t->createTag(tag("bought", "bought")));
    ASSERT_OK(t->createTag(tag("lot", "lot")));
    const char *conditions[] = {
        "name = 'Silver'",
        "name == 'Silver'",
        "name = 'Sil'",
        "name < 'Silver'",
        "name <= 'Sil'",
        "name > 'Pewter'",
        "name >= 'Pewter'",
        "BETWEEN(name, 'G', 'Pz')",
        "'Pewter' < name",
        "name = ''",
        "UPPER(name) = 'SILVER'",
        "UPPER(name) == 'SILVERWARE'",
        "UPPER(name) > 'P'",
        "price = 12.5",
        "price > 150",
        "price <= 20.25",
        "BETWEEN(price, 10, 20) .AND. name = 'Glass'",
        "bought >= {^2024-01-01}",
        "bought < {^2021-06-01} .AND. price > 50",
        "BETWEEN(bought, {^2022-01-01}, {^2022-12-31})",
        "lot = 7",
        "lot > 45",
        "lot <= 2 .AND. UPPER(name) = 'GOLD'",
        "price > 100 .AND. lot < 10 .AND. name >= 'S'",
    };
    for (bool hidden : {false, true}) {
        t->setDeletedHidden(hidden);
        for (const char *c : conditions) {
            SCOPED_TRACE(std::string(c) + (hidden ? " (deleted hidden)" : ""));
            auto planned = Expr::parse(c, *t);
            ASSERT_TRUE(planned) << planned.error().text();
            auto plan = t->planRecords(*planned);
            ASSERT_TRUE(plan);
            EXPECT_TRUE(plan->has_value()) << "a tag answers it";
            // The same condition the planner cannot read: .NOT. .NOT. hides its parts.
            auto scanned = Expr::parse(std::string(".NOT. .NOT. (") + c + ")", *t);
            ASSERT_TRUE(scanned);
            EXPECT_FALSE(t->planRecords(*scanned)->has_value());
            ASSERT_OK(t->go(5));
            const std::string before = t->rawRecord();
            auto a = t->count(&*planned), b = t->count(&*scanned);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(*a, *b);
            // A planned scan reads only the fields it tests (and sums): the
            // record it stood on is whole again afterwards.
            EXPECT_EQ(t->recno(), 5u);
            EXPECT_EQ(t->rawRecord(), before);
            auto lot = Expr::parse("lot", *t), price = Expr::parse("price", *t);
            ASSERT_TRUE(lot && price);
            EXPECT_EQ(t->sum(*lot, &*planned)->num(), t->sum(*lot, &*scanned)->num());
            EXPECT_EQ(t->max(*price, &*planned)->num(), t->max(*price, &*scanned)->num());
            // SET OPTIMIZE OFF reads the whole table for the same answer.
            t->setOptimize(false);
            EXPECT_FALSE(t->planRecords(*planned)->has_value());
            EXPECT_EQ(*t->count(&*planned), *a);
            t->setOptimize(true);
        }
    }
    // Partial tags never answer; a condition on nothing a tag holds neither.
    ASSERT_OK(t->createTag(TagDef{"cheap", "price", "price < 50"}));
    ASSERT_OK(t->deleteTag("price"));
    ASSERT_OK(t->createTag(TagDef{"ulot", "lot", "", false, true}));
    ASSERT_OK(t->deleteTag("lot"));
    for (const char *c : {"price > 10", "lot = 3", "name $ 'Silver'", "name = 'Silver' .OR. lot = 3"}) {
        auto e = Expr::parse(c, *t);
        ASSERT_TRUE(e);
        EXPECT_FALSE(t->planRecords(*e)->has_value()) << c;
    }
}

// A filter's candidates from a tag's keys: moves pass over the other records
// (never read: their bytes may be anything), appended records are tested, and
// the first write drops them; a tag with a FOR condition names none.
TEST(Index, FilterCandidatesFromATagsKeys)
{
    TempDir dir;
    createTable(dir / "t.dbf", "cat C(10), id N(5,0)");
    auto t = openTable(dir / "t.dbf");
    const char *cats[] = {"Silver", "Oak", "silver ", "Glass", "SILVER", "Oak"};
    for (int i = 0; i < 6; ++i) ASSERT_OK(t->append({{0, text(cats[i])}, {1, num(i + 1)}}));
    ASSERT_OK(t->createTag(tag("cat", "cat")));
    ASSERT_OK(t->createTag(tag("id", "id")));
    TagDef some = tag("someid", "id");
    some.forExpr = "id > 3";
    ASSERT_OK(t->createTag(some));
    auto silver = [](std::string_view key) {
        std::string k(key);
        std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        return k.substr(0, k.find_last_not_of(' ') + 1) == "SILVER";
    };
    auto found = t->recordsByKey("CAT", silver);
    ASSERT_OK(found);
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ(**found, (std::vector<std::uint32_t>{1, 3, 5}));
    EXPECT_FALSE(t->recordsByKey("someid", silver)->has_value());
    EXPECT_FALSE(t->recordsByKey("nosuch", silver)->has_value());

    // The filter itself admits everything: only the candidates keep the others out.
    int tested = 0;
    t->setFilter([&](Table &) {
        ++tested;
        return true;
    });
    t->setCandidates(**found);
    ASSERT_OK(t->setOrder("id"));
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{1, 3, 5}));
    EXPECT_EQ(tested, 3);
    ASSERT_OK(t->setOrder(""));
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{1, 3, 5}));
    ASSERT_OK(t->append({{0, text("Tin")}, {1, num(7)}}));
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{1, 3, 5, 7}));  // appended after them: tested
    ASSERT_OK(t->go(2));
    ASSERT_OK(t->replace("cat", text("Silver")));
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    t->clearFilter();
}
