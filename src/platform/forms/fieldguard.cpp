/*
 * Holds text boxes to the width and code page of the table field they edit, and tells the user
 * what was refused. A limit comes from a table or from the catalogue; guardText then gives a line
 * edit a FieldValidator or a document box a DocumentGuard, and guardColumn wraps a grid column's
 * delegate so that its editors pass through guardText too. Line edits are corrected while the edit
 * is validated, documents just after it. Refusals and failed saves go to one replaceable reporter
 * shared by the whole program.
 */
#include "platform/forms/fieldguard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QValidator>

#include "store/catalogue.h"
#include "store/codepage.h"
#include "xbase/field.h"
#include "xbase/table.h"

namespace platform {

namespace {

RefusalReporter &reporter()
{
    static RefusalReporter r = [](const Refusal &said) {
        if (said.notSaved) {
            QMessageBox::warning(said.box ? said.box->window() : nullptr, QStringLiteral("Not saved"),
                                 said.message);
            return;
        }
        QApplication::beep();
        if (said.box)
            QToolTip::showText(said.box->mapToGlobal(QPoint(0, said.box->height())), said.message, said.box,
                               {}, 6000);
    };
    return r;
}

void tell(QWidget *box, const QStringList &messages)
{
    // Nothing to say means no call, and an empty reporter is skipped because calling an empty
    // std::function throws. Several messages of one edit go out together, one to a line.
    if (!messages.isEmpty() && reporter()) reporter()({box, messages.join(QLatin1Char('\n')), false});
}

// One character at i: a surrogate pair is one.
qsizetype charLength(const QString &s, qsizetype i)
{
    return s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate() ? 2 : 1;
}

// The text without the characters of `drop`; *pos follows when given.
QString without(const QString &text, const QString &drop, int *pos = nullptr)
{
    QString out;
    out.reserve(text.size());
    int at = pos ? *pos : 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = charLength(text, i);
        const QString c = text.mid(i, n);
        if (drop.contains(c)) {
            // Taking "Ł" out of "aŁb" with the cursor at 2 gives "ab" and a cursor at 1;
            // characters dropped behind the cursor leave it alone.
            if (pos && i < *pos) at -= int(n);
        } else {
            out += c;
        }
        i += n;
    }
    if (pos) *pos = std::max(0, at);
    return out;
}

// A cut never splits a surrogate pair.
QString leftWhole(const QString &s, qsizetype n)
{
    QString out = s.left(n);
    if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
    return out;
}

// The characters the paragraph separators of a document selection stand for.
QString plain(QString selected)
{
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    selected.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return selected;
}

// Corrects a line edit's text inside validate(), through the text and cursor that QLineEdit passes
// by reference. Characters are dropped first and the width measured after, so a refused character
// never uses up room.
class FieldValidator : public QValidator {
public:
    FieldValidator(QLineEdit *edit, FieldLimit limit, const QValidator *inner)
        : QValidator(edit), edit_(edit), limit_(std::move(limit)), inner_(inner), before_(edit->text())
    {
        // textChanged comes after validation, so during validate() before_ still holds the text as
        // it was before the edit.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &t) { before_ = t; });
    }

    State validate(QString &input, int &pos) const override
    {
        QStringList said;
        const QString bad = store::charactersNotIn(input, limit_.codePage);
        if (!bad.isEmpty()) {
            input = without(input, bad, &pos);
            said << refusedCharacters(bad, limit_);
        }
        if (limit_.width > 0 && input.size() > limit_.width) {
            // What came in: between the common head and tail of the text before and now.
            const QString &was = before_;
            qsizetype head = 0, tail = 0;
            while (head < was.size() && head < input.size() && was.at(head) == input.at(head)) ++head;
            // The bounds keep the tail from overlapping the head: from "aa" to "aaa" the head
            // takes 2, the tail 0, and one "a" came in.
            while (tail < was.size() - head && tail < input.size() - head &&
                   was.at(was.size() - 1 - tail) == input.at(input.size() - 1 - tail))
                ++tail;
            const QString came = input.mid(head, input.size() - head - tail);
            const qsizetype excess = input.size() - limit_.width;
            // Room is made from the end of what came in, and the old text stays. With width 5,
            // pasting "XYZ" into "abcd" after "ab" gives "abXYZcd": head 2, tail 2, excess 2, so
            // only "X" is kept, the text becomes "abXcd" and the cursor stands at 3.
            if (excess <= came.size()) {
                const QString kept = leftWhole(came, came.size() - excess);
                input = input.left(head) + kept + input.right(tail);
                pos = int(head + kept.size());
                said << cutToWidth(int(kept.size()), int(came.size()), limit_);
            } else {
                // The text was too long even before this edit, so its own end goes as well. At
                // width 5, "abcdefg" with "h" added is 8 long; the excess of 3 is more than the 1
                // that came, and "abcde" is left.
                input = leftWhole(input, limit_.width);
                pos = std::min(pos, int(input.size()));
                said << cutToWidth(int(input.size()), int(input.size() + excess), limit_);
            }
        }
        tell(edit_, said);
        // The earlier validator judges the text as already corrected. Without one the answer is
        // Acceptable even after a cut, since Invalid would make the line edit take back the whole
        // edit.
        if (inner_) return inner_->validate(input, pos);
        return Acceptable;
    }
    void fixup(QString &input) const override
    {
        if (inner_) inner_->fixup(input);
    }

private:
    QPointer<QLineEdit> edit_;
    FieldLimit limit_;
    QPointer<const QValidator> inner_;
    QString before_;
};

// Plain and rich text boxes: what a change brought in is looked at once the
// document has taken it, and what the field cannot hold taken out again.
class DocumentGuard : public QObject {
public:
    DocumentGuard(QWidget *box, QTextDocument *doc, FieldLimit limit)
        : QObject(box), box_(box), doc_(doc), limit_(std::move(limit))
    {
        // contentsChange supplies the range that changed; textChanged, connected in guardText,
        // calls check() once the edit is complete.
        connect(doc, &QTextDocument::contentsChange, this, [this](int pos, int, int added) {
            if (busy_) return;
            pos_ = pos;
            added_ = added;
            pending_ = true;
        });
    }
    void check()
    {
        // The corrections made below raise the same signals again; busy_ stops them here and keeps
        // them from overwriting the recorded range.
        if (busy_ || !pending_) return;
        pending_ = false;
        busy_ = true;
        QStringList said;
        // characterCount() includes the closing paragraph mark, so "abc" gives 4 and the last
        // cursor position is 3. The range is held to that, as setPosition refuses a position
        // beyond the end.
        const int end = std::min(pos_ + added_, doc_->characterCount() - 1);
        QTextCursor c(doc_);
        c.setPosition(std::max(0, std::min(pos_, end)));
        c.setPosition(std::max(0, end), QTextCursor::KeepAnchor);
        const QString came = plain(c.selectedText());
        const QString bad = store::charactersNotIn(came, limit_.codePage);
        int cameSize = int(came.size());
        if (!bad.isEmpty()) {
            const QString clean = without(came, bad);
            c.insertText(clean);  // replaces the selection
            cameSize = int(clean.size());
            said << refusedCharacters(bad, limit_);
        }
        if (limit_.width > 0) {
            const int total = int(plain(doc_->toPlainText()).size());
            if (total > limit_.width) {
                // Only text that has just come in is removed, from its end. With width 10 and 8
                // characters present, pasting 5 gives 13: the excess is 3, the last 3 pasted go,
                // and 2 of 5 are reported as kept. Older text that was already too long stays.
                const int excess = std::min(total - limit_.width, cameSize);
                const int cameEnd = pos_ + cameSize;
                QTextCursor cut(doc_);
                cut.setPosition(cameEnd - excess);
                cut.setPosition(cameEnd, QTextCursor::KeepAnchor);
                cut.removeSelectedText();
                said << cutToWidth(cameSize - excess, cameSize, limit_);
            }
        }
        busy_ = false;
        tell(box_, said);
    }

private:
    QPointer<QWidget> box_;
    QTextDocument *doc_;
    FieldLimit limit_;
    int pos_ = 0, added_ = 0;
    bool pending_ = false, busy_ = false;
};

// A grid column's cells: the editors the column's own delegate makes, held to the limit.
class GuardDelegate : public QStyledItemDelegate {
public:
    // The wrapped delegate keeps its own painting, sizes and data transfer, since those calls are
    // passed on to it. It is not owned here; once it is gone, the standard delegate steps in.
    GuardDelegate(QAbstractItemDelegate *inner, FieldLimit limit, QObject *parent)
        : QStyledItemDelegate(parent), inner_(inner), limit_(std::move(limit))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *e = inner_ ? inner_->createEditor(parent, option, index)
                            : QStyledItemDelegate::createEditor(parent, option, index);
        if (e) guardText(e, limit_);
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        inner_ ? inner_->setEditorData(editor, index) : QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        inner_ ? inner_->setModelData(editor, model, index)
               : QStyledItemDelegate::setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override
    {
        inner_ ? inner_->updateEditorGeometry(editor, option, index)
               : QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        inner_ ? inner_->paint(painter, option, index) : QStyledItemDelegate::paint(painter, option, index);
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        return inner_ ? inner_->editorEvent(event, model, option, index)
                      : QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return inner_ ? inner_->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    }

private:
    QPointer<QAbstractItemDelegate> inner_;
    FieldLimit limit_;
};

}  // namespace

FieldLimit fieldLimit(const xbase::Table &table, std::string_view field, const QString &caption)
{
    FieldLimit l;
    l.codePage = table.codePage();
    l.caption = caption;
    const int i = table.fieldIndex(field);
    if (i >= 0) {
        const xbase::FieldSpec &f = table.field(i).spec;
        if (f.type == xbase::FieldType::Character || f.type == xbase::FieldType::Varchar) l.width = f.length;
    }
    return l;
}

FieldLimit catalogueLimit(std::string_view table, std::string_view field, const QString &caption)
{
    FieldLimit l;
    l.caption = caption;
    // An unknown table or field leaves the width at 0. The Latin-1 view is given its length
    // because a string_view need not end in a zero.
    if (const store::TableDef *def = store::findTable(table))
        for (const auto &f : def->fields)
            if (QString::fromStdString(f.name).compare(QLatin1String(field.data(), qsizetype(field.size())),
                                                       Qt::CaseInsensitive) == 0 &&
                (f.type == xbase::FieldType::Character || f.type == xbase::FieldType::Varchar))
                l.width = f.length;
    return l;
}

QString refusedCharacters(const QString &characters, const FieldLimit &limit)
{
    QStringList quoted;
    for (qsizetype i = 0; i < characters.size();) {
        const qsizetype n = charLength(characters, i);
        quoted << QStringLiteral("\u201C%1\u201D").arg(characters.mid(i, n));
        i += n;
    }
    return QStringLiteral("%1 cannot be stored in %2: the appraisal's tables hold %3 text only.")
        .arg(quoted.join(QStringLiteral(", ")), limit.caption, store::codePageName(limit.codePage));
}

QString cutToWidth(int kept, int offered, const FieldLimit &limit)
{
    if (offered <= 1)
        return QStringLiteral("%1 holds at most %2 characters.").arg(limit.caption).arg(limit.width);
    return QStringLiteral("%1 holds at most %2 characters: %3 of the %4 characters pasted were kept.")
        .arg(limit.caption)
        .arg(limit.width)
        .arg(kept)
        .arg(offered);
}

void guardText(QWidget *box, const FieldLimit &limit)
{
    if (!box) return;
    if (auto *c = qobject_cast<QComboBox *>(box)) {
        if (c->isEditable() && c->lineEdit()) guardText(c->lineEdit(), limit);
        return;
    }
    if (auto *e = qobject_cast<QLineEdit *>(box)) {
        FieldLimit l = limit;
        // A narrower limit the form set stays; the guard does the cutting (a
        // line edit's own limit would cut a paste without a word).
        constexpr int kNoLimit = 32767;
        // 32767 is QLineEdit's default length and so means that the form set none. For a field of
        // 25, a form limit of 10 wins and one of 40 does not; with no field width, the form's
        // limit is taken.
        if (e->maxLength() < kNoLimit && (l.width == 0 || e->maxLength() < l.width)) l.width = e->maxLength();
        e->setMaxLength(kNoLimit);
        if (l.width > 0 && e->toolTip().isEmpty())
            e->setToolTip(QStringLiteral("Holds up to %1 characters").arg(l.width));
        // The present validator is read before it is replaced and goes on as the inner one; the
        // new one belongs to the line edit.
        e->setValidator(new FieldValidator(e, l, e->validator()));
        return;
    }
    if (auto *p = qobject_cast<QPlainTextEdit *>(box)) {
        // Watches the document the box has at this moment. The box owns the guard, and the
        // connection ends with it.
        auto *g = new DocumentGuard(p, p->document(), limit);
        QObject::connect(p, &QPlainTextEdit::textChanged, g, [g] { g->check(); });
        return;
    }
    if (auto *t = qobject_cast<QTextEdit *>(box)) {
        auto *g = new DocumentGuard(t, t->document(), limit);
        QObject::connect(t, &QTextEdit::textChanged, g, [g] { g->check(); });
    }
}

void guardColumn(QAbstractItemView *grid, int column, const FieldLimit &limit)
{
    // The column's own delegate is wrapped, or the whole grid's when it has none. It is read once,
    // so a delegate set for the column afterwards takes the guard's place.
    QAbstractItemDelegate *inner = grid->itemDelegateForColumn(column);
    grid->setItemDelegateForColumn(column,
                                   new GuardDelegate(inner ? inner : grid->itemDelegate(), limit, grid));
}

void tellNotSaved(QWidget *box, const QString &caption, const QString &why)
{
    if (reporter()) reporter()({box, QStringLiteral("%1 was not saved: %2").arg(caption, why), true});
}

RefusalReporter setRefusalReporter(RefusalReporter r)
{
    RefusalReporter old = reporter();
    reporter() = std::move(r);
    return old;
}

void showStored(QComboBox *box, const QString &stored, const QString &placeholder)
{
    if (!placeholder.isEmpty()) box->setPlaceholderText(placeholder);
    const QString v = stored.trimmed();
    // Case has to match as well: a stored "CITY" is not shown as the list's "City" but added as
    // its own entry.
    int i = box->findText(v, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0 && !v.isEmpty()) {
        box->addItem(v);
        i = box->count() - 1;
    }
    // Here the field is empty and the list has no empty entry; the text is cleared too, so that no
    // former value stays in view.
    if (box->isEditable() && i < 0) box->setEditText(QString());
    box->setCurrentIndex(i);
}

}  // namespace platform
