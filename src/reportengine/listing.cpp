/*
 * Prints a table of plain strings by storing it and running a report over it. The rows go into a
 * temporary table with fields c0, c1 and so on, a layout for just that table is built as JSON and
 * put through parseLayout like one from a file, and a Runner prints it in two passes. The first
 * failure on the way is returned instead of a Document. The temporary folder and the table last
 * until the function returns, which is after the run.
 */
#include "reportengine/listing.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "reportengine/layout.h"
#include "reportengine/runner.h"
#include "reportengine/scratch.h"
#include "store/codepage.h"
#include "store/record.h"

namespace reports {

namespace {

xbase::Value textValue(const QString &s)
{
    return xbase::Value::text(store::encodeText(s));
}

}  // namespace

xbase::Result<Document> listingReport(const QString &title, const QStringList &headings,
                                      const std::vector<QStringList> &rows)
{
    // At least one column, so the width is never divided by zero and the table has a field even
    // without headings.
    const int n = std::max<int>(1, int(headings.size()));
    QTemporaryDir dir;
    QString fields;
    for (int i = 0; i < n; ++i)
        fields += (i ? QStringLiteral(", ") : QString()) + QStringLiteral("c%1 M").arg(i);
    auto t = scratch(std::filesystem::path(dir.path().toStdString()), "listing",
                     fields.toLatin1().constData(), {});
    if (!t) return t.error();
    for (const QStringList &row : rows) {
        store::RecordWriter w(**t);
        // The headings set the number of columns: a short row is filled up with empty cells, and
        // cells beyond the last heading are left out.
        for (int i = 0; i < n; ++i) w.text("c" + std::to_string(i), row.value(i));
        XB_TRY(w.append());
    }
    // Five columns turn the page: landscape Letter less two margins of 36 is 792 - 72 = 720
    // points, so 144 a column, against 504 / 4 = 126 for four upright. From nine columns on the
    // type drops to 7 points.
    const bool wide = n > 4;
    const double width = wide ? 720 : 504;
    const double column = width / n;
    const double size = n > 8 ? 7 : 9;
    auto text = [](double x, double y, double w, const QString &s, double size, bool bold) {
        return QJsonObject{{"type", "text"},
                           {"x", x},
                           {"y", y},
                           {"width", w},
                           {"height", size + 5},
                           {"text", s},
                           {"font", QJsonObject{{"family", "Arial"}, {"size", size}, {"bold", bold}}}};
    };
    QJsonArray header{text(0, 0, width * 0.7, title, 14, true),
                      QJsonObject{{"type", "field"},
                                  {"x", width * 0.7},
                                  {"y", 2},
                                  {"width", width * 0.3},
                                  {"height", 14},
                                  {"align", "right"},
                                  {"expression", "?_printdate"},
                                  {"font", QJsonObject{{"family", "Arial"}, {"size", 9}}}}};
    QJsonArray detail;
    for (int i = 0; i < n; ++i) {
        // Each box is 2 points narrower than its column, which keeps neighbours apart. The
        // headings stand at 26, under the title, whose box is 14 + 5 = 19 high.
        header.append(text(i * column, 26, column - 2, headings.value(i), size, true));
        detail.append(QJsonObject{{"type", "field"},
                                  {"x", i * column},
                                  {"y", 1},
                                  {"width", column - 2},
                                  {"height", size + 4},
                                  {"expression", QStringLiteral("c%1").arg(i)},
                                  {"stretch", true},
                                  {"font", QJsonObject{{"family", "Arial"}, {"size", size}}}});
    }
    // At size 9 the rule lies at 41, just under the heading boxes that end at 26 + 14 = 40, in a
    // band 45 high.
    header.append(QJsonObject{{"type", "line"},
                              {"x", 0},
                              {"y", 26 + size + 6},
                              {"width", width},
                              {"height", 0},
                              {"lineWidth", 0.5}});
    const QJsonObject layout{
        {"page", QJsonObject{{"size", "Letter"},
                             {"orientation", wide ? "landscape" : "portrait"},
                             {"margins", QJsonArray{36, 36, 36, 36}}}},
        {"font", QJsonObject{{"family", "Arial"}, {"size", size}}},
        {"pageHeader", QJsonObject{{"height", 26 + size + 10}, {"elements", header}}},
        {"detail", QJsonObject{{"height", size + 6}, {"elements", detail}}},
        {"pageFooter",
         QJsonObject{{"height", 20},
                     {"elements",
                      QJsonArray{QJsonObject{{"type", "field"},
                                             {"x", 0},
                                             {"y", 4},
                                             {"width", width},
                                             {"height", 14},
                                             {"align", "center"},
                                             {"expression", "'Page ' + LTRIM(STR(?_pageno))"},
                                             {"font", QJsonObject{{"family", "Arial"}, {"size", 9}}}}}}}}};
    auto l = parseLayout(QJsonDocument(layout).toJson(), QStringLiteral("listing"));
    if (!l) return l.error();
    Runner runner;
    runner.setValue("_printdate", textValue(QDate::currentDate().toString(QStringLiteral("MMMM d, yyyy"))));
    // The run is to begin at the first row, not wherever the appends left the table.
    XB_TRY((*t)->goTop());
    std::vector<ChainEntry> chain{{*l, t->get(), {}, true, false}};
    return runner.runTwoPass(chain);
}

}  // namespace reports
