// The appraisal's objects (and, when asked, its comparables) written to an
// Excel workbook (.xlsx) by the program itself: no office suite is needed.
// Texts are text cells (a value beginning with "=" is never a formula), money
// numbers in a currency format, dates dates.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>

#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}
namespace xbase {
class Table;
}

namespace importexport {

enum class ExportLayout {
    Titled,  // the object sheet as the program has always laid it out, with the appraisal's captions
    Import,  // the columns in the import's order and captions: the workbook imports elsewhere
};

struct ExportResult {
    int objects = 0;
    int comparables = 0;
    QStringList notes;  // texts a spreadsheet cell cannot hold whole
};

// Writes the workbook: the sheet "Objects", and "Comparables" with comparables.
xbase::Result<ExportResult> exportWorkbook(appraisals::OpenAppraisal &open, const std::filesystem::path &file,
                                           ExportLayout layout, bool comparables);

// The object change log (the auditobject table) written to a workbook, oldest
// change first: the 46 columns of the log viewer's Export Log (date-time,
// action, user, appraisal, appraiser, serial number, GUID, numbers, groupings,
// name, the thirteen descriptive texts, six picture paths, eight free fields,
// the five values and the quantity). The number of rows written.
xbase::Result<int> exportObjectLog(xbase::Table &log, const std::filesystem::path &file,
                                   QStringList *notes = nullptr);

}  // namespace importexport
