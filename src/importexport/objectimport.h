// Objects from a CSV or tab-separated file: read in a fixed column order,
// checked row by row (a row that cannot be read whole is named by its line and
// not imported), appended as new objects of the open appraisal, logged so the
// last import can be undone.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}
namespace platform {
class Clock;
}

namespace importexport {

struct ImportColumn {
    const char *field;    // the object field it fills
    const char *caption;  // the preview's heading
    enum class Kind { Text, Memo, Date, Money, Integer, Weight } kind;
    int width = 0;  // text columns: the most characters the field holds
};
// The 47 columns in the file's order.
const std::vector<ImportColumn> &importColumns();

struct ImportRow {
    int line = 0;                 // where the row starts in the file
    std::vector<QString> values;  // one per column, as read
};
struct ImportProblem {
    int line = 0;
    QString reason;
};
struct ImportFile {
    std::vector<ImportRow> rows;          // rows that read whole, to import
    std::vector<ImportProblem> problems;  // rows that will not be imported, and why
    int rowsRead = 0;                     // rows read from the file (a header row counts)
    char delimiter = ',';
};

// Reads the file's bytes (comma or tab, as the first line shows; quotes,
// doubled quotes and line breaks inside fields; UTF-8 with or without a
// byte-order mark, or Windows-1252). With headerRow the first row is passed over.
ImportFile readImport(const QByteArray &bytes, bool headerRow);

struct ImportResult {
    int imported = 0;
    qint64 startSn = 0, endSn = 0;
    int newGroupings = 0;  // chapters, categories and subcategories added to the lists
};
// Appends the rows as new objects of the open appraisal: each the next free
// object number and serial number, a GUID of its own, the index copies of its
// long texts; with `calculate`, an object without a value takes quantity ×
// value each (for every value that has a value each). The groupings the rows
// name are added to the lists; the import is logged.
xbase::Result<ImportResult> importRows(appraisals::OpenAppraisal &open, const std::vector<ImportRow> &rows,
                                       int rowsRead, const platform::Clock &clock, bool calculate);
// Whether the appraisal calculates any value from quantity × value each.
bool calculatesValues(appraisals::OpenAppraisal &open);

struct ImportLogRow {
    std::uint32_t recno = 0;
    QDateTime when;
    QString appraisal;
    int objects = 0;
    qint64 startSn = 0, endSn = 0;
};
// The newest logged import into the appraisal (by folder name).
xbase::Result<std::optional<ImportLogRow>> lastImport(const std::filesystem::path &sharedFolder,
                                                      const QString &appraisal);
// Removes the objects that import added (its serial numbers, nothing added
// later) and its log row; the number of objects removed.
xbase::Result<int> undoImport(appraisals::OpenAppraisal &open, const std::filesystem::path &sharedFolder,
                              const ImportLogRow &row);

}  // namespace importexport
