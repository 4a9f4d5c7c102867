// The layouts built into the program (not files of the report layouts folder).
#pragma once

#include <QDate>
#include <filesystem>
#include <memory>
#include <vector>

#include "reportengine/builtin.h"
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
