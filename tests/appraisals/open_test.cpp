/*
 * Opens appraisals from a fresh installation and checks which tables are open, how the objects are
 * ordered and how each kind of trouble is handled. A missing folder leads to the Sample, a damaged
 * set index is repaired, a locked table is an error and an unreadable table ends in a notice. The
 * fixture's OpenAppraisal member holds the tables between calls, so helpers that change the
 * appraisal's files must run while it is closed.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "appraisals/list.h"
#include "appraisals/open.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"

namespace fs = std::filesystem;
using appraisals::OpenResult;

namespace {

class OpenAppraisalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        ASSERT_TRUE(store::install(root).ok());
    }
    // Writes straight to the sample's preferences table, so the sample must not be open in the
    // fixture at that moment.
    void setPreferences(bool useSort, bool useNumber)
    {
        auto t = xbase::Table::open(root / "sample" / "preferences.dbf");
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(store::goFirstRecord(**t).ok());
        ASSERT_TRUE(store::RecordWriter(**t)
                        .logical("use_sort", useSort)
                        .logical("use_number", useNumber)
                        .replace()
                        .ok());
    }
    // Can also be called while an appraisal is open, because the company table is shared and not
    // held exclusively.
    QString lastdb()
    {
        auto t = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
        EXPECT_TRUE(store::goFirstRecord(**t).ok());
        return store::RecordReader(**t).text("lastdb").value_or({});
    }
    QTemporaryDir tmp;
    fs::path root;
    platform::ScriptedUi ui;
    appraisals::OpenAppraisal open;
};

}  // namespace

TEST_F(OpenAppraisalTest, OpensEveryTableAndOrdersObjectsByThePreferences)
{
    // Sorting wins over numbering: with use_sort on, the order is SORT_KEY whatever use_number
    // says. With it off, use_number chooses between ID_OWN and ID.
    const std::tuple<bool, bool, std::string> cases[] = {
        {false, false, "ID"}, {false, true, "ID_OWN"}, {true, true, "SORT_KEY"}, {true, false, "SORT_KEY"}};
    for (const auto &[useSort, useNumber, order] : cases) {
        SCOPED_TRACE(order);
        open.closeAll();  // the sample's preferences table is ours again
        setPreferences(useSort, useNumber);
        auto r = appraisals::openAppraisal(root, "Sample", false, ui, open);
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r->outcome, OpenResult::Outcome::Opened);
        ASSERT_NE(open.table("object"), nullptr);
        EXPECT_EQ(open.table("object")->order(), order);
    }
    for (const char *t :
         {"company",         "database",       "appraiserinfo", "glossarylib", "auditobject", "todo",
          "objectval",       "preferences",    "labels",        "customer",    "contacts",    "glossary",
          "maker",           "attach",         "attachobj",     "comparable",  "object",      "objectset",
          "appraisalimages", "addendumimages", "quick"})
        EXPECT_NE(open.table(t), nullptr) << t;
    EXPECT_EQ(open.global, "Sample");
    EXPECT_FALSE(open.noadd);
    EXPECT_TRUE(ui.texts().isEmpty());
    EXPECT_EQ(appraisals::valueTypes().size(), 9);
}

TEST_F(OpenAppraisalTest, AMissingAppraisalOpensTheSampleWithTheNotice)
{
    auto r = appraisals::openAppraisal(root, "Gone2025", false, ui, open);
    ASSERT_TRUE(r.ok());
    // Falling back counts as success, so a caller learns of it from this flag and not from an
    // error.
    EXPECT_TRUE(r->fellBackToSample);
    // After a fallback the name is the lower-case sample, unlike the Sample kept when that
    // appraisal is asked for by name. Code comparing the name must allow for both.
    EXPECT_EQ(open.global, "sample");
    ASSERT_EQ(ui.events().size(), 1u);
    EXPECT_EQ(ui.events()[0].title, "Cannot find Gone2025 appraisal");
    EXPECT_EQ(ui.events()[0].text,
              "Oops, cannot find the last appraisal you opened\nLoading sample appraisal.");
    EXPECT_NE(open.table("object"), nullptr);
}

TEST_F(OpenAppraisalTest, SetIndexIsMendedAndDeletedSetLinesRemoved)
{
    {
        auto set = xbase::Table::open(root / "sample" / "objectset.dbf");
        ASSERT_TRUE(set.ok());
        ASSERT_TRUE((*set)->goTop().ok());
        // Marking leaves the record in the table and in its record count; it goes only when the
        // appraisal is opened. The block then closes the table.
        ASSERT_TRUE((*set)->markDeleted().ok());
    }
    std::ofstream(root / "sample" / "objectset.cdx", std::ios::trunc).close();  // an empty index file
    auto before = xbase::Table::open(root / "sample" / "objectset.dbf", xbase::OpenMode::ReadOnly, false);
    const auto records = (*before)->recordCount();
    // Closes the handle that took the count, since opening the appraisal needs the table to
    // itself.
    before->reset();

    auto r = appraisals::openAppraisal(root, "Sample", false, ui, open);
    ASSERT_TRUE(r.ok()) << r.error().text();
    xbase::Table *set = open.table("objectset");
    ASSERT_NE(set, nullptr);
    // One less than before: the count was taken after the marking and still included the marked
    // line.
    EXPECT_EQ(set->recordCount(), records - 1);
    EXPECT_EQ(set->order(), "ID");
    EXPECT_GT(fs::file_size(root / "sample" / "objectset.cdx"), 0u);
}

TEST_F(OpenAppraisalTest, ALockIsNotDamageButABrokenTableIs)
{
    // Another holder of the object table: an error, no recovery, nothing changed.
    fs::copy(root / "sample", root / "jones", fs::copy_options::recursive);
    {
        // Stands for another program holding the table. The hold ends with this block, so the
        // second half of the test meets only the broken table.
        auto held = xbase::Table::open(root / "jones" / "object.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(held.ok());
        auto r = appraisals::openAppraisal(root, "Jones", false, ui, open);
        ASSERT_FALSE(r.ok());
        // The lock has to come back as an error with its own code. Treated as damage, it would
        // show the notice and change the appraisal to open next time.
        EXPECT_EQ(r.error().code, xbase::Err::AccessDenied);
        EXPECT_TRUE(ui.texts().isEmpty());
        EXPECT_TRUE(fs::exists(root / "jones" / "object.dbf"));
    }
    // A table that is not a table: the appraisal cannot be opened; the next start opens Sample.
    std::ofstream(root / "jones" / "contacts.dbf", std::ios::trunc) << "not a table at all";
    auto r = appraisals::openAppraisal(root, "Jones", false, ui, open);
    ASSERT_TRUE(r.ok());
    // Damage, unlike a lock, is a successful call with its own outcome, because the user has
    // already been told and the company record already points to the sample.
    EXPECT_EQ(r->outcome, OpenResult::Outcome::AppraisalProblem);
    ASSERT_GE(ui.events().size(), 2u);
    EXPECT_EQ(ui.events()[0].title, "Problem opening appraisal. Click ok to continue.");
    EXPECT_TRUE(
        ui.events()[0].text.startsWith("Found a problem with the Jones appraisal and cannot open it."));
    EXPECT_EQ(lastdb(), "sample");
    EXPECT_TRUE(fs::exists(root / "jones" / "object.dbf"));  // nothing of it is deleted
}

TEST_F(OpenAppraisalTest, SharedFilesStayReachableWhileTheAppraisalIsOpen)
{
    auto r = appraisals::openAppraisal(root, "Sample", false, ui, open);
    ASSERT_TRUE(r.ok()) << r.error().text();
    // The window state, the register and the last appraisal are written while it is open.
    auto st = appraisals::recordOpened(root, "Sample", false, {}, QDateTime::currentDateTime());
    EXPECT_TRUE(st.ok()) << st.error().text();
    // Read through a new handle while the appraisal is still open, so the write has really reached
    // the shared table.
    EXPECT_EQ(lastdb(), "Sample");
    // The appraisal's own tables are ours alone.
    auto object = xbase::Table::open(root / "sample" / "object.dbf", xbase::OpenMode::Shared);
    // Even a request for shared access is refused, which shows that the open appraisal holds this
    // table exclusively.
    ASSERT_FALSE(object.ok());
    EXPECT_EQ(object.error().code, xbase::Err::AccessDenied);
}
