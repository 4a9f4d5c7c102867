/*
 * Builds the working papers as Document values and keeps the table through which a report is run
 * by name. Labels and the history are laid out item by item in points, lists are handed to
 * listingReport, and object reports load a layout and go through a Runner twice so that the page
 * total is known. findKind picks an entry, and its make function takes a KindContext, checks for
 * the appraisal where one is needed and calls the builder. Failures travel back in the Result.
 * Builders move the record pointer of the shared tables; codeValues and labelsReport put it back
 * on success, the object runs do not.
 */
#include "reports/kinds.h"
#include "images/reports.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "objects/numbering.h"
#include "objects/values.h"
#include "platform/clock.h"
#include "platform/errorlog.h"
#include "reportengine/listing.h"
#include "reportengine/runner.h"
#include "reportengine/scratch.h"
#include "reports/appraisalreport.h"
#include "reports/builtin.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/datafolder.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace reports {

using xbase::Err;
using xbase::Error;
using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

// Page coordinates are in points, 72 to the inch.
constexpr double kInch = 72.0;

Error needOpen()
{
    return Error{Err::FileNotFound, "The report needs an open appraisal"};
}

// Reads a field of the current record without outer blanks. A table lacking the column gives an
// empty string instead of an error, so callers need no test of their own.
QString text(Table &t, const char *field)
{
    return t.fieldIndex(field) >= 0 ? store::RecordReader(t).text(field).value_or({}).trimmed() : QString();
}

PageItem textItem(const QRectF &rect, const QString &s, const QFont &font,
                  Qt::Alignment align = Qt::AlignLeft)
{
    PageItem i;
    i.kind = PageItem::Kind::Text;
    i.rect = rect;
    i.text = s;
    i.font = font;
    i.align = align;
    return i;
}

QFont font(const char *family, double points, bool bold = false)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// "$1,234" (whole units, grouped), as the label's "999,999,999" prints it.
QString wholeDollars(const store::Money &m)
{
    // The text is cut at its last point, so cents are dropped and not rounded: 1,234.99 gives
    // $1,234. A text without a point stays whole, as left(-1) returns all of it.
    const QString d = m.toDisplay();
    return QStringLiteral("$") + d.left(d.lastIndexOf(QLatin1Char('.')));
}

}  // namespace

// ---------------------------------------------------------------- labels

const LabelSheet &sheet5160()
{
    // In inches the row fills a Letter width: 0.1875 + 3 x 2.625 + 2 x 0.125 + 0.1875 = 8.5. Being
    // static, the sheet can be held by reference for as long as the program runs.
    static const LabelSheet s{"5160", 3, 10, 2.625, 1.0, 0.125, 0.1875, 0.5};
    return s;
}

const LabelSheet &sheet8167()
{
    // Here 0.3 + 4 x 1.75 + 3 x 0.3 + 0.3 = 8.5 inches across, with 80 labels to the sheet.
    static const LabelSheet s{"8167", 4, 20, 1.75, 0.5, 0.3, 0.3, 0.5};
    return s;
}

// Counts n from 0, along the rows and on over further sheets; the remainder gives the place on its
// own sheet, and the caller picks the page. On 5160, n = 34 gives k = 4, row 1, column 1, so x =
// (0.1875 + 2.75) x 72 = 211.5 and y = 1.5 x 72 = 108.
QRectF labelRect(const LabelSheet &s, int n)
{
    const int perSheet = s.columns * s.rows;
    const int k = n % perSheet;
    const int row = k / s.columns, col = k % s.columns;
    return QRectF((s.left + col * (s.width + s.gap)) * kInch, (s.top + row * s.height) * kInch,
                  s.width * kInch, s.height * kInch);
}

// Brings the "coded" field of the undeleted records in line with their value and returns the
// numbers of those it could not lock. A failed move or write ends the run with an error; codes
// written up to then stay, and the record pointer is not put back.
Result<QStringList> codeValues(Table &object)
{
    QStringList locked;
    const std::uint32_t at = object.recno();
    for (std::uint32_t r = 1; r <= object.recordCount(); ++r) {
        XB_TRY(object.go(r));
        if (object.deleted()) continue;
        store::RecordReader rd(object);
        const QString code = objects::codedValue(rd.money("value").value_or({}));
        // Records already right are passed over, so a repeated run needs no locks and writes
        // nothing for them.
        if (rd.text("coded").value_or({}).trimmed() == code) continue;
        // A lock that was held before this call belongs to someone further up and must survive it,
        // so unlocking below is limited to locks taken here.
        const bool held = object.isRecordLocked(r);
        if (!held && !object.lockRecord(r)) {
            // A locked record is named by its own number if it has one and by its id otherwise,
            // whatever the numbering preference says.
            locked << (rd.text("id_own").value_or({}).trimmed().isEmpty()
                           ? QString::number(rd.integer("id").value_or(0))
                           : rd.text("id_own").value_or({}).trimmed());
            continue;
        }
        // The status is looked at after the unlock, so that a failed write does not leave the
        // record locked.
        Status st = store::RecordWriter(object).text("coded", code).replace();
        if (!held) (void)object.unlockRecord(r);
        XB_TRY(st);
    }
    if (at >= 1 && at <= object.recordCount()) XB_TRY(object.go(at));
    return locked;
}

// Works in four steps: refresh the codes, pick the records of the range, sort them, then lay out
// one label for each. The range is inclusive at both ends, and a limit left blank does not apply.
Result<Document> labelsReport(appraisals::OpenAppraisal &open, const LabelSheet &sheet, const KindOptions &o)
{
    Table *object = open.table("object");
    if (!object) return needOpen();
    const bool own = store::firstRecordFlag(open.table("preferences"), "use_number");
    // The labels print the stored "coded" field, so it has to be current before the layout starts.
    // The list of locked records is not passed on from here; LabelsDialog::preview gets it from
    // its own call.
    if (o.values && o.code) {
        auto locked = codeValues(*object);
        if (!locked) return locked.error();
    }
    // The objects of the range, in the order of their numbers.
    struct Row {
        std::uint32_t recno;
        qint64 id;
        QString own;
    };
    // Record numbers are kept with the sort keys, so the layout can go back to each object in
    // sorted order.
    std::vector<Row> rows;
    const std::uint32_t at = object->recno();
    bool okFrom = false, okTo = false;
    // Blank or non-numeric text sets the flag to false, and that limit is then ignored: "" to "20"
    // takes in everything up to 20. These numbers count just when own numbers are off.
    const qint64 fromId = o.fromId.trimmed().toLongLong(&okFrom), toId = o.toId.trimmed().toLongLong(&okTo);
    for (std::uint32_t r = 1; r <= object->recordCount(); ++r) {
        XB_TRY(object->go(r));
        if (object->deleted()) continue;
        store::RecordReader rd(*object);
        Row row{r, rd.integer("id").value_or(0), rd.text("id_own").value_or({}).trimmed()};
        // Own numbers are compared as text without regard to case. A10 therefore comes before A2
        // and lies within the range A1 to A2.
        if (own) {
            if (!o.fromId.trimmed().isEmpty() && row.own.compare(o.fromId.trimmed(), Qt::CaseInsensitive) < 0)
                continue;
            if (!o.toId.trimmed().isEmpty() && row.own.compare(o.toId.trimmed(), Qt::CaseInsensitive) > 0)
                continue;
        } else {
            if (okFrom && row.id < fromId) continue;
            if (okTo && row.id > toId) continue;
        }
        rows.push_back(row);
    }
    // The comparison matches the range test above. Equal numbers keep their record order, as the
    // sort is stable.
    std::stable_sort(rows.begin(), rows.end(), [own](const Row &a, const Row &b) {
        return own ? a.own.compare(b.own, Qt::CaseInsensitive) < 0 : a.id < b.id;
    });

    Document doc;
    const int perSheet = sheet.columns * sheet.rows;
    // The options need not come from the dialog's spin box, so the count is limited again. At
    // least one label on the first sheet stays free, for example at most 29 of 30 are used.
    const int used = std::clamp(o.used, 0, perSheet - 1);
    const bool wide = std::string(sheet.name) == "5160";
    // The type line is bold on the plain wide label and normal beside a thumbnail.
    const QFont small = font("Courier New", 8), typeFont = font("Courier New", 9, !o.thumbnails),
                plain = font("Courier New", 8);
    const double line = QFontMetricsF(small).lineSpacing();
    // The loop counts label places and not objects. With 28 used and 5 objects on 5160 it runs to
    // 33: two objects fill places 28 and 29, and the third opens the second page at 30.
    const int total = used + int(rows.size());
    for (int n = 0; n < total; ++n) {
        // This stands before the test for used labels, so the first page exists even while its
        // leading places are skipped.
        if (n % perSheet == 0) {
            Page p;
            p.number = int(doc.pages.size()) + 1;
            doc.pages.push_back(p);
        }
        if (n < used) continue;  // a label already used on the sheet stays empty
        const Row &row = rows[std::size_t(n - used)];
        // The fields below are read from the current record, so the table must stand on this row's
        // object first.
        XB_TRY(object->go(row.recno));
        store::RecordReader rd(*object);
        // A little room inside the label's edges.
        const QRectF label = labelRect(sheet, n).adjusted(3, 2, -3, -2);
        const QString id = own          ? QStringLiteral("ID: ") + row.own
                           : row.id > 0 ? QStringLiteral("ID: ") + QString::number(row.id)
                                        : QString();
        const store::Money value = rd.money("value").value_or({});
        // A code prints as stored. A plain amount needs a positive id and a value above zero;
        // otherwise that part of the line stays blank.
        QString valueText;
        if (o.values && o.code)
            valueText = text(*object, "coded");
        else if (o.values && row.id > 0 && value > store::Money{})
            valueText = wholeDollars(value);
        // Month and value share a line; trimming removes the joining blank when one of them is
        // missing.
        const QString last = (o.month.trimmed() + QLatin1Char(' ') + valueText).trimmed();
        const QString type = text(*object, "type");
        auto &items = doc.pages.back().items;
        double y = label.top();
        // Places one line at y and moves y down by its height. Blank text takes no space, and a
        // line that would pass the label's lower edge is dropped. Text too wide for the label is
        // shortened with an ellipsis. The 0.01 allows for rounding in the sums.
        auto put = [&](const QString &s, const QFont &f, double x, double width) {
            if (s.isEmpty()) return;
            const double h = QFontMetricsF(f).lineSpacing();
            if (y + h > label.bottom() + 0.01) return;  // nothing leaves its label
            items.push_back(
                textItem(QRectF(x, y, width, h), QFontMetricsF(f).elidedText(s, Qt::ElideRight, width), f));
            y += h;
        };
        // The small label is 36 points high and has 32 left after the inset, to be shared by at
        // most three lines.
        if (!wide) {
            put(id, small, label.left(), label.width());
            put(type.left(25), small, label.left(), label.width());
            put(last, small, label.left(), label.width());
        } else if (o.thumbnails) {
            // The type runs across the whole label. The picture goes below it on the left, and
            // number and value stand beside the picture, starting at the same y.
            put(type.left(30), typeFont, label.left(), label.width());
            const double thumb = 0.64 * kInch;
            // The picture takes the height that is left; the lower bound of 0 keeps the rectangle
            // from turning negative when nothing is.
            const QRectF pic(label.left(), y, thumb, std::max(0.0, label.bottom() - y));
            PageItem p;
            p.kind = PageItem::Kind::Picture;
            p.rect = pic;
            // The item carries the text of the image1 field; no picture is loaded here.
            p.text = text(*object, "image1");
            items.push_back(p);
            const double x = label.left() + thumb + 4;
            put(id, small, x, label.right() - x);
            put(last, small, x, label.right() - x);
        } else {
            put(id, small, label.left(), label.width());
            put(type.left(30), typeFont, label.left(), label.width());
            // The first 70 characters of the description, on as many lines as they take.
            QString desc = text(*object, "descriptio").left(70).simplified();
            const double w = label.width();
            while (!desc.isEmpty()) {
                // Courier New has one width for its characters, so the width of an M tells how
                // many fit. The minimum of 1 keeps the loop moving on a very narrow label.
                const int fits =
                    std::max(1, int(w / QFontMetricsF(plain).horizontalAdvance(QLatin1Char('M'))));
                // Looks for the last blank within one character more than fits, so a word that
                // ends exactly at the limit is kept whole. With room for 10, "Blue glass vase" is
                // cut at index 10 and the first line is "Blue glass".
                int cut = desc.size() <= fits ? int(desc.size())
                                              : int(desc.left(fits + 1).lastIndexOf(QLatin1Char(' ')));
                // A word longer than the line offers no blank to cut at, so it is split at the
                // limit. The cut is thereby at least 1 and desc gets shorter on each pass.
                if (cut <= 0) cut = std::min<int>(fits, int(desc.size()));
                put(desc.left(cut), plain, label.left(), w);
                desc = desc.mid(cut).trimmed();
                // Two lines must still fit, one for more description and one for month and value;
                // otherwise the rest of the text is dropped.
                if (y + 2 * line > label.bottom()) break;  // room for the value line
            }
            put(last, small, label.left(), label.width());
        }
    }
    // With no objects and no used labels the loop opens no page, so one blank page is added.
    if (doc.pages.empty()) {
        Page p;
        p.number = 1;
        doc.pages.push_back(p);
    }
    // Errors returned earlier leave the table where it stood at that moment.
    if (at >= 1 && at <= object->recordCount()) XB_TRY(object->go(at));
    return doc;
}

// ---------------------------------------------------------------- lists

Result<Document> categoryList(const fs::path &root, bool subcategories)
{
    // Both tables have the same two columns, so the flag changes just the table opened and the
    // title. Unlike the dialog's list, a failure to open or read comes back as an error.
    auto t = Table::open(store::tablePath(root / "sharedfiles", subcategories ? "scategory" : "category"),
                         xbase::OpenMode::ReadOnly);
    if (!t) return t.error();
    (*t)->setDeletedHidden(true);
    // Without an index, or if setting the order fails, the rows come in the table's own order.
    if ((*t)->hasIndex()) (void)(*t)->setOrder("category");
    std::vector<QStringList> rows;
    XB_TRY((*t)->goTop());
    while (!(*t)->eof()) {
        rows.push_back({text(**t, "category"), text(**t, "cat_desc")});
        XB_TRY((*t)->skip(1));
    }
    return listingReport(subcategories ? QStringLiteral("Subcategory List") : QStringLiteral("Category List"),
                         {QStringLiteral("Category"), QStringLiteral("Description")}, rows);
}

// ---------------------------------------------------------------- history

Result<std::vector<HistoryRow>> historyRows(const fs::path &root, const QDate &from, const QDate &to)
{
    // The register names the appraisals, and the tables of each one's folder are then opened
    // read-only. An appraisal whose customer table is missing or empty is passed over, while a
    // read error part way through a table ends the whole run.
    auto reg = appraisals::readRegister(root);
    if (!reg) return reg.error();
    // Hours billed per appraisal, from the shared time table.
    std::map<QString, double> hours;
    // If the time table cannot be opened the report still runs, with 0 hours throughout.
    if (auto time = Table::open(store::tablePath(root / "sharedfiles", "time"), xbase::OpenMode::ReadOnly)) {
        (*time)->setDeletedHidden(true);
        XB_TRY((*time)->goTop());
        while (!(*time)->eof()) {
            // Ids are put in capitals so that spellings add up: 1.5 hours for "a12" and 2 for
            // "A12" make 3.5 under one key.
            hours[text(**time, "app_id").toUpper()] +=
                store::RecordReader(**time).number("hours").value_or(0);
            XB_TRY((*time)->skip(1));
        }
    }
    std::vector<HistoryRow> out;
    for (const auto &entry : *reg) {
        const fs::path folder = store::appraisalFolder(root, entry.name);
        auto customer = Table::open(store::tablePath(folder, "customer"), xbase::OpenMode::ReadOnly);
        if (!customer || !store::onFirstRecord(customer->get())) continue;
        Table &c = **customer;
        HistoryRow row;
        row.appraisal = text(c, "customerid");
        // The sample appraisal is recognised by its customer id or by its name in the register;
        // either one leaves it out.
        if (row.appraisal.toUpper() == QLatin1String("SAMPLE") ||
            entry.name.toUpper() == QLatin1String("SAMPLE"))
            continue;
        row.end = store::RecordReader(c).date("dateend").value_or(QDate());
        // An appraisal without an end date does not appear. Both ends of the range count as
        // inside.
        if (!row.end.isValid() || row.end < from || row.end > to) continue;
        row.start = store::RecordReader(c).date("datestart").value_or(QDate());
        row.client = (text(c, "firstname") + QLatin1Char(' ') + text(c, "lastname")).trimmed();
        // The lookup goes by the register's name and not by customerid, brought to the same form
        // as the keys above. A name without time entries gives 0.
        row.hours = hours[entry.name.trimmed().toUpper()];
        if (auto objects = Table::open(store::tablePath(folder, "object"), xbase::OpenMode::ReadOnly)) {
            (*objects)->setDeletedHidden(true);
            XB_TRY((*objects)->goTop());
            while (!(*objects)->eof()) {
                store::RecordReader r(**objects);
                // Records with id 0 are not counted as objects, but their value still goes into
                // the sum. The sum is kept in raw integer units, so adding brings no rounding.
                if (r.integer("id").value_or(0) != 0) ++row.objects;
                row.valueRaw += r.money("value").value_or({}).raw();
                XB_TRY((*objects)->skip(1));
            }
        }
        if (auto prefs = Table::open(store::tablePath(folder, "preferences"), xbase::OpenMode::ReadOnly);
            prefs && store::onFirstRecord(prefs->get())) {
            // "Other" stands for a type the user typed in, which is kept in appr_typeo. The result
            // becomes the caption of the value line.
            const QString type = text(**prefs, "appr_type");
            row.valueType = type.compare(QLatin1String("Other"), Qt::CaseInsensitive) == 0
                                ? text(**prefs, "appr_typeo")
                                : type;
        }
        // Filled in after the sample test, so that the test sees the id as stored.
        if (row.appraisal.isEmpty()) row.appraisal = entry.name;
        out.push_back(row);
    }
    // The "history" kind takes its open dates from the first and last row, so the order by end
    // date must be kept.
    std::stable_sort(out.begin(), out.end(),
                     [](const HistoryRow &a, const HistoryRow &b) { return a.end < b.end; });
    return out;
}

// Prints a block for each row in the order given and closes with the totals. The two lambdas share
// y and write on the last page of doc, so newPage has to run before the first line.
Result<Document> historyReport(const std::vector<HistoryRow> &rows, const QDate &from, const QDate &to)
{
    Document doc;
    const QFont title = font("Arial", 16, true), bold = font("Arial", 10, true), body = font("Arial", 10);
    // The page is Letter, 612 x 792 points. Margins of 54 leave a width of 504, and the text area
    // ends at 738.
    const double left = 0.75 * kInch, width = 612 - 2 * left, lh = QFontMetricsF(body).lineSpacing() + 2;
    const double bottom = 792 - 0.75 * kInch;
    double y = 0;
    auto newPage = [&] {
        Page p;
        p.number = int(doc.pages.size()) + 1;
        doc.pages.push_back(p);
        y = 0.6 * kInch;
        // Taken after the page was added, since push_back can move the pages and would leave an
        // older reference dangling.
        auto &items = doc.pages.back().items;
        items.push_back(textItem(QRectF(left, y, width, 24), QStringLiteral("Appraisal History Report"),
                                 title, Qt::AlignHCenter));
        y += 26;
        items.push_back(textItem(QRectF(left, y, width, lh),
                                 QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")), body,
                                 Qt::AlignHCenter));
        y += lh;
        items.push_back(textItem(
            QRectF(left, y, width, lh),
            QStringLiteral("Date Range: %1 through %2")
                .arg(from.toString(QStringLiteral("MM/dd/yyyy")), to.toString(QStringLiteral("MM/dd/yyyy"))),
            body, Qt::AlignHCenter));
        y += 2 * lh;
        // The page number goes below the text area and does not move y.
        items.push_back(textItem(QRectF(left, bottom + 8, width, lh), QStringLiteral("Page %1").arg(p.number),
                                 body, Qt::AlignHCenter));
    };
    // The caption column is 2.6 inches wide and the value starts at 2.7, which leaves 504 - 194.4
    // = 309.6 points for it.
    auto line = [&](const QString &caption, const QString &value) {
        auto &items = doc.pages.back().items;
        items.push_back(textItem(QRectF(left, y, 2.6 * kInch, lh), caption, bold));
        items.push_back(textItem(QRectF(left + 2.7 * kInch, y, width - 2.7 * kInch, lh), value, body));
        y += lh;
    };
    auto money = [](qint64 raw) { return QStringLiteral("$") + store::Money::fromRaw(raw).toDisplay(); };
    // Opened before the loop, so the totals have a page even when there are no rows.
    newPage();
    double hours = 0;
    qint64 objects = 0, value = 0;
    for (const HistoryRow &r : rows) {
        // A block is seven lines and a blank one. Testing for all eight keeps an appraisal from
        // being split over two pages.
        if (y + 8 * lh > bottom) newPage();
        line((r.valueType.isEmpty() ? QStringLiteral("Value") : r.valueType) + QLatin1Char(':'),
             money(r.valueRaw));
        line(QStringLiteral("Appraisal ID:"), r.appraisal);
        line(QStringLiteral("Client Name:"), r.client);
        line(QStringLiteral("Appraisal Start Date:"),
             r.start.isValid() ? r.start.toString(QStringLiteral("MM/dd/yyyy")) : QString());
        line(QStringLiteral("Appraisal End Date:"), r.end.toString(QStringLiteral("MM/dd/yyyy")));
        line(QStringLiteral("Hours Billed:"), QString::number(r.hours, 'f', 2));
        // The English locale fixes the grouping as 1,234 whatever the system's settings are.
        line(QStringLiteral("No. of Objects:"), QLocale(QLocale::English).toString(r.objects));
        y += lh;
        hours += r.hours;
        objects += r.objects;
        value += r.valueRaw;
    }
    // Keeps the three totals together, with one line to spare.
    if (y + 4 * lh > bottom) newPage();
    line(QStringLiteral("Total Number of Hours Billed on this Report:"), QString::number(hours, 'f', 2));
    line(QStringLiteral("Total Number of Objects on this Report:"),
         QLocale(QLocale::English).toString(objects));
    line(QStringLiteral("Total Value on this Report:"), money(value));
    return doc;
}

// ---------------------------------------------------------------- object runs

namespace {

// The common path of the working copy, the summary and the single-category reports. rows supplies
// the records the layout runs over, while the totals come from the appraisal's object table. It
// leaves those tables at a different record than it found them.
Result<Document> objectRun(appraisals::OpenAppraisal &open, const fs::path &reportsFolder,
                           const QString &layoutName, Table *rows, const QString &title, const QDate &date,
                           const QString &category = {})
{
    // Comes before loadLayout, which reads from the same folder.
    XB_TRY(installLayouts(reportsFolder));
    auto layout = loadLayout(reportsFolder, layoutName);
    if (!layout) return layout.error();
    Runner runner;
    setCommonValues(runner, open, date.isValid() ? date : QDate::currentDate());
    auto txt = [](const QString &v) { return xbase::Value::text(store::encodeText(v)); };
    runner.setValue("_ti_det", txt(title));
    runner.setValue("_cat", txt(category));
    // The sums over all objects and the count the layouts may print.
    Table *object = open.table("object");
    // These cover the whole object table even when rows holds one category, so a layout printing
    // them shows figures for the appraisal.
    store::Money val, val1, val2;
    qint64 count = 0, quantity = 0;
    std::uint32_t last = 0;
    if (object && object->goTop()) {
        while (!object->eof()) {
            store::RecordReader r(*object);
            val += r.money("value").value_or({});
            val1 += r.money("val1").value_or({});
            val2 += r.money("val2").value_or({});
            quantity += r.integer("quantity").value_or(0);
            ++count;
            // The record number of the last object in the table's current order, which need not be
            // the highest one.
            last = object->recno();
            if (!object->skip(1)) break;
        }
    }
    runner.setValue("val", xbase::Value::currency(val.currency()));
    runner.setValue("val1", xbase::Value::currency(val1.currency()));
    runner.setValue("val2", xbase::Value::currency(val2.currency()));
    runner.setValue("q", xbase::Value::number(double(quantity)));
    runner.setValue("lastrecno", xbase::Value::number(double(last)));
    runner.setValue("_numberofobjects", xbase::Value::number(double(count)));
    runner.setValue("_quantityofobjects", xbase::Value::number(double(quantity)));
    runner.setValue("startpn", xbase::Value::number(0));
    runner.setValue("endpn", xbase::Value::number(0));
    // For the working copy and the summary, rows is the table the loop above has just run to its
    // end, so it must go back to the top.
    if (rows) XB_TRY(rows->goTop());
    // The chain is run twice over the same rows, so the entry carries a step that sets them back
    // to the first record.
    std::vector<ChainEntry> chain{{*layout, rows,
                                   [rows] {
                                       if (rows) (void)rows->goTop();
                                   },
                                   true, false}};
    chain.front().bookmark = title;
    chain.front().recordMarks = objectBookmarks(open);
    runner.keepLaidLines(true);
    // The first run serves to count the pages and is given a total of 0. Its document is dropped.
    auto counted = runner.run(chain, 1, 0);
    if (!counted) return counted.error();
    const int total = int(counted->pages.size());
    // This is one less than the page count: a five-page report sets 4 here and 5 in the value
    // below.
    runner.setValue("_grandtotal", xbase::Value::number(total - 1));
    runner.setValue("_totalreportpages", xbase::Value::number(total));
    // Same chain, now with the totals set, so the pages can print them.
    return runner.run(chain, 1, total);
}

// The objects in the appraisal's number order (own numbers when used).
const char *numberOrder(appraisals::OpenAppraisal &open)
{
    return appraisals::objectOrder(false, store::firstRecordFlag(open.table("preferences"), "use_number"));
}

}  // namespace

// Prepares the order and picks the layout, then leaves the rest to objectRun. The order set here
// stays on the shared object table afterwards.
Result<Document> workingCopy(appraisals::OpenAppraisal &open, const fs::path &reportsFolder,
                             const QDate &date)
{
    Table *object = open.table("object");
    if (!object) return needOpen();
    if (object->hasIndex()) (void)object->setOrder(numberOrder(open));
    // The preference chooses between two layouts; nothing else about the run changes.
    const bool onePerPage = store::firstRecordFlag(open.table("preferences"), "p_newpage");
    return objectRun(
        open, reportsFolder,
        onePerPage ? QStringLiteral("objectdetail1-working") : QStringLiteral("objectdetail2-working"),
        object, QStringLiteral("Working Copy - Appraisal Detail"), date);
}

Result<Document> objectSummary(appraisals::OpenAppraisal &open, const fs::path &reportsFolder,
                               const QDate &date)
{
    Table *object = open.table("object");
    if (!object) return needOpen();
    if (object->hasIndex()) (void)object->setOrder(numberOrder(open));
    // Changes the title alone; the layout is the same for both.
    const bool items = store::firstRecordFlag(open.table("preferences"), "p_itm_obj");
    return objectRun(open, reportsFolder, QStringLiteral("objectsummary"), object,
                     items ? QStringLiteral("Item Summary") : QStringLiteral("Object Summary"), date);
}

// Copies the matching objects into a temporary table in number order and runs the layout over the
// copy, so the shared table keeps its order. Names are compared without outer blanks and case, so
// " rugs" finds "Rugs". If nothing matches, the result is a Document without pages, which the
// callers in reportKinds() turn into kNothingInCategory.
Result<Document> singleCategoryReport(appraisals::OpenAppraisal &open, const fs::path &reportsFolder,
                                      const QString &category, bool subcategory, bool images,
                                      const QDate &date)
{
    Table *object = open.table("object");
    if (!object) return needOpen();
    const bool own = store::firstRecordFlag(open.table("preferences"), "use_number");
    const QString want = category.trimmed().toUpper();
    const char *field = subcategory ? "subcat" : "category";
    // Removes its folder when destroyed. Being declared before rows it goes after it, so the table
    // is closed before its files are deleted.
    QTemporaryDir scratchDir;
    if (!scratchDir.isValid()) return Error{Err::WriteFailed, "No room for the report's working table"};
    // The first lambda picks the records, and the second gives the key they are sorted by: the own
    // number in capitals, or the id passed through sortNumber.
    auto rows = copyRows(
        fs::path(scratchDir.path().toStdString()), "singlecat", object, {},
        [&](Table &t) { return store::RecordReader(t).text(field).value_or({}).trimmed().toUpper() == want; },
        [&](Table &t) {
            store::RecordReader r(t);
            return own ? r.text("id_own").value_or({}).trimmed().toUpper()
                       : sortNumber(r.integer("id").value_or(0));
        });
    if (!rows) return rows.error();
    // Both a null table and one without records mean that nothing matched.
    if (!*rows || (*rows)->recordCount() == 0) return Document{};
    const bool onePerPage = store::firstRecordFlag(open.table("preferences"), "p_newpage");
    // The name is put together from the choices: a subcategory with images and one object per page
    // gives "objectdetailsinglesubcatimage1". A layout of that name must exist for each of the
    // eight combinations.
    const QString layout = QStringLiteral("objectdetailsingle") +
                           (subcategory ? QStringLiteral("subcat") : QStringLiteral("cat")) +
                           (images ? QStringLiteral("image") : QString()) +
                           (onePerPage ? QStringLiteral("1") : QStringLiteral("2"));
    QString label = store::firstRecordText(open.table("labels"), subcategory ? "scat" : "cat").trimmed();
    if (label.isEmpty()) label = subcategory ? QStringLiteral("SubCategory") : QStringLiteral("Category");
    return objectRun(open, reportsFolder, layout, rows->get(),
                     QStringLiteral("Appraisal Detail - %1: %2").arg(label, category.trimmed()), date,
                     category.trimmed());
}

// ---------------------------------------------------------------- the table

namespace {

// The check at the start of the kinds that need an appraisal. The empty Document just means
// success; callers look at the error and drop the rest.
Result<Document> needs(KindContext &c)
{
    if (!c.open || !c.open->table("object")) return needOpen();
    return Document{};
}

// A date that was not set is invalid and becomes today.
QDate dateOf(const KindContext &c)
{
    return c.options.date.isValid() ? c.options.date : QDate::currentDate();
}

}  // namespace

// The table is built on the first call and then kept, so pointers from findKind stay good. The
// flag before the make function is true for exactly those entries that call needs() first; keep
// the two together when adding a kind.
const std::vector<ReportKind> &reportKinds()
{
    static const std::vector<ReportKind> kinds = {
        {"appraisal", QStringLiteral("the appraisal report"),
         "[--no-images] [--groupings-order] [--start-pages N] [--end-pages N] [--odt FILE]", true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             // This kind dereferences ui, so the context must carry one. The object summary below
             // can do without.
             platform::Ui *ui = c.ui;
             ReportOptions o;
             o.date = c.options.date;
             o.images = c.options.images;
             auto r = runAppraisalReport(*c.open, c.root / "reports", o, *ui);
             if (!r) return r.error();
             return std::move(r->document);
         }},
        {"customer", QStringLiteral("the client record (Customer Report)"), "", true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             std::vector<ChainEntry> chain{{customerLayout(), c.open->table("customer"), {}, true, false}};
             Runner runner;
             // The page total is found by the runner's own two passes here, not by hand as in
             // objectRun.
             return runner.runTwoPass(chain);
         }},
        {"merge-codes", QStringLiteral("the merge code list"), "", false,
         [](KindContext &) { return mergeCodeList(); }},
        {"todo", QStringLiteral("the appraisal's to-do list"), "", true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             return todoReport(*c.open);
         }},
        {"statistics", QStringLiteral("objects and completed objects by appraiser"), "", true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             return appraiserStatistics(*c.open);
         }},
        {"verification",
         QStringLiteral("the issues of the last quality check (Appraisal Verification Report)"), "", true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             auto verify = Table::open(c.root / "sharedfiles" / "verify.dbf", xbase::OpenMode::ReadOnly);
             if (!verify) return verify.error();
             return verifyReport(*c.open, **verify);
         }},
        {"single-object", QStringLiteral("one object (the first when none is given)"), "[--object ID]", true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             Table &t = *c.open->table("object");
             XB_TRY(t.goTop());
             // singleObjectReport is given no id, so the object table's position tells it which
             // object is meant. With an option of 0 the table stays on the first record.
             if (c.options.object)
                 while (!t.eof() && store::RecordReader(t).integer("id").value_or(0) != c.options.object)
                     XB_TRY(t.skip(1));
             // Covers an empty table as well as an id that was not found.
             if (t.eof()) return Error{Err::FileNotFound, "There is no such object"};
             return singleObjectReport(*c.open, dateOf(c));
         }},
        {"more-images", QStringLiteral("the appraisal's more images"), "", true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             return moreImagesReport(*c.open, dateOf(c));
         }},
        {"working-copy", QStringLiteral("a working copy of the report's object detail (a worksheet)"), "",
         true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             return workingCopy(*c.open, c.root / "reports", dateOf(c));
         }},
        {"object-summary", QStringLiteral("the object summary"), "", true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             // The objects are numbered in report order first, as for the report (not in draft mode).
             if (c.ui)
                 if (auto r = objects::renumber(*c.open, false, *c.ui); !r) return r.error();
             // Comes after the renumbering, so the summary reads the new numbers. Without a ui
             // that step is left out and the stored numbers are used.
             return objectSummary(*c.open, c.root / "reports", dateOf(c));
         }},
        {"single-category", QStringLiteral("the detail of one category"), "--category NAME [--no-images]",
         true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             auto d = singleCategoryReport(*c.open, c.root / "reports", c.options.category, false,
                                           c.options.images, dateOf(c));
             // A Document without pages is turned into an error with its own code, by which
             // runSmallReport tells an empty category from a real failure.
             if (d && d->pages.empty()) return Error{kNothingInCategory, "No Objects in this category"};
             return d;
         }},
        {"single-subcategory", QStringLiteral("the detail of one subcategory"),
         "--category NAME [--no-images]", true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             auto d = singleCategoryReport(*c.open, c.root / "reports", c.options.category, true,
                                           c.options.images, dateOf(c));
             if (d && d->pages.empty()) return Error{kNothingInCategory, "No Objects in this category"};
             return d;
         }},
        {"glossary-library", QStringLiteral("the glossary library, all types or one type"),
         "[--category TYPE]", true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             Table *lib = c.open->table("glossarylib");
             if (!lib) return Error{xbase::Err::FileNotFound, "The glossary library is not open"};
             // The category option serves as the glossary type here.
             return glossaryLibraryReport(c.root / "reports", *lib, c.options.category);
         }},
        {"category-list", QStringLiteral("the category list"), "", false,
         [](KindContext &c) { return categoryList(c.root, false); }},
        {"subcategory-list", QStringLiteral("the subcategory list"), "", false,
         [](KindContext &c) { return categoryList(c.root, true); }},
        {"labels-8167", QStringLiteral("labels on Avery 8167 sheets"),
         "[--from ID] [--to ID] [--used N] [--month MM/YYYY] [--values|--no-values] [--code]", true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             return labelsReport(*c.open, sheet8167(), c.options);
         }},
        {"labels-5160", QStringLiteral("labels on Avery 5160 sheets"),
         "[--from ID] [--to ID] [--used N] [--month MM/YYYY] [--values|--no-values] [--code] [--thumbnails]",
         true,
         [](KindContext &c) -> Result<Document> {
             XB_TRY(needs(c));
             return labelsReport(*c.open, sheet5160(), c.options);
         }},
        {"index-sheets", QStringLiteral("numbered picture index sheets"),
         "[--start N] [--count N] [--name TEXT]", false,
         [](KindContext &c) {
             // A blank name falls back to the context's appraiser, and a count below 1 makes one
             // sheet.
             return images::imageIndexSheets(c.root / "reports", c.options.start,
                                             c.options.name.isEmpty() ? c.appraiser : c.options.name,
                                             std::max(1, c.options.count));
         }},
        {"history", QStringLiteral("the appraisals ended in a date range (all dates when none is given)"),
         "[--from DATE] [--to DATE]", false,
         [](KindContext &c) -> Result<Document> {
             // A range left open reaches the first or the last appraisal ended.
             QDate from = c.options.from.isValid() ? c.options.from : QDate(1, 1, 1);
             QDate to = c.options.to.isValid() ? c.options.to : QDate(9999, 12, 31);
             auto rows = historyRows(c.root, from, to);
             if (!rows) return rows.error();
             if (rows->empty()) return Error{Err::FileNotFound, "No appraisals found in the date range....."};
             if (!c.options.from.isValid()) from = rows->front().end;
             if (!c.options.to.isValid()) to = rows->back().end;
             return historyReport(*rows, from, to);
         }},
        {"error-log", QStringLiteral("the error log"), "", false,
         [](KindContext &c) -> Result<Document> {
             platform::SystemClock clock;
             platform::ErrorLog log(c.root / "sharedfiles", clock);
             auto entries = log.entries();
             if (!entries) return entries.error();
             std::vector<QStringList> rows;
             // The six values must stay in the order of the headings below.
             for (const auto &e : *entries)
                 rows.push_back({e.when.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP")), e.error,
                                 e.message, e.program, e.lineno, e.what});
             return listingReport(QStringLiteral("Error Log"),
                                  {QStringLiteral("Date/Time"), QStringLiteral("Error"),
                                   QStringLiteral("Message"), QStringLiteral("Program"),
                                   QStringLiteral("Line"), QStringLiteral("What the user was doing")},
                                  rows);
         }},
    };
    return kinds;
}

// The match is exact, capitals included. An unknown name gives null, which callers must test
// unless the name is fixed in the code.
const ReportKind *findKind(const QString &name)
{
    for (const ReportKind &k : reportKinds())
        if (name == QLatin1String(k.name)) return &k;
    return nullptr;
}

}  // namespace reports
