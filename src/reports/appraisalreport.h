// The appraisal report: the chosen sections chained into one continuously
// numbered report, run twice — the first pass counts the pages and learns where
// each section and each object starts, the second lays the report out with the
// table of contents, the index and the page totals filled in.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/ui.h"
#include "reportengine/document.h"
#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}
namespace xbase {
class Table;
}

namespace reports {

// The merged documents a workspace page previews on their own.
enum class DocumentPreview { None, Title, Transmittal, Certification, Covers, Addenda };

struct ReportOptions {
    bool images = true;
    int startPages = 0;  // pages the appraiser inserts before the report (0..999)
    int endPages = 0;    // and after it
    QDate date;          // the report date; today when not valid
    bool filterSet = false;
    // With own numbering (and no sort key): the objects by their groupings,
    // then their own numbers, instead of by their own numbers alone.
    bool groupingsOrder = false;
    // A preview of one kind of document: only its sections, merged as in the
    // report; objects are not renumbered and the stored documents not touched.
    DocumentPreview only = DocumentPreview::None;
};

inline const QString kNothingToPrint = QStringLiteral(
    "No report sections are selected to print.  Tick the sections you want on the Report Settings page, then "
    "create "
    "the report again.");

struct ReportResult {
    Document document;
    int totalPages = 0;                             // the report's pages + the inserted ones
    std::vector<std::pair<QString, int>> contents;  // table-of-contents entries: caption, page
    QStringList problems;                           // missing layouts, expressions that failed
    // What the client's copy lacks that the appraiser should supply: the
    // company's or the appraiser's name, the signature of the certification.
    QStringList warnings;
    // Reminders of the run (draft mode, a filter): shown beside the preview,
    // never in a box that holds the report back.
    QStringList reminders;
    // What the PDF says about itself: title, appraiser, purpose and intended use, report date.
    PdfInfo pdf;
};

// Each object's bookmark in a report's PDF: its groupings in use (chapter,
// category, subcategory), then its number and name.
std::function<QStringList(xbase::Table &)> objectBookmarks(appraisals::OpenAppraisal &open);
// A library section's: the glossary's terms under their types, the makers by name (none for other layouts).
std::function<QStringList(xbase::Table &)> libraryBookmarks(const QString &layout);

// Those warnings for the appraisal as it stands (the report run fills them).
QStringList signingWarnings(appraisals::OpenAppraisal &open, bool multiUser);

// The layouts shipped with the program, copied into the report layouts folder
// where missing (a layout an installation changed is never replaced).
xbase::Status installLayouts(const std::filesystem::path &reportsFolder);

// Before a report: the layouts installed where missing and the appraisal's
// report font written into each. A layout that cannot be read keeps its fonts
// and goes into the error log of the shared files; the names of those are returned.
QStringList prepareLayouts(appraisals::OpenAppraisal &open, const std::filesystem::path &root);

class Runner;
// The run values every report of an appraisal shares: its title and client,
// the report date, numbering and valuation settings, the field captions, the
// banner, and the picture printed where a picture's file is missing.
void setCommonValues(Runner &runner, appraisals::OpenAppraisal &open, const QDate &date);

xbase::Result<ReportResult> runAppraisalReport(appraisals::OpenAppraisal &open,
                                               const std::filesystem::path &reportsFolder,
                                               const ReportOptions &options, platform::Ui &ui);

}  // namespace reports
