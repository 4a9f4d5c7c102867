// Report layouts: one UTF-8 JSON file per report, named by the report, in the
// report layouts folder; read again on every run, so replacing a file changes
// the report. Units are points (1/72 inch).
//
// {
//   "page": {"size": "Letter", "orientation": "portrait", "margins": [54, 54, 54, 54]},
//   "font": {"family": "Times New Roman", "size": 10},
//   "title": BAND, "pageHeader": BAND, "pageFooter": BAND,
//   "groups": [{"expression": "chapter", "header": BAND, "footer": BAND}],
//   "detail": BAND, "summary": BAND,
//   "columns": 1, "columnWidth": 0,   (detail bands side by side, as on label sheets)
//   "titleFirst": false,              (true: the title above the page header on the first page)
//   "subDetails": [{"alias": "objectset", "key": "serialno", "childKey": "serialno",
//                   "filter": "EXPR", "order": "EXPR",
//                   "header": BAND, "detail": BAND, "footer": BAND}],
//   "variables": [{"name": "total", "expression": "value", "kind": "sum", "resetOn": "chapter"}]
// }
// BAND: {"height": 20, "printWhen": "EXPR", "elements": [ELEMENT, ...]}
// ELEMENT: {"type": "text" | "field" | "line" | "box" | "picture" | "richtext" | "call",
//           "x", "y", "width", "height", "text", "expression", "template",
//           "stretch": true, "align": "left" | "center" | "right",
//           "font": {"family", "size", "bold", "italic"}, "printWhen": "EXPR",
//           "command": one of the five commands a layout may call}
// A "richtext" element prints the RTF its expression gives, laid out to the
// element's width, flowing onto further pages when it is longer than the room.
// Expressions are the table engine's; run values are parameters (?name), and
// ?_pageno / ?_pagetotal give the page numbers.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

#include "xbase/error.h"

namespace reports {

// The only commands a layout may call while printing.
const QStringList &allowedCommands();

struct Element {
    enum class Type { Text, Field, Line, Box, Picture, RichText, Call } type = Type::Text;
    QRectF rect;
    QString text;        // a label's text
    QString expression;  // fields, pictures (the path), print-when of a call
    QString templ;       // display template of a field ("999,999.99", "@!")
    bool stretch = false;
    Qt::Alignment align = Qt::AlignLeft;
    std::optional<QFont> font;
    QString printWhen;
    QString command;
    double lineWidth = 0.5;
};

struct Band {
    bool present = false;
    double height = 0;
    QString printWhen;
    std::vector<Element> elements;
};

struct Group {
    QString expression;
    Band header, footer;
    bool newPage = false;
};

// The rows of another open table that belong to the current record (a
// one-to-many relation), printed after its detail band: those whose childKey
// equals the record's key, passing the filter, in the order of `order` (else
// the table's own).
struct SubDetail {
    QString alias;
    QString key, childKey;
    QString filter, order;
    Band header, detail, footer;
};

struct Variable {
    QString name;
    QString expression;
    enum class Kind { Sum, Count } kind = Kind::Sum;
    QString resetOn;  // a group's expression: starts again at each of its groups
};

struct Layout {
    QString name;
    QSizeF pageSize{612, 792};             // Letter portrait
    double margins[4] = {54, 54, 54, 54};  // left, top, right, bottom
    QFont font;
    Band title, pageHeader, pageFooter, detail, summary;
    std::vector<Group> groups;
    std::vector<SubDetail> subDetails;
    std::vector<Variable> variables;
    int columns = 1;
    double columnWidth = 0;
    // The title band above the page header on the first page (a report whose
    // page header holds column captions); else the header comes first.
    bool titleFirst = false;
};

// Parses a layout; a command outside the allowed five, an unknown element type
// or bad JSON is refused with the reason.
xbase::Result<Layout> parseLayout(const QByteArray &json, const QString &name = {});
// The layout file of a report in a folder ("<name>.json").
xbase::Result<Layout> loadLayout(const std::filesystem::path &folder, const QString &name);

// The report font chosen for the installation written into every layout of the
// folder (each font's family), each file through a temporary file. Nothing is
// done for an empty face; a file that does not parse is left as it is and
// named in the result.
QStringList rewriteFonts(const std::filesystem::path &folder, const QString &face);

// The face layouts use when the appraisal names none.
inline const QString kDefaultReportFace = QStringLiteral("Times New Roman");
// The installed face a report face prints with: the metric-compatible
// Liberation faces for the Windows ones (Arial prints sans, not serif), the
// nearest of them for the rest; a face installed here as it is.
QString printedFace(const QString &face);
// "Arial (printed with Liberation Sans)", and the default for an empty one.
QString describeReportFont(const QString &face);
// Makes every Windows report face that is not installed draw with its printed
// face wherever it is named (layouts, rich-text documents, previews). Once.
void installFontSubstitutes();

}  // namespace reports
