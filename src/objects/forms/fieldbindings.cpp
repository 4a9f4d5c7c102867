/*
 * Connects the boxes on a form to the fields of an object record, in both directions. A builder
 * such as line() or combo() makes a widget and passes it to add(), which stores a Binding and
 * connects the widget's signal or callbacks to the hooks. An edit is not written here: commit
 * receives the Binding and its owner does the writing. In the other direction, show() walks the
 * stored bindings and fills the widgets from a record.
 */
#include "objects/forms/fieldbindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <map>

#include "objects/fields.h"
#include "platform/forms/datebox.h"
#include "platform/forms/fieldguard.h"
#include "platform/ui.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using store::Money;

namespace {

// A field as refusals name it.
QString captionOf(const char *field)
{
    // Long texts are looked up first, then the short table below; a field found in neither is
    // called by its raw field name.
    if (const LongText *t = longText(QString::fromLatin1(field))) return QString::fromLatin1(t->name);
    static const std::map<std::string, QString> names = {
        {"idxentry", QStringLiteral("Name")},        {"id_own", QStringLiteral("ID")},
        {"sort_key", QStringLiteral("Sort Key")},    {"chapter", QStringLiteral("Chapter")},
        {"category", QStringLiteral("Category")},    {"subcat", QStringLiteral("Subcategory")},
        {"wmeas", QStringLiteral("Weight measure")}, {"approach", QStringLiteral("Approach")},
    };
    const auto it = names.find(field);
    return it == names.end() ? QString::fromLatin1(field) : it->second;
}

}  // namespace

// The table is held by reference and so must outlive this object. The hooks are called without
// checking that they are set: commit serves each kind of box, openEditor and autotext the memos.
FieldBindings::FieldBindings(xbase::Table &objects, QObject *context, Hooks hooks)
    : objects_(objects), context_(context), hooks_(std::move(hooks))
{
}

FieldBindings::~FieldBindings() = default;

// The widget is later cast by its kind without a check, so the two must agree. A Memo, for
// example, has to be a LineMemo, not just any QPlainTextEdit.
void FieldBindings::add(QWidget *w, const char *field, BoundKind kind)
{
    // Each Binding has its own heap allocation because the lambdas below keep its address; stored
    // directly in the vector, it would move when the vector grows.
    bindings_.push_back(std::make_unique<Binding>(Binding{w, field, kind}));
    Binding *b = bindings_.back().get();
    // Only the kinds that hold free text get the guard; numbers, dates and check marks do not.
    if (kind == BoundKind::Text || kind == BoundKind::Memo || kind == BoundKind::Combo)
        platform::guardText(w, objects_, field, captionOf(field));
    switch (kind) {
        case BoundKind::Text:
        case BoundKind::Integer:
        case BoundKind::Number:
        case BoundKind::Money:
            // editingFinished comes on Return or loss of focus, not on setText, so filling the box
            // from show() does not commit it.
            QObject::connect(static_cast<QLineEdit *>(w), &QLineEdit::editingFinished, context_,
                             [this, b] { hooks_.commit(*b); });
            break;
        case BoundKind::Memo: {
            // QPlainTextEdit has no editingFinished signal, so a memo reports through its own
            // callbacks, which belong to the widget and not to context_.
            auto *m = static_cast<LineMemo *>(w);
            m->left = [this, b] { hooks_.commit(*b); };
            m->opened = [this, b] { hooks_.openEditor(b->field); };
            m->middle = [this, b](QPoint at) { hooks_.autotext(b->field, at); };
            break;
        }
        case BoundKind::Date:
            QObject::connect(static_cast<platform::DateBox *>(w), &platform::DateBox::editingFinished,
                             context_, [this, b] { hooks_.commit(*b); });
            break;
        case BoundKind::Logical:
            // toggled also fires when setChecked changes the state in code, so commit can be
            // called while show() is moving to another record.
            QObject::connect(static_cast<QCheckBox *>(w), &QCheckBox::toggled, context_,
                             [this, b] { hooks_.commit(*b); });
            break;
        case BoundKind::Combo: {
            auto *c = static_cast<QComboBox *>(w);
            if (c->isEditable()) {
                // Typed: written when the box is left or a name is picked, not at every key.
                QObject::connect(c, &QComboBox::activated, context_, [this, b] { hooks_.commit(*b); });
                QObject::connect(c->lineEdit(), &QLineEdit::editingFinished, context_,
                                 [this, b] { hooks_.commit(*b); });
            } else {
                // A fixed list commits on each change of its text, including one made by show().
                QObject::connect(c, &QComboBox::currentTextChanged, context_,
                                 [this, b] { hooks_.commit(*b); });
            }
            break;
        }
    }
}

QLineEdit *FieldBindings::line(QWidget *parent, const char *field, BoundKind kind, int maxLength)
{
    auto *e = new QLineEdit(parent);
    // With 0 the box keeps Qt's own default limit.
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (kind == BoundKind::Money || kind == BoundKind::Integer || kind == BoundKind::Number)
        e->setAlignment(Qt::AlignRight);
    add(e, field, kind);
    return e;
}

QPlainTextEdit *FieldBindings::memo(QWidget *parent, const char *field)
{
    auto *m = new LineMemo(parent);
    // One text line plus 10 pixels for frame and margins: a font 16 pixels high gives a box of 26.
    m->setFixedHeight(m->fontMetrics().height() + 10);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setTabChangesFocus(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setToolTip(QStringLiteral("Double click to open a larger editor"));
    add(m, field, BoundKind::Memo);
    return m;
}

QComboBox *FieldBindings::combo(QWidget *parent, const char *field, const QStringList &items, bool editable)
{
    auto *c = new QComboBox(parent);
    // Both steps come before add(), which reads isEditable() to choose its signals. Adding the
    // items first also keeps the automatic choice of the first item from calling commit.
    c->setEditable(editable);
    c->addItems(items);
    add(c, field, BoundKind::Combo);
    return c;
}

QCheckBox *FieldBindings::check(QWidget *parent, const char *field, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    add(c, field, BoundKind::Logical);
    return c;
}

Binding *FieldBindings::find(const std::string &field) const
{
    // Names are compared exactly, case included; if a field was bound twice, the box added first
    // is found.
    for (const auto &b : bindings_)
        if (b->field == field) return b.get();
    return nullptr;
}

// A null r empties the boxes, while a record that has no value for a number shows zero: an integer
// as 0, a number as 0.00. A stored 12.5 appears as 12.50.
void FieldBindings::show(const store::RecordReader *r)
{
    for (auto &b : bindings_) {
        const std::string &f = b->field;
        switch (b->kind) {
            case BoundKind::Text:
                static_cast<QLineEdit *>(b->widget)->setText(r ? r->text(f).value_or({}) : QString());
                // Puts the cursor at the start, so a text wider than the box shows its beginning.
                static_cast<QLineEdit *>(b->widget)->setCursorPosition(0);
                break;
            case BoundKind::Memo:
                static_cast<QPlainTextEdit *>(b->widget)->setPlainText(r ? r->text(f).value_or({})
                                                                         : QString());
                break;
            case BoundKind::Integer:
                static_cast<QLineEdit *>(b->widget)->setText(r ? QString::number(r->integer(f).value_or(0))
                                                               : QString());
                break;
            case BoundKind::Number:
                static_cast<QLineEdit *>(b->widget)->setText(
                    r ? QString::number(r->number(f).value_or(0), 'f', 2) : QString());
                break;
            case BoundKind::Money:
                static_cast<QLineEdit *>(b->widget)->setText(r ? r->money(f).value_or(Money()).toDisplay()
                                                               : QString());
                break;
            case BoundKind::Date: {
                const QDate d = r ? r->date(f).value_or(QDate()) : QDate();
                static_cast<platform::DateBox *>(b->widget)->setDate(d);
                break;
            }
            case BoundKind::Logical:
                static_cast<QCheckBox *>(b->widget)->setChecked(r && r->logical(f).value_or(false));
                break;
            case BoundKind::Combo: {
                auto *c = static_cast<QComboBox *>(b->widget);
                const QString v = r ? r->text(f).value_or({}).trimmed() : QString();
                int i = c->findText(v);
                // A value outside the list is appended so that it can still be shown: with 3
                // items, a miss adds a fourth and selects index 3. It stays in the list, so the
                // next record with the same value finds it. An empty value is handled the same
                // way.
                if (i < 0) {
                    c->addItem(v);
                    i = c->count() - 1;
                }
                c->setCurrentIndex(i);
                break;
            }
        }
    }
}

void tellFailure(platform::Ui &ui, const xbase::Error &e)
{
    ui.failure(e, QStringLiteral("Objects"));
}

}  // namespace objects
