/*
 * Checks time and expense keeping and the handling of prospects on a freshly installed tree.
 * Entries are first made in memory, written by a save, then selected from the table and passed to
 * the reports, whose page text is compared with totals worked out by hand. Prospects are captured
 * from their table and turned into appraisals. A fixed clock supplies the dates, so they do not
 * depend on the day the tests run.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "appraisals/create.h"
#include "platform/clock.h"
#include "prospects/prospects.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/record.h"
#include "timeexpense/reports.h"
#include "timeexpense/timeexpense.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using store::Money;
using timeexpense::Hours;
using xbase::Table;

namespace {

// For literals known to be valid: the parse result is used without a check, so the text must be
// one that Money accepts.
Money money(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}
// The same shortcut for hours, with the same condition on the text.
Hours hours(const char *text)
{
    return *Hours::parse(QString::fromLatin1(text));
}

// The name refers to the sharedfiles folder, not to the mode: the table is opened exclusively. The
// caller owns the handle, and the table stays locked to others until it goes. Null is returned
// when the open fails.
std::unique_ptr<Table> openShared(const fs::path &root, const char *name)
{
    auto t = Table::open(store::tablePath(root / "sharedfiles", name), xbase::OpenMode::Exclusive);
    EXPECT_TRUE(t.ok());
    return t ? std::move(*t) : nullptr;
}

// Gives each test its own installed tree, so records left by one test are not seen by another.
class TimeExpense : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        // A failed ASSERT in SetUp keeps the test body from running on a half-made tree.
        ASSERT_TRUE(store::install(root).ok());
    }
    // Deletes the folder when the fixture goes; tables opened inside a test body are closed before
    // that.
    QTemporaryDir tmp;
    fs::path root;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
};

// Hours are whole hundredths, so 2.5 is held as 250 and sums stay exact. More than two decimals
// are refused rather than rounded.
TEST(Hours, ParseShowAndExtendExactly)
{
    struct Case {
        const char *text;
        qint64 hundredths;
    };
    for (const Case &c :
         std::vector<Case>{{"2.5", 250}, {"1,234.25", 123425}, {".75", 75}, {"3", 300}, {"-1.5", -150}})
        EXPECT_EQ(Hours::parse(QString::fromLatin1(c.text))->hundredths, c.hundredths) << c.text;
    // A lone point is refused, although .75 without a leading zero is accepted above.
    for (const char *bad : {"", "abc", "1.234", "1.2.3", "."})
        EXPECT_FALSE(Hours::parse(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(hours("2.5").toString(), "2.50");
    // 0.33 h at 175.00 is 57.75 exactly; 1.15 h at 33.33 is 38.3295 → 38.33 (half a cent rounds up).
    EXPECT_EQ(timeexpense::extended(money("175"), hours("0.33")), money("57.75"));
    EXPECT_EQ(timeexpense::extended(money("33.33"), hours("1.15")), money("38.33"));
    // 0.10 times 0.05 is 0.005, again half a cent, and must become a whole one.
    EXPECT_EQ(timeexpense::extended(money("0.10"), hours("0.05")), money("0.01"));
}

// The timer bills up to the next half hour; it counts by the clock, also across
// midnight, and its work day is the day it was first started.
TEST(Timer, DurationsAndAStopwatchAcrossMidnight)
{
    struct Case {
        qint64 seconds;
        qint64 hundredths;
    };
    // Even no time at all bills half an hour. 40 minutes go up to 1.00 and 70 minutes to 1.50,
    // while 29 minutes 59 seconds still fit into the first half hour.
    for (const Case &c : std::vector<Case>{{0, 50},
                                           {10, 50},
                                           {40 * 60, 100},
                                           {100 * 60, 200},
                                           {70 * 60, 150},
                                           {130 * 60, 250},
                                           {165 * 60, 300},
                                           {29 * 60 + 59, 50}})
        EXPECT_EQ(timeexpense::timerDuration(c.seconds).hundredths, c.hundredths) << c.seconds;

    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(23, 30))};
    timeexpense::Stopwatch w(clock);
    EXPECT_EQ(w.display(), "0:00:00");
    w.start();
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(0, 10, 5)));
    EXPECT_TRUE(w.running());
    // The display counts on while the watch runs: from 23:30:00 to 0:10:05 is 40 minutes 5
    // seconds.
    EXPECT_EQ(w.display(), "0:40:05");
    w.stop();
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(1, 0)));  // stopped: no time passes
    // A second start adds to the time already measured instead of replacing it.
    w.start();
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(1, 30)));
    w.stop();
    // The half hour between stop and restart is missing from the sum, which is 4205 seconds or
    // 70:05.
    EXPECT_EQ(w.elapsedSeconds(), 40 * 60 + 5 + 30 * 60);
    // The restart came after midnight, yet the day of the first start is kept.
    EXPECT_EQ(w.startedOn(), QDate(2026, 12, 14));
    // 70:05 is past one hour, so it bills as 1.50.
    EXPECT_EQ(timeexpense::timerDuration(w.elapsedSeconds()).hundredths, 150);
    // Resetting clears the start day as well as the time, so the next start sets a new one.
    w.reset();
    EXPECT_EQ(w.elapsedSeconds(), 0);
    EXPECT_FALSE(w.startedOn().isValid());
}

// A day of three time entries and two expenses: the reports' totals to the cent;
// nothing is written before Save.
TEST_F(TimeExpense, ADayOfEntriesGivesExactReportTotals)
{
    auto time = openShared(root, "time");
    const std::uint32_t before = time->recordCount();
    // Makes the entry in memory only; it stays without a record number until it is saved.
    timeexpense::TimeEntry cancelled = timeexpense::newTimeEntry("Walker", clock.today(), money("175"));
    EXPECT_EQ(time->recordCount(), before);  // "Add New" then cancel leaves no row
    EXPECT_EQ(cancelled.recno, 0u);

    struct Line {
        const char *desc, *hours, *rate;
        bool billable;
    };
    // Three billable lines and one that is not, with rates chosen so that one product falls on
    // half a cent.
    for (const Line &l : std::vector<Line>{{"Inspection", "1.25", "175", true},
                                           {"Research at the library", "2.5", "175", true},
                                           {"Typing", "0.33", "95.50", true},
                                           {"Travel", "1", "50", false}}) {
        timeexpense::TimeEntry e = timeexpense::newTimeEntry("Walker", clock.today(), money(l.rate));
        e.desc = QString::fromLatin1(l.desc);
        e.hours = hours(l.hours);
        e.billable = l.billable;
        // Saving also fills in the entry passed to it, which is why the id can be checked right
        // after.
        ASSERT_TRUE(timeexpense::saveTimeEntry(*time, e).ok());
        EXPECT_GT(e.id, 0);
    }
    // Another appraisal's entry and one dated the day after the range stay out.
    timeexpense::TimeEntry other = timeexpense::newTimeEntry("Ellison", clock.today(), money("100"));
    other.hours = hours("9");
    ASSERT_TRUE(timeexpense::saveTimeEntry(*time, other).ok());
    // Belongs to the same appraisal despite the small letter, so the date alone must keep it out.
    timeexpense::TimeEntry late = timeexpense::newTimeEntry("walker", clock.today().addDays(1), money("100"));
    late.hours = hours("9");
    ASSERT_TRUE(timeexpense::saveTimeEntry(*time, late).ok());

    // The ID is given in capitals with a trailing blank and must still match Walker. The range
    // runs from 12/07 through 12/14 with both ends included, and the last value leaves out
    // non-billable entries.
    timeexpense::TimeSelection s{"WALKER ", clock.today().addDays(-7), clock.today(), false};
    auto rows = timeexpense::selectTime(*time, s);
    ASSERT_TRUE(rows.ok());
    // Six entries were saved; the travel line, the other appraisal's entry and the late one drop
    // out.
    ASSERT_EQ(rows->size(), 3u);
    Hours total;
    Money amount;
    for (const auto &e : *rows) {
        // 1.25, 2.50 and 0.33 make 4.08.
        total += e.hours;
        // Each line is rounded to the cent before it is added, so the sum agrees with the amounts
        // as they stand on the lines.
        amount += timeexpense::extended(e.rate, e.hours);
    }
    EXPECT_EQ(total.toString(), "4.08");
    // 218.75 + 437.50 + 31.515 → 31.52: 687.77
    EXPECT_EQ(amount, money("687.77"));
    auto doc = timeexpense::timeReport(root / "reports", *rows, s, clock.today());
    ASSERT_TRUE(doc.ok()) << doc.error().text();
    const QString page = doc->pageText(0);
    EXPECT_TRUE(page.contains("Time entries from 12/07/2026 through 12/14/2026")) << page.toStdString();
    // The heading shows the ID as the entries spell it, not as it was typed into the selection.
    EXPECT_TRUE(page.contains("Time entries for appraisal ID Walker"));
    EXPECT_TRUE(page.contains("4.08")) << page.toStdString();
    EXPECT_TRUE(page.contains("$687.77")) << page.toStdString();
    EXPECT_FALSE(page.contains("Travel"));
    // With non-billable entries the travel counts in the lines and the totals.
    s.nonBillable = true;
    // The rows have to be selected again: the report prints the rows it is given, and the old ones
    // lack the travel line.
    rows = timeexpense::selectTime(*time, s);
    ASSERT_EQ(rows->size(), 4u);
    doc = timeexpense::timeReport(root / "reports", *rows, s, clock.today());
    // 687.77 plus one hour of travel at 50.00 is 737.77.
    EXPECT_TRUE(doc->pageText(0).contains("$737.77")) << doc->pageText(0).toStdString();

    // Two expenses, in two categories; every appraisal's expenses are listed.
    auto expense = openShared(root, "expense");
    const std::uint32_t none = expense->recordCount();
    timeexpense::Expense dropped = timeexpense::newExpense("Walker", clock.today(), "TRAVEL", "MILEAGE");
    EXPECT_EQ(expense->recordCount(), none);
    (void)dropped;
    timeexpense::Expense a = timeexpense::newExpense("Walker", clock.today(), "TRAVEL", "MILEAGE");
    a.amount = money("48.36");
    a.description = "Round trip to the client";
    timeexpense::Expense b = timeexpense::newExpense("Ellison", clock.today(), "SUPPLIES", "PHOTO");
    b.amount = money("19.99");
    ASSERT_TRUE(timeexpense::saveExpense(*expense, a).ok());
    ASSERT_TRUE(timeexpense::saveExpense(*expense, b).ok());
    EXPECT_NE(a.id, b.id);
    // The selection takes dates only, so the expenses of both appraisals come back.
    auto spent = timeexpense::selectExpenses(*expense, clock.today(), clock.today());
    ASSERT_TRUE(spent.ok());
    ASSERT_EQ(spent->size(), 2u);
    // SUPPLIES was saved last but comes first, ahead of TRAVEL; the report prints a total for each
    // category, which needs its rows together.
    EXPECT_EQ(spent->front().category, "SUPPLIES");
    {
        // The block closes this exclusive handle before letterhead() reads the office's name from
        // the same folder.
        auto company = openShared(root, "company");
        ASSERT_TRUE(store::goFirstRecord(*company).ok());
        ASSERT_TRUE(
            store::RecordWriter(*company).text("orgname", "Ellison & Hart Appraisals").replace().ok());
    }
    auto report = timeexpense::expenseReport(root / "reports", *spent, clock.today(), clock.today(),
                                             timeexpense::letterhead(root / "sharedfiles"), clock.today());
    ASSERT_TRUE(report.ok()) << report.error().text();
    const QString text = report->pageText(0);
    EXPECT_TRUE(text.contains("Total for SUPPLIES")) << text.toStdString();
    // 48.36 and 19.99 make 68.35 over both categories.
    EXPECT_TRUE(text.contains("$68.35")) << text.toStdString();
    EXPECT_TRUE(text.contains("Round trip to the client"));
    EXPECT_TRUE(text.contains("Ellison & Hart Appraisals"));
    // The single sheet prints the chosen expense only.
    auto one = timeexpense::singleExpenseReport(root / "reports", b,
                                                timeexpense::letterhead(root / "sharedfiles"), clock.today());
    ASSERT_TRUE(one.ok());
    EXPECT_TRUE(one->pageText(0).contains("Ellison"));
    // This text belongs to the other expense and must not slip onto the sheet.
    EXPECT_FALSE(one->pageText(0).contains("Round trip"));
    EXPECT_EQ(one->pages.size(), 1u);
}

TEST_F(TimeExpense, EditingAndDeletingEntriesAndListsKeepTheirRecords)
{
    auto time = openShared(root, "time");
    timeexpense::TimeEntry e = timeexpense::newTimeEntry("Walker", clock.today(), money("175"));
    e.hours = hours("1");
    ASSERT_TRUE(timeexpense::saveTimeEntry(*time, e).ok());
    const std::uint32_t recno = e.recno;
    const qint64 id = e.id;
    e.hours = hours("1.75");
    // The entry carries its record number from the first save, so this one changes that record
    // instead of adding another.
    ASSERT_TRUE(timeexpense::saveTimeEntry(*time, e).ok());
    EXPECT_EQ(e.recno, recno);
    EXPECT_EQ(e.id, id);
    auto all = timeexpense::timeEntries(*time, "walker");
    // One row, not two, shows that the change did not leave a second copy behind.
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ(all->front().hours.toString(), "1.75");
    ASSERT_TRUE(timeexpense::deleteTimeEntry(*time, recno).ok());
    EXPECT_TRUE(timeexpense::timeEntries(*time, "walker")->empty());

    // Category codes are required and unique; an expense keeps its text after its category goes.
    auto cats = openShared(root, "expcat");
    // The values are record number, code and name; a record number of 0 marks an entry not saved
    // yet.
    timeexpense::ListEntry blank{0, "", "Nothing"};
    EXPECT_FALSE(timeexpense::saveListEntry(*cats, timeexpense::ExpenseList::Category, blank).ok());
    // A new installation starts with categories of its own.
    EXPECT_GE(timeexpense::listEntries(*cats, timeexpense::ExpenseList::Category)->size(), 5u);
    timeexpense::ListEntry travel{0, "MUSEUM", "Museum visits"};
    ASSERT_TRUE(timeexpense::saveListEntry(*cats, timeexpense::ExpenseList::Category, travel).ok());
    // Compared without regard to case or trailing blanks, this is the same code as MUSEUM.
    timeexpense::ListEntry again{0, "museum ", "Again"};
    EXPECT_FALSE(timeexpense::saveListEntry(*cats, timeexpense::ExpenseList::Category, again).ok());
    auto expense = openShared(root, "expense");
    timeexpense::Expense x = timeexpense::newExpense("Walker", clock.today(), "MUSEUM", "MILEAGE");
    ASSERT_TRUE(timeexpense::saveExpense(*expense, x).ok());
    // The record number was filled in by the save above; the entry was made with 0.
    ASSERT_TRUE(timeexpense::deleteListEntry(*cats, travel.recno).ok());
    // The expense holds the category's code as its own text, so deleting the list entry leaves it
    // readable.
    EXPECT_EQ(timeexpense::expenses(*expense, "Walker")->front().category, "MUSEUM");
}

// ---------------------------------------------------------------- prospects

TEST_F(TimeExpense, AProspectBecomesAnAppraisalThroughTheSameNameChecks)
{
    auto prospect = openShared(root, "prospect");
    // The added record becomes the current one, and the replace below fills it in.
    ASSERT_TRUE(prospects::addProspect(*prospect).ok());
    ASSERT_TRUE(store::RecordWriter(*prospect)
                    .text("conttitle", "Mr.")
                    .text("firstname", "Henry")
                    .text("lastname", "Smithson")
                    .text("address1", "12 Elm & Oak #4")
                    .text("city", "Springfield")
                    .text("state", "IL")
                    .text("phone1", "(217) 555-0199")
                    .text("note", "Estate of his mother; call after the holidays.")
                    .money("rate", money("150"))
                    .date("datestart", QDate(2027, 1, 5))
                    .replace()
                    .ok());
    ASSERT_TRUE(prospects::addProspect(*prospect).ok());
    ASSERT_TRUE(
        store::RecordWriter(*prospect).text("firstname", "Ann").text("lastname", "Smith").replace().ok());
    // "smi" finds the first in last-name order.
    auto found = prospects::findProspect(*prospect, "smi");
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(found->has_value());
    ASSERT_TRUE(prospect->go(**found).ok());
    EXPECT_EQ(store::RecordReader(*prospect).text("lastname").value().trimmed(), "Smith");
    // No match is not an error: the call succeeds and holds no record number.
    EXPECT_FALSE(prospects::findProspect(*prospect, "zz")->has_value());

    // The search left the table at the other prospect, and captureProspect() reads the current
    // record.
    ASSERT_TRUE(prospect->go(1).ok());
    auto captured = prospects::captureProspect(*prospect);
    ASSERT_TRUE(captured.ok());
    appraisals::CreateOptions o;
    // The name is taken, since the installation already made an appraisal called Sample.
    EXPECT_FALSE(prospects::createAppraisalFromProspect(root, "Sample", o, *captured, clock).ok());
    ASSERT_TRUE(prospects::createAppraisalFromProspect(root, "Smithson", o, *captured, clock).ok());
    // The same call that just succeeded must now be refused, because the first one created the
    // appraisal.
    EXPECT_FALSE(prospects::createAppraisalFromProspect(root, "Smithson", o, *captured, clock).ok());
    auto customer = Table::open(store::tablePath(store::appraisalFolder(root, "Smithson"), "customer"),
                                xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(customer.ok());
    ASSERT_TRUE(store::goFirstRecord(**customer).ok());
    store::RecordReader c(**customer);
    // The customer ID comes from the name given to the appraisal, while the fields checked next
    // come from the captured prospect.
    EXPECT_EQ(c.text("customerid").value().trimmed(), "Smithson");
    EXPECT_EQ(c.text("lastname").value().trimmed(), "Smithson");
    EXPECT_EQ(c.text("address1").value().trimmed(), "12 Elm & Oak #4");
    EXPECT_EQ(c.text("note").value(), "Estate of his mother; call after the holidays.");
    EXPECT_EQ(c.money("rate").value(), money("150"));
    EXPECT_EQ(c.date("datestart").value(), clock.today());  // not the follow-up date
    // The prospect stays.
    EXPECT_EQ(prospects::prospectList(*prospect)->size(), 2u);

    // The map's address is a query parameter, every special character encoded.
    const QUrl url = prospects::mapUrl("12 Elm & Oak #4", "Springfield", "IL", "62704");
    EXPECT_EQ(url.host(), "www.google.com");
    EXPECT_EQ(url.path(), "/maps");
    // An empty fragment shows that the number sign stayed inside the query.
    EXPECT_EQ(url.fragment(), QString());
    EXPECT_TRUE(url.toString(QUrl::FullyEncoded)
                    .endsWith("q=12%20Elm%20%26%20Oak%20%234%2C%20Springfield%20IL%2062704"))
        << url.toString(QUrl::FullyEncoded).toStdString();

    // The prospect report prints the current prospect only.
    ASSERT_TRUE(prospect->go(1).ok());
    // The report takes its prospect from the table's position, so the table must stand on the
    // right record before this call.
    auto doc = timeexpense::prospectReport(root / "reports", *prospect, clock.today());
    ASSERT_TRUE(doc.ok()) << doc.error().text();
    EXPECT_TRUE(doc->pageText(0).contains("Henry Smithson")) << doc->pageText(0).toStdString();
    EXPECT_FALSE(doc->pageText(0).contains("Ann"));
    EXPECT_TRUE(doc->pageText(0).contains("$150.00"));

    // Deletes by record number, whatever record is current; the first prospect must remain in the
    // list.
    ASSERT_TRUE(prospects::deleteProspect(*prospect, 2).ok());
    EXPECT_EQ(prospects::prospectList(*prospect)->size(), 1u);
}

}  // namespace
