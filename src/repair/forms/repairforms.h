// The repair commands of the Data Maintenance menu and their one form.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>

#include "platform/clock.h"
#include "platform/ui.h"
#include "shell/appraisalhooks.h"

class QPushButton;

namespace shell {
class CommandRegistry;
}

namespace repair {

using RepairHooks = shell::AppraisalHooks;

// "Repair Current Appraisal": what the repair is for, the message it mends,
// "Continue with Repair" and "Close".
class RepairCurrentForm : public QDialog {
    Q_OBJECT
public:
    explicit RepairCurrentForm(QWidget *parent = nullptr);
    QPushButton *continueButton() const { return continue_; }

private:
    QPushButton *continue_ = nullptr;
};

// reindexcurrentappraisal-run, fixcorrupt, fixdatabase and uptoall ("Verify
// Curavel Data"), with the administrator entries of the multi-user menu
// (admincheckreindex, admincheckrepair, admincheckrebuild) as the same commands.
void addRepairCommands(shell::CommandRegistry &commands, const RepairHooks &hooks);

}  // namespace repair
