/*
 * Edits the records of one table in a dialog, using the table's own current record as the form's
 * position. The constructor makes one control per field; showCurrent copies the record into the
 * controls and save copies them back. The flag editing_ decides what may happen: moving, adding,
 * deleting and browsing belong to browsing, and a successful save leads back there. Subclasses
 * join in through the hooks, which are called at fixed points of these steps. Because the position
 * is shared with the table, code that moves the table must call showCurrent afterwards, or the
 * controls show one record while save writes another.
 */
#include "platform/forms/recordform.h"

#include "platform/forms/fieldguard.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "store/record.h"
#include "xbase/table.h"

namespace platform {

using xbase::Table;

// The table and the Ui are held by reference and must outlive the form. Field names are kept as
// bare pointers, so they must live as long too; string literals do.
RecordForm::RecordForm(Table &table, const char *order, std::vector<Field> fields, Texts texts,
                       platform::Ui &ui, QWidget *parent)
    : QDialog(parent), ui_(ui), t_(table), order_(order), fields_(std::move(fields)), texts_(std::move(texts))
{
    setWindowTitle(texts_.title);
    auto *outer = new QVBoxLayout(this);
    if (!texts_.note.isEmpty()) {
        auto *note = new QLabel(texts_.note, this);
        note->setWordWrap(true);
        outer->addWidget(note);
    }
    auto *body = new QHBoxLayout;
    grid_ = new QGridLayout;
    int row = 0;
    for (const Field &f : fields_) {
        QWidget *w = nullptr;
        switch (f.kind) {
            case Field::Kind::Line: {
                auto *e = new QLineEdit(this);
                // A maxLength of 0 leaves the limit to QLineEdit itself.
                if (f.maxLength) e->setMaxLength(f.maxLength);
                w = e;
                break;
            }
            case Field::Kind::Text: {
                auto *e = new QPlainTextEdit(this);
                e->setMinimumHeight(160);
                w = e;
                break;
            }
            case Field::Kind::Choice: {
                auto *c = new QComboBox(this);
                c->setEditable(false);
                w = c;
                break;
            }
            case Field::Kind::Stamp:
                w = new QLabel(this);
                break;
            case Field::Kind::Check:
                w = new QCheckBox(f.label, this);
                break;
        }
        // Only typed text is guarded. The caption passed along is the label without its colon:
        // "Name:" becomes "Name".
        if (f.kind == Field::Kind::Line || f.kind == Field::Kind::Text)
            platform::guardText(w, t_, f.name, QString(f.label).remove(QLatin1Char(':')).trimmed());
        // Named after the field, so the control can also be found with findChild.
        w->setObjectName(QString::fromLatin1(f.name));
        // controls_ runs parallel to fields_: control i shows field i. Every kind must push
        // exactly one widget here, or control(), showCurrent and save would pair fields with the
        // wrong controls.
        controls_.push_back(w);
        // A check box carries its label itself, so column 0 stays empty in its row.
        if (f.kind == Field::Kind::Check) {
            grid_->addWidget(w, row, 1);
        } else {
            auto *label = new QLabel(f.label, this);
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
            grid_->addWidget(label, row, 0);
            grid_->addWidget(w, row, 1);
            if (f.kind == Field::Kind::Text) grid_->setRowStretch(row, 1);
        }
        ++row;
    }
    auto *left = new QVBoxLayout;
    left->addLayout(grid_, 1);
    side_ = new QVBoxLayout;
    body->addLayout(side_);
    body->addLayout(left, 1);
    outer->addLayout(body, 1);

    auto *nav = new QHBoxLayout;
    // In the order of navCaptions, which are matched to these by position. A caption list that is
    // too short gives buttons without text.
    const std::function<void()> moves[] = {[this] { first(); }, [this] { previous(); }, [this] { next(); },
                                           [this] { last(); }};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(texts_.navCaptions.value(i), this);
        connect(b, &QPushButton::clicked, this, moves[i]);
        browseButtons_.push_back(b);
        nav->addWidget(b);
    }
    nav->addSpacing(12);
    addBrowseButton(QStringLiteral("Add New"), [this] { addNew(); });
    // addBrowseButton creates the button but leaves placing it to the caller; back() is the one
    // just made.
    nav->addWidget(browseButtons_.back());
    // Kept out of browseButtons_ because it works the other way round: enabled while editing.
    save_ = new QPushButton(QStringLiteral("Save"), this);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    nav->addWidget(save_);
    editButton_ = addBrowseButton(QStringLiteral("Edit"), [this] { edit(); });
    nav->addWidget(browseButtons_.back());
    deleteButton_ = addBrowseButton(QStringLiteral("Delete"), [this] { remove(); });
    nav->addWidget(browseButtons_.back());
    if (!texts_.browseColumns.empty()) {
        addBrowseButton(QStringLiteral("Browse"), [this] { browse(); });
        nav->addWidget(browseButtons_.back());
    }
    nav->addStretch();
    outer->addLayout(nav);
    extra_ = new QHBoxLayout;
    outer->addLayout(extra_);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    addBrowseButton(QStringLiteral("Close"), [this] { close(); });
    closeRow->addWidget(browseButtons_.back());
    outer->addLayout(closeRow);

    (void)t_.setOrder(order_);
    (void)t_.goTop();
    // Needs all controls and buttons to exist, so it comes last. Virtual calls made from a
    // constructor stay in this class: a subclass's stateChanged and shown are not reached here,
    // and a subclass that depends on them must call showCurrent at the end of its own constructor.
    setEditing(false);
    resize(760, 560);
}

QPushButton *RecordForm::addBrowseButton(const QString &caption, std::function<void()> action)
{
    auto *b = new QPushButton(caption, this);
    connect(b, &QPushButton::clicked, this, std::move(action));
    browseButtons_.push_back(b);
    // A button added in the middle of an edit starts disabled, like the others.
    b->setEnabled(!editing_);
    return b;
}

// Compares the captions as they read now and searches nested widgets too. Where two buttons share
// a caption, the first one found is returned.
QPushButton *RecordForm::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption) return b;
    return nullptr;
}

// The string_view compares the characters, not the pointers, so any spelling of the name in memory
// will do. The name must not be null.
QWidget *RecordForm::control(const char *field) const
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (std::string_view(fields_[i].name) == field) return controls_[i];
    return nullptr;
}

// Refilling the list would lose the value shown, so it is taken first and handed to showStored
// afterwards. A field that is not a Choice, or is unknown, is ignored.
void RecordForm::setChoices(const char *field, const QStringList &choices)
{
    if (auto *c = qobject_cast<QComboBox *>(control(field))) {
        const QString now = c->currentText();
        c->clear();
        c->addItems(choices);
        platform::showStored(c, now);
    }
}

// The flag is set first because showCurrent and onShownRecord read it. Switching editing off
// enables all browse buttons and then rereads the record, which replaces whatever the controls
// held and disables Edit and Delete again if no record is shown. Switching it on does not reread.
void RecordForm::setEditing(bool on)
{
    editing_ = on;
    for (QPushButton *b : browseButtons_) b->setEnabled(!on);
    save_->setEnabled(on);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        QWidget *w = controls_[i];
        // Text controls become read-only rather than disabled, so their contents can still be
        // selected, copied and scrolled while browsing.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(!on);
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            p->setReadOnly(!on);
        else if (qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w))
            w->setEnabled(on);
    }
    stateChanged(on);
    if (!on) showCurrent();
}

// A form that set no filter leaves the table's filter alone.
RecordForm::~RecordForm()
{
    // The table stays open for the rest of the program: it sees every record again.
    if (filtered_) t_.clearFilter();
}

// The controls are not refreshed here; the caller moves to a record the new filter admits, if need
// be, and calls showCurrent.
void RecordForm::setRecordFilter(std::function<bool(xbase::Table &)> filter)
{
    // Read before the move below, after which the function's content can no longer be relied on.
    filtered_ = bool(filter);
    if (filter)
        t_.setFilter(std::move(filter));
    else
        t_.clearFilter();
}

bool RecordForm::onShownRecord()
{
    // The record being edited is shown whatever a filter says of it.
    if (t_.eof() || t_.bof()) return false;
    return editing_ ? !t_.deleted() : t_.visible();
}

// Without a record to show, the controls are emptied, and a field that cannot be read counts as
// empty or unchecked. The control's type, not the field's kind, picks the way it is filled.
void RecordForm::showCurrent()
{
    const bool have = onShownRecord();
    store::RecordReader r(t_);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const char *name = fields_[i].name;
        QWidget *w = controls_[i];
        // Line and Choice values lose the blanks at both ends; Text keeps its blanks, which may be
        // part of the layout.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(have ? r.text(name).value_or({}).trimmed() : QString());
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            p->setPlainText(have ? r.text(name).value_or({}) : QString());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            platform::showStored(c, have ? r.text(name).value_or({}).trimmed() : QString());
        else if (auto *x = qobject_cast<QCheckBox *>(w))
            x->setChecked(have && r.logical(name).value_or(false));
        else if (auto *l = qobject_cast<QLabel *>(w)) {
            // An invalid date gives an empty label. With AP in the format the hours run to 12: 2
            // March 2021, 14:05 reads "03/02/2021 02:05 PM".
            const QDateTime d = have ? r.dateTime(name).value_or(QDateTime()) : QDateTime();
            l->setText(d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy hh:mm AP")) : QString());
        }
    }
    // Edit and Delete act on the record shown: none when a filter shows none.
    if (!editing_) {
        if (editButton_) editButton_->setEnabled(have);
        if (deleteButton_) deleteButton_->setEnabled(have);
    }
    shown();
}

// Steps are -2 first, -1 previous, 1 next, 2 last. Stepping over an end leaves the table on no
// record, so it is brought back: to the other end when wrapping, otherwise to the end it just
// left, with a notice if there is one.
void RecordForm::move(int how)
{
    // Moving during an edit would overwrite the typed text and make save write to a different
    // record.
    if (editing_) return;
    switch (how) {
        case -2:
            (void)t_.goTop();
            break;
        case 2:
            (void)t_.goBottom();
            break;
        case 1:
            (void)t_.skip(1);
            if (t_.eof()) {
                if (texts_.wrap) {
                    (void)t_.goTop();
                } else {
                    (void)t_.goBottom();
                    if (!texts_.lastNotice.isEmpty()) ui_.notice(texts_.lastNotice, 2);
                }
            }
            break;
        case -1:
            (void)t_.skip(-1);
            if (t_.bof()) {
                if (texts_.wrap) {
                    (void)t_.goBottom();
                } else {
                    (void)t_.goTop();
                    if (!texts_.firstNotice.isEmpty()) ui_.notice(texts_.firstNotice, 2);
                }
            }
            break;
    }
    // Runs before the controls are filled, so a subclass can prepare for the new record ahead of
    // shown(). It is also called when the move ended on the same record.
    moved();
    showCurrent();
}

void RecordForm::first()
{
    move(-2);
}
void RecordForm::previous()
{
    move(-1);
}
void RecordForm::next()
{
    move(1);
}
void RecordForm::last()
{
    move(2);
}

// The record is appended at once, before anything is typed; Save then fills it.
void RecordForm::addNew()
{
    if (editing_) return;
    store::RecordWriter w(t_);
    if (auto st = w.append(); !st) {
        ui_.failure(st.error(), windowTitle());
        return;
    }
    appended();
    // Must precede showCurrent: while editing, onShownRecord accepts a record the filter would
    // hide, as it may well do with a new, still empty one.
    setEditing(true);
    showCurrent();
    // Typing starts in the first control, or in the second when the first is a drop-down list.
    if (!controls_.empty()) controls_.front()->setFocus();
    if (auto *c = control(fields_.front().name); c && qobject_cast<QComboBox *>(c) && controls_.size() > 1)
        controls_[1]->setFocus();
}

void RecordForm::edit()
{
    if (editing_ || !onShownRecord()) return;
    setEditing(true);
}

// True means nothing is left unsaved, also when no edit was going on. On failure the form stays in
// editing with the typed text in place.
bool RecordForm::save()
{
    if (!editing_) return true;
    store::RecordWriter w(t_);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const char *name = fields_[i].name;
        QWidget *c = controls_[i];
        // Stamp labels match none of these branches, so save leaves their fields alone; a subclass
        // can set them in writing().
        if (auto *e = qobject_cast<QLineEdit *>(c))
            w.text(name, e->text());
        else if (auto *p = qobject_cast<QPlainTextEdit *>(c))
            w.text(name, p->toPlainText());
        else if (auto *b = qobject_cast<QComboBox *>(c))
            w.text(name, b->currentText());
        else if (auto *x = qobject_cast<QCheckBox *>(c))
            w.logical(name, x->isChecked());
    }
    // Called once the controls' values are in the writer and before replace(), so a subclass's
    // fields go out in the same write.
    writing(w);
    // Return before setEditing(false) on failure: that call rereads the record and would wipe out
    // what was typed.
    if (auto st = w.replace(); !st) {
        ui_.failure(st.error(), windowTitle());
        return false;
    }
    setEditing(false);
    return true;
}

void RecordForm::remove()
{
    if (editing_ || !onShownRecord()) return;
    const auto answer = ui_.message(
        {texts_.deleteQuestion, texts_.deleteTitle, platform::Icon::Question, platform::Buttons::YesNo, 1, 0},
        {QStringLiteral("Yes-Delete It"), QStringLiteral("No")});
    // Any other answer leaves the record untouched.
    if (answer != platform::Answer::Yes) return;
    if (auto st = t_.markDeleted(); !st) {
        ui_.failure(st.error(), windowTitle());
        return;
    }
    if (!texts_.deletedNotice.isEmpty()) ui_.notice(texts_.deletedNotice, 1);
    // The following record, or the one before when the last went.
    (void)t_.skip(1);
    if (t_.eof()) (void)t_.goBottom();
    showCurrent();
}

// The list is filled by walking the table itself, and its text editor moves the table too, so the
// form's position is noted first and settled again at the end.
void RecordForm::browse()
{
    QDialog d(this);
    d.setWindowTitle(texts_.browseTitle);
    auto *lay = new QVBoxLayout(&d);
    auto *grid = new QTableWidget(0, int(texts_.browseColumns.size()), &d);
    QStringList headers;
    for (const auto &c : texts_.browseColumns) headers << c.second;
    grid->setHorizontalHeaderLabels(headers);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const std::uint32_t at = t_.recno();
    int current = 0;
    if (t_.goTop()) {
        while (!t_.eof()) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            store::RecordReader r(t_);
            for (std::size_t c = 0; c < texts_.browseColumns.size(); ++c) {
                // Line breaks and runs of blanks become single blanks and the text is cut at 100
                // characters, so a long text stays one short line in the list.
                auto *item = new QTableWidgetItem(
                    r.text(texts_.browseColumns[c].first).value_or({}).simplified().left(100));
                // Ties the row to its record, as row numbers follow the table's order and filter,
                // not the record numbers.
                item->setData(Qt::UserRole, t_.recno());
                grid->setItem(row, int(c), item);
            }
            // Stays at the first row if the form's record is not in the list.
            if (t_.recno() == at) current = row;
            if (!t_.skip(1)) break;
        }
    }
    grid->setColumnWidth(0, 200);
    // Overrides the default width set above; widths beyond the number of columns are ignored.
    for (std::size_t c = 0; c < browseWidths_.size() && int(c) < grid->columnCount(); ++c)
        grid->setColumnWidth(int(c), browseWidths_[c]);
    lay->addWidget(grid, 1);
    // Zero stands for no record, as record numbers begin at 1; row -1, nothing selected, gives
    // zero as well.
    auto recnoOf = [grid](int row) {
        return row >= 0 && grid->item(row, 0) ? grid->item(row, 0)->data(Qt::UserRole).toUInt() : 0u;
    };
    // The selected row's text, editable: written back when another row is chosen or the list closes.
    QPlainTextEdit *text = nullptr;
    auto writeBack = [&](int row) {
        const std::uint32_t recno = recnoOf(row);
        // go() comes last in the condition, so the table moves only when there is changed text and
        // a record to put it in.
        if (!text || !text->document()->isModified() || !recno || !t_.go(recno)) return;
        // The record lock is taken only for a table opened as shared.
        const bool shared = t_.mode() == xbase::OpenMode::Shared;
        if (shared && !t_.lockRecord(recno)) {
            platform::tellNotSaved(text, browseTextCaption_,
                                   QStringLiteral("another user is editing this entry"));
            return;
        }
        const xbase::Status st = store::RecordWriter(t_).text(browseText_, text->toPlainText()).replace();
        // Released before the status is looked at, so a failed write does not leave the record
        // locked.
        if (shared) (void)t_.unlockRecord(recno);
        if (!st)
            platform::tellNotSaved(text, browseTextCaption_, QString::fromStdString(st.error().message));
        else
            text->document()->setModified(false);
    };
    auto showRow = [&](int row) {
        if (!text) return;
        const std::uint32_t recno = recnoOf(row);
        text->setPlainText(recno && t_.go(recno) ? store::RecordReader(t_).text(browseText_).value_or({})
                                                 : QString());
        // Loading is not an edit: with the flag cleared, writeBack passes over rows that were only
        // looked at.
        text->document()->setModified(false);
    };
    if (browseText_) {
        text = new QPlainTextEdit(&d);
        text->setObjectName(QStringLiteral("browsetext"));
        platform::guardText(text, t_, browseText_, browseTextCaption_);
        lay->addWidget(text, 1);
        connect(grid, &QTableWidget::currentCellChanged, &d, [&](int row, int, int previous, int) {
            // The signal also comes when only the column changes; reloading then would throw away
            // text being typed.
            if (row == previous) return;
            // The row being left has to be written first, since showRow replaces the editor's
            // contents.
            writeBack(previous);
            showRow(row);
        });
    }
    if (grid->rowCount()) {
        grid->selectRow(current);
        showRow(current);
    }
    // Up and down through the list, round from the last to the first.
    auto *bottom = new QHBoxLayout;
    auto step = [grid](int by) {
        const int n = grid->rowCount();
        if (n == 0) return;
        // With 5 rows, down from row 4 gives 5 % 5 = 0. Up from row 0 gives -1 % 5 = -1 in C++,
        // and adding 5 before the second % makes it 4. No current row counts as row 0.
        grid->selectRow(((std::max(grid->currentRow(), 0) + by) % n + n) % n);
    };
    auto *up = new QToolButton(&d);
    up->setArrowType(Qt::UpArrow);
    up->setToolTip(QStringLiteral("Previous"));
    auto *down = new QToolButton(&d);
    down->setArrowType(Qt::DownArrow);
    down->setToolTip(QStringLiteral("Next"));
    connect(up, &QToolButton::clicked, &d, [step] { step(-1); });
    connect(down, &QToolButton::clicked, &d, [step] { step(1); });
    bottom->addWidget(up);
    bottom->addWidget(down);
    bottom->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), &d);
    connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    bottom->addWidget(close);
    lay->addLayout(bottom);
    d.resize(browseText_ ? 820 : 860, browseText_ ? 620 : 460);
    if (browseShown) browseShown(d);
    d.exec();
    // The change handler writes only rows that are left, so the row still selected at closing is
    // written here. It must happen before the final go(), because writeBack moves the table.
    writeBack(grid->currentRow());
    // The row selected when the list closes becomes the current entry.
    const int row = grid->currentRow();
    const std::uint32_t chosen =
        row >= 0 && grid->item(row, 0) ? grid->item(row, 0)->data(Qt::UserRole).toUInt() : at;
    // The position noted at the start may lie outside the records, for instance in an empty table;
    // then the table is not moved.
    if (chosen >= 1 && chosen <= t_.recordCount()) (void)t_.go(chosen);
    moved();
    showCurrent();
}

// If the save fails, the event is ignored and the form stays open for another try.
void RecordForm::closeEvent(QCloseEvent *e)
{
    // Pending changes are written on the way out.
    if (editing_ && !save()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// The Escape key comes here without a close event, so the pending edit is saved here too. When
// QDialog's close handling calls this after closeEvent has saved, editing_ is already off and
// nothing is written twice.
void RecordForm::reject()
{
    if (editing_ && !save()) return;
    QDialog::reject();
}

}  // namespace platform
