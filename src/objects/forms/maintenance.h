// The maintenance forms of objects: every set line ("Edit Set Details") or
// every comparable ("Edit Comparables") of the appraisal in one grid, to
// delete stray ones directly.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/ui.h"
#include "shell/appraisalhooks.h"

class QTableWidget;
namespace appraisals {
class OpenAppraisal;
}
namespace shell {
class CommandRegistry;
}
namespace xbase {
class Table;
}

namespace objects {

class ObjectEditor;

// A grid of every record of one table of the appraisal, under the warning,
// with a button that deletes the current one.
class DirectEditForm : public QDialog {
    Q_OBJECT
public:
    struct Columns {
        QStringList headers;
        std::function<QStringList(xbase::Table &)> cells;  // one record's cells
        std::vector<int> rightAligned;
        int stretch = -1;                  // the column that takes the width left
        std::pair<int, int> width{-1, 0};  // a column given its own width
    };
    DirectEditForm(appraisals::OpenAppraisal &open, platform::Ui &ui, const char *table, const QString &title,
                   const QString &deleteCaption, Columns columns, QWidget *parent);
    QTableWidget *grid() const { return grid_; }
    // Deletes the current row (the button).
    void deleteCurrent();

private:
    void fill();
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    const char *table_;
    Columns columns_;
    QTableWidget *grid_ = nullptr;
};

// "Edit Set Details" (titled "Delete Set Details").
class EditSetsForm : public DirectEditForm {
public:
    EditSetsForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
};

// "Edit Comparables".
class EditComparablesForm : public DirectEditForm {
public:
    EditComparablesForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
};

// The program's appraisal hooks (root, ui, parent, clock, the current
// appraisal) and this subsystem's own.
struct ObjectHooks : shell::AppraisalHooks {
    std::function<void()> changed;  // the Objects page re-reads
    // The workspace's object editor (nullptr when the workspace is closed); an
    // object being added or edited is saved before a tool changes objects.
    std::function<ObjectEditor *()> editor;
    std::function<void()> saveEditing;
};
// edit_set, edit_comparables, comparable-library; the field tools' commands too.
void addObjectCommands(shell::CommandRegistry &commands, const ObjectHooks &hooks);

}  // namespace objects
