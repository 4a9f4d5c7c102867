// Every printed report of the program, in one table: its name (lower case,
// letters, digits and hyphens), what it prints, and how it is made. The
// program's menus and the command line both use it.
#pragma once

#include <QDate>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "reportengine/document.h"
#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}
namespace platform {
class Ui;
}
namespace xbase {
class Table;
}

namespace reports {

// The error of a single-category or single-subcategory report whose grouping
// has no objects ("No Objects in this category"): told apart by its number.
inline constexpr xbase::Err kNothingInCategory = xbase::Err::EndOfFile;

// What a run of a kind may be given; each kind reads what it needs.
struct KindOptions {
    QDate date;  // the report date (today when not valid)
    // Labels: the ID range (numbers, or own numbers as text), labels already
    // used on the first sheet, the month/year printed, values printed, coded.
    QString fromId, toId;
    int used = 0;
    QString month;
    bool values = true, code = false, thumbnails = false;
    // Index sheets: the first number, how many, the name printed.
    qint64 start = 1;
    int count = 1;
    QString name;
    // History: the range of the appraisals' end dates.
    QDate from, to;
    // One category or subcategory.
    QString category;
    bool images = true;
    // The single-object report: the object (its id; the first object when 0).
    qint64 object = 0;
};

struct KindContext {
    std::filesystem::path root;
    appraisals::OpenAppraisal *open = nullptr;  // the appraisal the report is of (null for none)
    platform::Ui *ui = nullptr;
    QString appraiser;  // who prints (labels of the appraiser, the history report)
    KindOptions options;
};

struct ReportKind {
    const char *name;
    QString description;
    // The kind's own options, bare when required, [bracketed] when not
    // (besides --appraisal NAME, --date YYYY-MM-DD and --pdf FILE, which every kind takes).
    const char *options;
    bool needsAppraisal = true;
    std::function<xbase::Result<Document>(KindContext &)> make;
};

// Every kind, in the order the command line lists them.
const std::vector<ReportKind> &reportKinds();
const ReportKind *findKind(const QString &name);

// ---- the pieces, for the dialogs and tests

// The sheets of labels the program prints on (US letter, inches).
struct LabelSheet {
    const char *name;  // "5160", "8167"
    int columns, rows;
    double width, height;  // a label
    double gap;            // between columns
    double left, top;      // margins
};
const LabelSheet &sheet5160();
const LabelSheet &sheet8167();
// The rectangle of label n (0-based, row by row) of a sheet, in points.
QRectF labelRect(const LabelSheet &s, int n);

// Labels of the objects from fromId to toId (numbers, or own numbers compared
// as text with own numbering), after `used` blank labels.
xbase::Result<Document> labelsReport(appraisals::OpenAppraisal &open, const LabelSheet &sheet,
                                     const KindOptions &o);

// Value coding: every object's `coded` written from its value (all objects, not
// only those printed), each under its record lock. The ids of the objects that
// could not be locked (others hold them).
xbase::Result<QStringList> codeValues(xbase::Table &object);

// "Category List" / "Subcategory List".
xbase::Result<Document> categoryList(const std::filesystem::path &root, bool subcategories);

// "Appraisal History Report": the appraisals that ended in the date range.
struct HistoryRow {
    QString appraisal, client, valueType;
    QDate start, end;
    double hours = 0;
    qint64 objects = 0;
    qint64 valueRaw = 0;  // ten-thousandths
};
xbase::Result<std::vector<HistoryRow>> historyRows(const std::filesystem::path &root, const QDate &from,
                                                   const QDate &to);
xbase::Result<Document> historyReport(const std::vector<HistoryRow> &rows, const QDate &from,
                                      const QDate &to);

// The working copy of the report's body (a worksheet), the object summary,
// and the detail report of one category or subcategory (with or without
// pictures), each from its layout of the report layouts folder.
xbase::Result<Document> workingCopy(appraisals::OpenAppraisal &open,
                                    const std::filesystem::path &reportsFolder, const QDate &date);
xbase::Result<Document> objectSummary(appraisals::OpenAppraisal &open,
                                      const std::filesystem::path &reportsFolder, const QDate &date);
// An empty Document (no pages) when no object is in the category.
xbase::Result<Document> singleCategoryReport(appraisals::OpenAppraisal &open,
                                             const std::filesystem::path &reportsFolder,
                                             const QString &category, bool subcategory, bool images,
                                             const QDate &date);

}  // namespace reports
