// The maintenance forms of objects: every set line ("Edit Set Details") or
// every comparable ("Edit Comparables") of the appraisal in one grid, to
// delete stray ones directly.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>

#include "platform/ui.h"

class QTableWidget;
namespace appraisals {
class OpenAppraisal;
}
namespace shell {
class CommandRegistry;
}

namespace objects {

class EditSetsForm : public QDialog {
    Q_OBJECT
public:
    EditSetsForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    QTableWidget *grid() const { return grid_; }
    // Deletes the current row (the button).
    void deleteCurrent();

private:
    void fill();
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QTableWidget *grid_ = nullptr;
};

class EditComparablesForm : public QDialog {
    Q_OBJECT
public:
    EditComparablesForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    QTableWidget *grid() const { return grid_; }
    void deleteCurrent();

private:
    void fill();
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QTableWidget *grid_ = nullptr;
};

struct ObjectHooks {
    std::filesystem::path root;  // the data folder
    appraisals::OpenAppraisal *open = nullptr;
    platform::Ui *ui = nullptr;
    std::function<QWidget *()> parent;
    std::function<void()> changed;  // the Objects page re-reads
    std::function<void()> closeWorkspace, openWorkspace;
};
// edit_set, edit_comparables, comparable-library.
void addObjectCommands(shell::CommandRegistry &commands, const ObjectHooks &hooks);

}  // namespace objects
