// "Check Quality": groupings, zero values, broken image links and trailing blank
// lines, with the issues written to the shared issue list (verify).
#pragma once

#include <QString>
#include <filesystem>
#include <vector>

#include "platform/clock.h"
#include "platform/ui.h"
#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}

namespace workspace {

struct QualityChecks {
    bool groupings = true, zeroValue = true, images = true, blankLines = true;
    // Merge codes of the printed documents that have nothing to print.
    bool documents = true;
};

struct QualityIssue {
    qint64 id = 0;
    QString idOwn;
    QString error;
};

// Runs the ticked checks over the open appraisal, writes the issue list, stamps
// customer.last_ver and tells the user the outcome. A grouping that objects use
// but its table lacks is added once, and reported for every object using it.
xbase::Result<std::vector<QualityIssue>> checkQuality(appraisals::OpenAppraisal &open,
                                                      const QualityChecks &checks, const QString &appraiser,
                                                      platform::Ui &ui, const platform::Clock &clock);

}  // namespace workspace
