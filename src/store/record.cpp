/*
 * Converts between the tables' field values and Qt types, and holds the small record walks other
 * code shares. RecordReader fetches one value at a time, checks its kind, and its typed getters
 * turn null into an empty or zero result. RecordWriter queues assignments by field index,
 * remembers the first error, and hands the table everything in one replace or append. Appended
 * notes added records so they can be flagged deleted again if a larger change fails. The walks and
 * first-record helpers move the table's current record, so a caller that needs its place must save
 * it.
 */
#include "store/record.h"

#include <cmath>

#include "store/codepage.h"

namespace store {

using xbase::Err;
using xbase::Value;

QDate toQDate(xbase::Date d)
{
    if (d.empty()) return {};
    int y, m, dd;
    d.toYmd(y, m, dd);
    return QDate(y, m, dd);
}

xbase::Date fromQDate(const QDate &d)
{
    if (!d.isValid()) return {};
    return xbase::Date::fromYmd(d.year(), d.month(), d.day());
}

QDateTime toQDateTime(xbase::DateTime t)
{
    if (t.empty()) return {};
    return QDateTime(toQDate(t.date()), QTime::fromMSecsSinceStartOfDay(t.msec));
}

// An invalid QDateTime becomes the empty value, and milliseconds are dropped, not rounded:
// 10:15:30.750 is stored as 10:15:30.
xbase::DateTime fromQDateTime(const QDateTime &t)
{
    if (!t.isValid()) return {};
    const QDate d = t.date();
    const QTime tm = t.time();
    // The family keeps whole seconds.
    return xbase::DateTime::fromParts(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second());
}

xbase::Status goFirstRecord(xbase::Table &table)
{
    // An empty table has no record 1 to go to, so goTop is used there and leaves the caller to
    // test eof.
    if (table.recordCount() == 0) return table.goTop();
    return table.go(1);
}

xbase::Result<Value> RecordReader::get(std::string_view field) const
{
    return t_.get(field);
}

xbase::Result<QString> RecordReader::text(std::string_view field) const
{
    auto v = get(field);
    if (!v) return v.error();
    if (v->isNull()) return QString();
    if (v->kind() != Value::Kind::Text && v->kind() != Value::Kind::Bytes)
        return xbase::makeError(Err::TypeMismatch, std::string(field) + " is not a text field");
    std::string s = v->str();
    // Trailing blanks and zero bytes are cut from the raw bytes, before decoding, and only for
    // Character fields, where blanks are padding.
    const int fi = t_.fieldIndex(field);
    if (t_.field(fi).spec.type == xbase::FieldType::Character)
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return decodeText(s, t_.codePage());
}

xbase::Result<Money> RecordReader::money(std::string_view field) const
{
    auto v = get(field);
    if (!v) return v.error();
    switch (v->kind()) {
        case Value::Kind::Null:
            return Money();
        case Value::Kind::Currency:
            return Money::fromCurrency(v->currency());
        case Value::Kind::Integer:
            // Whole units become ten-thousandths: 12 gives raw 120000. Widening to 64 bits first
            // keeps the product from overflowing.
            return Money::fromRaw(std::int64_t(v->integer()) * 10000);
        case Value::Kind::Number:
            // Rounding to the nearest ten-thousandth removes the residue of binary fractions, so
            // 12.345 gives exactly 123450.
            return Money::fromRaw(std::llround(v->num() * 10000.0));
        default:
            return xbase::makeError(Err::TypeMismatch, std::string(field) + " is not an amount");
    }
}

xbase::Result<double> RecordReader::number(std::string_view field) const
{
    auto v = get(field);
    if (!v) return v.error();
    if (v->isNull()) return 0.0;
    if (v->kind() != Value::Kind::Number && v->kind() != Value::Kind::Integer &&
        v->kind() != Value::Kind::Currency)
        return xbase::makeError(Err::TypeMismatch, std::string(field) + " is not a number");
    return v->num();
}

xbase::Result<qint64> RecordReader::integer(std::string_view field) const
{
    // Built on number(), so null gives 0 and fractions round half away from zero: 2.5 gives 3 and
    // -2.5 gives -3.
    auto n = number(field);
    if (!n) return n.error();
    return static_cast<qint64>(std::llround(*n));
}

xbase::Result<QDate> RecordReader::date(std::string_view field) const
{
    auto v = get(field);
    if (!v) return v.error();
    xbase::Date d;
    if (v->isNull()) return QDate();
    if (!v->asDate(d)) return xbase::makeError(Err::TypeMismatch, std::string(field) + " is not a date");
    return toQDate(d);
}

xbase::Result<QDateTime> RecordReader::dateTime(std::string_view field) const
{
    auto v = get(field);
    if (!v) return v.error();
    if (v->isNull()) return QDateTime();
    // A plain date field is accepted as well and reads as midnight of that day.
    if (v->kind() == Value::Kind::Date) return QDateTime(toQDate(v->date()), QTime(0, 0));
    if (v->kind() != Value::Kind::DateTime)
        return xbase::makeError(Err::TypeMismatch, std::string(field) + " is not a datetime");
    return toQDateTime(v->dateTime());
}

xbase::Result<bool> RecordReader::logical(std::string_view field) const
{
    auto v = get(field);
    if (!v) return v.error();
    if (v->isNull()) return false;
    if (v->kind() != Value::Kind::Logical)
        return xbase::makeError(Err::TypeMismatch, std::string(field) + " is not logical");
    return v->logical();
}

xbase::Result<QByteArray> RecordReader::bytes(std::string_view field) const
{
    auto v = get(field);
    if (!v) return v.error();
    if (v->isNull()) return QByteArray();
    if (v->kind() != Value::Kind::Text && v->kind() != Value::Kind::Bytes)
        return xbase::makeError(Err::TypeMismatch, std::string(field) + " holds no bytes");
    // The length is passed explicitly so that zero bytes inside the data survive.
    return QByteArray(v->str().data(), qsizetype(v->str().size()));
}

xbase::Result<bool> RecordReader::isNull(std::string_view field) const
{
    auto v = get(field);
    if (!v) return v.error();
    return v->isNull();
}

void RecordWriter::set(std::string_view field, Value v)
{
    // An unknown field does not stop the chain of calls; the first error is kept and reported by
    // replace() or append(), which then write nothing.
    const int fi = t_.fieldIndex(field);
    if (fi < 0) {
        if (!error_) error_ = xbase::makeError(Err::FieldNotFound, std::string(field));
        return;
    }
    values_.emplace_back(fi, std::move(v));
}

RecordWriter &RecordWriter::text(std::string_view field, const QString &value)
{
    bool lossy = false;
    // A lossy value is still queued below, but the recorded error keeps the whole write from
    // happening.
    std::string bytes = encodeText(value, t_.codePage(), &lossy);
    if (lossy && !error_)
        error_ = xbase::makeError(
            Err::TypeMismatch,
            std::string(field) + ": the text has characters the table's code page cannot hold");
    set(field, Value::text(std::move(bytes)));
    return *this;
}

RecordWriter &RecordWriter::money(std::string_view field, Money value)
{
    set(field, Value::currency(value.currency()));
    return *this;
}

RecordWriter &RecordWriter::number(std::string_view field, double value)
{
    set(field, Value::number(value));
    return *this;
}

RecordWriter &RecordWriter::integer(std::string_view field, qint64 value)
{
    // Values outside 32 bits, such as 3000000000, go in as a double, which holds whole numbers
    // exactly up to 2^53.
    if (value < INT32_MIN || value > INT32_MAX)
        set(field, Value::number(double(value)));
    else
        set(field, Value::integer(static_cast<std::int32_t>(value)));
    return *this;
}

RecordWriter &RecordWriter::date(std::string_view field, const QDate &value)
{
    set(field, Value::date(fromQDate(value)));
    return *this;
}

RecordWriter &RecordWriter::dateTime(std::string_view field, const QDateTime &value)
{
    set(field, Value::dateTime(fromQDateTime(value)));
    return *this;
}

RecordWriter &RecordWriter::logical(std::string_view field, bool value)
{
    set(field, Value::logical(value));
    return *this;
}

RecordWriter &RecordWriter::bytes(std::string_view field, const QByteArray &value)
{
    set(field, Value::bytes(value.toStdString()));
    return *this;
}

RecordWriter &RecordWriter::null(std::string_view field)
{
    set(field, Value::null());
    return *this;
}

xbase::Status RecordWriter::replace()
{
    // The queue is emptied whether or not the write succeeds, so the writer can serve another
    // record. An error from a setter is not cleared: such a writer refuses every later write too.
    if (error_) return *error_;
    auto st = t_.replace(values_);
    values_.clear();
    return st;
}

xbase::Status RecordWriter::append()
{
    if (error_) return *error_;
    auto st = t_.append(values_);
    values_.clear();
    return st;
}

bool firstRecordFlag(xbase::Table *table, std::string_view field)
{
    // Any failure to read gives false, so a missing field cannot be told from one that is off.
    return onFirstRecord(table) && RecordReader(*table).logical(field).value_or(false);
}

QString firstRecordText(xbase::Table *table, std::string_view field)
{
    if (!onFirstRecord(table)) return {};
    return RecordReader(*table).text(field).value_or({}).trimmed();
}

void Appended::takeBack()
{
    // Undoes the newest record first, on a best-effort basis: a record that cannot be reached, is
    // already deleted or fails to lock is passed over. The list is emptied afterwards in any case,
    // so a second call does nothing.
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
        xbase::Table &t = *it->first;
        if (!t.go(it->second) || t.deleted() || !t.lockRecord(it->second)) continue;
        (void)t.markDeleted();
        (void)t.unlockRecord(it->second);
    }
    rows_.clear();
}

xbase::Status Appended::append(RecordWriter &w, xbase::Table &t)
{
    // Noted only after the write succeeded. The writer must have been made for this same t,
    // because add() takes t's current record number.
    XB_TRY(w.append());
    add(t);
    return {};
}

qint64 serialOf(xbase::Table &t)
{
    // End of file, a missing field and a null all give 0, so 0 must not be used as a real serial
    // number.
    if (t.eof()) return 0;
    auto v = t.get("serialno");
    return v && !v->isNull() ? static_cast<qint64>(v->num()) : 0;
}

std::vector<std::uint32_t> recordsWith(xbase::Table &t, const char *field, qint64 value)
{
    std::vector<std::uint32_t> out;
    // A failed move ends the walk and returns what was found so far, without an error;
    // visibleRecords reports such a failure instead.
    if (!t.goTop()) return out;
    while (!t.eof()) {
        auto v = t.get(field);
        if (v && !v->isNull() && static_cast<qint64>(v->num()) == value) out.push_back(t.recno());
        if (!t.skip(1)) break;
    }
    return out;
}

xbase::Result<std::vector<std::uint32_t>> visibleRecords(xbase::Table &t)
{
    std::vector<std::uint32_t> out;
    XB_TRY(t.goTop());
    while (!t.eof()) {
        out.push_back(t.recno());
        XB_TRY(t.skip(1));
    }
    return out;
}

}  // namespace store
