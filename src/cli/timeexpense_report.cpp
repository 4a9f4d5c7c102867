// The time, expense and prospect reports from the command line:
//   curavel-cli [--data DIR] report --kind time --appraisal NAME --from D --to D [--non-billable] --pdf FILE
//   curavel-cli [--data DIR] report --kind expenses --from D --to D --pdf FILE
//   curavel-cli [--data DIR] report --kind prospects --last-name TEXT --pdf FILE
#include <QDate>
#include <cstdio>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/timeexpense_options.h"
#include "platform/clock.h"
#include "prospects/prospects.h"
#include "store/datafolder.h"
#include "timeexpense/reports.h"
#include "timeexpense/timeexpense.h"
#include "xbase/table.h"

namespace cli {

using namespace timeexpense_options;

// Each kind selects its rows, refuses an empty result and builds a document; the shared end then
// writes the PDF and prints its path and page count. Errors return at once, so no PDF is written
// without a finished document.
int timeExpenseReport(const QString &kind, const QStringList &args, const QString &dataFolder)
{
    // One option set serves every kind, so an option that belongs to another kind is accepted and
    // ignored, such as --last-name with time.
    const Options o =
        parse(args, {"--appraisal", "--from", "--to", "--pdf", "--last-name"}, {"--non-billable"});
    if (!o.ok || !o.has("--pdf"))
        return argumentError(
            QStringLiteral("report --kind %1 needs --pdf FILE and its own options").arg(kind));
    std::filesystem::path root;
    if (int rc = resolveRoot(dataFolder, root); rc != kOk) return rc;
    platform::SystemClock clock;
    int rc = kOk;
    // Starts out holding an error, which the branch for the chosen kind replaces with its own
    // result.
    xbase::Result<reports::Document> doc = xbase::Error{xbase::Err::InvalidArgument, "no report"};
    QString title;
    if (kind == QLatin1String("time") || kind == QLatin1String("expenses")) {
        // A range left open reaches the first or the last entry.
        QDate from(1, 1, 1), to(9999, 12, 31);
        // has() is tested first so that an option left out keeps the wide default, which date()
        // would otherwise overwrite.
        if ((o.has("--from") && !date(o.get("--from"), from)) || (o.has("--to") && !date(o.get("--to"), to)))
            return argumentError(QStringLiteral("report --kind %1: the dates are YYYY-MM-DD").arg(kind));
        // Replaces the open ends of the range by the earliest and latest dates found, so the
        // report shows real dates instead of the years 1 and 9999. An end the user gave is left
        // alone: with --from 2024-03-01 and entries on March 10 and March 5, from stays March 1
        // and to becomes March 10. The rows need not be in date order.
        auto narrow = [&](const auto &rows, auto dateOf) {
            // front() may not be called on an empty list; the callers report that case themselves.
            if (rows.empty()) return;
            if (!o.has("--from")) from = dateOf(rows.front());
            if (!o.has("--to")) to = dateOf(rows.front());
            for (const auto &r : rows) {
                if (!o.has("--from")) from = std::min(from, dateOf(r));
                if (!o.has("--to")) to = std::max(to, dateOf(r));
            }
        };
        if (kind == QLatin1String("time")) {
            if (!o.has("--appraisal"))
                return argumentError(QStringLiteral("report --kind time needs --appraisal NAME"));
            auto time = openShared(root, "time", rc);
            if (!time) return rc;
            // Built before narrow runs, so the selection works on the range as given or wide open.
            const timeexpense::TimeSelection s{o.get("--appraisal"), from, to,
                                               o.flags.contains(QStringLiteral("--non-billable"))};
            auto rows = timeexpense::selectTime(*time, s);
            if (!rows) return failedWith(rows.error());
            // Changes from and to in place, which is why the report below is given them again.
            narrow(*rows, [](const timeexpense::TimeEntry &e) { return e.date; });
            if (rows->empty()) {
                printError(static_cast<int>(xbase::Err::EndOfFile),
                           QStringLiteral("No time entries found in this date range...Try again..."));
                return kFailed;
            }
            doc = timeexpense::timeReport(root / "reports", *rows, {s.appId, from, to, s.nonBillable},
                                          clock.today());
            title = QStringLiteral("Time Report");
        } else {
            auto table = openShared(root, "expense", rc);
            if (!table) return rc;
            auto rows = timeexpense::selectExpenses(*table, from, to);
            if (!rows) return failedWith(rows.error());
            // Expenses are dated by purchase, not by submission.
            narrow(*rows, [](const timeexpense::Expense &e) { return e.purchased; });
            if (rows->empty()) {
                printError(static_cast<int>(xbase::Err::EndOfFile),
                           QStringLiteral("No expense items found in this date range...Try again..."));
                return kFailed;
            }
            // Unlike the time report, this one covers the expenses of the range without asking for
            // an appraisal, and it takes a letterhead from the shared files.
            doc = timeexpense::expenseReport(root / "reports", *rows, from, to,
                                             timeexpense::letterhead(root / "sharedfiles"), clock.today());
            title = QStringLiteral("Expense Report");
        }
    } else if (kind == QLatin1String("prospects")) {
        if (!o.has("--last-name"))
            return argumentError(QStringLiteral("report --kind prospects needs --last-name TEXT"));
        auto table = openShared(root, "prospect", rc);
        if (!table) return rc;
        auto found = prospects::findProspect(*table, o.get("--last-name"));
        if (!found) return failedWith(found.error());
        // Two outcomes are kept apart: an error means the search itself failed, an empty value
        // means that it ran and found nobody.
        if (!found->has_value()) {
            printError(static_cast<int>(xbase::Err::EndOfFile),
                       QStringLiteral("Prospect not found with a name of %1 try again...")
                           .arg(o.get("--last-name")));
            return kFailed;
        }
        // The first star opens the result, the second the optional inside it. The table must stand
        // on the found record before the next call, because prospectReport is handed the table and
        // not a record number.
        if (auto st = table->go(**found); !st) return failedWith(st.error());
        doc = timeexpense::prospectReport(root / "reports", *table, clock.today());
        title = QStringLiteral("Prospect Report");
    } else {
        return argumentError(QStringLiteral("--kind is appraisal, time, expenses or prospects"));
    }
    // Catches a failure to build the document in whichever branch ran.
    if (!doc) return failedWith(doc.error());
    // The JSON line follows only after the file was written, so a script that reads it can rely on
    // the PDF being there.
    if (auto st = doc->writePdf(o.get("--pdf").toStdString(), title); !st) return failedWith(st.error());
    JsonObjectWriter w;
    w.string("pdf", o.get("--pdf"));
    w.integer("pages", static_cast<long long>(doc->pages.size()));
    std::printf("%s\n", w.finish().c_str());
    return kOk;
}

}  // namespace cli
