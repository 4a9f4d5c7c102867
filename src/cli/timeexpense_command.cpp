// Time, expenses and prospects from the command line:
//   curavel-cli [--data DIR] time add --appraisal NAME --date YYYY-MM-DD --hours H [--rate R] [--note T]
//   [--non-billable] curavel-cli [--data DIR] time list [--appraisal NAME] curavel-cli [--data DIR] expense
//   add --appraisal NAME --date YYYY-MM-DD --amount A [--category C] [--type T]
//                                        [--purpose P] [--note T] [--employee E] [--method M] [--advance A]
//   curavel-cli [--data DIR] expense list [--appraisal NAME]
// (their reports: timeexpense_report.cpp)
#include <QDate>
#include <cstdio>
#include <map>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/timeexpense_options.h"
#include "platform/clock.h"
#include "prospects/prospects.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "timeexpense/timeexpense.h"
#include "xbase/table.h"

namespace cli {

namespace {

using store::Money;
using timeexpense::Hours;
using namespace timeexpense_options;

// The client's hourly rate of an appraisal; zero when it has none.
Money clientRate(const std::filesystem::path &root, const QString &appraisal)
{
    // The rate comes from the customer table in the appraisal's own folder, opened read-only
    // because nothing is written to it. A table that can't be opened or has no first record gives
    // a default Money instead of an error, so a missing customer never stops a time entry from
    // being added.
    auto t = xbase::Table::open(store::tablePath(store::appraisalFolder(root, appraisal), "customer"),
                                xbase::OpenMode::ReadOnly);
    if (!t || !store::goFirstRecord(**t) || (*t)->eof()) return {};
    // A rate field that yields no value falls back to the same default Money as a missing record.
    return store::RecordReader(**t).money("rate").value_or({});
}

// An appraisal counts as registered when its folder holds object.dbf. The name is trimmed first
// and a blank one is refused before any path is built from it. The error_code overload makes a
// file system error read as "not registered" instead of throwing.
bool registered(const std::filesystem::path &root, const QString &appraisal)
{
    std::error_code ec;
    return !appraisal.trimmed().isEmpty() &&
           std::filesystem::exists(store::appraisalFolder(root, appraisal.trimmed()) / "object.dbf", ec);
}

// Prints one JSON object on a line of its own, so a list comes out as one entry per line and not
// as an array. The extended amount is worked out here from rate and hours, not read from the
// entry.
void printTime(const timeexpense::TimeEntry &e)
{
    JsonObjectWriter w;
    w.integer("id", e.id);
    w.string("appraisal", e.appId);
    w.string("date", e.date.toString(Qt::ISODate));
    w.string("hours", e.hours.toString());
    w.string("rate", e.rate.toDisplay());
    w.string("extended", timeexpense::extended(e.rate, e.hours).toDisplay());
    w.boolean("billable", e.billable);
    w.string("desc", e.desc);
    std::printf("%s\n", w.finish().c_str());
}

// One JSON object per line, as for time entries. The amount and the advance are shown separately;
// nothing is subtracted here.
void printExpense(const timeexpense::Expense &e)
{
    JsonObjectWriter w;
    w.integer("id", e.id);
    w.string("appraisal", e.appId);
    w.string("date", e.purchased.toString(Qt::ISODate));
    w.string("submitted", e.submitted.toString(Qt::ISODate));
    w.string("category", e.category);
    w.string("type", e.type);
    w.string("purpose", e.purpose);
    w.string("amount", e.amount.toDisplay());
    w.string("advance", e.advance.toDisplay());
    w.string("employee", e.employee);
    w.string("method", e.method);
    w.string("description", e.description);
    std::printf("%s\n", w.finish().c_str());
}

// Both subcommands share the start of run: check the options, resolve the data folder, open the
// shared time table. After that, list prints the entries and returns, while add goes on to check
// its values, settle the rate, save and print.
class TimeCmd : public Command {
public:
    explicit TimeCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "time"; }
    const char *synopsis() const override
    {
        return "add --appraisal NAME --date YYYY-MM-DD --hours H [--rate R] [--note T] [--non-billable] | "
               "list [--appraisal NAME]";
    }
    int run(const QStringList &args) override
    {
        // The empty test has to come first, since args[0] may not be read from an empty list.
        if (args.isEmpty() || (args[0] != QLatin1String("add") && args[0] != QLatin1String("list")))
            return usage();
        const bool add = args[0] == QLatin1String("add");
        // Each subcommand has its own set of options, so "time list --hours 2" ends as a usage
        // error instead of ignoring the hours.
        const Options o = add ? parse(args.mid(1), {"--appraisal", "--date", "--hours", "--rate", "--note"},
                                      {"--non-billable"})
                              : parse(args.mid(1), {"--appraisal"}, {});
        if (!o.ok) return usage();
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        int rc = kOk;
        // openShared reports its own error and puts the exit code in rc, so a null table needs
        // nothing more than returning rc.
        auto time = openShared(root, "time", rc);
        if (!time) return rc;
        if (!add) {
            // Without --appraisal the name passed on is a null string, as get returns for an
            // absent option.
            auto rows = timeexpense::timeEntries(*time, o.get("--appraisal"));
            if (!rows) return failedWith(rows.error());
            for (const auto &e : *rows) printTime(e);
            return kOk;
        }
        QDate day;
        const auto hours = Hours::parse(o.get("--hours"));
        // date() fills day as a side effect of this test. The code below may use day and *hours
        // only because a failure of any part returns here.
        if (!o.has("--appraisal") || !date(o.get("--date"), day) || !hours)
            return argumentError(QStringLiteral(
                "time add needs --appraisal NAME, --date YYYY-MM-DD and --hours H (two decimals)"));
        // Checked before an entry is built, so a mistyped name saves no hours under an appraisal
        // that doesn't exist.
        if (!registered(root, o.get("--appraisal"))) {
            printError(static_cast<int>(xbase::Err::FileNotFound),
                       QStringLiteral("There is no appraisal named %1").arg(o.get("--appraisal")));
            return kFailed;
        }
        // The customer's rate is the starting value and --rate replaces it. The test is on the
        // option being present, not on its value: with a customer rate of 150.00, "--rate 90"
        // gives 90.00, and leaving the option out keeps 150.00.
        Money rate = clientRate(root, o.get("--appraisal"));
        if (o.has("--rate")) {
            const auto r = Money::parse(o.get("--rate"));
            if (!r) return argumentError(QStringLiteral("--rate is an amount"));
            rate = *r;
        }
        timeexpense::TimeEntry e = timeexpense::newTimeEntry(o.get("--appraisal"), day, rate);
        e.hours = *hours;
        e.desc = o.get("--note");
        // Entries are billable unless the switch says otherwise.
        e.billable = !o.flags.contains(QStringLiteral("--non-billable"));
        // The entry is printed only after a successful save, so a line of output tells a script
        // that the entry was stored.
        if (auto st = timeexpense::saveTimeEntry(*time, e); !st) return failedWith(st.error());
        printTime(e);
        return kOk;
    }

private:
    QString dataFolder_;
};

// Follows the same course as TimeCmd, on the shared expense table and without a rate to look up.
// Of the options for add, only the appraisal, date and amount must be given.
class ExpenseCmd : public Command {
public:
    explicit ExpenseCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "expense"; }
    const char *synopsis() const override
    {
        return "add --appraisal NAME --date YYYY-MM-DD --amount A [--category C] [--type T] [--purpose P] "
               "[--note T] "
               "[--employee E] [--method M] [--advance A] | list [--appraisal NAME]";
    }
    int run(const QStringList &args) override
    {
        if (args.isEmpty() || (args[0] != QLatin1String("add") && args[0] != QLatin1String("list")))
            return usage();
        const bool add = args[0] == QLatin1String("add");
        const Options o = add ? parse(args.mid(1),
                                      {"--appraisal", "--date", "--amount", "--category", "--type",
                                       "--purpose", "--note", "--employee", "--method", "--advance"},
                                      {})
                              : parse(args.mid(1), {"--appraisal"}, {});
        if (!o.ok) return usage();
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        int rc = kOk;
        auto table = openShared(root, "expense", rc);
        if (!table) return rc;
        if (!add) {
            auto rows = timeexpense::expenses(*table, o.get("--appraisal"));
            if (!rows) return failedWith(rows.error());
            for (const auto &e : *rows) printExpense(e);
            return kOk;
        }
        QDate day;
        const auto amount = Money::parse(o.get("--amount"));
        // An absent --advance gives an optional that holds a default Money, so the !advance test
        // below is true only when the option was given and could not be parsed.
        const auto advance =
            o.has("--advance") ? Money::parse(o.get("--advance")) : std::optional<Money>(Money());
        if (!o.has("--appraisal") || !date(o.get("--date"), day) || !amount || !advance)
            return argumentError(
                QStringLiteral("expense add needs --appraisal NAME, --date YYYY-MM-DD and --amount A"));
        // As for time, the appraisal must exist before anything is saved under its name.
        if (!registered(root, o.get("--appraisal"))) {
            printError(static_cast<int>(xbase::Err::FileNotFound),
                       QStringLiteral("There is no appraisal named %1").arg(o.get("--appraisal")));
            return kFailed;
        }
        timeexpense::Expense e =
            timeexpense::newExpense(o.get("--appraisal"), day, o.get("--category"), o.get("--type"));
        e.amount = *amount;
        e.advance = *advance;
        // Options that were not given leave null strings in these text fields; none of them is
        // refused.
        e.purpose = o.get("--purpose");
        e.description = o.get("--note");
        e.employee = o.get("--employee");
        e.method = o.get("--method");
        if (auto st = timeexpense::saveExpense(*table, e); !st) return failedWith(st.error());
        printExpense(e);
        return kOk;
    }

private:
    QString dataFolder_;
};

}  // namespace

// Each command gets the data folder as given. It is resolved only when run is called, so building
// the list can't fail on a bad folder.
std::vector<std::unique_ptr<Command>> timeExpenseCommands(const QString &dataFolder)
{
    std::vector<std::unique_ptr<Command>> v;
    v.push_back(std::make_unique<TimeCmd>(dataFolder));
    v.push_back(std::make_unique<ExpenseCmd>(dataFolder));
    return v;
}

}  // namespace cli
