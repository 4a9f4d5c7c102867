/*
 * Turns the bytes of a CSV, tab-separated or workbook file into checked rows, adds those rows to
 * an appraisal's object table, and can take the latest such import back. The fixed column list
 * drives both halves: readImport tests fields against their column's kind, and importRows later
 * converts the same text with the same parsers, relying on that test. Serial numbers tie import
 * and undo together: importRows logs the first and last it gave out in the shared importlog table,
 * lastImport finds that log row, and undoImport deletes the objects inside the range.
 */
#include "importexport/objectimport.h"

#include <QRegularExpression>

#include "appraisals/open.h"
#include "importexport/xlsxread.h"
#include "objects/fields.h"
#include "objects/groupings.h"
#include "objects/objects.h"
#include "platform/clock.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/csv.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace importexport {

namespace fs = std::filesystem;
using Kind = ImportColumn::Kind;
using store::Money;
using xbase::Result;
using xbase::Status;
using xbase::Table;

// The order is the file format: fields are matched to columns by position alone, and a header
// row's wording is not compared with the captions. Adding, removing or moving an entry changes
// which files are accepted and where their values land. importRows also works out array slots from
// the money field names, so a new money column has to fit that naming.
const std::vector<ImportColumn> &importColumns()
{
    // Built on the first call and shared from then on, so the returned reference stays valid
    // between calls.
    static const std::vector<ImportColumn> c = [] {
        std::vector<ImportColumn> v = {{"id_own", "Own ID", Kind::Text, 20},
                                       {"chapter", "Chapter", Kind::Text, 30},
                                       {"category", "Category", Kind::Text, 30},
                                       {"subcat", "Subcategory", Kind::Text, 30},
                                       {"idxentry", "Name", Kind::Text, 100},
                                       {"type", "Type", Kind::Memo},
                                       {"material", "Material", Kind::Memo},
                                       {"date", "Circa", Kind::Memo},
                                       {"origin", "Origin", Kind::Memo},
                                       {"maker", "Maker", Kind::Memo},
                                       {"inscript", "Inscription", Kind::Memo},
                                       {"title", "Title", Kind::Memo},
                                       {"subject", "Subject", Kind::Memo},
                                       {"descriptio", "Description", Kind::Memo},
                                       {"features", "Features", Kind::Memo},
                                       {"provenance", "Provenance", Kind::Memo},
                                       {"condition", "Condition", Kind::Memo},
                                       {"measure", "Measurements", Kind::Memo},
                                       {"flex1", "Flex 1", Kind::Memo},
                                       {"flex2", "Flex 2", Kind::Memo},
                                       {"flex3", "Flex 3", Kind::Memo},
                                       {"flex4", "Flex 4", Kind::Memo},
                                       {"acq_date", "Acq Date", Kind::Date},
                                       {"value", "Value", Kind::Money},
                                       {"val1", "Value 2", Kind::Money},
                                       {"val2", "Value 3", Kind::Money},
                                       {"val3", "Value 4", Kind::Money},
                                       {"val4", "Value 5", Kind::Money},
                                       {"quantity", "Quantity", Kind::Integer},
                                       {"weight", "Weight", Kind::Weight},
                                       {"wmeas", "Weight Meas", Kind::Text, 7},
                                       {"flex5", "Flex 5", Kind::Memo},
                                       {"flex6", "Flex 6", Kind::Memo},
                                       {"flex7", "Flex 7", Kind::Memo},
                                       {"flex8", "Flex 8", Kind::Memo},
                                       {"appraiser", "Appraiser", Kind::Text, 30},
                                       {"image1", "Image 1", Kind::Memo},
                                       {"image2", "Image 2", Kind::Memo},
                                       {"image3", "Image 3", Kind::Memo},
                                       {"image4", "Image 4", Kind::Memo},
                                       {"image5", "Image 5", Kind::Memo},
                                       {"image6", "Image 6", Kind::Memo},
                                       {"val_each", "Value Each 1", Kind::Money},
                                       {"val_each1", "Value Each 2", Kind::Money},
                                       {"val_each2", "Value Each 3", Kind::Money},
                                       {"val_each3", "Value Each 4", Kind::Money},
                                       {"val_each4", "Value Each 5", Kind::Money}};
        return v;
    }();
    return c;
}

namespace {

// Tries the formats in turn and returns the first valid date, or a null QDate when none fits.
// Empty text also ends there, which is how importRows gets its value for an empty date cell. Apart
// from yyyy-MM-dd, the month comes first, so 3/4/2020 is March 4.
QDate readDate(const QString &text)
{
    for (const char *format : {"M/d/yyyy", "MM/dd/yyyy", "yyyy-MM-dd", "M/d/yy"}) {
        QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid()) {
            // Qt reads a two-digit year as 19xx, so years below 1950 are moved on a century:
            // 3/4/49 becomes 2049, while 3/4/50 stays 1950. The format test keeps a four-digit
            // 1890 as written.
            if (QByteArray(format) == "M/d/yy" && d.year() < 1950) d = d.addYears(100);
            return d;
        }
    }
    return {};
}

// Empty text gives nullopt like any other text that is not a number, so callers deal with an empty
// cell first.
std::optional<qint64> readInteger(const QString &text)
{
    QString t = text;
    // Commas are dropped wherever they stand, so 1,250 reads as 1250.
    t.remove(QLatin1Char(','));
    // At most nine digits keep the result within a 32-bit integer; 1,000,000,000 is refused.
    static const QRegularExpression re(QStringLiteral("^-?\\d{1,9}$"));
    if (!re.match(t).hasMatch()) return std::nullopt;
    return t.toLongLong();
}

// A weight to two decimals, exactly: hundredths.
std::optional<qint64> readWeight(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(','));
    // Both parts are optional, so .5 and 12. match; the test below turns away text without a
    // digit, such as a lone point. A sign or a third decimal is refused, not dropped or rounded.
    static const QRegularExpression re(QStringLiteral("^(\\d{0,7})(?:\\.(\\d{0,2}))?$"));
    const auto m = re.match(t);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty())) return std::nullopt;
    // The decimals are padded with zeros and cut to two digits, so a single decimal counts as
    // tenths: 12.5 gives 1200 + 50 = 1250, and .05 gives 0 + 5 = 5.
    return m.captured(1).toLongLong() * 100 + (m.captured(2) + QStringLiteral("00")).left(2).toLongLong();
}

// Why a value cannot go into its column; empty when it can.
QString problemOf(const ImportColumn &c, const QString &raw)
{
    const QString v = raw.trimmed();
    // An empty cell is accepted for every kind; importRows then writes blank text, a null date or
    // zero.
    if (v.isEmpty()) return {};
    const QString caption = QString::fromLatin1(c.caption);
    // This comes before the width check, so a text that is both unstorable and too long is
    // reported for its characters only.
    if (c.kind == Kind::Text || c.kind == Kind::Memo) {
        const QString lacking = store::charactersNotIn(v);
        if (!lacking.isEmpty())
            return QStringLiteral("%1 holds \"%2\", which the appraisal's tables cannot store")
                .arg(caption, lacking);
    }
    switch (c.kind) {
        case Kind::Text:
            // The width is compared after trimming, so surrounding spaces do not count against it.
            if (v.size() > c.width)
                return QStringLiteral("%1 is longer than %2 characters").arg(caption).arg(c.width);
            return {};
        case Kind::Memo:
            return {};
        case Kind::Date:
            // This and the checks below use the same parsers as importRows. Keep the two in step,
            // since importRows dereferences the money, integer and weight results without testing
            // them again.
            return readDate(v).isValid()
                       ? QString()
                       : QStringLiteral("%1 \"%2\" is not a date (MM/DD/YYYY)").arg(caption, v);
        case Kind::Money:
            return Money::parse(v) ? QString() : QStringLiteral("%1 \"%2\" is not an amount").arg(caption, v);
        case Kind::Integer:
            return readInteger(v) ? QString()
                                  : QStringLiteral("%1 \"%2\" is not a whole number").arg(caption, v);
        case Kind::Weight:
            return readWeight(v)
                       ? QString()
                       : QStringLiteral("%1 \"%2\" is not a weight with up to two decimals").arg(caption, v);
    }
    return {};
}

}  // namespace

// Splits the input into rows to import and problems. A row never goes through in part: one bad
// field keeps the whole row out. Nothing is kept between calls, so the same bytes can be read
// again with the other headerRow setting.
ImportFile readImport(const QByteArray &bytes, bool headerRow)
{
    ImportFile out;
    store::CsvTable csv;
    if (looksLikeXlsx(bytes)) {
        // A workbook: its first sheet, row by row.
        auto rows = readXlsxRows(bytes);
        if (!rows) {
            out.problems.push_back({1, QString::fromStdString(rows.error().text())});
            return out;
        }
        csv.rows = std::move(*rows);
        // Trailing empty cells are not written by spreadsheets: a row is padded to the columns.
        for (auto &r : csv.rows)
            while (r.fields.size() < int(importColumns().size())) r.fields << QString();
    } else {
        csv = store::readCsv(bytes);
    }
    out.delimiter = csv.delimiter;
    const std::size_t columns = importColumns().size();
    bool first = true;
    // Rows the CSV reader rejected itself join the same list, but they are not part of rowsRead,
    // which counts csv.rows only.
    for (const auto &b : csv.bad) out.problems.push_back({b.line, b.reason});
    for (const store::CsvRow &row : csv.rows) {
        // Counted before any check, so a header, 8 good rows and 1 row with a bad date give 10.
        ++out.rowsRead;
        // The header is passed over before the checks, so it may have any wording and any number
        // of fields.
        if (first && headerRow) {
            first = false;
            continue;
        }
        first = false;
        // A different count would shift values into the wrong columns, so the row is refused
        // whole. Workbook rows were padded above and fail here only when they have too many cells.
        if (std::size_t(row.fields.size()) != columns) {
            out.problems.push_back({row.line, QStringLiteral("Line %1 has %2 fields; an object row has %3")
                                                  .arg(row.line)
                                                  .arg(row.fields.size())
                                                  .arg(columns)});
            continue;
        }
        QStringList reasons;
        // All columns are checked before deciding, so one entry names every reason, such as a bad
        // date and a bad quantity joined by a semicolon.
        for (std::size_t i = 0; i < columns; ++i) {
            const QString why = problemOf(importColumns()[i], row.fields[int(i)]);
            if (!why.isEmpty()) reasons << why;
        }
        if (!reasons.isEmpty()) {
            out.problems.push_back(
                {row.line,
                 QStringLiteral("Line %1: %2").arg(row.line).arg(reasons.join(QStringLiteral("; ")))});
            continue;
        }
        ImportRow r;
        r.line = row.line;
        // Values are kept untrimmed; importRows trims according to the column's kind.
        for (const QString &f : row.fields) r.values.push_back(f);
        out.rows.push_back(std::move(r));
    }
    // The reader's own rejects were added first, so sorting by line puts both sorts of problem
    // back into file order.
    std::sort(out.problems.begin(), out.problems.end(),
              [](const auto &a, const auto &b) { return a.line < b.line; });
    return out;
}

// Answers true at the first flag set in the first preferences record. It does not tell which of
// the five values is calculated; importRows applies its calculate argument to all five alike.
bool calculatesValues(appraisals::OpenAppraisal &open)
{
    Table *prefs = open.table("preferences");
    for (const char *f : {"calc_val", "calc_val1", "calc_val2", "calc_val3", "calc_val4"})
        if (store::firstRecordFlag(prefs, f)) return true;
    return false;
}

// Adds the rows, then the groupings, then the log row. The rows must come from readImport: each
// needs one value per column, and its money, integer and weight text must already have passed the
// parsers, because their results are dereferenced here unchecked.
Result<ImportResult> importRows(appraisals::OpenAppraisal &open, const std::vector<ImportRow> &rows,
                                int rowsRead, const platform::Clock &clock, bool calculate)
{
    ImportResult result;
    Table *object = open.table("object");
    if (!object) return xbase::Error{xbase::Err::FileNotFound, "The appraisal's objects are not open"};
    // Returns before numbers are taken or a log row is written, so an import of nothing leaves
    // nothing to undo.
    if (rows.empty()) return result;
    objects::AppendHold hold(*object);
    // The hold is taken before the numbers and, as a local, lasts until the function returns.
    XB_TRY(hold.take());
    auto numbers = objects::takeNumbers(*object, open.table("preferences"), int(rows.size()));
    if (!numbers) return numbers.error();
    const QString app = appraisals::appraisalId(open);
    // One number is taken per row, and both counters run on from the first: with serialno 101 and
    // 3 rows, the objects get 101 to 103, and that range is what the log stores.
    qint64 id = numbers->id, serial = numbers->serialno;
    result.startSn = serial;
    // An import is one change: a row the table refuses takes back the rows
    // already added (flagged deleted, as undoing an import does) and is named.
    store::Appended added;
    auto refused = [&](const ImportRow &row, const xbase::Error &e) {
        // A failure of goTop is ignored so that the caller sees the refusal itself, with its code
        // and the file line.
        added.takeBack();
        (void)object->goTop();
        return xbase::Error{e.code, QStringLiteral("Line %1: %2; no object was imported")
                                        .arg(row.line)
                                        .arg(QString::fromStdString(e.message))
                                        .toStdString()};
    };
    for (const ImportRow &row : rows) {
        store::RecordWriter w(*object);
        Money values[5], each[5];
        qint64 quantity = 0;
        for (std::size_t i = 0; i < importColumns().size(); ++i) {
            const ImportColumn &c = importColumns()[i];
            const QString v = row.values[i];
            switch (c.kind) {
                case Kind::Text:
                    w.text(c.field, v.trimmed());
                    break;
                case Kind::Memo: {
                    // Memo text is stored as read, outer spaces included; the other kinds are
                    // trimmed.
                    w.text(c.field, v);
                    // The long text's index copy (its first 200 characters) in the same write.
                    for (const auto &t : objects::kLongTexts)
                        if (t.indexCopy && std::string(t.field) == c.field) w.text(t.indexCopy, v.left(200));
                    break;
                }
                case Kind::Date:
                    w.date(c.field, readDate(v.trimmed()));
                    break;
                case Kind::Money: {
                    // An empty cell becomes zero, which the calculation below treats the same as a
                    // typed 0.
                    const Money m = v.trimmed().isEmpty() ? Money{} : *Money::parse(v.trimmed());
                    w.money(c.field, m);
                    const std::string f = c.field;
                    // The slots pair each value with its value each: value and val_each use 0,
                    // val1 and val_each1 use 1, and so on to 4. The val_each test has to come
                    // before the val test, because val_each2 also starts with val and would land
                    // in values[2]. The bare val_each has 8 characters and no digit to subtract,
                    // hence the size test.
                    if (f == "value")
                        values[0] = m;
                    else if (f.rfind("val_each", 0) == 0)
                        each[f.size() == 8 ? 0 : f.back() - '0'] = m;
                    else if (f.rfind("val", 0) == 0)
                        values[f.back() - '0'] = m;
                    break;
                }
                case Kind::Integer:
                    quantity = v.trimmed().isEmpty() ? 0 : *readInteger(v.trimmed());
                    w.integer(c.field, quantity);
                    break;
                case Kind::Weight:
                    // readWeight returns hundredths, so 1250 is written as 12.5.
                    w.number(c.field, double(v.trimmed().isEmpty() ? 0 : *readWeight(v.trimmed())) / 100.0);
                    break;
            }
        }
        // Done after the column loop because the value columns precede quantity and the value-each
        // columns. Each of the five is decided separately: with quantity 3, an empty val1 and a
        // val_each1 of 25.00, val1 is written again as 75.00 and use_calc1 is set, while a nonzero
        // value from the file stands.
        if (calculate) {
            static const char *valueField[] = {"value", "val1", "val2", "val3", "val4"};
            static const char *calcField[] = {"use_calc", "use_calc1", "use_calc2", "use_calc3", "use_calc4"};
            for (int k = 0; k < 5; ++k)
                if (values[k] == Money{} && each[k] != Money{})
                    w.money(valueField[k], each[k].times(quantity)).logical(calcField[k], true);
        }
        // Only the new objects get GUIDs of their own: the others keep theirs.
        w.text("guid", objects::newGuid())
            .text("app_id", app)
            .integer("id", id)
            .integer("serialno", serial)
            .text("cappserial", objects::researchKey(app, serial));
        // Appending through added is what lets refused take earlier rows back. endSn moves only
        // after a success, so it names the last object stored.
        if (auto st = added.append(w, *object); !st) return refused(row, st.error());
        result.endSn = serial;
        ++id;
        ++serial;
        ++result.imported;
    }
    auto groupings = objects::addMissingGroupings(open);
    if (!groupings) return groupings.error();
    result.newGroupings = *groupings;
    // The log, made when it is missing.
    const fs::path shared = open.root / "sharedfiles";
    std::error_code ec;
    if (!fs::exists(store::tablePath(shared, "importlog"), ec))
        XB_TRY(store::createTable(*store::findTable("importlog"), shared));
    auto log = Table::open(store::tablePath(shared, "importlog"), xbase::OpenMode::Shared);
    if (!log) return log.error();
    // undoImport later deletes by startsn and endsn. noobjects takes rowsRead, so it can exceed
    // result.imported when there was a header or a rejected row. lastImport matches on the
    // appraisal text written here.
    XB_TRY(store::RecordWriter(**log)
               .dateTime("datetime", clock.now())
               .text("appraisal", open.global)
               .integer("noobjects", rowsRead)
               .integer("startsn", result.startSn)
               .integer("endsn", result.endSn)
               .append());
    return result;
}

// Reads the whole log and keeps the matching row with the latest time. A missing log file gives an
// empty optional, not an error.
Result<std::optional<ImportLogRow>> lastImport(const fs::path &shared, const QString &appraisal)
{
    std::optional<ImportLogRow> found;
    std::error_code ec;
    if (!fs::exists(store::tablePath(shared, "importlog"), ec)) return found;
    auto log = Table::open(store::tablePath(shared, "importlog"), xbase::OpenMode::Shared);
    if (!log) return log.error();
    for (std::uint32_t r = 1; r <= (*log)->recordCount(); ++r) {
        XB_TRY((*log)->go(r));
        // undoImport deletes the log row of an import it took back, so passing over deleted rows
        // makes the import before it the next one found.
        if ((*log)->deleted()) continue;
        store::RecordReader rd(**log);
        if (rd.text("appraisal").value_or({}).trimmed().compare(appraisal.trimmed(), Qt::CaseInsensitive) !=
            0)
            continue;
        ImportLogRow row{r,
                         rd.dateTime("datetime").value_or({}),
                         rd.text("appraisal").value_or({}).trimmed(),
                         int(rd.integer("noobjects").value_or(0)),
                         rd.integer("startsn").value_or(0),
                         rd.integer("endsn").value_or(0)};
        // With equal times the later record wins.
        if (!found || row.when >= found->when) found = row;
    }
    return found;
}

// Goes by serial number alone, so an imported object is removed even if its other fields were
// edited since. The row has to come from lastImport on the same shared folder, as its recno
// locates the log record.
Result<int> undoImport(appraisals::OpenAppraisal &open, const fs::path &shared, const ImportLogRow &row)
{
    Table *object = open.table("object");
    if (!object) return xbase::Error{xbase::Err::FileNotFound, "The appraisal's objects are not open"};
    int removed = 0;
    const std::uint32_t count = object->recordCount();
    for (std::uint32_t r = 1; r <= count; ++r) {
        XB_TRY(object->go(r));
        // Objects already deleted are passed over and not counted, so a run that stopped halfway
        // can be repeated.
        if (object->deleted()) continue;
        const qint64 sn = store::RecordReader(*object).integer("serialno").value_or(0);
        // Both ends belong to the range: 101 to 103 removes three objects.
        if (sn < row.startSn || sn > row.endSn) continue;
        XB_TRY(object->lockRecord(r));
        // The status is checked only after unlocking, so a failed deletion does not skip the
        // unlock.
        const Status st = object->markDeleted();
        (void)object->unlockRecord(r);
        XB_TRY(st);
        ++removed;
    }
    // The log row goes last: if an object could not be locked or deleted, the function has already
    // returned, and lastImport still finds the import for another try.
    auto log = Table::open(store::tablePath(shared, "importlog"), xbase::OpenMode::Shared);
    if (!log) return log.error();
    XB_TRY((*log)->go(row.recno));
    XB_TRY((*log)->markDeleted());
    XB_TRY(object->goTop());
    return removed;
}

}  // namespace importexport
