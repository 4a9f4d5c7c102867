/*
 * Writes an appraisal's objects, its comparables when wanted, and the object log into .xlsx
 * workbooks with libxlsxwriter. Each export first settles its columns and the order of its record
 * numbers, then moves the table to one record after another and writes a row for each. Rows must
 * go out from top to bottom, because PartWorkbook opens the workbook in constant memory mode.
 * PartWorkbook also owns the workbook and its ".part" file, and finish is the only way the file
 * reaches its final name. Texts cut to the cell limit do not fail the export but are collected as
 * notes.
 */
#include "importexport/excelexport.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>

#include "appraisals/open.h"
#include "importexport/objectimport.h"
#include "store/codepage.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace importexport {

namespace fs = std::filesystem;
using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

// The most characters a spreadsheet cell holds.
constexpr int kCellLimit = 32767;

// Decides how a field is read and which number format its cell gets. Text and Memo share one
// writer and differ only for an empty value: Memo skips the write, Text passes an empty string on.
enum class Cell { Text, Memo, Money, Date, Integer, Weight, Id };

struct Column {
    QString title;
    std::string field;  // the object field ("" for the object id, chosen by the numbering)
    Cell cell;
};

// A label of nothing but spaces counts as not set, and the fallback is used.
QString caption(Table *labels, const char *field, const QString &fallback)
{
    const QString c = store::firstRecordText(labels, field).trimmed();
    return c.isEmpty() ? fallback : c;
}

// Builds the layout whose headings follow the appraisal's own labels and value names. The order of
// the push_back calls is the order of the columns in the sheet.
std::vector<Column> titledColumns(appraisals::OpenAppraisal &open)
{
    Table *labels = open.table("labels");
    Table *prefs = open.table("preferences");
    std::vector<Column> c = {{QStringLiteral("Object ID"), "", Cell::Id},
                             {QStringLiteral("Name"), "idxentry", Cell::Text},
                             {caption(labels, "chap", QStringLiteral("Chapter")), "chapter", Cell::Text},
                             {caption(labels, "cat", QStringLiteral("Category")), "category", Cell::Text},
                             {caption(labels, "scat", QStringLiteral("SubCategory")), "subcat", Cell::Text}};
    // Label field, object field, fallback heading. The first two differ only for the description,
    // "desc" in the labels and "descriptio" in the objects.
    const std::vector<std::tuple<const char *, const char *, const char *>> texts = {
        {"type", "type", "Type"},
        {"material", "material", "Material"},
        {"date", "date", "Date"},
        {"origin", "origin", "Origin"},
        {"maker", "maker", "Maker"},
        {"inscript", "inscript", "Inscription"},
        {"title", "title", "Title"},
        {"subject", "subject", "Subject"},
        {"desc", "descriptio", "Description"},
        {"features", "features", "Features"},
        {"provenance", "provenance", "Provenance"},
        {"condition", "condition", "Condition"},
        {"measure", "measure", "Measurements"}};
    for (const auto &[label, field, fallback] : texts)
        c.push_back({caption(labels, label, QString::fromLatin1(fallback)), field, Cell::Memo});
    for (int i = 1; i <= 4; ++i) {
        const std::string f = "flex" + std::to_string(i);
        c.push_back({caption(labels, f.c_str(), QStringLiteral("Flex Field %1").arg(i)), f, Cell::Memo});
    }
    c.push_back({QStringLiteral("Date Acquired"), "acq_date", Cell::Date});
    // With "Other" chosen, the name of the value type stands in a field of its own, appr_typeo.
    QString type = store::firstRecordText(prefs, "appr_type").trimmed();
    if (type.compare(QStringLiteral("Other"), Qt::CaseInsensitive) == 0)
        type = store::firstRecordText(prefs, "appr_typeo").trimmed();
    c.push_back({type + QStringLiteral("Each"), "val_each", Cell::Money});
    c.push_back({type, "value", Cell::Money});
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        const QString name = store::firstRecordText(prefs, ("val" + n).c_str()).trimmed();
        // The main value counts as the first, so the headings run one ahead of the fields: with no
        // name set, val1 is headed "Value 2" and val4 "Value 5".
        c.push_back(
            {name.isEmpty() ? QStringLiteral("Value %1 Each").arg(i + 1) : name + QStringLiteral("Each"),
             "val_each" + n, Cell::Money});
        c.push_back({name.isEmpty() ? QStringLiteral("Value %1").arg(i + 1) : name, "val" + n, Cell::Money});
    }
    c.push_back({QStringLiteral("Quantity"), "quantity", Cell::Integer});
    c.push_back({QStringLiteral("Weight"), "weight", Cell::Weight});
    c.push_back({QStringLiteral("Weight Measure"), "wmeas", Cell::Text});
    for (int i = 5; i <= 8; ++i) {
        const std::string f = "flex" + std::to_string(i);
        c.push_back({caption(labels, f.c_str(), QStringLiteral("Flex Field %1").arg(i)), f, Cell::Memo});
    }
    c.push_back({QStringLiteral("Appraiser"), "appraiser", Cell::Text});
    for (int i = 1; i <= 6; ++i)
        c.push_back({QStringLiteral("Image %1").arg(i), "image" + std::to_string(i), Cell::Text});
    return c;
}

// Takes order, headings and fields from importColumns, the importer's own list, so a change there
// carries over to this layout. No column here gets Cell::Id; an id would be written like any other
// field.
std::vector<Column> importOrderColumns()
{
    std::vector<Column> c;
    for (const ImportColumn &ic : importColumns()) {
        Cell cell = Cell::Text;
        switch (ic.kind) {
            case ImportColumn::Kind::Text:
                cell = Cell::Text;
                break;
            case ImportColumn::Kind::Memo:
                cell = Cell::Memo;
                break;
            case ImportColumn::Kind::Date:
                cell = Cell::Date;
                break;
            case ImportColumn::Kind::Money:
                cell = Cell::Money;
                break;
            case ImportColumn::Kind::Integer:
                cell = Cell::Integer;
                break;
            case ImportColumn::Kind::Weight:
                cell = Cell::Weight;
                break;
        }
        c.push_back({QString::fromLatin1(ic.caption), ic.field, cell});
    }
    return c;
}

// The workbook owns the formats and frees them when it is closed, so none of these pointers may be
// used after abandon or finish.
struct Formats {
    lxw_format *title = nullptr, *money = nullptr, *date = nullptr, *weight = nullptr, *wrap = nullptr;
};

// Names the final file rather than the ".part" one, since that is the name the user chose.
Status failed(lxw_error e, const fs::path &file)
{
    return xbase::Error{xbase::Err::WriteFailed,
                        "The workbook " + file.string() + " could not be written: " + lxw_strerror(e)};
}

// A workbook written beside its file (".part") and renamed into place when it
// is whole: the file is a whole workbook or not there.
class PartWorkbook {
public:
    // "list.xlsx" is written as "list.xlsx.part" in the same folder, which keeps the later rename
    // within one file system. concat changes its path in place, hence the copy of `file`.
    explicit PartWorkbook(const fs::path &file) : file_(file), part_(fs::path(file).concat(".part"))
    {
        lxw_workbook_options options{};
        // Only the current row is held in memory and it is flushed when a later one begins. That
        // keeps big appraisals cheap, but a cell in an earlier row can no longer be written.
        options.constant_memory = LXW_TRUE;
        wb_ = workbook_new_opt(part_.string().c_str(), &options);
    }
    // Two owners would close the same workbook twice.
    PartWorkbook(const PartWorkbook &) = delete;
    PartWorkbook &operator=(const PartWorkbook &) = delete;
    // Covers the early returns that do not call abandon, such as XB_TRY in the log export. After
    // finish or abandon wb_ is null and nothing is left to do.
    ~PartWorkbook()
    {
        if (wb_) abandon();
    }
    // Null when the workbook could not be made (made() says why).
    lxw_workbook *get() const { return wb_; }
    // To be checked before get() is used, since creating the workbook can fail without an
    // exception.
    Status made() const
    {
        if (wb_) return {};
        return xbase::Error{xbase::Err::WriteFailed, "The workbook " + file_.string() + " could not be made"};
    }
    // Closed and thrown away.
    void abandon()
    {
        // workbook_close frees the workbook but also writes the part file, so the file is removed
        // after it, not before. Clearing wb_ keeps the destructor from closing it a second time.
        workbook_close(wb_);
        wb_ = nullptr;
        // The overload with an error code does not throw, which matters because the destructor
        // comes through here.
        std::error_code ec;
        fs::remove(part_, ec);
    }
    // Closed and put in place.
    Status finish()
    {
        // Closing assembles the file, so trouble such as a full disk may show only now. The
        // workbook is freed even then, which is why wb_ is cleared before the error is looked at.
        const lxw_error e = workbook_close(wb_);
        wb_ = nullptr;
        std::error_code ec;
        if (e) {
            fs::remove(part_, ec);
            return failed(e, file_);
        }
        // Replaces a workbook of that name in one step; until here the old one was untouched.
        fs::rename(part_, file_, ec);
        if (ec) {
            fs::remove(part_, ec);
            return xbase::Error{xbase::Err::WriteFailed,
                                "The workbook " + file_.string() + " could not be written: " + ec.message()};
        }
        return {};
    }

private:
    fs::path file_, part_;
    lxw_workbook *wb_ = nullptr;
};

// One text cell, always a string (never a formula), cut to what a cell holds.
lxw_error text(lxw_worksheet *ws, lxw_row_t row, lxw_col_t col, QString value, lxw_format *f,
               const QString &who, QStringList &notes)
{
    // A text of 40000 characters keeps its first 32767, and the note says whose text it was and
    // both lengths. QString counts UTF-16 units, so a character outside the basic plane counts as
    // two.
    if (value.size() > kCellLimit) {
        notes << QStringLiteral("%1: a text of %2 characters was cut to %3")
                     .arg(who)
                     .arg(value.size())
                     .arg(kCellLimit);
        value = value.left(kCellLimit);
    }
    return worksheet_write_string(ws, row, col, value.toUtf8().constData(), f);
}

lxw_error date(lxw_worksheet *ws, lxw_row_t row, lxw_col_t col, const QDate &d, lxw_format *f)
{
    // An empty date is no error: the cell stays blank and the row goes on.
    if (!d.isValid()) return LXW_NO_ERROR;
    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
    return worksheet_write_datetime(ws, row, col, &dt, f);
}

// The objects in the order of their numbers (own numbers when the appraisal
// uses them), every one not marked deleted whatever filter the workspace has set.
std::vector<std::uint32_t> inOrder(Table &t, bool own, const char *idField, const char *ownField)
{
    // Returns record numbers, not records, and leaves the table wherever the scan ended; callers
    // go to each record again.
    const int field = t.fieldIndex(own ? ownField : idField);
    std::vector<std::pair<QString, std::uint32_t>> byText;
    std::vector<std::pair<double, std::uint32_t>> byNumber;
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        if (!t.go(r) || t.deleted()) continue;
        // A missing field is treated like a null value. All keys are then equal, and the stable
        // sort keeps the records in table order.
        auto v = field < 0 ? xbase::Result<xbase::Value>(xbase::Value()) : t.get(field);
        // Own numbers are compared as upper-case text, so "a2" equals "A2" but "10" comes before
        // "9". The program's numbers are compared as numbers.
        if (own)
            byText.emplace_back(
                v && !v->isNull() ? store::decodeText(v->str(), t.codePage()).trimmed().toUpper() : QString(),
                r);
        else
            byNumber.emplace_back(v && !v->isNull() ? v->num() : 0.0, r);
    }
    std::vector<std::uint32_t> out;
    if (own) {
        std::stable_sort(byText.begin(), byText.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &k : byText) out.push_back(k.second);
    } else {
        // Stable, so equal numbers keep their table order: ids 3, 1, 3 in records 1 to 3 give 2,
        // 1, 3. Several comparables of one object rely on this.
        std::stable_sort(byNumber.begin(), byNumber.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &k : byNumber) out.push_back(k.second);
    }
    return out;
}

}  // namespace

Result<ExportResult> exportWorkbook(appraisals::OpenAppraisal &open, const fs::path &file,
                                    ExportLayout layout, bool comparables)
{
    ExportResult result;
    Table *object = open.table("object");
    if (!object) return xbase::Error{xbase::Err::FileNotFound, "The appraisal's objects are not open"};
    // Own numbering changes both the sort order and what the "Object ID" column shows, on both
    // sheets.
    const bool own = store::firstRecordFlag(open.table("preferences"), "use_number");
    const std::vector<Column> columns =
        layout == ExportLayout::Import ? importOrderColumns() : titledColumns(open);

    // Written beside and renamed into place: the workbook is whole or not there.
    PartWorkbook book(file);
    XB_TRY(book.made());
    lxw_workbook *wb = book.get();
    // `st` must hold an error, because its error() becomes the result.
    auto abandon = [&](const Status &st) -> Result<ExportResult> {
        book.abandon();
        return st.error();
    };
    Formats f;
    f.title = workbook_add_format(wb);
    format_set_bold(f.title);
    f.money = workbook_add_format(wb);
    format_set_num_format(f.money, "$#,##0.00");
    f.date = workbook_add_format(wb);
    format_set_num_format(f.date, "mm/dd/yyyy");
    f.weight = workbook_add_format(wb);
    format_set_num_format(f.weight, "0.00");

    lxw_worksheet *ws = workbook_add_worksheet(wb, "Objects");
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (lxw_error e =
                worksheet_write_string(ws, 0, lxw_col_t(c), columns[c].title.toUtf8().constData(), f.title))
            return abandon(failed(e, file));
    // Each column's field found once; the values read by position.
    std::vector<int> index;
    // The id column has no field and gets -1; a field the table lacks gives a negative index too.
    // The readers below take both as an empty value, so a missing field blanks or zeroes its
    // column and does not stop the export.
    for (const Column &col : columns) index.push_back(col.field.empty() ? -1 : object->fieldIndex(col.field));
    const int idField = object->fieldIndex("id"), ownField = object->fieldIndex("id_own");
    auto textAt = [&](int i) {
        if (i < 0) return QString();
        auto v = object->get(i);
        return v && !v->isNull() ? store::decodeText(v->str(), object->codePage()).trimmed() : QString();
    };
    // Row 0 holds the headings.
    lxw_row_t row = 1;
    // Plain ASCII (most texts) is already UTF-8: written as it is, trimmed, without a detour.
    auto cellText = [&](lxw_col_t x, int i, bool always, const QString &who) -> lxw_error {
        if (i < 0) return always ? worksheet_write_string(ws, row, x, "", nullptr) : LXW_NO_ERROR;
        auto v = object->get(i);
        if (!v || v->isNull()) return always ? worksheet_write_string(ws, row, x, "", nullptr) : LXW_NO_ERROR;
        const std::string &raw = v->str();
        // b and e close in on the text without its outer spaces, so nothing is copied until the
        // write. The casts are needed because isspace is undefined for negative char values.
        std::size_t b = 0, e = raw.size();
        while (b < e && std::isspace(static_cast<unsigned char>(raw[b]))) ++b;
        while (e > b && std::isspace(static_cast<unsigned char>(raw[e - 1]))) --e;
        // An overlong text is marked as not ASCII on purpose: that sends it through text(), which
        // cuts it and adds the note. A byte from 0x80 up goes the same way, because it must be
        // decoded from the table's code page.
        bool ascii = e - b <= std::size_t(kCellLimit);
        for (std::size_t k = b; ascii && k < e; ++k) ascii = static_cast<unsigned char>(raw[k]) < 0x80;
        if (!ascii) {
            const QString s = store::decodeText(raw, object->codePage()).trimmed();
            if (s.isEmpty() && !always) return LXW_NO_ERROR;
            return text(ws, row, x, s, nullptr, who, result.notes);
        }
        if (b == e && !always) return LXW_NO_ERROR;
        return worksheet_write_string(ws, row, x, raw.substr(b, e - b).c_str(), nullptr);
    };
    // A missing or null number becomes 0, so number cells are filled in every row.
    auto numberAt = [&](int i) {
        if (i < 0) return 0.0;
        auto v = object->get(i);
        return v && !v->isNull() ? v->num() : 0.0;
    };
    // inOrder has finished its scan and returned a list of its own, so moving the table inside the
    // loop does not disturb the order.
    for (std::uint32_t recno : inOrder(*object, own, "id", "id_own")) {
        if (auto st = object->go(recno); !st) return abandon(st);
        const QString who =
            QStringLiteral("object %1").arg(qint64(numberAt(idField)));  // named only when a text is cut
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const Column &col = columns[c];
            const int i = index[c];
            const lxw_col_t x = lxw_col_t(c);
            lxw_error e = LXW_NO_ERROR;
            switch (col.cell) {
                // Own numbers may hold letters and are written as text; the program's ids are
                // written as numbers and sort as such in the sheet.
                case Cell::Id:
                    if (own)
                        e = text(ws, row, x, textAt(ownField), nullptr, who, result.notes);
                    else
                        e = worksheet_write_number(ws, row, x, numberAt(idField), nullptr);
                    break;
                case Cell::Text:
                case Cell::Memo:
                    e = cellText(x, i, col.cell == Cell::Text, who);
                    break;
                case Cell::Money: {
                    auto v = i < 0 ? xbase::Result<xbase::Value>(xbase::Value()) : object->get(i);
                    // The raw currency value counts ten-thousandths: 125000 is 12.50. A null
                    // amount is written as 0.00.
                    const double amount = v && !v->isNull() ? double(v->currency().raw) / 10000.0 : 0.0;
                    e = worksheet_write_number(ws, row, x, amount, f.money);
                    break;
                }
                case Cell::Date: {
                    auto v = i < 0 ? xbase::Result<xbase::Value>(xbase::Value()) : object->get(i);
                    xbase::Date d;
                    // A value that asDate does not accept leaves the cell blank.
                    if (v && v->asDate(d)) e = date(ws, row, x, store::toQDate(d), f.date);
                    break;
                }
                case Cell::Integer:
                    e = worksheet_write_number(ws, row, x, numberAt(i), nullptr);
                    break;
                case Cell::Weight:
                    e = worksheet_write_number(ws, row, x, numberAt(i), f.weight);
                    break;
            }
            // One check for all the kinds: each case leaves its outcome in e, and the first
            // failure throws the whole workbook away.
            if (e) return abandon(failed(e, file));
        }
        ++row;
        ++result.objects;
    }
    if (comparables) {
        // With the table not open the sheet is left out without an error, and result.comparables
        // stays 0.
        if (Table *comp = open.table("comparable")) {
            lxw_worksheet *cs = workbook_add_worksheet(wb, "Comparables");
            const char *titles[] = {
                "Object ID",        "Comparable Name",      "Comparable Description", "Comparable Value Type",
                "Comparable Value", "Comparable Value Date"};
            for (int c = 0; c < 6; ++c)
                if (lxw_error e = worksheet_write_string(cs, 0, lxw_col_t(c), titles[c], f.title))
                    return abandon(failed(e, file));
            lxw_row_t crow = 1;
            for (std::uint32_t recno : inOrder(*comp, own, "id", "id_own")) {
                if (auto st = comp->go(recno); !st) return abandon(st);
                store::RecordReader r(*comp);
                // Named by its place on the sheet, counted from 1 below the headings, not by the
                // object's id.
                const QString who = QStringLiteral("comparable %1").arg(crow);
                // From here on each cell is written only while e is clear, so the first error
                // survives to the check at the end.
                lxw_error e =
                    own ? text(cs, crow, 0, r.text("id_own").value_or({}).trimmed(), nullptr, who,
                               result.notes)
                        : worksheet_write_number(cs, crow, 0, double(r.integer("id").value_or(0)), nullptr);
                if (!e)
                    e = text(cs, crow, 1, r.text("name").value_or({}).trimmed(), nullptr, who, result.notes);
                if (!e)
                    e = text(cs, crow, 2, r.text("desc").value_or({}).trimmed(), nullptr, who, result.notes);
                if (!e)
                    e = text(cs, crow, 3, r.text("valuetype").value_or({}).trimmed(), nullptr, who,
                             result.notes);
                if (!e)
                    e = worksheet_write_number(
                        cs, crow, 4, double(r.money("value").value_or({}).raw()) / 10000.0, f.money);
                if (!e) e = date(cs, crow, 5, r.date("date").value_or({}), f.date);
                if (e) return abandon(failed(e, file));
                ++crow;
                ++result.comparables;
            }
        }
    }
    XB_TRY(book.finish());
    // The loop left the table on the last object written, so it is put back to its top. An error
    // here is returned although the workbook is already in place.
    XB_TRY(object->goTop());
    return result;
}

// Returns the number of log rows written. A column whose field the log lacks keeps its heading and
// stays empty, and the texts that were cut are named in notesOut when the caller passes one.
Result<int> exportObjectLog(Table &log, const fs::path &file, QStringList *notesOut)
{
    struct Col {
        const char *heading, *field;
        enum class Kind { When, Text, Number, Money } kind;
    };
    using K = Col::Kind;
    std::vector<Col> cols = {{"Date-Time", "datetime", K::When},
                             {"Action", "action", K::Text},
                             {"User", "user", K::Text},
                             {"Appraisal ID", "app_id", K::Text},
                             {"Appraiser Assigned", "appraiser", K::Text},
                             {"Serial No", "serialno", K::Number},
                             {"GUID", "guid", K::Text},
                             {"Object ID", "id", K::Number},
                             {"Own Object ID", "id_own", K::Text},
                             {"Chapter", "chapter", K::Text},
                             {"Category", "category", K::Text},
                             {"SubCategory", "subcat", K::Text},
                             {"Name", "idxentry", K::Text},
                             {"Desc", "descriptio", K::Text},
                             {"Type", "type", K::Text},
                             {"Material", "material", K::Text},
                             {"Measurements", "measure", K::Text},
                             {"Inscription", "inscript", K::Text},
                             {"Features", "features", K::Text},
                             {"Title", "title", K::Text},
                             {"Subject", "subject", K::Text},
                             {"Date", "date", K::Text},
                             {"Maker", "maker", K::Text},
                             {"Condition", "condition", K::Text},
                             {"Provenance", "provenance", K::Text},
                             {"Origin", "origin", K::Text}};
    static const char *const kImages[] = {"image1", "image2", "image3", "image4", "image5", "image6"};
    static const char *const kImageTitles[] = {"Image 1", "Image 2", "Image 3",
                                               "Image 4", "Image 5", "Image 6"};
    // Col keeps bare pointers, so names built in the loop would be gone by the time they are used;
    // the literals in these arrays last as long as the program.
    for (int i = 0; i < 6; ++i) cols.push_back({kImageTitles[i], kImages[i], K::Text});
    static const char *const kFlex[] = {"flex1", "flex2", "flex3", "flex4",
                                        "flex5", "flex6", "flex7", "flex8"};
    static const char *const kFlexTitles[] = {"Flex 1", "Flex 2", "Flex 3", "Flex 4",
                                              "Flex 5", "Flex 6", "Flex 7", "Flex 8"};
    for (int i = 0; i < 8; ++i) cols.push_back({kFlexTitles[i], kFlex[i], K::Text});
    for (const auto &[t, f] : std::vector<std::pair<const char *, const char *>>{{"Value", "value"},
                                                                                 {"Value 2", "val1"},
                                                                                 {"Value 3", "val2"},
                                                                                 {"Value 4", "val3"},
                                                                                 {"Value 5", "val4"}})
        cols.push_back({t, f, K::Money});
    cols.push_back({"Quantity", "quantity", K::Number});

    // Oldest change first.
    std::vector<std::pair<QDateTime, std::uint32_t>> rows;
    for (std::uint32_t r = 1; r <= log.recordCount(); ++r) {
        if (!log.go(r) || log.deleted()) continue;
        // A row whose time cannot be read is still exported, with an invalid QDateTime as its sort
        // key and its "Date-Time" cell left blank.
        rows.emplace_back(store::RecordReader(log).dateTime("datetime").value_or(QDateTime()), r);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    PartWorkbook book(file);
    XB_TRY(book.made());
    lxw_workbook *wb = book.get();
    auto abandon = [&](lxw_error e) -> Result<int> {
        book.abandon();
        return failed(e, file).error();
    };
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "$#,##0.00");
    lxw_format *when = workbook_add_format(wb);
    format_set_num_format(when, "mm/dd/yyyy hh:mm:ss");
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Object Log");
    for (std::size_t c = 0; c < cols.size(); ++c)
        if (lxw_error e = worksheet_write_string(ws, 0, lxw_col_t(c), cols[c].heading, bold))
            return abandon(e);
    QStringList notes;
    lxw_row_t row = 1;
    for (const auto &[at, recno] : rows) {
        // On failure this returns without calling abandon; the destructor of `book` then closes
        // the workbook and removes the part file.
        XB_TRY(log.go(recno));
        store::RecordReader r(log);
        const QString who = QStringLiteral("Log row %1").arg(row);
        for (std::size_t c = 0; c < cols.size(); ++c) {
            const lxw_col_t x = lxw_col_t(c);
            if (log.fieldIndex(cols[c].field) < 0) continue;
            lxw_error e = LXW_NO_ERROR;
            switch (cols[c].kind) {
                case K::When:
                    if (at.isValid()) {
                        // The time is taken from the sort key read earlier, down to whole seconds;
                        // milliseconds are dropped.
                        lxw_datetime dt{at.date().year(), at.date().month(),  at.date().day(),
                                        at.time().hour(), at.time().minute(), double(at.time().second())};
                        e = worksheet_write_datetime(ws, row, x, &dt, when);
                    }
                    break;
                case K::Text: {
                    const QString t = r.text(cols[c].field).value_or({}).trimmed();
                    if (!t.isEmpty()) e = text(ws, row, x, t, nullptr, who, notes);
                    break;
                }
                case K::Number:
                    e = worksheet_write_number(ws, row, x, double(r.integer(cols[c].field).value_or(0)),
                                               nullptr);
                    break;
                case K::Money: {
                    // Raw money counts ten-thousandths here too, and an unreadable amount is
                    // written as 0.00.
                    const store::Money m = r.money(cols[c].field).value_or(store::Money());
                    e = worksheet_write_number(ws, row, x, double(m.raw()) / 10000.0, money);
                    break;
                }
            }
            if (e) return abandon(e);
        }
        ++row;
    }
    XB_TRY(book.finish());
    // Handed over only once the workbook is in place; after an error the caller's list is
    // unchanged.
    if (notesOut) *notesOut = notes;
    return int(rows.size());
}

}  // namespace importexport
