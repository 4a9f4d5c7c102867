// Deleting, cloning and maintaining appraisals, and the list of every
// appraisal's client.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>

#include "appraisals/lifecycle.h"
#include "platform/ui.h"
#include "shell/appraisalhooks.h"

// This header uses the widgets only through pointers, so forward declarations are enough. Code
// that calls into a widget returned by a getter has to include that widget's own Qt header.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace shell {
class CommandRegistry;
}

namespace appraisals {

class DeleteAppraisalForm : public QDialog {
    Q_OBJECT
public:
    DeleteAppraisalForm(const std::filesystem::path &root, platform::Ui &ui,
                        std::function<void()> closeAppraisal, const platform::Clock &clock,
                        QWidget *parent = nullptr);
    QComboBox *choice() const { return choice_; }
    QCheckBox *deleteBackups() const { return backups_; }
    // True when an appraisal was deleted.
    bool remove();
    bool deleted() const { return deleted_; }

private:
    std::filesystem::path root_;
    platform::Ui &ui_;
    std::function<void()> closeAppraisal_;
    const platform::Clock &clock_;
    // These pointers have no initialiser, so the constructor must set them before a getter or
    // remove() uses them.
    QComboBox *choice_;
    QCheckBox *backups_;
    QPushButton *delete_;
    bool deleted_ = false;
};

class CloneAppraisalForm : public QDialog {
    Q_OBJECT
public:
    CloneAppraisalForm(const std::filesystem::path &root, const QString &current, bool multiUser,
                       platform::Ui &ui, std::function<void()> closeAppraisal, const platform::Clock &clock,
                       QWidget *parent = nullptr);
    QLineEdit *name() const { return name_; }
    QLineEdit *description() const { return description_; }
    QCheckBox *show() const { return show_; }
    // The new appraisal's name when it was made, else empty.
    QString copy();
    QString created() const { return created_; }

private:
    bool nameOk();
    std::filesystem::path root_;
    QString current_;
    platform::Ui &ui_;
    std::function<void()> closeAppraisal_;
    const platform::Clock &clock_;
    QLineEdit *name_;
    QLineEdit *description_;
    QCheckBox *show_;
    QString created_;
};

// "Appraisal Maintenance": the register, edited in place.
class MaintenanceForm : public QDialog {
    Q_OBJECT
public:
    MaintenanceForm(const std::filesystem::path &root, platform::Ui &ui, QWidget *parent = nullptr);
    QTableWidget *grid() const { return grid_; }
    void orderBy(int column);

private:
    void fill();
    void write(int row, int column);
    std::filesystem::path root_;
    platform::Ui &ui_;
    QTableWidget *grid_;
    QLabel *total_;
    int order_ = 0;
};

// "All Clients".
class ClientsForm : public QDialog {
    Q_OBJECT
public:
    ClientsForm(const std::filesystem::path &root, platform::Ui &ui, QWidget *parent = nullptr);
    QTableWidget *grid() const { return grid_; }
    QString shown(const char *field) const;
    void move(int how);  // -2 first, -1 previous, 1 next, 2 last
    // The appraisal of the highlighted row, when the user asked to open it.
    QString toOpen() const { return toOpen_; }

private:
    void showRow(int row);
    platform::Ui &ui_;
    std::vector<ClientRow> rows_;
    QTableWidget *grid_;
    // A vector of pairs keeps the order in which the fields were added. It does not own the edits:
    // destroying it deletes no widget.
    std::vector<std::pair<std::string, QLineEdit *>> fields_;
    QString toOpen_;
};

// The program's appraisal hooks, and the administrator's right the
// maintenance commands check.
struct LifecycleHooks : shell::AppraisalHooks {
    std::function<void(const std::function<void()> &)> adminOnly;
};
// appraisal_delete, copytonewappraisal, admincheckclone, appraisalmaint,
// admincheckappmaint, clients-all.
void addAppraisalCommands(shell::CommandRegistry &commands, const LifecycleHooks &hooks);

}  // namespace appraisals
