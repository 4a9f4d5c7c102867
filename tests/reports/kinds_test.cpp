/*
 * Tests label sheets, the letter coding of values and the history of ended appraisals against data
 * folders made up for each test. A test writes records through store::RecordWriter, calls into
 * reports, then examines the returned pages or rows, or reads the table back. Reads and writes act
 * on the table's current record, so go, goTop or goFirstRecord has to come first. Where a test
 * opens a dbf file itself, the tree's own tables are closed beforehand.
 */
#include <gtest/gtest.h>

#include <set>

#include "appraisals/create.h"
#include "objects/values.h"
#include "platform/clock.h"
#include "reports/kinds.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/money.h"
#include "store/record.h"
#include "support/sample_tree.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

// Objects enough to fill every row and column of both sheets.
void addObjects(xbase::Table &t, int from, int to)
{
    // Both ends are included: 13 to 130 appends 118 objects. The values have seven digits, such as
    // 1,234,580.00 for object 13, and the texts are long, so that the layout is tried with wide
    // content.
    for (int i = from; i <= to; ++i)
        ASSERT_TRUE(
            store::RecordWriter(t)
                .integer("id", i)
                .integer("serialno", i)
                .text("type",
                      QStringLiteral("Sterling silver candlestick pair, weighted, engraved %1").arg(i))
                .text("descriptio",
                      QStringLiteral("A long description of object %1 that runs well past seventy "
                                     "characters so that it has to be cut and wrapped.")
                          .arg(i))
                .money("value", store::Money::fromCents(123456700LL + i * 100))
                .append()
                .ok());
}

// Gives the index, counted from 0, of the label that holds the whole rectangle. A rectangle that
// crosses an edge is contained by no label and gives -1.
int labelOf(const reports::LabelSheet &s, const QRectF &r)
{
    for (int n = 0; n < s.columns * s.rows; ++n)
        if (reports::labelRect(s, n).contains(r)) return n;
    return -1;
}

}  // namespace

TEST(ReportKinds, LabelsStayInsideTheirLabelsAndStartAfterTheUsedOnes)
{
    SampleTree tree;
    xbase::Table &t = *tree.open.table("object");
    addObjects(t, 13, 130);
    // Object 1 is valued 1,234: coded with the program's letters it is LACK.
    ASSERT_TRUE(t.goTop().ok());
    // replace overwrites the current record, which goTop has just made the first one. 123400 cents
    // are 1,234.00, so the digits 1, 2, 3, 4 come out as L, A, C, K.
    ASSERT_TRUE(store::RecordWriter(t).money("value", store::Money::fromCents(123400)).replace().ok());

    for (const reports::LabelSheet *sheet : {&reports::sheet5160(), &reports::sheet8167()})
        for (bool thumbnails : {false, true}) {
            reports::KindOptions o;
            // Labels 0 to 2 count as already peeled off, so printing has to start at index 3.
            o.used = 3;
            o.code = true;
            o.month = "12/2026";
            o.thumbnails = thumbnails;
            auto doc = reports::labelsReport(tree.open, *sheet, o);
            ASSERT_TRUE(doc.ok()) << doc.error().text();
            // A second page proves that the first ran full, which the check on the highest filled
            // label below depends on.
            ASSERT_GE(doc->pages.size(), 2u) << sheet->name;  // every row and column of a full sheet
            // The real sheet: the labels lie on the page, none overlapping its edges.
            const QRectF page(0, 0, 612, 792);
            // 612 by 792 points is US Letter: 8.5 and 11 inches at 72 points each.
            EXPECT_TRUE(page.contains(reports::labelRect(*sheet, sheet->columns * sheet->rows - 1)))
                << sheet->name;
            std::set<int> filled;
            for (const auto &p : doc->pages)
                for (const auto &item : p.items) {
                    const int n = labelOf(*sheet, item.rect);
                    EXPECT_GE(n, 0) << sheet->name << " " << item.text.toStdString() << " leaves its label";
                    // Items of all pages must lie within a label, but only the first page's labels
                    // are collected, because the used labels are skipped there. An item outside
                    // its label adds -1 and so also upsets the lowest index.
                    if (&p == &doc->pages.front()) filled.insert(n);
                }
            // With 3 used, the first object is on the fourth label.
            EXPECT_EQ(*filled.begin(), 3) << sheet->name;
            // std::set is ordered, so rbegin is the highest label filled; it must be the last one
            // on the sheet.
            EXPECT_EQ(*filled.rbegin(), sheet->columns * sheet->rows - 1) << sheet->name;
            EXPECT_TRUE(doc->pageText(0).contains("ID: 1")) << sheet->name;
            EXPECT_TRUE(doc->pageText(0).contains("12/2026 LACK")) << sheet->name;
        }

    // Without coding: the value in whole dollars; none for a value of 0.
    reports::KindOptions plain;
    // The range includes both ends: objects 2 and 3 print, 1 and 4 do not.
    plain.fromId = "2";
    plain.toId = "3";
    auto doc = reports::labelsReport(tree.open, reports::sheet5160(), plain);
    ASSERT_TRUE(doc.ok());
    const QString text = doc->pageText(0);
    // The line break limits the match to object 1 itself; without it "ID: 1" would also match "ID:
    // 12".
    EXPECT_FALSE(text.contains("ID: 1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("ID: 2")) << text.toStdString();
    EXPECT_FALSE(text.contains("ID: 4")) << text.toStdString();
    EXPECT_TRUE(text.contains("$")) << text.toStdString();

    // Coding writes every object's code, also outside the printed range.
    ASSERT_TRUE(t.go(t.recordCount()).ok());
    // The last record is object 130, appended above with 1,234,697.00. Its stored code must equal
    // what codedValue makes of its stored value.
    EXPECT_EQ(store::RecordReader(t).text("coded").value_or({}).trimmed(),
              objects::codedValue(store::RecordReader(t).money("value").value_or({})));
}

// Two handles on one file play two users. The record locked by the other one must be reported,
// while the run itself still succeeds.
TEST(ReportKinds, ValueCodingNamesTheObjectsItCouldNotLock)
{
    SampleTree tree;
    tree.open.closeAll();
    const fs::path object = store::appraisalFolder(tree.root, "Sample") / "object.dbf";
    auto mine = xbase::Table::open(object, xbase::OpenMode::Shared);
    auto theirs = xbase::Table::open(object, xbase::OpenMode::Shared);
    ASSERT_TRUE(mine.ok() && theirs.ok());
    ASSERT_TRUE((*theirs)->lockRecord(2).ok());
    (*mine)->setLockRetries(0);
    // With lock retries set to 0 above, the busy record is given up at once instead of being
    // waited for.
    auto locked = reports::codeValues(**mine);
    ASSERT_TRUE(locked.ok()) << locked.error().text();
    ASSERT_TRUE((*mine)->go(2).ok());
    // The expected id is read from record 2 itself, because the lock goes by record number and the
    // report by object id.
    EXPECT_EQ(*locked, QStringList{QString::number(store::RecordReader(**mine).integer("id").value_or(0))});
    ASSERT_TRUE((*mine)->go(3).ok());
    // Record 3 comes after the locked one and must hold a code: a busy record is passed over and
    // does not end the run.
    EXPECT_FALSE(store::RecordReader(**mine).text("coded").value_or({}).trimmed().isEmpty());
}

TEST(ReportKinds, HistoryListsTheAppraisalsEndedInTheRange)
{
    SampleTree tree;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    // The end dates lie just before, on, within, on and just after the bounds of 1 February and 30
    // April, so both bounds are shown to count as inside.
    const struct {
        const char *name;
        QDate end;
        int objects;
        double hours;
    } made[] = {{"Early", QDate(2026, 1, 31), 2, 1.5},
                {"OnStart", QDate(2026, 2, 1), 3, 2.25},
                {"Inside", QDate(2026, 3, 15), 1, 0},
                {"OnEnd", QDate(2026, 4, 30), 2, 4},
                {"Late", QDate(2026, 5, 1), 1, 1}};
    auto time = xbase::Table::open(tree.root / "sharedfiles" / "time.dbf", xbase::OpenMode::Shared);
    ASSERT_TRUE(time.ok());
    for (const auto &m : made) {
        ASSERT_TRUE(appraisals::createAppraisal(tree.root, m.name, {}, clock).ok()) << m.name;
        const fs::path folder = store::appraisalFolder(tree.root, m.name);
        {
            // The inner block closes both exclusively opened tables before the next appraisal is
            // made and before historyRows reads them.
            auto c = xbase::Table::open(folder / "customer.dbf", xbase::OpenMode::Exclusive);
            ASSERT_TRUE(c.ok() && store::goFirstRecord(**c).ok());
            ASSERT_TRUE(store::RecordWriter(**c)
                            .date("dateend", m.end)
                            .text("firstname", "Ann")
                            .text("lastname", m.name)
                            .replace()
                            .ok());
            auto o = xbase::Table::open(folder / "object.dbf", xbase::OpenMode::Exclusive);
            ASSERT_TRUE(o.ok());
            for (int i = 1; i <= m.objects; ++i)
                ASSERT_TRUE(store::RecordWriter(**o)
                                .integer("id", i)
                                .money("value", store::Money::fromCents(10000 * i))
                                .append()
                                .ok());
        }
        // "Inside" has 0 hours and gets no row in the time table, yet it must still be listed.
        if (m.hours > 0) {
            ASSERT_TRUE(
                store::RecordWriter(**time).text("app_id", m.name).number("hours", m.hours).append().ok());
        }
    }
    // The Sample never, whatever its end date.
    {
        tree.open.closeAll();
        auto c = xbase::Table::open(store::appraisalFolder(tree.root, "Sample") / "customer.dbf",
                                    xbase::OpenMode::Exclusive);
        ASSERT_TRUE(c.ok() && store::goFirstRecord(**c).ok());
        // 1 March lies within the range, so the date alone would let the Sample in.
        ASSERT_TRUE(store::RecordWriter(**c).date("dateend", QDate(2026, 3, 1)).replace().ok());
    }
    // Destroys the table held by the result, so that the hours are written and the file is closed
    // before historyRows reads it.
    time->reset();
    auto rows = reports::historyRows(tree.root, QDate(2026, 2, 1), QDate(2026, 4, 30));
    ASSERT_TRUE(rows.ok()) << rows.error().text();
    QStringList names;
    double hours = 0;
    qint64 objects = 0, value = 0;
    for (const auto &r : *rows) {
        // The last word of the client is the last name, which was set to the appraisal's name:
        // "Ann OnStart" gives "OnStart".
        names << r.client.section(' ', -1);
        hours += r.hours;
        objects += r.objects;
        value += r.valueRaw;
    }
    EXPECT_EQ(names, (QStringList{"OnStart", "Inside", "OnEnd"}));
    // 2.25 + 0 + 4; the 1.5 of "Early" and the 1 of "Late" must not be in it.
    EXPECT_DOUBLE_EQ(hours, 6.25);
    EXPECT_EQ(objects, 6);
    // Object i is worth i times 100 dollars, so the three appraisals give 600 + 100 + 300 = 1,000
    // dollars. Both sides are compared in Money's raw unit, not in cents.
    EXPECT_EQ(value, store::Money::fromCents(10000 * (1 + 2 + 3) + 10000 + 10000 * (1 + 2)).raw());
    auto doc = reports::historyReport(*rows, QDate(2026, 2, 1), QDate(2026, 4, 30));
    ASSERT_TRUE(doc.ok());
    const QString text = doc->pageText(0);
    EXPECT_TRUE(text.contains("Date Range: 02/01/2026 through 04/30/2026")) << text.toStdString();
    EXPECT_TRUE(text.contains("Total Number of Hours Billed on this Report:")) << text.toStdString();
    EXPECT_TRUE(text.contains("6.25")) << text.toStdString();
}
