// The boxes of an object's fields: made, tied to their field (its width and
// code page held), filled from the current record, and their edits handed to
// whoever writes them. The Objects page's tabs build their boxes through it.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace platform {
class Ui;
}
namespace store {
class RecordReader;
}
namespace xbase {
class Table;
struct Error;
}  // namespace xbase

namespace objects {

enum class BoundKind { Text, Memo, Integer, Number, Money, Date, Logical, Combo };

struct Binding {
    QWidget *widget;
    std::string field;
    BoundKind kind;
};

// A long text shown one line high; a double click opens it in the larger
// editor, a middle click its autotext.
class LineMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    std::function<void()> left;
    std::function<void()> opened;
    std::function<void(QPoint)> middle;

protected:
    void focusOutEvent(QFocusEvent *e) override
    {
        QPlainTextEdit::focusOutEvent(e);
        if (left) left();
    }
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (opened) opened();
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::MiddleButton && middle) {
            middle(e->globalPosition().toPoint());
            return;
        }
        QPlainTextEdit::mousePressEvent(e);
    }
};

// A field's caption that opens its autotext when clicked.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void(QPoint)> clicked;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && clicked)
            clicked(e->globalPosition().toPoint());
        else
            QLabel::mousePressEvent(e);
    }
};

class FieldBindings {
public:
    struct Hooks {
        std::function<void(Binding &)> commit;                              // a box was left or changed
        std::function<void(const std::string &field)> openEditor;           // a long text's larger editor
        std::function<void(const std::string &field, QPoint at)> autotext;  // its autotext menu
    };
    // objects: the table the boxes write to (their limits); context: the owner of the connections.
    FieldBindings(xbase::Table &objects, QObject *context, Hooks hooks);
    ~FieldBindings();

    void add(QWidget *w, const char *field, BoundKind kind);
    QLineEdit *line(QWidget *parent, const char *field, BoundKind kind, int maxLength = 0);
    QPlainTextEdit *memo(QWidget *parent, const char *field);
    QComboBox *combo(QWidget *parent, const char *field, const QStringList &items, bool editable);
    QCheckBox *check(QWidget *parent, const char *field, const QString &caption);
    // The binding of a field; nullptr when the field has no box.
    Binding *find(const std::string &field) const;
    const std::vector<std::unique_ptr<Binding>> &all() const { return bindings_; }
    // Every box shows the record's value; without a record, every box is empty.
    void show(const store::RecordReader *record);
    // A caption that follows the appraisal's labels: the label and its labels field.
    void addCaption(QLabel *label, QString labelField)
    {
        captions_.emplace_back(label, std::move(labelField));
    }
    const std::vector<std::pair<QLabel *, QString>> &captions() const { return captions_; }

private:
    xbase::Table &objects_;
    QObject *context_;
    Hooks hooks_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    std::vector<std::pair<QLabel *, QString>> captions_;
};

// A step of the Objects page or one of its tabs that failed, told under "Objects".
void tellFailure(platform::Ui &ui, const xbase::Error &e);

}  // namespace objects
