/*
 * Reads, selects, saves and deletes time entries, expenses and the category and type lists, and
 * runs the stopwatch whose reading becomes billable hours. Reading goes through liveRows, which
 * walks a whole table and so moves its current record; the results are then sorted in memory.
 * Saving appends when the record number is 0 and otherwise replaces that record under a lock, then
 * takes the record number back from the table. Hours and rates are counted in whole units, and
 * floating point appears only where number columns are read or written.
 */
#include "timeexpense/timeexpense.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/clock.h"
#include "store/record.h"
#include "xbase/table.h"

namespace timeexpense {

using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

// The divisor must be positive. Division truncates toward zero, so the remainder shows how far to
// move outward: -250 by 100 gives -2 remainder -50, and twice 50 reaches 100, so the result is -3.
// The sign comes from value because the quotient may be 0, as for -50 by 100, which gives -1.
qint64 roundHalfAway(qint64 value, qint64 divisor)
{
    const qint64 q = value / divisor, r = value % divisor;
    if (2 * std::llabs(r) >= divisor) return q + (value < 0 ? -1 : 1);
    return q;
}

// A two-decimal number column as an exact count of hundredths.
qint64 hundredths(const store::RecordReader &r, const char *field)
{
    // Rounding, not truncating, undoes the binary error: 1.15 * 100.0 comes out just below 115 and
    // would otherwise lose a hundredth. A missing value counts as 0.
    return std::llround(r.number(field).value_or(0) * 100.0);
}

// Also used by saveListEntry to compare list codes, so a change here alters what counts as a
// duplicate there.
bool sameAppraisal(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A record written under its lock (other workstations may have the shared table open).
Status replaceLocked(Table &t, std::uint32_t recno, store::RecordWriter &w)
{
    // The move comes first because neither the write nor its caller names the record again:
    // replace works on the current one. The table stays there afterwards, and the save functions
    // rely on that.
    XB_TRY(t.go(recno));
    XB_TRY(t.lockRecord(recno));
    // The status is kept so that the record is unlocked whether or not the write worked, and the
    // caller still gets the write's error.
    const Status st = w.replace();
    (void)t.unlockRecord(recno);
    return st;
}

// Record numbers start at 1. Deleted records are skipped before they are read, an empty keep
// accepts every row, and the first error drops the rows collected so far. The table is left on the
// last record visited, so callers can't count on their old position.
template <class Row, class Read>
Result<std::vector<Row>> liveRows(Table &t, Read read, const std::function<bool(const Row &)> &keep)
{
    std::vector<Row> out;
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        XB_TRY(t.go(r));
        if (t.deleted()) continue;
        auto row = read(t);
        if (!row) return row.error();
        if (!keep || keep(*row)) out.push_back(*row);
    }
    return out;
}

}  // namespace

std::optional<Hours> Hours::parse(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    // At most two decimals are accepted: "2.555" is refused, not rounded. ".5" and "2." both
    // match, while a lone "." or "-" also matches and is turned away by the check for digits
    // below.
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d*)(?:\\.(\\d{0,2}))?$"));
    const auto m = re.match(t);
    if (t.isEmpty() || !m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    // Twelve digits keep whole * 100 well inside 64 bits.
    if (m.captured(2).size() > 12) return std::nullopt;
    const qint64 whole = m.captured(2).toLongLong();
    // Padding makes one decimal count as tenths: "5" becomes "500", cut to "50", so "2.5" gives 2
    // * 100 + 50 = 250.
    const QString frac = (m.captured(3) + QStringLiteral("00")).left(2);
    const qint64 h = whole * 100 + frac.toLongLong();
    return Hours{m.captured(1).isEmpty() ? h : -h};
}

QString Hours::toString() const
{
    // The sign is set apart because the whole part may be 0: -50 prints as "-0.50", where -50 /
    // 100 alone would lose the minus.
    const qint64 a = std::llabs(hundredths);
    return QStringLiteral("%1%2.%3")
        .arg(hundredths < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

// The product is exact and is rounded just once. A rate of 85.00 is 850000 raw; times 250
// hundredths and divided by 10000 that is 21250 cents, or 212.50.
store::Money extended(store::Money rate, Hours hours)
{
    // ten-thousandths of a dollar × hundredths of an hour = millionths; to cents.
    return store::Money::fromCents(roundHalfAway(rate.raw() * hours.hundredths, 10000));
}

// ---------------------------------------------------------------- time entries

TimeEntry newTimeEntry(const QString &appId, const QDate &today, store::Money clientRate)
{
    // The record number stays 0, which makes saveTimeEntry append the entry.
    TimeEntry e;
    e.appId = appId.trimmed();
    e.date = today;
    e.rate = clientRate;
    e.billable = true;
    return e;
}

// Missing fields fall back to 0, empty text, an invalid date and not billable, so a gap in a
// record doesn't stop a listing. The Result return type fits what liveRows expects of a reader.
Result<TimeEntry> readTimeEntry(Table &time)
{
    store::RecordReader r(time);
    TimeEntry e;
    e.recno = time.recno();
    e.id = r.integer("id").value_or(0);
    e.appId = r.text("app_id").value_or({}).trimmed();
    e.date = r.date("date").value_or({});
    e.desc = r.text("desc").value_or({}).trimmed();
    e.hours = Hours{hundredths(r, "hours")};
    e.rate = store::Money::fromCents(hundredths(r, "rate"));
    e.billable = r.logical("billable").value_or(false);
    return e;
}

// A blank appId lists every appraisal's entries. The stable sort keeps record order among equal
// ids.
Result<std::vector<TimeEntry>> timeEntries(Table &time, const QString &appId)
{
    auto rows = liveRows<TimeEntry>(time, readTimeEntry, [&](const TimeEntry &e) {
        return appId.trimmed().isEmpty() || sameAppraisal(e.appId, appId);
    });
    if (!rows) return rows.error();
    std::stable_sort(rows->begin(), rows->end(),
                     [](const TimeEntry &a, const TimeEntry &b) { return a.id < b.id; });
    return rows;
}

Status saveTimeEntry(Table &time, TimeEntry &e)
{
    store::RecordWriter w(time);
    // The id is not written here but read back after the save. The rate is rounded to cents for
    // its column: 85.005 is 850050 raw and is stored as 85.01. The passed entry keeps its
    // unrounded rate and uncut description until it is read again.
    w.text("app_id", e.appId.trimmed())
        .date("date", e.date)
        .text("desc", e.desc.left(200))
        .number("hours", double(e.hours.hundredths) / 100.0)
        .number("rate", double(roundHalfAway(e.rate.raw(), 100)) / 100.0)
        .logical("billable", e.billable);
    if (e.recno == 0) {
        XB_TRY(w.append());
    } else {
        XB_TRY(replaceLocked(time, e.recno, w));
    }
    // Reached only after a successful write, so a failed save leaves the entry's record number and
    // id as they were. Both reads depend on the table still standing on the record just written.
    e.recno = time.recno();
    e.id = store::RecordReader(time).integer("id").value_or(0);
    return {};
}

// Only marks the record; liveRows then passes over it. Nothing here is particular to time entries,
// and expenses and list entries are deleted through it too.
Status deleteTimeEntry(Table &time, std::uint32_t recno)
{
    XB_TRY(time.go(recno));
    XB_TRY(time.lockRecord(recno));
    const Status st = time.markDeleted();
    (void)time.unlockRecord(recno);
    return st;
}

// Unlike in timeEntries, a blank appId does not mean all: it matches only entries whose own
// appraisal is blank. Entries without a valid date are left out.
Result<std::vector<TimeEntry>> selectTime(Table &time, const TimeSelection &s)
{
    auto rows = liveRows<TimeEntry>(time, readTimeEntry, [&](const TimeEntry &e) {
        return sameAppraisal(e.appId, s.appId) && e.date.isValid() && e.date >= s.from && e.date <= s.to &&
               (s.nonBillable || e.billable);
    });
    if (!rows) return rows.error();
    std::stable_sort(rows->begin(), rows->end(), [](const TimeEntry &a, const TimeEntry &b) {
        return a.appId.toUpper() < b.appId.toUpper();
    });
    return rows;
}

// ---------------------------------------------------------------- the timer

void Stopwatch::start()
{
    // A second start must not move since_, or the seconds of the current run would be lost.
    if (running_) return;
    since_ = clock_.now();
    // Set only on the first start after a reset, so stopping and starting again the next day keeps
    // the original work day.
    if (!startedOn_.isValid()) startedOn_ = since_.date();
    running_ = true;
}

void Stopwatch::stop()
{
    if (!running_) return;
    // A clock set back during the run would give a negative span; it counts as 0, so earlier runs
    // are not reduced.
    banked_ += std::max<qint64>(0, since_.secsTo(clock_.now()));
    running_ = false;
}

void Stopwatch::reset()
{
    banked_ = 0;
    // A running watch goes on from zero with today as its day. A stopped one forgets its day, so
    // the next start sets it.
    startedOn_ = running_ ? clock_.now().date() : QDate();
    if (running_) since_ = clock_.now();
}

qint64 Stopwatch::elapsedSeconds() const
{
    // Adds the current run without banking it, so it can be called as often as needed: 90 banked
    // seconds and 30 running give 120.
    return banked_ + (running_ ? std::max<qint64>(0, since_.secsTo(clock_.now())) : 0);
}

QString Stopwatch::display() const
{
    const qint64 s = elapsedSeconds();
    // Hours are neither padded nor wrapped at a day: 93784 seconds show as 26:03:04.
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

Hours timerDuration(qint64 seconds)
{
    const qint64 h = seconds / 3600, m = (seconds / 60) % 60;
    // Minutes 0 to 29 add half an hour and 30 to 59 a full one, so a reading exactly on a half
    // hour moves on to the next: 2:00 gives 2.50, 2:30 gives 3.00 and 0:00 gives 0.50.
    return Hours{h * 100 + (m < 30 ? 50 : 100)};
}

// ---------------------------------------------------------------- expenses

Expense newExpense(const QString &appId, const QDate &today, const QString &category, const QString &type)
{
    Expense e;
    e.appId = appId.trimmed();
    e.purchased = today;
    e.submitted = today;
    e.category = category;
    e.type = type;
    return e;
}

Result<Expense> readExpense(Table &t)
{
    store::RecordReader r(t);
    Expense e;
    e.recno = t.recno();
    e.id = r.integer("expenseid").value_or(0);
    e.employee = r.text("employeeid").value_or({}).trimmed();
    e.appId = r.text("app_id").value_or({}).trimmed();
    e.category = r.text("categoryid").value_or({}).trimmed();
    e.type = r.text("expenstype").value_or({}).trimmed();
    e.purpose = r.text("purposeexp").value_or({}).trimmed();
    e.amount = r.money("amtspent").value_or({});
    // The one text kept untrimmed, so line breaks and spacing at its ends survive.
    e.description = r.text("descexpens").value_or({});
    e.purchased = r.date("datepurch").value_or({});
    e.submitted = r.date("datesubmit").value_or({});
    e.advance = r.money("advamount").value_or({});
    e.method = r.text("pymtmethod").value_or({}).trimmed();
    return e;
}

Result<std::vector<Expense>> expenses(Table &t, const QString &appId)
{
    auto rows = liveRows<Expense>(t, readExpense, [&](const Expense &e) {
        return appId.trimmed().isEmpty() || sameAppraisal(e.appId, appId);
    });
    if (!rows) return rows.error();
    std::stable_sort(rows->begin(), rows->end(),
                     [](const Expense &a, const Expense &b) { return a.id < b.id; });
    return rows;
}

Status saveExpense(Table &t, Expense &e)
{
    store::RecordWriter w(t);
    // The cut lengths equal the column widths the expense reports use for the same fields. The
    // passed expense itself is not shortened.
    w.text("employeeid", e.employee.trimmed().left(15))
        .text("app_id", e.appId.trimmed())
        .text("categoryid", e.category.trimmed().left(15))
        .text("expenstype", e.type.trimmed().left(20))
        .text("purposeexp", e.purpose.trimmed().left(50))
        .money("amtspent", e.amount)
        .text("descexpens", e.description)
        .date("datepurch", e.purchased)
        .date("datesubmit", e.submitted)
        .money("advamount", e.advance)
        .text("pymtmethod", e.method.trimmed().left(15));
    if (e.recno == 0) {
        XB_TRY(w.append());
    } else {
        XB_TRY(replaceLocked(t, e.recno, w));
    }
    e.recno = t.recno();
    e.id = store::RecordReader(t).integer("expenseid").value_or(0);
    return {};
}

Status deleteExpense(Table &t, std::uint32_t recno)
{
    return deleteTimeEntry(t, recno);
}

// Goes by purchase date, both ends included, and ignores the submitted date. Sorting by category
// without regard to case puts each category's rows together for the grouped report; within one
// they stay in record order.
Result<std::vector<Expense>> selectExpenses(Table &t, const QDate &from, const QDate &to)
{
    auto rows = liveRows<Expense>(t, readExpense, [&](const Expense &e) {
        return e.purchased.isValid() && e.purchased >= from && e.purchased <= to;
    });
    if (!rows) return rows.error();
    std::stable_sort(rows->begin(), rows->end(), [](const Expense &a, const Expense &b) {
        return a.category.toUpper() < b.category.toUpper();
    });
    return rows;
}

// ---------------------------------------------------------------- category and type lists

namespace {
// The two lists differ only in the name of their code column, so reading and saving must both get
// it from here.
const char *codeField(ExpenseList which)
{
    return which == ExpenseList::Category ? "categoryid" : "expenstype";
}
}  // namespace

Result<std::vector<ListEntry>> listEntries(Table &list, ExpenseList which)
{
    auto rows =
        liveRows<ListEntry>(list,
                            [which](Table &t) -> Result<ListEntry> {
                                store::RecordReader r(t);
                                return ListEntry{t.recno(), r.text(codeField(which)).value_or({}).trimmed(),
                                                 r.text("desc").value_or({}).trimmed()};
                            },
                            {});
    if (!rows) return rows.error();
    std::stable_sort(rows->begin(), rows->end(), [](const ListEntry &a, const ListEntry &b) {
        return a.code.toUpper() < b.code.toUpper();
    });
    return rows;
}

Status saveListEntry(Table &list, ExpenseList which, ListEntry &entry)
{
    const QString noun =
        which == ExpenseList::Category ? QStringLiteral("category") : QStringLiteral("expense type");
    if (entry.code.trimmed().isEmpty())
        return xbase::Error{xbase::Err::InvalidArgument,
                            (which == ExpenseList::Category ? QStringLiteral("A category needs a Category ID")
                                                            : QStringLiteral("An expense type needs a name"))
                                .toStdString()};
    // This scan moves the table's current record, which does no harm because the write below
    // appends or goes to its own record.
    auto all = listEntries(list, which);
    if (!all) return all.error();
    // Skipping the entry's own record lets its description or the case of its code change. A new
    // entry has record number 0, which no stored record has, so it is checked against the whole
    // list.
    for (const auto &e : *all)
        if (e.recno != entry.recno && sameAppraisal(e.code, entry.code))
            return xbase::Error{xbase::Err::InvalidArgument,
                                QStringLiteral("The %1 %2 is already in the list")
                                    .arg(noun, entry.code.trimmed())
                                    .toStdString()};
    store::RecordWriter w(list);
    w.text(codeField(which), entry.code.trimmed()).text("desc", entry.desc.trimmed());
    if (entry.recno == 0) {
        XB_TRY(w.append());
    } else {
        XB_TRY(replaceLocked(list, entry.recno, w));
    }
    entry.recno = list.recno();
    return {};
}

// Expenses hold the code as text, so those already using a deleted entry keep it.
Status deleteListEntry(Table &list, std::uint32_t recno)
{
    return deleteTimeEntry(list, recno);
}

}  // namespace timeexpense
