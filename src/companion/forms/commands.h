// The field companion's commands of the desktop: field_companion opens the
// window (its server starts with it), field_companion_close closes it (when
// the appraisal closes or changes: the companion serves the open appraisal only).
#pragma once

#include <functional>

#include "shell/appraisalhooks.h"

namespace shell {
class CommandRegistry;
}

namespace companion {

struct CompanionHooks : shell::AppraisalHooks {
    QString appraiser;                    // recorded on the objects the phone adds
    std::function<bool()> deskBusy;       // the Objects page is adding or editing an object
    std::function<void(qint64)> changed;  // the Objects page shows the object afresh
};

void addCompanionCommands(shell::CommandRegistry &commands, const CompanionHooks &hooks);

}  // namespace companion
