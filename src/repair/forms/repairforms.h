// The repair commands of the Data Maintenance menu and their one form.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>

#include "platform/clock.h"
#include "platform/ui.h"

class QPushButton;

namespace shell {
class CommandRegistry;
}

namespace repair {

struct RepairHooks {
    std::filesystem::path root;
    std::function<QString()> current;  // folder name of the current appraisal
    bool multi = false;
    const platform::Clock *clock = nullptr;
    std::function<void()> closeAppraisal;                // the workspace and every table of the appraisal
    std::function<void(const QString &)> openAppraisal;  // makes it current and shows its workspace
    platform::Ui *ui = nullptr;
    std::function<QWidget *()> parent;
    QWidget *parentWidget() const { return parent ? parent() : nullptr; }
};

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
