// The layouts built into the program (not files of the report layouts folder).
#pragma once

#include <QDate>

#include "reports/engine/document.h"
#include "reports/engine/layout.h"

namespace appraisals {
class OpenAppraisal;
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

// "Customer Report": the client record of the appraisal, with a page header
// and "Page n" at the foot.
Layout customerLayout();

// "Merge Code List": every merge code offered to the user, with its text.
xbase::Result<Document> mergeCodeList();

}  // namespace reports
