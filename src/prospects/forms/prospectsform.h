// "Prospects/Contacts": the prospect table's fields bound to its current
// record, the list of prospects, and the way to a new appraisal.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/forms/recordbar.h"
#include "platform/ui.h"
#include "shell/appraisalhooks.h"
#include "xbase/value.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace shell {
class CommandRegistry;
}
namespace xbase {
class Table;
}

namespace platform {
class DateBox;
}

namespace prospects {

// The program's appraisal hooks (root, ui, parent, clock, the current
// appraisal) and this subsystem's own.
struct ProspectHooks : shell::AppraisalHooks {
    // Closes every window and the workspace, makes the appraisal from the
    // captured prospect through the creation form, and opens it.
    std::function<void(const std::map<std::string, xbase::Value> &)> createAppraisal;
};

class ProspectsForm : public QDialog {
    Q_OBJECT
public:
    ProspectsForm(xbase::Table &prospect, const ProspectHooks &hooks, QWidget *parent = nullptr);
    QPushButton *button(const QString &name) const;
    QLineEdit *field(const char *name) const;
    QPlainTextEdit *notesBox() const { return notes_; }
    QTableWidget *list() const { return list_; }
    bool editing() const { return editing_; }

    void addNew();
    void edit();
    void save();
    void move(int how);  // -2 first, -1 previous, 1 next, 2 last
    void search(const QString &text);
    void remove(bool confirmed);
    void print();
    void copyToAppraisal();
    void showRecord(std::uint32_t recno);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void setEditing(bool on);
    void writeField(const char *name, const QString &value);
    void editNotes();

    xbase::Table &prospect_;
    ProspectHooks hooks_;
    bool editing_ = false;
    bool loading_ = false;
    std::vector<std::uint32_t> recnos_;
    std::map<std::string, QLineEdit *> fields_;
    QPlainTextEdit *notes_ = nullptr;
    platform::DateBox *followUp_ = nullptr;
    QTableWidget *list_ = nullptr;
    platform::RecordBar bar_{this};
};

// prospects_contacts (the toolbar's "Prospects") and appraisal_create_from_prospect.
void addProspectCommands(shell::CommandRegistry &commands, const ProspectHooks &hooks);

}  // namespace prospects
