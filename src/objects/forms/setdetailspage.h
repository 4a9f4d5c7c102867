// The Objects page's "Set Details" tab: whether the object's values come from
// a set, the set's title, its lines (description, value each, quantity,
// extended) and totals, and the lines' spelling.
#pragma once

#include <QWidget>
#include <cstdint>

#include "xbase/error.h"

class QCheckBox;
class QLineEdit;
class QTableWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace platform {
class Ui;
}

namespace objects {

class ObjectEditor;

class SetDetailsPage : public QWidget {
    Q_OBJECT
public:
    SetDetailsPage(appraisals::OpenAppraisal &open, ObjectEditor &editor, platform::Ui &ui,
                   QWidget *parent = nullptr);
    // The current object's set: its lines, title and totals.
    void fill();
    // The boxes as the object's state allows: canEdit (the object may change),
    // have (there is an object), useSet (its values come from the set).
    void setEditable(bool canEdit, bool have, bool useSet);
    // The tab is left: a title being typed is saved, a line just added is no longer undone.
    void leave();
    // The set lines' descriptions, one spelling check (the button, F7 on the tab).
    void spellLines();
    // Whether the focus is on the set lines or the title (F7 checks the lines then).
    bool holdsFocus(QWidget *focus) const;
    QTableWidget *lines() const { return lines_; }

signals:
    void changed();        // the set changed: the Objects page runs its refresh
    void valueMoved();     // a line moved the object's quantity and value
    void statesChanged();  // the page's buttons follow (a line was added)

private:
    std::uint32_t currentRow() const;
    void showLine(int row);
    void failed(const xbase::Error &e);

    appraisals::OpenAppraisal &open_;
    ObjectEditor &editor_;
    platform::Ui &ui_;
    bool loading_ = false;
    bool editable_ = false;
    std::uint32_t added_ = 0;  // the row "Add New Set Item" made, until Undo or another step
    QCheckBox *useSet_ = nullptr;
    QLineEdit *title_ = nullptr;
    QTableWidget *lines_ = nullptr;
    QLineEdit *quantity_ = nullptr;
    QLineEdit *value_ = nullptr;
    QWidget *buttons_[5] = {};  // add, save, delete, undo, spell
};

}  // namespace objects
