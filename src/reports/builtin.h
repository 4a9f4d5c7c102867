// The layouts built into the program (not files of the report layouts folder).
#pragma once

#include "reports/engine/document.h"
#include "reports/engine/layout.h"

namespace reports {

// "Customer Report": the client record of the appraisal, with a page header
// and "Page n" at the foot.
Layout customerLayout();

// "Merge Code List": every merge code offered to the user, with its text.
xbase::Result<Document> mergeCodeList();

}  // namespace reports
