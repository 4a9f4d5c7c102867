/*
 * Prepares an installed sample appraisal so that its defects are known exactly, runs the quality
 * check over it, and compares the issues found with that list. It then looks at what the check
 * leaves behind: a category added, a title trimmed, a table of issues, a date on the customer and
 * messages to the user. The steps depend on each other, because a defect left elsewhere in the
 * sample would change the total.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "appraisals/open.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "workspace/quality.h"

namespace fs = std::filesystem;

TEST(QualityCheck, IssuesOnAFixtureAppraisal)
{
    // Declared first so that it is destroyed last: the folder is removed only after the open
    // appraisal and its tables are gone.
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    // A fixed clock lets the date stored by the check be compared with a known day further down.
    platform::FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(15, 0)));
    appraisals::OpenAppraisal open;
    ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", false, ui, open).ok());

    xbase::Table &prefs = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    ASSERT_TRUE(store::RecordWriter(prefs)
                    .logical("use_chap", false)
                    .logical("use_cat", true)
                    .logical("use_sub", false)
                    .replace()
                    .ok());

    // The fixture: objects 1 and 2 use a category the list lacks, 3 has none,
    // 4 is worth nothing, 5 links a picture that is gone, 6 ends in blank lines.
    xbase::Table &objects = *open.table("object");
    ASSERT_TRUE(objects.setOrder("id").ok());
    ASSERT_TRUE(objects.goTop().ok());
    std::vector<qint64> ids;
    // The ids are collected in id order, so ids[n - 1] belongs to case n. Each pass also resets
    // the fields the other cases use: objects other than 4 are worth 100.00 and objects other than
    // 5 have no first picture, so one object shows one defect at most.
    for (int n = 1; n <= 6 && !objects.eof(); ++n) {
        store::RecordWriter w(objects);
        w.text("category", n <= 2 ? "Persian Rugs" : n == 3 ? "" : "Silver");
        w.money("value", n == 4 ? store::Money() : store::Money::fromCents(10000));
        w.text("image1", n == 5 ? "/nowhere/lost.jpg" : "");
        if (n == 6) w.text("title", "Tea service\r\n  \r\n");
        ASSERT_TRUE(w.replace().ok());
        ids.push_back(store::RecordReader(objects).integer("id").value());
        ASSERT_TRUE(objects.skip(1).ok());
    }
    // Stops the test if the sample held fewer than six objects, since the checks below index into
    // ids.
    ASSERT_EQ(ids.size(), 6u);
    // The rest are valued and in a listed category; no object has other pictures.
    while (!objects.eof()) {
        // The first loop left the table on the seventh object, so this one goes on from there and
        // leaves the six prepared cases alone.
        ASSERT_TRUE(store::RecordWriter(objects)
                        .text("category", "Silver")
                        .money("value", store::Money::fromCents(500))
                        .text("image1", "")
                        .replace()
                        .ok());
        ASSERT_TRUE(objects.skip(1).ok());
    }
    // Goes by record number, which starts at 1, so this pass also reaches the six prepared
    // objects.
    for (std::uint32_t r = 1; r <= objects.recordCount(); ++r) {
        ASSERT_TRUE(objects.go(r).ok());
        ASSERT_TRUE(store::RecordWriter(objects)
                        .text("image2", "")
                        .text("image3", "")
                        .text("image4", "")
                        .text("image5", "")
                        .text("image6", "")
                        .replace()
                        .ok());
    }
    // Nor does the appraisal.
    if (xbase::Table *more = open.table("appraisalimages"); more) {
        ASSERT_TRUE(more->goTop().ok());
        while (!more->eof()) {
            ASSERT_TRUE(store::RecordWriter(*more).text("image_loc", "").replace().ok());
            ASSERT_TRUE(more->skip(1).ok());
        }
    }
    // Silver must be listed.
    xbase::Table &categories = *open.table("category");
    ASSERT_TRUE(
        store::RecordWriter(categories).text("category", "Silver").logical("show", true).append().ok());

    workspace::QualityChecks objectChecks;
    objectChecks.documents = false;
    auto issues = workspace::checkQuality(open, objectChecks, "Pat Example", ui, clock);
    ASSERT_TRUE(issues.ok()) << issues.error().text();
    auto has = [&](qint64 id, const QString &text) {
        // Counts matches instead of looking for one, so an issue reported twice for the same
        // object fails as well.
        return std::count_if(issues->begin(), issues->end(),
                             [&](const workspace::QualityIssue &i) { return i.id == id && i.error == text; });
    };
    EXPECT_EQ(has(ids[0], "Category Persian Rugs missing from groupings-was added"), 1);
    // The second object is still reported although the same category was already missing for the
    // first; only the added row is not repeated.
    EXPECT_EQ(has(ids[1], "Category Persian Rugs missing from groupings-was added"), 1);
    EXPECT_EQ(has(ids[2], "No Category Assigned to this Object"), 1);
    EXPECT_EQ(has(ids[3], "Value is $0.00 for this Object"), 1);
    EXPECT_EQ(has(ids[4], "Object Image 1 file is not found"), 1);
    // Two for the category, one each for no category, no value and the lost picture make five.
    // Object 6 adds none, because its blank lines are removed without being reported.
    EXPECT_EQ(issues->size(), 5u);

    // The missing category was added once.
    int rugs = 0;
    ASSERT_TRUE(categories.goTop().ok());
    while (!categories.eof()) {
        rugs += store::RecordReader(categories).text("category").value().trimmed() == "Persian Rugs";
        ASSERT_TRUE(categories.skip(1).ok());
    }
    EXPECT_EQ(rugs, 1);

    // Blank lines gone, the list written, the check dated, the user told.
    ASSERT_TRUE(objects.setOrder("id").ok());
    ASSERT_TRUE(objects.goTop().ok());
    // Five skips from the first object in id order reach the sixth, the one with the blank lines.
    for (int n = 1; n < 6; ++n) ASSERT_TRUE(objects.skip(1).ok());
    EXPECT_EQ(store::RecordReader(objects).text("title").value(), "Tea service");
    // The list is opened by its path through a separate read-only handle, and holds one row for
    // each of the five issues.
    auto verify = xbase::Table::open(root / "sharedfiles" / "verify.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(verify.ok());
    EXPECT_EQ((*verify)->recordCount(), 5u);
    xbase::Table &customer = *open.table("customer");
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    EXPECT_EQ(store::RecordReader(customer).date("last_ver").value(), QDate(2026, 12, 13));
    EXPECT_TRUE(ui.shown("Checking all objects where value is zero"));
    EXPECT_TRUE(ui.shown("Finished checking all objects where value is zero"));
    EXPECT_EQ(ui.events().back().title, "Some quality issues found");
}
