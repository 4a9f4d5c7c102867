// The steps of the update commands over the Ui: the server asked for once,
// the check told, new report layouts fetched, the appraisal's report font put
// into every layout. The forms show the offer and the question.
#pragma once

#include <QString>
#include <optional>

#include "shell/appraisalhooks.h"
#include "updates/updates.h"

namespace updates {

// The server of this installation; asked for (and kept) when none is set up.
// Empty when the user gave none (and was told).
QString askedServer(platform::Ui &ui);

// The check against the server: the result when a newer version is there;
// nothing when none is, the server is not given or cannot be reached (each told).
std::optional<CheckResult> newerVersion(const shell::AppraisalHooks &h);

// New report layouts fetched from the server into the report layouts folder, the outcome told.
void fetchNewLayouts(const shell::AppraisalHooks &h);

// The report font the appraisal `name` chose, put into every layout (new ones included).
void applyReportFont(const shell::AppraisalHooks &h, const QString &name);

}  // namespace updates
