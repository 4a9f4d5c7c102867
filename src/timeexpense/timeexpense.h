// Time and expenses: the hours appraisers bill per appraisal (with the timer
// that measures them) and the expenses they pass on. Both live in shared tables
// across all appraisals, each row naming its appraisal. Hours and amounts are
// exact: hundredths of an hour and money, never floating point.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "store/money.h"
#include "xbase/error.h"

namespace platform {
class Clock;
}
namespace xbase {
class Table;
}

namespace timeexpense {

// Hours to two decimals.
struct Hours {
    qint64 hundredths = 0;
    static Hours fromHundredths(qint64 h) { return Hours{h}; }
    // "2.5", "1,234.25"; nothing for text that is not a number of hours.
    static std::optional<Hours> parse(const QString &text);
    QString toString() const;  // "2.50"
    friend bool operator==(Hours a, Hours b) { return a.hundredths == b.hundredths; }
    Hours &operator+=(Hours o)
    {
        hundredths += o.hundredths;
        return *this;
    }
};

// Hours at an hourly rate, to the cent (half a cent rounds away from zero).
store::Money extended(store::Money rate, Hours hours);

// ---------------------------------------------------------------- time entries

struct TimeEntry {
    std::uint32_t recno = 0;  // 0: not written yet
    qint64 id = 0;            // given by the table when the entry is first saved
    QString appId;
    QDate date;
    QString desc;
    Hours hours;
    store::Money rate;
    bool billable = true;
};

// A new entry as "Add New" starts it (nothing is written until it is saved):
// the appraisal, today, the client's hourly rate, billable.
TimeEntry newTimeEntry(const QString &appId, const QDate &today, store::Money clientRate);
// The entry at the table's current record.
xbase::Result<TimeEntry> readTimeEntry(xbase::Table &time);
// Every live entry (of one appraisal when appId is given, compared trimmed and
// case-blind), in id order.
xbase::Result<std::vector<TimeEntry>> timeEntries(xbase::Table &time, const QString &appId = {});
// Saves an entry: a new one is appended with its id from the table, a known one
// replaced in its record (locked while written). The entry gets its record and id.
xbase::Status saveTimeEntry(xbase::Table &time, TimeEntry &entry);
xbase::Status deleteTimeEntry(xbase::Table &time, std::uint32_t recno);

// The time entry report's rows: the appraisal's entries dated from..to
// (inclusive), billable ones only unless nonBillable.
struct TimeSelection {
    QString appId;
    QDate from, to;
    bool nonBillable = false;
};
xbase::Result<std::vector<TimeEntry>> selectTime(xbase::Table &time, const TimeSelection &s);

// ---------------------------------------------------------------- the timer

// A stopwatch over the program's clock: start, stop, start again (the time
// adds up), reset. It measures by the clock, so a timer running across
// midnight counts the hours across it; its work day is the day it was first
// started.
class Stopwatch {
public:
    explicit Stopwatch(const platform::Clock &clock) : clock_(clock) {}
    void start();
    void stop();
    void reset();
    bool running() const { return running_; }
    qint64 elapsedSeconds() const;
    QDate startedOn() const { return startedOn_; }
    // "1:05:09"
    QString display() const;

private:
    const platform::Clock &clock_;
    bool running_ = false;
    qint64 banked_ = 0;  // seconds of earlier runs since the last reset
    QDateTime since_;
    QDate startedOn_;
};

// The hours a timer reading bills: rounded up to the next half hour (the
// seconds are not counted): 0:00:10 gives 0.5, 0:40 gives 1, 2:10 gives 2.5.
Hours timerDuration(qint64 seconds);

// ---------------------------------------------------------------- expenses

struct Expense {
    std::uint32_t recno = 0;
    qint64 id = 0;
    QString employee, appId, category, type, purpose;
    store::Money amount;
    QString description;
    QDate purchased, submitted;
    store::Money advance;
    QString method;
};

// A new expense as "Add" starts it: both dates today, the first category and type.
Expense newExpense(const QString &appId, const QDate &today, const QString &category, const QString &type);
xbase::Result<Expense> readExpense(xbase::Table &expense);
xbase::Result<std::vector<Expense>> expenses(xbase::Table &expense, const QString &appId = {});
xbase::Status saveExpense(xbase::Table &expense, Expense &e);
xbase::Status deleteExpense(xbase::Table &expense, std::uint32_t recno);
// The expense report's rows: every appraisal's expenses purchased from..to, by category.
xbase::Result<std::vector<Expense>> selectExpenses(xbase::Table &expense, const QDate &from, const QDate &to);

// The category (expcat: categoryid, desc) and type (exptype: expenstype, desc) lists.
struct ListEntry {
    std::uint32_t recno = 0;
    QString code, desc;
};
enum class ExpenseList { Category, Type };
xbase::Result<std::vector<ListEntry>> listEntries(xbase::Table &list, ExpenseList which);
// A code is required and unique in its list (compared trimmed, case-blind);
// the error names the problem.
xbase::Status saveListEntry(xbase::Table &list, ExpenseList which, ListEntry &entry);
xbase::Status deleteListEntry(xbase::Table &list, std::uint32_t recno);

}  // namespace timeexpense
