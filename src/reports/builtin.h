// The layouts built into the program (not files of the report layouts folder).
#pragma once

#include <QDate>
#include <filesystem>
#include <memory>
#include <vector>

#include "reportengine/document.h"
#include "reportengine/layout.h"

namespace appraisals {
class OpenAppraisal;
}
namespace images {
struct FolderChange;
}
namespace objects {
struct LibraryEntry;
}
namespace xbase {
class Table;
}

namespace reports {

// A layout compiled into the program: "singleobject", "verify",
// "imagesummaryalone", "imagesummary1alone", "todo", "stats2", "AppraisalReport".
xbase::Result<Layout> builtinLayout(const QString &name);

// The current object on its own page(s): values, groupings, the descriptive
// fields that are not empty, three pictures, four flex fields.
xbase::Result<Document> singleObjectReport(appraisals::OpenAppraisal &open, const QDate &date = {});
// "Appraisal Verification Report": the rows of the quality check's verify table.
xbase::Result<Document> verifyReport(appraisals::OpenAppraisal &open, xbase::Table &verify);
// The "More Images" pictures on their own, two or nine to a page (p_images_f).
xbase::Result<Document> moreImagesReport(appraisals::OpenAppraisal &open, const QDate &reportDate);
// "TO DO REPORT": the appraisal's tasks.
xbase::Result<Document> todoReport(appraisals::OpenAppraisal &open);
// Objects and completed objects by appraiser, with totals ("Not Assigned" for none).
xbase::Result<Document> appraiserStatistics(appraisals::OpenAppraisal &open);

// Layouts of the report layouts folder that print rows the program makes:
// the picture links relinking could not fix ("foldererror"), numbered picture
// index sheets ("imagesheets": `count` sheets from `start`, each with the
// appraiser's name), and one comparable of the comparable library ("onecomparable").
xbase::Result<Document> folderErrorReport(const std::filesystem::path &reportsFolder,
                                          const std::vector<images::FolderChange> &rows,
                                          const QString &newFolder);
xbase::Result<Document> imageIndexSheets(const std::filesystem::path &reportsFolder, qint64 start,
                                         const QString &name, int count);
// A scratch table of comparables as the comparable layouts print them, and one entry written into it.
xbase::Result<std::unique_ptr<xbase::Table>> comparableRows(const std::filesystem::path &folder,
                                                            const char *name);
xbase::Status appendComparableRow(xbase::Table &rows, const objects::LibraryEntry &entry);
xbase::Result<Document> oneComparableReport(const std::filesystem::path &reportsFolder,
                                            const objects::LibraryEntry &entry);

// The reference libraries, printed and previewed from the report layouts folder:
// the glossary library (every type, or one), an appraisal's built glossary and
// artist/maker list, and one library document merged with the appraisal.
xbase::Result<Document> glossaryLibraryReport(const std::filesystem::path &reportsFolder,
                                              xbase::Table &library, const QString &onlyType = {});
xbase::Result<Document> glossaryPreview(appraisals::OpenAppraisal &open,
                                        const std::filesystem::path &reportsFolder);
xbase::Result<Document> makerPreview(appraisals::OpenAppraisal &open,
                                     const std::filesystem::path &reportsFolder);
xbase::Result<Document> documentPreview(const std::filesystem::path &reportsFolder,
                                        const QString &description, const QString &mergedText);

// "Customer Report": the client record of the appraisal, with a page header
// and "Page n" at the foot.
Layout customerLayout();

// "Merge Code List": every merge code offered to the user, with its text.
xbase::Result<Document> mergeCodeList();

}  // namespace reports
