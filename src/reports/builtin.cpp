/*
 * Produces small stand-alone printouts: object, image, to-do and statistics reports, library and
 * document previews, and a merge code list. Rows that need selecting, sorting or computing first
 * go into a temporary table under a QTemporaryDir; otherwise the table is printed as it is. That
 * table and a layout, which is composed here as JSON, looked up by name or read from the reports
 * folder, go as a one-entry chain to Runner::runTwoPass, which returns the document. The chain
 * holds bare pointers, so the temporary table and its directory must live until the run has
 * returned. The customer form is only composed here, not run.
 */
#include "reports/builtin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QFile>
#include <map>

#include "appraisals/open.h"
#include "images/tools.h"
#include "merge/mergecodes.h"
#include "objects/comparables.h"
#include "reportengine/runner.h"
#include "reportengine/scratch.h"
#include "reports/appraisalreport.h"
#include "store/codepage.h"
#include "store/record.h"
#include "xbase/field.h"
#include "xbase/table.h"

namespace reports {

namespace {

// The box is 6 higher than the font size: 16 at the default size 10, which matches the 16 that
// customerLayout moves down per row, and 20 for the size 14 heading.
QJsonObject text(double x, double y, double w, const QString &t, bool bold = false, double size = 10,
                 const QString &align = QStringLiteral("left"))
{
    return {{"type", "text"},
            {"x", x},
            {"y", y},
            {"width", w},
            {"height", size + 6},
            {"text", t},
            {"align", align},
            {"font", QJsonObject{{"family", "Arial"}, {"size", size}, {"bold", bold}}}};
}

// Height and font are fixed, so only position, width and content vary. With templ left out the
// template is an empty string.
QJsonObject field(double x, double y, double w, const QString &expr, bool stretch = false,
                  const QString &templ = {})
{
    return {{"type", "field"},
            {"x", x},
            {"y", y},
            {"width", w},
            {"height", 14},
            {"expression", expr},
            {"stretch", stretch},
            {"template", templ},
            {"font", QJsonObject{{"family", "Arial"}, {"size", 10}}}};
}

// A horizontal line is an element of height 0 whose thickness comes from lineWidth. The default
// 504 spans the printable width of a Letter page: 612 points less the two side margins of 54.
QJsonObject rule(double y, double w = 504, double width = 1)
{
    return {{"type", "line"}, {"x", 0}, {"y", y}, {"width", w}, {"height", 0}, {"lineWidth", width}};
}

}  // namespace

// Builds the one-record customer form from top to bottom. y is a running cursor: each element is
// placed at its current value, then it moves on, so inserting or removing a row shifts what
// follows, and the final value becomes the height of the detail band.
Layout customerLayout()
{
    QJsonArray detail;
    double y = 0;
    constexpr double cap = 110;
    // One caption and one field across the full width. With capWidth 110 the right-aligned caption
    // ends at 102, the field starts at 110 and is 394 wide, which leaves a gap of 8 and ends at
    // 504. It moves y itself, so callers must not do so again.
    auto row = [&](const QString &caption, const QString &expr, double capWidth = 110, bool stretch = false,
                   const QString &templ = {}) {
        detail.append(text(0, y, capWidth - 8, caption, true, 10, QStringLiteral("right")));
        detail.append(field(capWidth, y, 504 - capWidth, expr, true, templ));
        (void)stretch;
        y += 16;
    };
    row("Customer Id:", "customerid");
    row("First Name:", "firstname");
    row("Last Name:", "lastname");
    row("Company:", "company");
    row("Address1:", "address1");
    row("Address2:", "address2");
    // City, state and zip share one line, so they are placed by hand at the same y, and y moves
    // only after the last of them. The x values must be kept apart by hand too: the city field
    // ends at 260 and the state caption starts at 262.
    detail.append(text(0, y, cap - 8, "City:", true, 10, "right"));
    detail.append(field(cap, y, 150, "city"));
    detail.append(text(262, y, 58, "State:", true, 10, "right"));
    detail.append(field(324, y, 30, "state"));
    detail.append(text(354, y, 36, "Zip:", true, 10, "right"));
    detail.append(field(394, y, 100, "zip"));
    y += 16;
    row("Country:", "country");
    row("Nickname:", "contname");
    row("Phone1:", "phone1");
    row("Phone2:", "phone2");
    row("Fax:", "fax");
    row("Title:", "conttitle");
    row("Email:", "email");
    row("Website:", "website");
    row("Comment:", "comment");
    detail.append(text(0, y, cap - 8, "Date Start:", true, 10, "right"));
    detail.append(field(cap, y, 100, "datestart"));
    detail.append(text(240, y, 80, "Date End:", true, 10, "right"));
    detail.append(field(324, y, 100, "dateend"));
    y += 16;
    detail.append(text(0, y, cap - 8, "Rate:", true, 10, "right"));
    // The expression makes its own dollar text: STR pads the number to 12 characters with 2
    // decimals and ALLTRIM strips the padding, so 75 prints as $75.00. The fee beside it is
    // formatted through a template instead.
    detail.append(field(cap, y, 100, "'$' + ALLTRIM(STR(rate, 12, 2))"));
    detail.append(text(240, y, 80, "Fee:", true, 10, "right"));
    detail.append(field(324, y, 150, "fee", false, "$99,999,999.99"));
    // 24 instead of the usual 16 leaves a gap of 8 between the customer's data and the property's.
    y += 24;
    // The captions from here on are longer, so the caption column grows from 110 to 150 and the
    // fields shrink to 354.
    const double wide = 150;
    row("Appraisal Use:", "capp_use", wide);
    row("Type of Property:", "cprop_type", wide);
    row("Name of Property:", "cprop_name", wide);
    row("Address of Property:", "cprop_add", wide);
    row("Address of Property 2:", "cprop_add2", wide);
    detail.append(text(0, y, wide - 8, "City:", true, 10, "right"));
    detail.append(field(wide, y, 130, "cprop_city"));
    detail.append(text(270, y, 54, "State:", true, 10, "right"));
    detail.append(field(328, y, 26, "cprop_st"));
    detail.append(text(352, y, 78, "Postal Code:", true, 10, "right"));
    detail.append(field(434, y, 70, "cprop_zip"));
    y += 16;
    row("Appraisal Purpose:", "cpurp", wide);
    row("Intended Use:", "cint_use", wide);
    row("Intended Users:", "cint_usr", wide, true);
    row("Premise of Value:", "cpremise", wide);
    row("Overall Condition:", "m_ocond", wide, true);
    // A short thin divider ahead of the notes. It is drawn 4 below the cursor, and the 12 added
    // next puts the notes 8 under it.
    detail.append(rule(y + 4, 120, 0.5));
    y += 12;
    row("Notes:", "note", wide, true);

    // y has reached 500 by now and is used as the detail height, so this object has to be built
    // after the last row has been added.
    const QJsonObject layout{
        {"page", QJsonObject{{"size", "Letter"}, {"margins", QJsonArray{54, 54, 54, 54}}}},
        {"font", QJsonObject{{"family", "Arial"}, {"size", 10}}},
        {"pageHeader",
         QJsonObject{{"height", 44},
                     {"elements", QJsonArray{rule(0, 504, 2), text(0, 6, 300, "Customer Report", true, 14),
                                             field(354, 10, 150, "DTOC(DATE())"), rule(32, 504, 1)}}}},
        {"detail", QJsonObject{{"height", y}, {"elements", detail}}},
        {"pageFooter",
         QJsonObject{{"height", 20},
                     {"elements",
                      QJsonArray{QJsonObject{{"type", "field"},
                                             {"x", 0},
                                             {"y", 4},
                                             {"width", 504},
                                             {"height", 14},
                                             {"align", "center"},
                                             {"expression", "'Page ' + LTRIM(STR(?_pageno))"},
                                             {"font", QJsonObject{{"family", "Arial"}, {"size", 9}}}}}}}}};
    // The JSON goes through the ordinary layout parser. If that refuses it, the caller receives an
    // empty Layout and no error, so a mistake in the elements above shows up as a blank form.
    auto l = parseLayout(QJsonDocument(layout).toJson(), QStringLiteral("customer"));
    return l ? *l : Layout{};
}

xbase::Result<Document> mergeCodeList()
{
    // Declared before the table, so it is destroyed after it: the table is released before the
    // directory holding its file is removed.
    QTemporaryDir dir;
    const std::filesystem::path p = std::filesystem::path(dir.path().toStdString()) / "mergecodes.dbf";
    XB_TRY(xbase::Table::create(p, *xbase::parseFieldList("code C(50), desc C(50)")));
    auto t = xbase::Table::open(p, xbase::OpenMode::Exclusive);
    if (!t) return t.error();
    // The numbers 0 and 1 are field positions and follow the field list above, code first and desc
    // second. The first append that fails ends the report with its error.
    for (const merge::Code &c : merge::listedCodes())
        XB_TRY((*t)->append({{0, xbase::Value::text(store::encodeText(c.code))},
                             {1, xbase::Value::text(store::encodeText(c.desc))}}));
    // Makes both the column captions and the data cells, so the two share x positions and font.
    // Captions sit at y 34 in the page header, below the title, and fields at y 1 in the detail
    // band. At size 10 a cell is 14 high, so a caption ends at 48, just above the line at 52.
    auto cell = [](double x, double w, const QString &expr, bool field, double size, bool bold) {
        QJsonObject o{{"type", field ? "field" : "text"},
                      {"x", x},
                      {"y", field ? 1 : 34},
                      {"width", w},
                      {"height", size + 4},
                      {"font", QJsonObject{{"family", "Courier New"}, {"size", size}, {"bold", bold}}}};
        o.insert(field ? "expression" : "text", expr);
        return o;
    };
    const QJsonObject layout{
        {"font", QJsonObject{{"family", "Courier New"}, {"size", 10}}},
        {"pageHeader",
         QJsonObject{{"height", 56},
                     {"elements",
                      QJsonArray{QJsonObject{{"type", "text"},
                                             {"x", 0},
                                             {"y", 0},
                                             {"width", 504},
                                             {"height", 22},
                                             {"text", "Merge Code List"},
                                             {"font", QJsonObject{{"family", "Courier New"}, {"size", 16}}}},
                                 cell(0, 252, "Merge Code", false, 10, true),
                                 cell(252, 306, "Field Name", false, 10, true), rule(52, 504, 0.5)}}}},
        {"detail", QJsonObject{{"height", 14},
                               {"elements", QJsonArray{cell(0, 252, "code", true, 10, false),
                                                       cell(252, 252, "desc", true, 10, false)}}}},
        {"pageFooter",
         QJsonObject{{"height", 20},
                     {"elements", QJsonArray{QJsonObject{
                                      {"type", "field"},
                                      {"x", 0},
                                      {"y", 4},
                                      {"width", 504},
                                      {"height", 14},
                                      {"align", "center"},
                                      {"expression", "'Page ' + LTRIM(STR(?_pageno))"},
                                      {"font", QJsonObject{{"family", "Courier New"}, {"size", 9}}}}}}}}};
    auto l = parseLayout(QJsonDocument(layout).toJson(), QStringLiteral("merge_code_list"));
    if (!l) return l.error();
    std::vector<ChainEntry> chain{{*l, t->get(), {}, true, false}};
    Runner runner;
    return runner.runTwoPass(chain);
}

namespace {

// One built-in layout over a table, both passes, with the appraisal's run values.
xbase::Result<Document> runBuiltin(appraisals::OpenAppraisal &open, const QString &name, xbase::Table *table,
                                   const QDate &date = {},
                                   const std::map<std::string, xbase::Value> &extra = {})
{
    // An unknown layout name comes back as an error before anything is run.
    auto layout = builtinLayout(name);
    if (!layout) return layout.error();
    Runner runner;
    // An invalid date, which is also the default argument, means today.
    setCommonValues(runner, open, date.isValid() ? date : QDate::currentDate());
    for (const auto &[k, v] : extra) runner.setValue(k, v);
    std::vector<ChainEntry> chain{{*layout, table, {}, true, false}};
    return runner.runTwoPass(chain);
}

}  // namespace

// Prints just the object the table stands on, by copying that single row to a temporary table and
// running the layout over the copy. The appraisal's own table is left on the record it started
// from.
xbase::Result<Document> singleObjectReport(appraisals::OpenAppraisal &open, const QDate &date)
{
    xbase::Table *object = open.table("object");
    // At either end of the table there is no current record, so there would be no number to select
    // the row by.
    if (!object || object->eof() || object->bof())
        return xbase::Error{xbase::Err::EndOfFile, "There is no current object to print"};
    // Remembered because the copy walks through the table. The number serves twice: to pick the
    // row and to find the way back.
    const std::uint32_t current = object->recno();
    QTemporaryDir dir;
    auto one = copyRows(std::filesystem::path(dir.path().toStdString()), "singleobject", object, {},
                        [current](xbase::Table &t) { return t.recno() == current; }, {});
    // Comes before the check of the copy's result, so that the user's current object is restored
    // even when copying failed.
    XB_TRY(object->go(current));
    if (!one) return one.error();
    return runBuiltin(open, QStringLiteral("singleobject"), one->get(), date);
}

// The caller's table is printed directly, without a copy, and the report date is today.
xbase::Result<Document> verifyReport(appraisals::OpenAppraisal &open, xbase::Table &verify)
{
    return runBuiltin(open, QStringLiteral("verify"), &verify);
}

xbase::Result<Document> moreImagesReport(appraisals::OpenAppraisal &open, const QDate &reportDate)
{
    xbase::Table *images = open.table("appraisalimages");
    if (!images) return xbase::Error{xbase::Err::FileNotFound, "The appraisal's images are not open"};
    // Decides which object number the images are sorted by: the appraiser's own numbers or the
    // program's.
    const bool own = store::firstRecordFlag(open.table("preferences"), "use_number");
    QTemporaryDir dir;
    // In the order of the objects they show.
    auto rows = copyRows(std::filesystem::path(dir.path().toStdString()), "imagesalone", images, {}, {},
                         [own](xbase::Table &t) {
                             // Own numbers are text and compare without regard to case. The others
                             // go through sortNumber to become a sortable text key, because plain
                             // digits would put 10 before 9. An image without a link counts as 0
                             // or as empty text.
                             store::RecordReader r(t);
                             if (own) return r.text("obj_link_o").value_or({}).toUpper();
                             return sortNumber(r.integer("obj_link").value_or(0));
                         });
    if (!rows) return rows.error();
    // A title of nothing but blanks counts as unset, and the heading falls back to More Images.
    const QString title = store::firstRecordText(open.table("preferences"), "img_title").trimmed();
    // The flag in the preferences selects between the two image layouts; rows and title are the
    // same for both.
    const bool nine = store::firstRecordFlag(open.table("preferences"), "p_images_f");
    return runBuiltin(
        open, nine ? QStringLiteral("imagesummary1alone") : QStringLiteral("imagesummaryalone"), rows->get(),
        reportDate,
        {{"_imagestitle",
          xbase::Value::text(store::encodeText(title.isEmpty() ? QStringLiteral("More Images") : title))}});
}

xbase::Result<Document> todoReport(appraisals::OpenAppraisal &open)
{
    xbase::Table *todo = open.table("todo");
    if (!todo) return xbase::Error{xbase::Err::FileNotFound, "The appraisal's to-do list is not open"};
    return runBuiltin(open, QStringLiteral("todo"), todo);
}

// Counts in one walk over the objects, then writes one row per appraiser to a scratch table for
// the layout. Records reading "Lee", "LEE " with complete set, and a blank name give two rows: a
// blank one with 1 and 0, and Lee with 2 and 1.
xbase::Result<Document> appraiserStatistics(appraisals::OpenAppraisal &open)
{
    xbase::Table *object = open.table("object");
    if (!object) return xbase::Error{xbase::Err::FileNotFound, "The appraisal's objects are not open"};
    // Per appraiser (trimmed, any case): objects assigned and completed.
    struct Counts {
        QString name;
        qint64 count = 0, complete = 0;
    };
    // Keyed by the upper-case name, which merges spellings that differ in case and also gives the
    // order of the printed rows.
    std::map<QString, Counts> by;
    XB_TRY(object->goTop());
    while (!object->eof()) {
        store::RecordReader r(*object);
        const QString who = r.text("appraiser").value_or({}).trimmed();
        Counts &c = by[who.toUpper()];
        // The first spelling met is the one printed. Objects without an appraiser share the empty
        // key and keep an empty name.
        if (c.name.isEmpty()) c.name = who;
        ++c.count;
        if (r.logical("complete").value_or(false)) ++c.complete;
        XB_TRY(object->skip(1));
    }
    QTemporaryDir dir;
    auto stats = scratch(std::filesystem::path(dir.path().toStdString()), "stats",
                         "appraiser C(35), count N(8,0), complete N(8,0)", {});
    if (!stats) return stats.error();
    // Field names and widths here must agree with the field list given to scratch.
    for (const auto &[key, c] : by)
        XB_TRY(store::RecordWriter(**stats)
                   .text("appraiser", c.name)
                   .number("count", double(c.count))
                   .number("complete", double(c.complete))
                   .append());
    return runBuiltin(open, QStringLiteral("stats2"), stats->get());
}

// ---- rows the program makes, printed by layouts of the report layouts folder

namespace {

xbase::Value textValue(const QString &s)
{
    return xbase::Value::text(store::encodeText(s));
}

}  // namespace

// ---- reference libraries

xbase::Result<Document> glossaryLibraryReport(const std::filesystem::path &reportsFolder,
                                              xbase::Table &library, const QString &onlyType)
{
    QTemporaryDir dir;
    // Normalised once, in the same way as each row's type below, so the comparison ignores case
    // and outer blanks. A blank filter selects the whole library.
    const QString wanted = onlyType.trimmed().toUpper();
    auto rows = copyRows(
        std::filesystem::path(dir.path().toStdString()), "glossarylib", &library, {"type", "term", "define"},
        [&wanted](xbase::Table &t) {
            return wanted.isEmpty() ||
                   store::RecordReader(t).text("type").value_or({}).trimmed().toUpper() == wanted;
        },
        [](xbase::Table &t) {
            // Padding the type to 40 keeps the types apart in the joined key. Without it ART with
            // ZINC and ARTS with BOWL would compare as ARTZINC and ARTSBOWL, and ARTS would come
            // first; with it the blank after ART sorts ahead of the S.
            store::RecordReader r(t);
            return r.text("type").value_or({}).trimmed().toUpper().leftJustified(40) +
                   r.text("term").value_or({}).trimmed().toUpper();
        });
    if (!rows) return rows.error();
    return runFolderLayout(
        reportsFolder, QStringLiteral("glossarylib"), rows->get(),
        {{"_printdate", textValue(QDate::currentDate().toString(QStringLiteral("MMMM d, yyyy")))}},
        QStringLiteral("Glossary"), libraryBookmarks(QStringLiteral("glossarylib")));
}

namespace {

// Shared by the glossary and maker previews: a sorted copy of one of the appraisal's tables,
// printed through a layout from the reports folder with the appraisal's run values. The key
// function alone sets the order of the rows.
xbase::Result<Document> appraisalListPreview(appraisals::OpenAppraisal &open,
                                             const std::filesystem::path &reportsFolder, const char *table,
                                             const QString &layout, const char *titleField,
                                             const QString &fallbackTitle,
                                             const std::function<QString(xbase::Table &)> &key)
{
    xbase::Table *t = open.table(table);
    if (!t)
        return xbase::Error{xbase::Err::FileNotFound,
                            std::string("The appraisal's ") + table + " table is not open"};
    QTemporaryDir dir;
    auto rows = copyRows(std::filesystem::path(dir.path().toStdString()), table, t, {}, {}, key);
    if (!rows) return rows.error();
    // Has to come before loading, so that a shipped layout missing from the folder is there to be
    // read.
    XB_TRY(installLayouts(reportsFolder));
    auto l = loadLayout(reportsFolder, layout);
    if (!l) return l.error();
    Runner runner;
    setCommonValues(runner, open, QDate::currentDate());
    const QString title = store::firstRecordText(open.table("preferences"), titleField);
    // titleField is used twice: as the preferences field that holds the heading and, with an
    // underscore in front, as the name the layout reads it by. For ti_glo that is _ti_glo.
    runner.setValue(std::string("_") + titleField, textValue(title.isEmpty() ? fallbackTitle : title));
    XB_TRY((*rows)->goTop());
    std::vector<ChainEntry> chain{{*l, rows->get(), {}, true, false}};
    return runner.runTwoPass(chain);
}

}  // namespace

// Terms are grouped by type and sorted within it, ignoring case.
xbase::Result<Document> glossaryPreview(appraisals::OpenAppraisal &open,
                                        const std::filesystem::path &reportsFolder)
{
    return appraisalListPreview(open, reportsFolder, "glossary", QStringLiteral("glossarypreview"), "ti_glo",
                                QStringLiteral("Glossary"), [](xbase::Table &t) {
                                    store::RecordReader r(t);
                                    return r.text("type").value_or({}).toUpper() +
                                           r.text("term").value_or({}).toUpper();
                                });
}

xbase::Result<Document> makerPreview(appraisals::OpenAppraisal &open,
                                     const std::filesystem::path &reportsFolder)
{
    return appraisalListPreview(open, reportsFolder, "maker", QStringLiteral("makerpreview"), "ti_maker",
                                QStringLiteral("Artist/Maker Report Section"), [](xbase::Table &t) {
                                    return store::RecordReader(t).text("term").value_or({}).toUpper();
                                });
}

// Wraps the text in a table of one row, since a layout prints records. The text must already be
// merged; no codes are replaced here. The content is a memo field, so its length is not bound by a
// field width, while descriptio has the ten letters a dbf field name allows.
xbase::Result<Document> documentPreview(const std::filesystem::path &reportsFolder,
                                        const QString &description, const QString &mergedText)
{
    QTemporaryDir dir;
    auto t = scratch(std::filesystem::path(dir.path().toStdString()), "doclibpreview",
                     "descriptio C(60), content M", {});
    if (!t) return t.error();
    XB_TRY(store::RecordWriter(**t).text("descriptio", description).text("content", mergedText).append());
    return runFolderLayout(reportsFolder, QStringLiteral("doclibpreview"), t->get(), {});
}

}  // namespace reports
