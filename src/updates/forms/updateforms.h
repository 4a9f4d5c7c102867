// The update check ("Check for  Curavel Updates", also the 60-day reminder's
// "Yes") and the report-layout download ("Download Latest Report Layouts").
#pragma once

#include <QString>
#include <functional>

#include "shell/appraisalhooks.h"

namespace shell {
class CommandRegistry;
}

namespace updates {

struct UpdateHooks : shell::AppraisalHooks {
    std::function<void()> quit;  // ends the program (after the download starts)
};

// check_for_updates, get_new_reports.
void addUpdateCommands(shell::CommandRegistry &commands, const UpdateHooks &hooks);

}  // namespace updates
