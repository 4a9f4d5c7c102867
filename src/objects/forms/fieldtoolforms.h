// The field tools' windows: the larger field editor, the autotext menu and its
// list, "Edit Auto Text", and the Replace Field Data Wizard with its three tools.
#pragma once

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "objects/fieldtools.h"
#include "platform/ui.h"

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTableWidget;

namespace xbase {
class Table;
}
namespace shell {
class CommandRegistry;
}

namespace objects {

class ObjectEditor;
struct ObjectHooks;

// "Edit " + the field's label: one object's field in a large box, with the
// object's six pictures; "Save & Close" writes it. It does not block the workspace.
class FieldEditorWindow : public QWidget {
    Q_OBJECT
public:
    FieldEditorWindow(ObjectEditor &editor, const std::string &field, std::uint32_t recno, bool readOnly,
                      QWidget *parent = nullptr);
    static QString titleFor(xbase::Table *labels, const std::string &field);
    QPlainTextEdit *box() const { return box_; }
    // Writes the text and closes; false (and stays open) when the write was refused.
    bool saveAndClose();

signals:
    void saved();

private:
    QWidget *picturePage(int first);
    ObjectEditor &editor_;
    std::string field_;
    std::uint32_t recno_;
    QPlainTextEdit *box_ = nullptr;
};

// The autotext menu of a text box (a QPlainTextEdit or QLineEdit) for an object
// field: insert a saved phrase at the cursor, or file the selection. `changed`
// runs after a phrase went into the box. at: where the menu shows.
void autotextMenu(QWidget *box, xbase::Table &stdtext, const QString &field, platform::Ui &ui, QPoint at,
                  const std::function<void()> &changed);

// "Select Autotext to enter in field": the phrase chosen, or empty.
class AutotextListDialog : public QDialog {
    Q_OBJECT
public:
    AutotextListDialog(const QStringList &phrases, QWidget *parent = nullptr);
    QListWidget *list() const { return list_; }
    QString chosen() const { return chosen_; }

private:
    QListWidget *list_ = nullptr;
    QString chosen_;
};

// "Edit Auto Text": every phrase, its text editable in place; "Delete Selected".
class EditAutotextForm : public QDialog {
    Q_OBJECT
public:
    EditAutotextForm(xbase::Table &stdtext, platform::Ui &ui, QWidget *parent = nullptr);
    QTableWidget *grid() const { return grid_; }
    void deleteSelected();

private:
    void fill();
    xbase::Table &t_;
    platform::Ui &ui_;
    QTableWidget *grid_ = nullptr;
    bool filling_ = false;
};

// "Replace Object field with a value".
class ReplaceValueForm : public QDialog {
    Q_OBJECT
public:
    ReplaceValueForm(ObjectEditor &editor, QWidget *parent = nullptr);
    QListWidget *fields() const { return fields_; }
    QLineEdit *valueBox() const { return text_; }
    QSpinBox *quantityBox() const { return quantity_; }
    QDateEdit *dateBox() const { return date_; }
    QDoubleSpinBox *weightBox() const { return weight_; }
    void go();
    void reset();

private:
    void showInput();
    ObjectEditor &editor_;
    QListWidget *fields_ = nullptr;
    QStackedWidget *inputs_ = nullptr;
    QLabel *inputCaption_ = nullptr;
    QLineEdit *text_ = nullptr;
    QSpinBox *quantity_ = nullptr;
    QDateEdit *date_ = nullptr;
    QDoubleSpinBox *weight_ = nullptr;
};

// "Replace Object field value with another value".
class FindReplaceForm : public QDialog {
    Q_OBJECT
public:
    FindReplaceForm(ObjectEditor &editor, QWidget *parent = nullptr);
    QLineEdit *findBox() const { return find_; }
    QLineEdit *replaceBox() const { return replace_; }
    void go();

private:
    ObjectEditor &editor_;
    QLineEdit *find_ = nullptr;
    QLineEdit *replace_ = nullptr;
};

// "Swap  Object Field Values ".
class SwapFieldsForm : public QDialog {
    Q_OBJECT
public:
    SwapFieldsForm(ObjectEditor &editor, QWidget *parent = nullptr);
    QComboBox *first() const { return first_; }
    QComboBox *second() const { return second_; }
    void swap();

private:
    void clearChoices();
    ObjectEditor &editor_;
    QComboBox *first_ = nullptr;
    QComboBox *second_ = nullptr;
};

// The wizard: its three buttons open the three tools.
class ReplaceWizard : public QDialog {
    Q_OBJECT
public:
    ReplaceWizard(ObjectEditor &editor, QWidget *parent = nullptr);
};

// What a bulk tool ends with: the notice when all went, else the objects named.
void reportBulk(platform::Ui &ui, const BulkResult &r, const QString &notice);

// editautotext, replace_fields_wizard.
void addFieldToolCommands(shell::CommandRegistry &commands, const ObjectHooks &hooks);

}  // namespace objects
