// Typed access to a table's current record: Unicode text (stored in the table's
// code page), exact money, dates, logicals and nulls.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

#include "store/money.h"
#include "xbase/table.h"

namespace store {

// Reads fields of the current record. Character fields come back without their
// trailing blanks; varchar and memo fields as stored.
class RecordReader {
public:
    explicit RecordReader(xbase::Table &table) : t_(table) {}

    xbase::Result<QString> text(std::string_view field) const;
    xbase::Result<Money> money(std::string_view field) const;
    xbase::Result<double> number(std::string_view field) const;
    xbase::Result<qint64> integer(std::string_view field) const;
    xbase::Result<QDate> date(std::string_view field) const;          // invalid QDate when empty
    xbase::Result<QDateTime> dateTime(std::string_view field) const;  // invalid QDateTime when empty
    xbase::Result<bool> logical(std::string_view field) const;
    xbase::Result<QByteArray> bytes(std::string_view field) const;  // general and binary fields
    xbase::Result<bool> isNull(std::string_view field) const;

private:
    xbase::Result<xbase::Value> get(std::string_view field) const;
    xbase::Table &t_;
};

// Collects changes to the current record (or a new one) and writes them at once.
class RecordWriter {
public:
    explicit RecordWriter(xbase::Table &table) : t_(table) {}

    RecordWriter &text(std::string_view field, const QString &value);
    RecordWriter &money(std::string_view field, Money value);
    RecordWriter &number(std::string_view field, double value);
    RecordWriter &integer(std::string_view field, qint64 value);
    RecordWriter &date(std::string_view field, const QDate &value);  // an invalid date stores the empty date
    RecordWriter &dateTime(std::string_view field, const QDateTime &value);
    RecordWriter &logical(std::string_view field, bool value);
    RecordWriter &bytes(std::string_view field, const QByteArray &value);
    RecordWriter &null(std::string_view field);

    // Writes into the current record (replace) or a new one (append). A text the
    // table's code page cannot hold, or an unknown field, fails the whole write.
    xbase::Status replace();
    xbase::Status append();

private:
    void set(std::string_view field, xbase::Value v);
    xbase::Table &t_;
    std::vector<xbase::Assignment> values_;
    std::optional<xbase::Error> error_;
};

// The records one change appended, so that a change that fails midway can take
// them back: flagged deleted (hidden everywhere, as the program's own deletes
// are), under record locks, in tables other users may hold.
class Appended {
public:
    // The current record of t, just appended.
    void add(xbase::Table &t) { rows_.emplace_back(&t, t.recno()); }
    void takeBack();
    // Appends through the writer and notes the record; the write's result.
    xbase::Status append(RecordWriter &w, xbase::Table &t);

private:
    std::vector<std::pair<xbase::Table *, std::uint32_t>> rows_;
};

// One-record tables (company, customer, preferences, labels) are always read at
// their first record, whatever the deleted switch or an order says. End of file
// when the table is empty.
xbase::Status goFirstRecord(xbase::Table &table);
// For one-record tables that may be missing: true when the table is there and
// positioned on its first record.
inline bool onFirstRecord(xbase::Table *table)
{
    return table && goFirstRecord(*table) && !table->eof();
}
// A logical or (trimmed) text of such a table's first record; false or empty
// when the table, its record or the field is missing.
bool firstRecordFlag(xbase::Table *table, std::string_view field);
QString firstRecordText(xbase::Table *table, std::string_view field);

// Conversions shared with other readers of tables.
QDate toQDate(xbase::Date d);
xbase::Date fromQDate(const QDate &d);
QDateTime toQDateTime(xbase::DateTime t);
xbase::DateTime fromQDateTime(const QDateTime &t);

// The serial number of the current record of an object or dependent table (0 when none).
qint64 serialOf(xbase::Table &t);
// The record numbers, in the table's current order, of the visible records whose
// numeric field equals value.
std::vector<std::uint32_t> recordsWith(xbase::Table &t, const char *field, qint64 value);
// The record numbers of every visible record, in the table's current order
// (fixed before records are rewritten, since rewriting can move them in it).
xbase::Result<std::vector<std::uint32_t>> visibleRecords(xbase::Table &t);

}  // namespace store
