/*
 * Turns time entries, expenses and a prospect record into printable documents. Each report
 * function fills a scratch table in its own temporary directory, then hands it to run with the
 * values for the page heading. run installs the layouts, loads the one named and lets the runner
 * build the document from layout, rows and values. The time and expense reports append rows in the
 * order given, so selecting and sorting them is up to the caller. The first step that fails ends
 * the report, and its error is returned.
 */
#include "timeexpense/reports.h"

#include <QTemporaryDir>

#include "reportengine/layout.h"
#include "reportengine/runner.h"
#include "reportengine/scratch.h"
#include "store/codepage.h"
#include "store/layouts.h"
#include "store/record.h"
#include "xbase/table.h"

namespace timeexpense {

namespace fs = std::filesystem;
using xbase::Result;
using xbase::Table;
using xbase::Value;

namespace {

Value text(const QString &s)
{
    return Value::text(store::encodeText(s));
}

QString shortDate(const QDate &d)
{
    return d.toString(QStringLiteral("MM/dd/yyyy"));
}

// The rows table is only borrowed. Callers keep it and its temporary directory alive until this
// returns, which is why each of them calls run as its last step.
Result<reports::Document> run(const fs::path &reportsFolder, const char *layoutName, Table *rows,
                              const std::map<std::string, Value> &values)
{
    // Comes before loadLayout, which looks for the layout in this same folder.
    XB_TRY(store::installLayouts(reportsFolder));
    auto layout = reports::loadLayout(reportsFolder, QString::fromLatin1(layoutName));
    if (!layout) return layout.error();
    reports::Runner runner;
    for (const auto &[k, v] : values) runner.setValue(k, v);
    std::vector<reports::ChainEntry> chain{{*layout, rows, {}, true, false}};
    return runner.runTwoPass(chain);
}

// Writes the expense's own id instead of having a new one assigned, so the printed number is the
// stored one. The field names must match kExpenseFields.
xbase::Status appendExpense(Table &t, const Expense &e)
{
    return store::RecordWriter(t)
        .integer("expenseid", e.id)
        .text("employeeid", e.employee)
        .text("app_id", e.appId)
        .text("categoryid", e.category)
        .text("expenstype", e.type)
        .text("purposeexp", e.purpose)
        .money("amtspent", e.amount)
        .text("descexpens", e.description)
        .date("datepurch", e.purchased)
        .date("datesubmit", e.submitted)
        .money("advamount", e.advance)
        .text("pymtmethod", e.method)
        .append();
}

// Shared by the date range and the single expense report, so a column added here must also be
// filled in appendExpense, and both layouts see it.
const char *kExpenseFields =
    "expenseid I, employeeid C(15), app_id C(30), categoryid C(15), expenstype C(20), purposeexp C(50), "
    "amtspent Y, "
    "descexpens M, datepurch D, datesubmit D, advamount Y, pymtmethod C(15)";

}  // namespace

Letterhead letterhead(const fs::path &sharedFolder)
{
    Letterhead h;
    auto t = Table::open(sharedFolder / "company.dbf", xbase::OpenMode::ReadOnly, false);
    // A company table that can't be opened gives an empty letterhead, not an error, so a report
    // can still be made without name and phone.
    if (!t) return h;
    h.orgname = store::firstRecordText(t->get(), "orgname").trimmed();
    h.workphone = store::firstRecordText(t->get(), "workphone").trimmed();
    return h;
}

// The selection is used only for the range text in the heading. Rows outside it are not filtered
// out here, so pass the same selection that chose the rows.
Result<reports::Document> timeReport(const fs::path &reportsFolder, const std::vector<TimeEntry> &rows,
                                     const TimeSelection &s, const QDate &printed)
{
    // Declared before the table so that it is destroyed after it: the scratch table is closed
    // before its directory is removed.
    QTemporaryDir dir;
    auto t = reports::scratch(
        fs::path(dir.path().toStdString()), "cur_time",
        "id I, app_id C(30), date D, desc C(200), hours Y, rate Y, extended Y, billable L", {});
    if (!t) return t.error();
    // Hours go through Money because the column is a currency one: 250 hundredths become 2.50 with
    // no floating point step. With a rate of 85.00 the extended column gets 212.50.
    for (const TimeEntry &e : rows)
        XB_TRY(store::RecordWriter(**t)
                   .integer("id", e.id)
                   .text("app_id", e.appId)
                   .date("date", e.date)
                   .text("desc", e.desc)
                   .money("hours", store::Money::fromCents(e.hours.hundredths))
                   .money("rate", e.rate)
                   .money("extended", extended(e.rate, e.hours))
                   .logical("billable", e.billable)
                   .append());
    return run(
        reportsFolder, "timegroupedbyappid", t->get(),
        {{"_range",
          text(QStringLiteral("Time entries from %1 through %2").arg(shortDate(s.from), shortDate(s.to)))},
         {"_printed", text(shortDate(printed))}});
}

Result<reports::Document> expenseReport(const fs::path &reportsFolder, const std::vector<Expense> &rows,
                                        const QDate &from, const QDate &to, const Letterhead &head,
                                        const QDate &printed)
{
    QTemporaryDir dir;
    auto t = reports::scratch(fs::path(dir.path().toStdString()), "cur_expense", kExpenseFields, {});
    if (!t) return t.error();
    // An empty list appends nothing and still goes on to run with an empty table.
    for (const Expense &e : rows) XB_TRY(appendExpense(**t, e));
    return run(reportsFolder, "expense-by-category", t->get(),
               {{"_orgname", text(head.orgname)},
                {"_workphone", text(head.workphone)},
                {"_from", text(shortDate(from))},
                {"_to", text(shortDate(to))},
                {"_printed", text(shortDate(printed))}});
}

// Prints the values in the passed expense and does not look them up in the expense table, so
// unsaved changes in it would show on the sheet.
Result<reports::Document> singleExpenseReport(const fs::path &reportsFolder, const Expense &expense,
                                              const Letterhead &head, const QDate &printed)
{
    QTemporaryDir dir;
    auto t = reports::scratch(fs::path(dir.path().toStdString()), "cur_single", kExpenseFields, {});
    if (!t) return t.error();
    XB_TRY(appendExpense(**t, expense));
    return run(reportsFolder, "expense-single", t->get(),
               {{"_orgname", text(head.orgname)},
                {"_workphone", text(head.workphone)},
                {"_printed", text(shortDate(printed))}});
}

Result<reports::Document> prospectReport(const fs::path &reportsFolder, Table &prospect, const QDate &printed)
{
    // Without a current record there is no record number to copy by, so this is refused before
    // anything is created.
    if (prospect.eof() || prospect.bof())
        return xbase::Error{xbase::Err::EndOfFile, "There is no prospect to print"};
    const std::uint32_t current = prospect.recno();
    QTemporaryDir dir;
    auto one = reports::copyRows(fs::path(dir.path().toStdString()), "cur_prospect", &prospect, {},
                                 [current](Table &t) { return t.recno() == current; }, {});
    // Puts the caller's table back on its record. This comes before the check of the copy's result
    // so that the position is restored when the copy failed too.
    XB_TRY(prospect.go(current));
    if (!one) return one.error();
    return run(reportsFolder, "prospect", one->get(), {{"_printed", text(shortDate(printed))}});
}

}  // namespace timeexpense
