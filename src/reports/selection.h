// The report-selection page's rules: the question asked when a section whose
// data is empty is ticked, the note for formats that print comparables and
// sets inside the detail, and "use these selections for future reports".
#pragma once

#include <QString>
#include <filesystem>
#include <optional>

#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}

namespace reports {

struct SectionQuestion {
    QString text, title;
    bool yesNo = true;  // false: a notice only, the tick stays
};

// What to ask when the section switch `field` is ticked: nothing when its data
// is there.
std::optional<SectionQuestion> questionForSection(appraisals::OpenAppraisal &open, const char *field);

// Formats E, F and G print comparables and set details inside the object
// detail: the note shown when their own section is ticked.
std::optional<SectionQuestion> insideDetailNote(const QString &format, const char *field);

// The section switches copied into the template preferences, so new appraisals
// start with them (comparables and set details start off there).
xbase::Status saveSelectionsAsDefaults(appraisals::OpenAppraisal &open, const std::filesystem::path &root);

}  // namespace reports
