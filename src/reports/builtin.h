// The layouts built into the program (not files of the report layouts folder).
#pragma once

#include "reports/engine/layout.h"

namespace reports {

// "Customer Report": the client record of the appraisal, with a page header
// and "Page n" at the foot.
Layout customerLayout();

}  // namespace reports
