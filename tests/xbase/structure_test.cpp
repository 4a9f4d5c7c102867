// Whole-table operations: pack, zap, structure changes, copying between tables.
#include "test_util.h"

using namespace xbase;
using namespace xbtest;

namespace {

// A table of n records "r1".."rN" with memos; every third record deleted and
// every record's memo rewritten once into a bigger value (orphaning its old blocks).
void fillSample(const fs::path &p, int n)
{
    // Calls here that give fields by number use this order: id 0, name 1, note 2, price 3. The id
    // is never passed to append, so record i gets it from the auto-increment counter.
    createTable(p, "id I AUTOINC, name C(10), note M, price N(8,2)");
    auto t = openTable(p);
    for (int i = 1; i <= n; ++i) {
        ASSERT_OK(t->append({{1, text("r" + std::to_string(i))},
                             {2, text("memo " + std::to_string(i))},
                             {3, num(i * 1.25)}}));
        // The append left the new record current, so this replace and the deletion mark below both
        // act on it.
        ASSERT_OK(t->replace("note", text(std::string(100, 'a' + i % 26))));
        if (i % 3 == 0) ASSERT_OK(t->markDeleted());
    }
}

// Walks the table from the top and leaves it at end of file, so callers must position again before
// reading a record.
std::vector<std::string> names(Table &t)
{
    std::vector<std::string> out;
    EXPECT_TRUE(t.goTop().ok());
    while (!t.eof()) {
        out.push_back(textOf(t, "name"));
        EXPECT_TRUE(t.skip(1).ok());
    }
    return out;
}

}  // namespace

TEST(Structure, PackDropsDeletedRecordsAndOrphanedMemoBlocks)
{
    TempDir dir;
    fillSample(dir / "t.dbf", 9);
    // Taken before pack shrinks the file; the check further down breaks this size into its parts.
    const auto fptBefore = fs::file_size(dir / "t.fpt");
    auto t = openTable(dir / "t.dbf");
    ASSERT_OK(t->pack());
    EXPECT_EQ(t->recordCount(), 6u);
    EXPECT_EQ(names(*t), (std::vector<std::string>{"r1", "r2", "r4", "r5", "r7", "r8"}));
    // With r3 gone, r4 moves up to position 3, hence the memo letter 'a' + 4 and the id 4 below.
    ASSERT_OK(t->go(3));
    EXPECT_EQ(value(*t, "note").str(), std::string(100, 'a' + 4));
    EXPECT_EQ(value(*t, "id").integer(), 4);  // auto-increment values are kept...
    ASSERT_OK(t->append({{1, text("new")}, {2, text(std::string(100, 'n'))}}));
    EXPECT_EQ(value(*t, "id").integer(), 10);  // ...and so is the next value
    // Per record, the short first memo fills one 64-byte block, and the 100-character rewrite with
    // its block header needs two, 128 bytes. The 512 is the memo file's header.
    EXPECT_EQ(fptBefore, 512u + 9 * (64 + 128));
    EXPECT_EQ(fs::file_size(dir / "t.fpt"), 512u + 7 * 128);  // the six kept values and the new one
    EXPECT_TRUE(t->verify().empty());
    // A finished pack must leave no working files beside the table.
    for (const auto &e : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(e.path().filename() == "t.dbf" || e.path().filename() == "t.fpt") << e.path();
    t.reset();
    // Other readers see the packed table.
    auto again = openTable(dir / "t.dbf", OpenMode::ReadOnly);
    EXPECT_EQ(again->recordCount(), 7u);
}

TEST(Structure, ZapEmptiesTableAndMemoFile)
{
    TempDir dir;
    fillSample(dir / "t.dbf", 5);
    auto t = openTable(dir / "t.dbf");
    ASSERT_OK(t->zap());
    EXPECT_EQ(t->recordCount(), 0u);
    EXPECT_TRUE(t->eof());
    // Only the header and one trailing byte remain, with no record area.
    EXPECT_EQ(fs::file_size(dir / "t.dbf"), t->headerLength() + 1u);
    EXPECT_EQ(fs::file_size(dir / "t.fpt"), 512u);
    ASSERT_OK(t->append({{2, text("after zap")}}));
    EXPECT_EQ(value(*t, "note").str(), "after zap");
    EXPECT_TRUE(t->verify().empty());
}

TEST(Structure, AddingAndWideningColumnsKeepsEveryValue)
{
    TempDir dir;
    fillSample(dir / "t.dbf", 4);
    auto t = openTable(dir / "t.dbf");
    // Record 3 carries a deletion mark and is the one examined after the changes.
    t->setDeletedHidden(false);
    FieldSpec extra{"added", FieldType::Varchar, 30};
    extra.nullable = true;
    ASSERT_OK(t->addField(extra));
    FieldSpec wide{"name", FieldType::Character, 60};
    ASSERT_OK(t->alterField("name", wide));
    FieldSpec price{"price", FieldType::Numeric, 12, 3};
    ASSERT_OK(t->alterField("price", price));
    EXPECT_ERR(t->alterField("nosuch", price), 12);

    EXPECT_EQ(t->recordCount(), 4u);  // deleted records too
    EXPECT_EQ(t->field(t->fieldIndex("name")).spec.length, 60);
    EXPECT_EQ(t->version(), 0x32);
    ASSERT_OK(t->go(3));
    EXPECT_TRUE(t->deleted());
    EXPECT_EQ(textOf(*t, "name"), "r3");
    // 3 * 1.25 is exact in binary, so comparing for equality is sound.
    EXPECT_EQ(value(*t, "price").num(), 3.75);
    EXPECT_EQ(value(*t, "note").str(), std::string(100, 'a' + 3));
    // The record predates the column, so it reads as empty text and not as null, although the
    // column is nullable.
    EXPECT_EQ(value(*t, "added").str(), "");
    // Sixty characters fit only the widened column; the old one held ten.
    ASSERT_OK(t->replace("name", text(std::string(60, 'w'))));
    ASSERT_OK(t->replace("added", Value::null()));
    EXPECT_TRUE(value(*t, "added").isNull());
    EXPECT_TRUE(t->verify().empty());
}

TEST(Structure, CopyAndAppendMatchFieldsByName)
{
    TempDir dir;
    fillSample(dir / "src.dbf", 6);
    auto src = openTable(dir / "src.dbf");
    // This setting decides what copyTo and appendFrom take from src: r3 and r6 are left out, so
    // four of six records go across.
    src->setDeletedHidden(true);
    ASSERT_OK(src->copyTo(dir / "copy.dbf", {"name", "note"}));
    auto copy = openTable(dir / "copy.dbf");
    EXPECT_EQ(copy->fieldCount(), 2);
    EXPECT_EQ(copy->recordCount(), 4u);  // visible records only
    EXPECT_EQ(value(*copy, "note").str(), std::string(100, 'b'));

    // A target with another layout: a wider name, a price stored as text, a field src lacks.
    createTable(dir / "dst.dbf", "extra L, price C(10), name C(20), id I");
    auto dst = openTable(dir / "dst.dbf");
    ASSERT_OK(dst->appendFrom(*src));
    EXPECT_EQ(dst->recordCount(), 4u);
    ASSERT_OK(dst->goBottom());
    EXPECT_EQ(textOf(*dst, "name"), "r5");
    // 5 * 1.25 = 6.25, which arrives with four decimals when a number goes into a character field.
    EXPECT_EQ(textOf(*dst, "price"), "6.2500");
    // The target's id is a plain integer, so it takes the source's value instead of counting by
    // itself.
    EXPECT_EQ(value(*dst, "id").integer(), 5);
    EXPECT_FALSE(value(*dst, "extra").logical());
    // The field list limits what is copied: src is read from its start again, four more records
    // arrive, and their other fields stay blank, so id reads 0.
    ASSERT_OK(dst->appendFrom(*src, {"name"}));
    EXPECT_EQ(dst->recordCount(), 8u);
    ASSERT_OK(dst->goBottom());
    EXPECT_EQ(value(*dst, "id").integer(), 0);
    EXPECT_ERR(dst->appendFrom(*src, {"nosuch"}), 12);
    EXPECT_ERR(src->copyTo(dir / "copy.dbf"), 7);  // never overwrites
}

TEST(Structure, AnInterruptedRewriteIsFinishedOrUndoneOnOpen)
{
    TempDir dir;
    // Build "before" and "after" versions of the same table.
    fillSample(dir / "t.dbf", 6);
    fs::copy_file(dir / "t.dbf", dir / "old.dbf");
    fs::copy_file(dir / "t.fpt", dir / "old.fpt");
    {
        // The inner scope closes the table before its files are renamed.
        auto t = openTable(dir / "t.dbf");
        ASSERT_OK(t->pack());
    }
    fs::rename(dir / "t.dbf", dir / "new.dbf");
    fs::rename(dir / "t.fpt", dir / "new.fpt");

    // Rebuilds the directory as a rewrite stopped at a given point would leave it. The old table
    // is always in place; the flags choose which new files are staged under the t~rw names or
    // already moved in.
    auto stage = [&](bool newFptInPlace, bool readyFpt, bool readyDbf) {
        // Clears the table and its working files by their leading "t"; the old and new master
        // copies stay for the next case.
        for (const auto &e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("t", 0) == 0) fs::remove(e.path());
        fs::copy_file(dir / "old.dbf", dir / "t.dbf");
        fs::copy_file(newFptInPlace ? dir / "new.fpt" : dir / "old.fpt", dir / "t.fpt");
        if (readyFpt) fs::copy_file(dir / "new.fpt", dir / "t~rw.fpt");
        if (readyDbf) fs::copy_file(dir / "new.dbf", dir / "t~rw.dbf");
        // Present in every case: an unfinished temporary must neither be taken for a staged file
        // nor survive the open.
        writeFile(dir / "t~rwtmp.dbf", "half written");
    };
    // The staged dbf decides the outcome. With it, the open carries the rewrite through to 4
    // records; without it, the old 6 come back. In the last case only going forward works, since
    // the old dbf's memo pointers do not match the packed memo file.
    struct Case {
        const char *when;
        bool newFptInPlace, readyFpt, readyDbf;
        std::uint32_t records;  // 4: the packed table, 6: the old one
    } cases[] = {
        {"while writing the memo file", false, false, false, 6},
        {"with the new memo file staged", false, true, false, 6},
        {"with everything staged", false, true, true, 4},
        {"after the memo file went into place", true, false, true, 4},
    };
    for (const auto &c : cases) {
        stage(c.newFptInPlace, c.readyFpt, c.readyDbf);
        auto t = openTable(dir / "t.dbf");
        ASSERT_TRUE(t) << c.when;
        EXPECT_EQ(t->recordCount(), c.records) << c.when;
        // Also catches a dbf paired with the wrong memo file, which a record count alone would
        // miss.
        EXPECT_TRUE(t->verify().empty()) << c.when;
    }
    EXPECT_FALSE(fs::exists(dir / "t~rw.dbf"));
    EXPECT_FALSE(fs::exists(dir / "t~rw.fpt"));
    EXPECT_FALSE(fs::exists(dir / "t~rwtmp.dbf"));
}
