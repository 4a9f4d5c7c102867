/*
 * Windows that change object data outside the page's ordinary boxes: a larger editor for one
 * field, the autotext menu and its maintenance grid, and three bulk replace tools opened from a
 * wizard. The forms gather input and ask for confirmation, while functions such as
 * setObjectField() and replaceWithValue() do the writing to the objects. They share the editor's
 * table, whose current record can move, so the larger editor remembers a record number and goes to
 * it before reading. Errors go to the Ui's failure box; a bulk run that ended incomplete is told
 * by reportBulk(). The commands that open the autotext grid and the wizard are registered at the
 * end.
 */
#include "objects/forms/fieldtoolforms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "images/forms/imagepages.h"
#include "images/forms/imagetools.h"
#include "images/images.h"
#include "objects/fields.h"
#include "objects/forms/maintenance.h"
#include "objects/objects.h"
#include "platform/forms/fieldguard.h"
#include "shell/menus.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace objects {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using xbase::Table;

namespace {

// Explanatory text in dark blue; it wraps, so a long note does not force the window wide.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: rgb(0,0,160)"));
    return l;
}

QPushButton *button(const QString &text, const QString &tip, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

// A window's buttons, at the right of their row.
QHBoxLayout *buttonsRight(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons) row->addWidget(b);
    return row;
}

}  // namespace

// ---- the larger editor

QString FieldEditorWindow::titleFor(Table *labels, const std::string &field)
{
    // Fallback titles for the flex fields, in the order of their number.
    static const char *const kFlexTitles[] = {"Flex Field 1", "Flex Field 2", "Flex Field 3", "Flex Field 4",
                                              "Flex Field 5", "Flex Field 6", "Flex Field 7", "Flex Field 8"};
    // Lower-cased so that the comparisons below work however the caller spells the field.
    const QString f = QString::fromStdString(field).toLower();
    if (f == QLatin1String("idxentry")) return QStringLiteral("Edit Name");
    const LongText *t = longText(f);
    if (!t) return QStringLiteral("Edit");
    // The first record of the labels table holds the appraisal's own captions. It is read only
    // when the table could be placed there; otherwise the title falls back to the fixed names.
    const QString own = store::onFirstRecord(labels)
                            ? store::RecordReader(*labels).text(t->label).value_or({}).trimmed()
                            : QString();
    if (!own.isEmpty()) return QStringLiteral("Edit ") + own;
    // The number after "flex" picks the title: flex3 gives 3, less 1 is index 2, "Flex Field 3".
    // The array has 8 entries, so the number must be 1 to 8.
    if (f.startsWith(QLatin1String("flex")))
        return QStringLiteral("Edit ") + QLatin1String(kFlexTitles[f.mid(4).toInt() - 1]);
    return QStringLiteral("Edit ") + QLatin1String(t->name);
}

// The window belongs to the record number it was given, not to whichever object is current, so the
// user may move on to another object while it is open.
FieldEditorWindow::FieldEditorWindow(ObjectEditor &editor, const std::string &field, std::uint32_t recno,
                                     bool readOnly, QWidget *parent)
    : QWidget(parent, Qt::Window), editor_(editor), field_(field), recno_(recno)
{
    // The window frees itself when closed, so whoever opened it must not keep a plain pointer to
    // it beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    appraisals::OpenAppraisal &open = editor.open();
    setWindowTitle(titleFor(open.table("labels"), field));
    auto *lay = new QVBoxLayout(this);
    box_ = new QPlainTextEdit(this);
    Table &t = editor.table();
    // The text is read once, here; a later change to the record does not show in an open window.
    if (t.go(recno)) box_->setPlainText(store::RecordReader(t).text(field).value_or({}));
    platform::guardText(box_, t, field, windowTitle());
    box_->setReadOnly(readOnly);
    lay->addWidget(box_, 3);
    auto *tabs = new QTabWidget(this);
    // The argument is the first slot of the page, so picturePage(4) shows slots 4, 5 and 6.
    tabs->addTab(picturePage(1), QStringLiteral("Images 1-3"));
    tabs->addTab(picturePage(4), QStringLiteral("Images 4-6"));
    lay->addWidget(tabs, 2);
    auto *save = button(QStringLiteral("Save && Close"),
                        QStringLiteral("Click here to save and close this screen"), this);
    connect(save, &QPushButton::clicked, this, [this] { saveAndClose(); });
    lay->addLayout(buttonsRight({save}));
    resize(760, 620);
}

QWidget *FieldEditorWindow::picturePage(int first)
{
    auto *page = new QWidget(this);
    auto *lay = new QVBoxLayout(page);
    lay->addWidget(new QLabel(QStringLiteral("Click on picture to view larger image"), page));
    auto *row = new QHBoxLayout;
    Table &t = editor_.table();
    // The page finds the record for itself instead of relying on where the constructor left the
    // table. If that fails, the three slots stay empty.
    const bool here = t.go(recno_).ok();
    for (int slot = first; slot < first + 3; ++slot) {
        auto *pic = new images::PictureSlot(QSize(200, 150), page);
        pic->setMissingText(
            QStringLiteral("There is an image linked but the image file cannot be found on your system.  "
                           "Click on the Add Picture button below to correct"));
        if (here) {
            store::RecordReader r(t);
            // Slot 4 reads its path from image4 and its caption from image4c.
            const QString path =
                r.text(QStringLiteral("image%1").arg(slot).toStdString()).value_or({}).trimmed();
            const QString caption =
                r.text(QStringLiteral("image%1c").arg(slot).toStdString()).value_or({}).trimmed();
            if (!path.isEmpty()) pic->showPicture(path, caption);
        }
        connect(pic, &images::PictureSlot::clicked, this, [this, slot, pic] {
            // A slot without a picture ignores the click.
            if (pic->path().isEmpty()) return;
            // The table may have moved to another object since the window opened. The viewer is
            // given a slot but no record number, so this window's record is made current first.
            if (editor_.table().go(recno_))
                images::ObjectPictureViewer::showFor(editor_.open(), editor_.ui(), slot, this);
        });
        row->addWidget(pic);
    }
    lay->addLayout(row);
    lay->addStretch();
    return page;
}

// Returns true once the window is told to close, and false when it stays open with the typed text
// intact. A read-only window closes without writing anything and without emitting saved.
bool FieldEditorWindow::saveAndClose()
{
    if (!box_->isReadOnly()) {
        // Two outcomes keep the window open: an error, which is shown here, and a plain false, for
        // which this method shows no message of its own.
        auto r = setObjectField(editor_, recno_, field_, box_->toPlainText());
        if (!r) {
            editor_.ui().failure(r.error(), windowTitle());
            return false;
        }
        if (!*r) return false;
        // Emitted before close(), and only after a successful write, so a listener can reload the
        // field.
        emit saved();
    }
    close();
    return true;
}

// ---- autotext

AutotextListDialog::AutotextListDialog(const QStringList &phrases, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The window flags leave a title bar without a close button; the user leaves through the two
    // buttons or with Esc.
    setWindowTitle(QStringLiteral("Select Autotext to enter in field"));
    auto *lay = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->addItems(phrases);
    // The first phrase is selected at once, so pressing Enter accepts it through the default
    // button.
    if (!phrases.isEmpty()) list_->setCurrentRow(0);
    lay->addWidget(list_);
    auto *row = new QHBoxLayout;
    auto *accept = button(QStringLiteral("Accept (Selected Item)"), {}, this);
    auto *cancel = button(QStringLiteral("Cancel (No Selection)"), {}, this);
    accept->setDefault(true);
    row->addWidget(accept);
    row->addWidget(cancel);
    lay->addLayout(row);
    // Shared by the Accept button and a double click. With no current item the dialog is still
    // accepted and chosen_ stays empty, which is why autotextMenu() tests both.
    auto take = [this] {
        if (list_->currentItem()) chosen_ = list_->currentItem()->text();
        QDialog::accept();
    };
    connect(accept, &QPushButton::clicked, this, take);
    connect(list_, &QListWidget::itemDoubleClicked, this, take);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 360);
}

// What happens depends on whether text is selected and whether phrases are saved for the field.
// Neither gives a hint, phrases alone open the list, a selection alone is added at once, and only
// with both does a menu ask which is meant. Boxes that are read-only, or neither a QPlainTextEdit
// nor a QLineEdit, are ignored.
void autotextMenu(QWidget *box, Table &stdtext, const QString &field, platform::Ui &ui, QPoint at,
                  const std::function<void()> &changed)
{
    // One of the two casts gives null, and past the check below exactly one pointer is set; the
    // rest of the function picks its branch by plain.
    auto *plain = qobject_cast<QPlainTextEdit *>(box);
    auto *line = qobject_cast<QLineEdit *>(box);
    if ((!plain && !line) || (plain && plain->isReadOnly()) || (line && line->isReadOnly())) return;
    const QString code = autotextCode(field);
    // An empty code means the field has no autotext, so nothing is offered.
    if (code.isEmpty()) return;
    const QStringList phrases = autotextPhrases(stdtext, code);
    // QTextCursor::selectedText() marks line breaks with the paragraph separator U+2029 instead of
    // a newline; a QLineEdit holds a single line.
    const QString selected =
        autotextSelection(plain ? plain->textCursor().selectedText() : line->selectedText());

    // Capturing by reference works because the list and the menu run modally: both lambdas are
    // finished before this function returns.
    auto insert = [&] {
        AutotextListDialog list(phrases, box);
        if (list.exec() != QDialog::Accepted || list.chosen().isEmpty()) return;
        // Text and cursor are read after the list has closed, so the phrase goes in where the
        // cursor stands at that moment.
        const QString text = plain ? plain->toPlainText() : line->text();
        const int cursor = plain ? plain->textCursor().position() : line->cursorPosition();
        const Inserted in = insertPhrase(text, list.chosen(), cursor);
        if (plain) {
            // setPlainText() sends the cursor back to the start, so it has to be placed again
            // afterwards.
            plain->setPlainText(in.text);
            QTextCursor c = plain->textCursor();
            // Qt refuses a position beyond the end, so it is capped: with a text of 10 characters,
            // a cursor of 12 becomes 10.
            c.setPosition(std::min<int>(in.cursor, int(in.text.size())));
            plain->setTextCursor(c);
        } else {
            // The phrase may push the text past the box's limit, and then the end of the whole
            // text is cut: 50 characters in a box of 40 lose the last 10, even when the phrase
            // went in at the front.
            line->setText(in.text.left(line->maxLength()));
            line->setCursorPosition(in.cursor);
        }
        // Setting the text in code does not emit editingFinished, so the caller has to be told of
        // the change this way.
        if (changed) changed();
    };
    auto add = [&] { (void)addAutotext(stdtext, code, selected, ui); };

    if (selected.isEmpty() && phrases.isEmpty()) {
        ui.message(
            {QStringLiteral("There is no previously saved auto text for this field.\r\n"
                            "To add autotext, highlight some text first and click the autotext button."),
             QStringLiteral("No autotext yet saved for this field..."), Icon::Information, Buttons::Ok, 0,
             0});
        return;
    }
    if (selected.isEmpty()) return insert();
    if (phrases.isEmpty()) return add();
    QMenu menu(box);
    QAction *insertAction = menu.addAction(QStringLiteral("Insert AutoText from List"));
    menu.addSeparator();
    QAction *addAction = menu.addAction(QStringLiteral("Add Selected Text to Autotext List"));
    // exec() returns null when the menu is dismissed; neither branch then runs.
    QAction *chosen = menu.exec(at);
    if (chosen == insertAction)
        insert();
    else if (chosen == addAction)
        add();
}

// The grid edits the table directly: a changed word is written as soon as its cell is left, and
// Close has nothing further to save. Each row carries its record number in the user data of column
// 0, which both the edit and the delete go by.
EditAutotextForm::EditAutotextForm(Table &stdtext, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), t_(stdtext), ui_(ui)
{
    setWindowTitle(QStringLiteral("Edit Auto Text"));
    auto *lay = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    grid_ = new QTableWidget(0, 3, this);
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Auto Text Word"), QStringLiteral("Field")});
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->setColumnWidth(0, 60);
    grid_->setColumnWidth(2, 60);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(grid_, 1);
    auto *row = new QHBoxLayout;
    auto *del = button(QStringLiteral("Delete Selected"), {}, this);
    auto *close = button(QStringLiteral("Close"), {}, this);
    row->addWidget(del);
    row->addStretch();
    row->addWidget(close);
    left->addLayout(row);
    lay->addLayout(left, 3);
    auto *legend = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Field Legend"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold"));
    legend->addWidget(title);
    for (const char *l :
         {"TYP = Type Field", "MAT = Material Field", "DAT = Date Field", "ORG = Origin Field",
          "MAK = Maker Field", "INS = Inscription Field", "TIT = Title Field", "SUB = Subject Field",
          "DES = Description Field", "FEA = Features Field", "PRO = Provenance Field",
          "CON = Condition Field", "MEA = Measurements Field"})
        legend->addWidget(new QLabel(QString::fromLatin1(l), this));
    legend->addWidget(
        note(QStringLiteral("Here you can edit or delete the autotext entries for each field on the object "
                            "screen.  To edit click in the Word field and make the changes.  To delete, "
                            "click a row and click the Delete button."),
             this));
    legend->addStretch();
    lay->addLayout(legend, 1);
    connect(del, &QPushButton::clicked, this, &EditAutotextForm::deleteSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // fill() sets cells too, and each of those emits cellChanged. Without the flag, loading
        // the grid would write records back and start fill() again from within itself. Only column
        // 1, the word, can be edited.
        if (filling_ || column != 1) return;
        // The row index is no substitute for the record number, since records left out of the grid
        // shift the rows.
        const auto recno = grid_->item(row, 0)->data(Qt::UserRole).toUInt();
        QString text = grid_->item(row, 1)->text();
        // A longer phrase is cut to the limit without a message; the refill below shows what was
        // kept.
        if (text.size() > kPhraseLimit) text = text.left(kPhraseLimit);
        xbase::Status st = t_.go(recno);
        // Writes only if the record was reached, so a failed go() cannot change whichever record
        // is current.
        if (st) st = store::RecordWriter(t_).text("ctxttext", text).replace();
        if (!st) ui_.failure(st.error(), windowTitle());
        // Refilled after failure as well, so the grid shows the stored word and not the one that
        // was refused.
        fill();
    });
    fill();
    resize(820, 480);
}

void EditAutotextForm::fill()
{
    filling_ = true;
    // Taken before the rows are dropped, because emptying the grid also loses the current row.
    const int keep = grid_->currentRow();
    grid_->setRowCount(0);
    (void)store::eachLiveRecord(t_, [this](Table &t) {
        store::RecordReader r(t);
        const int row = grid_->rowCount();
        grid_->insertRow(row);
        auto *id = new QTableWidgetItem(QString::number(r.integer("itxtpk").value_or(0)));
        // The record number travels with the ID cell; the visible ID comes from itxtpk and is not
        // used to find the record.
        id->setData(Qt::UserRole, t.recno());
        id->setFlags(id->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(row, 0, id);
        grid_->setItem(row, 1, new QTableWidgetItem(r.text("ctxttext").value_or({})));
        auto *code = new QTableWidgetItem(r.text("ctxtcode").value_or({}));
        code->setFlags(code->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(row, 2, code);
        return xbase::Status{};
    });
    // Keeps the selection near its old place. After the last of 5 rows is deleted, keep is 4 and
    // is clamped to 3; on the first fill it is -1 and becomes 0. An empty grid is skipped, as the
    // upper bound would then be below the lower one.
    if (grid_->rowCount() > 0) grid_->setCurrentCell(std::clamp(keep, 0, grid_->rowCount() - 1), 1);
    filling_ = false;
}

void EditAutotextForm::deleteSelected()
{
    const int row = grid_->currentRow();
    if (row < 0) return;
    // The record is marked and not physically removed, as usual in xBase tables, so the record
    // numbers held by other rows still fit.
    xbase::Status st = t_.go(grid_->item(row, 0)->data(Qt::UserRole).toUInt());
    if (st) st = t_.markDeleted();
    if (!st) ui_.failure(st.error(), windowTitle());
    fill();
}

// ---- the replace tools

void reportBulk(platform::Ui &ui, const BulkResult &r, const QString &notice)
{
    // The caller's notice appears only for a complete run. Otherwise the details from bulkReport()
    // are put in a message box that the user has to dismiss.
    if (r.complete()) {
        ui.notice(notice, 1.5);
        return;
    }
    ui.message({bulkReport(r), QStringLiteral("Replace Field Data"), Icon::Exclamation, Buttons::Ok, 0, 0});
}

namespace {

void failedWith(platform::Ui &ui, const xbase::Error &e)
{
    ui.failure(e, QStringLiteral("Replace Field Data"));
}

}  // namespace

// Choosing a field switches the input to a text box, a number, a date or a weight. go() turns what
// was entered into a string for replaceWithValue(), whichever input it came from.
ReplaceValueForm::ReplaceValueForm(ObjectEditor &editor, QWidget *parent) : QDialog(parent), editor_(editor)
{
    setWindowTitle(QStringLiteral("Replace Object field with a value"));
    auto *lay = new QGridLayout(this);
    fields_ = new QListWidget(this);
    // The list holds captions only. go() builds the same choices again from the labels and the
    // numbering setting to turn a caption back into its field.
    for (const FieldChoice &c : replaceChoices(editor.open().table("labels"), editor.ownNumbering()))
        fields_->addItem(c.shown);
    lay->addWidget(new QLabel(QStringLiteral("Select field to replace"), this), 0, 0);
    lay->addWidget(fields_, 1, 0, 4, 1);
    inputCaption_ = new QLabel(QStringLiteral("Enter Value"), this);
    lay->addWidget(inputCaption_, 1, 1);
    inputs_ = new QStackedWidget(this);
    text_ = new QLineEdit(this);
    text_->setMaxLength(500);
    // The target field is not known yet, so the guard is given the table's code page and a general
    // name instead of a field.
    platform::guardText(text_, {0, editor.table().codePage(), QStringLiteral("The value")});
    quantity_ = new QSpinBox(this);
    quantity_->setRange(0, 9999);
    date_ = new QDateEdit(QDate::currentDate(), this);
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    weight_ = new QDoubleSpinBox(this);
    weight_->setRange(0, 99.99);
    weight_->setDecimals(2);
    // QStackedWidget shows the first page added, so the text box is the input until a field is
    // chosen.
    for (QWidget *w : {static_cast<QWidget *>(text_), static_cast<QWidget *>(quantity_),
                       static_cast<QWidget *>(date_), static_cast<QWidget *>(weight_)})
        inputs_->addWidget(w);
    lay->addWidget(inputs_, 2, 1);
    lay->addWidget(
        note(QStringLiteral(
                 "This will replace the data in the fields you select.  It is highly recommended that "
                 "you perform a quick backup of your appraisal before performing this activity."),
             this),
        3, 1);
    auto *go = button(QStringLiteral("Go"), {}, this);
    auto *resetButton = button(QStringLiteral("Reset"), {}, this);
    auto *cancel = button(QStringLiteral("Cancel"), {}, this);
    auto *row = buttonsRight({go, resetButton, cancel});
    lay->addLayout(row, 5, 0, 1, 2);
    lay->setColumnStretch(1, 1);
    connect(fields_, &QListWidget::currentRowChanged, this, [this] { showInput(); });
    connect(go, &QPushButton::clicked, this, &ReplaceValueForm::go);
    connect(resetButton, &QPushButton::clicked, this, &ReplaceValueForm::reset);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 400);
}

// Matches the caption, while go() matches the field name. A field that needs its own input has to
// be added in both places, or the value would be read from a different box than the one shown.
void ReplaceValueForm::showInput()
{
    const QString shown = fields_->currentItem() ? fields_->currentItem()->text() : QString();
    if (shown == QLatin1String("Quantity")) {
        inputs_->setCurrentWidget(quantity_);
        inputCaption_->setText(QStringLiteral("Enter Quantity"));
    } else if (shown == QLatin1String("Acquisition Date")) {
        inputs_->setCurrentWidget(date_);
        inputCaption_->setText(QStringLiteral("Enter Date"));
    } else if (shown == QLatin1String("Weight")) {
        inputs_->setCurrentWidget(weight_);
        inputCaption_->setText(QStringLiteral("Enter Weight"));
    } else {
        inputs_->setCurrentWidget(text_);
        inputCaption_->setText(QStringLiteral("Enter Value"));
    }
}

void ReplaceValueForm::reset()
{
    // The hidden inputs are cleared too, so a quantity or weight from one run does not turn up in
    // the next.
    text_->clear();
    quantity_->setValue(0);
    date_->setDate(QDate::currentDate());
    weight_->setValue(0);
    // Dropping the selection fires showInput() if a field was selected.
    fields_->setCurrentRow(-1);
    inputs_->setCurrentWidget(text_);
    inputCaption_->setText(QStringLiteral("Enter Value"));
}

void ReplaceValueForm::go()
{
    platform::Ui &ui = editor_.ui();
    const QString shown = fields_->currentItem() ? fields_->currentItem()->text().trimmed() : QString();
    const Answer a = ui.message(
        {QStringLiteral("The ") + shown +
             QStringLiteral(" will be replaced with the value you entered.  Do you want to continue?"),
         QStringLiteral("Replace confirmation"), Icon::Question, Buttons::YesNo, 0, 0});
    // Answering No skips the replacement only; the form is still reset and the question about
    // another field still comes.
    if (a == Answer::Yes) {
        const auto choices = replaceChoices(editor_.open().table("labels"), editor_.ownNumbering());
        const std::string field = fieldForShown(choices, shown);
        // The text box is the default source, and the three typed fields override it. A quantity
        // of 12 is passed as "12" and a weight of 1.5 as "1.50"; the date uses the same
        // month/day/year order as its box.
        QString value = text_->text();
        QString done = QStringLiteral("Field value updated.....");
        if (field == "quantity") {
            value = QString::number(quantity_->value());
            done = QStringLiteral("Quantity updated.....");
        } else if (field == "acq_date") {
            value = date_->date().toString(QStringLiteral("MM/dd/yyyy"));
            done = QStringLiteral("Acquisition Date updated.....");
        } else if (field == "weight") {
            value = QString::number(weight_->value(), 'f', 2);
            done = QStringLiteral("Weight updated.....");
        }
        auto r = replaceWithValue(editor_, field, value);
        if (!r)
            failedWith(ui, r.error());
        else
            reportBulk(ui, *r, done);
    }
    reset();
    // Any answer other than Yes closes the form.
    if (ui.message({QStringLiteral("Do you want to replace another field value?"),
                    QStringLiteral("Replace another?"), Icon::Question, Buttons::YesNo, 0, 0}) != Answer::Yes)
        accept();
}

FindReplaceForm::FindReplaceForm(ObjectEditor &editor, QWidget *parent) : QDialog(parent), editor_(editor)
{
    setWindowTitle(QStringLiteral("Replace Object field value with another value"));
    auto *lay = new QGridLayout(this);
    find_ = new QLineEdit(this);
    find_->setMaxLength(200);
    replace_ = new QLineEdit(this);
    replace_->setMaxLength(200);
    // Only the replacement is guarded, because it is the text to be stored; the find text is just
    // searched for.
    platform::guardText(replace_, {0, editor.table().codePage(), QStringLiteral("The replacement")});
    lay->addWidget(new QLabel(QStringLiteral("Find"), this), 0, 0);
    lay->addWidget(find_, 0, 1);
    lay->addWidget(new QLabel(QStringLiteral("Replace With"), this), 1, 0);
    lay->addWidget(replace_, 1, 1);
    lay->addWidget(
        note(QStringLiteral(
                 "This will replace the data in the find field with the data in the replace field on "
                 "all objects.  It is highly recommended that you perform a quick backup of your "
                 "appraisal before performing this activity."),
             this),
        2, 0, 1, 2);
    auto *go = button(QStringLiteral("Go"), {}, this);
    auto *resetButton = button(QStringLiteral("Reset"), {}, this);
    auto *cancel = button(QStringLiteral("Cancel"), {}, this);
    auto *row = buttonsRight({go, resetButton, cancel});
    lay->addLayout(row, 3, 0, 1, 2);
    connect(go, &QPushButton::clicked, this, &FindReplaceForm::go);
    connect(resetButton, &QPushButton::clicked, this, [this] {
        find_->clear();
        replace_->clear();
    });
    // Cancel also ends in the finished signal, so the move to the first object below happens
    // however the dialog is ended.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Closing makes the first object current.
    connect(this, &QDialog::finished, this, [this] { (void)editor_.table().goTop(); });
    resize(560, 220);
}

void FindReplaceForm::go()
{
    platform::Ui &ui = editor_.ui();
    const Answer a = ui.message(
        {find_->text().trimmed() +
             QStringLiteral(" will be replaced with the value you entered.  Do you want to continue?"),
         QStringLiteral("Replace confirmation"), Icon::Question, Buttons::YesNo, 0, 0});
    if (a == Answer::Yes) {
        // A complete run gets no notice of its own, since the next question already says it is
        // done; only an error or an incomplete run is reported.
        auto r = findAndReplace(editor_, find_->text(), replace_->text());
        if (!r)
            failedWith(ui, r.error());
        else if (!r->complete())
            reportBulk(ui, *r, {});
    }
    if (ui.message({QStringLiteral(" All done....Do you want to replace another field value?"),
                    QStringLiteral("Replace another?"), Icon::Question, Buttons::YesNo, 0, 0}) ==
        Answer::Yes) {
        // For another round the form stays open, emptied, with the cursor back in the find box.
        find_->clear();
        replace_->clear();
        find_->setFocus();
    } else {
        accept();
    }
}

// Both boxes offer the same choices, and nothing here stops the user from picking the same field
// twice. As in the phrase list, the title bar has no close button.
SwapFieldsForm::SwapFieldsForm(ObjectEditor &editor, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), editor_(editor)
{
    setWindowTitle(QStringLiteral("Swap  Object Field Values "));
    auto *lay = new QGridLayout(this);
    first_ = new QComboBox(this);
    second_ = new QComboBox(this);
    for (QComboBox *c : {first_, second_}) {
        // The blank first entry means no field is chosen at the start, and gives clearChoices() an
        // index 0 to return to.
        c->addItem(QString());
        for (const FieldChoice &f : swapChoices(editor.open().table("labels"), editor.ownNumbering()))
            c->addItem(f.shown);
    }
    lay->addWidget(new QLabel(QStringLiteral("Swap this field data"), this), 0, 0);
    lay->addWidget(first_, 0, 1);
    lay->addWidget(new QLabel(QStringLiteral("With this field data"), this), 1, 0);
    lay->addWidget(second_, 1, 1);
    lay->addWidget(
        note(QStringLiteral(
                 "This will swap the data in the two fields you select.  It is highly recommended that "
                 "you perform a quick backup of your appraisal before performing this activity."),
             this),
        2, 0, 1, 2);
    auto *swapButton = button(QStringLiteral("Swap"), {}, this);
    auto *cancel = button(QStringLiteral("Cancel"), {}, this);
    auto *row = buttonsRight({swapButton, cancel});
    lay->addLayout(row, 3, 0, 1, 2);
    connect(swapButton, &QPushButton::clicked, this, &SwapFieldsForm::swap);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 200);
}

void SwapFieldsForm::clearChoices()
{
    first_->setCurrentIndex(0);
    second_->setCurrentIndex(0);
}

void SwapFieldsForm::swap()
{
    platform::Ui &ui = editor_.ui();
    const QString a = first_->currentText().trimmed(), b = second_->currentText().trimmed();
    const Answer yes =
        ui.message({QStringLiteral("The ") + a + QStringLiteral(" value will be swapped with the value in ") +
                        b + QStringLiteral(".  Do you want to continue?"),
                    QStringLiteral("Swap Confirmation"), Icon::Question, Buttons::YesNo, 0, 0});
    if (yes == Answer::Yes) {
        // The choices are built again so that both captions can be turned back into field names,
        // from the same labels and numbering setting that filled the boxes.
        const auto choices = swapChoices(editor_.open().table("labels"), editor_.ownNumbering());
        auto r = swapFields(editor_, fieldForShown(choices, a), fieldForShown(choices, b));
        if (!r)
            failedWith(ui, r.error());
        else
            reportBulk(ui, *r, QStringLiteral("Swap of values complete...."));
    }
    // Done after a No as well, so each further round starts from blank boxes.
    clearChoices();
    (void)editor_.table().goTop();
    if (ui.message({QStringLiteral("Do you want to swap another field value?"),
                    QStringLiteral("Swap another?"), Icon::Question, Buttons::YesNo, 0, 0}) != Answer::Yes)
        accept();
}

// Stays open behind the tool it starts, so several tools can be run in turn. The buttons keep a
// reference to the editor, which must therefore outlive the wizard.
ReplaceWizard::ReplaceWizard(ObjectEditor &editor, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Replace Field Data Wizard"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(note(
        QStringLiteral("Choose what to change on the objects of this appraisal.  With a filter set, only "
                       "the objects it shows are changed."),
        this));
    auto *replace = button(QStringLiteral("Replace Field with a Value"), {}, this);
    auto *swap = button(QStringLiteral("Swap Field Values"), {}, this);
    auto *findReplace = button(QStringLiteral("Find and Replace Value in a Field"), {}, this);
    auto *close = button(QStringLiteral("Close"), {}, this);
    for (QPushButton *b : {replace, swap, findReplace}) lay->addWidget(b);
    lay->addStretch();
    lay->addWidget(close, 0, Qt::AlignRight);
    connect(replace, &QPushButton::clicked, this, [this, &editor] {
        // The tool lives on the stack and runs modally, so it is gone before the wizard can be
        // used again.
        ReplaceValueForm f(editor, this);
        f.exec();
    });
    connect(swap, &QPushButton::clicked, this, [this, &editor] {
        SwapFieldsForm f(editor, this);
        f.exec();
    });
    connect(findReplace, &QPushButton::clicked, this, [this, &editor] {
        FindReplaceForm f(editor, this);
        f.exec();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(380, 240);
}

void addFieldToolCommands(shell::CommandRegistry &commands, const ObjectHooks &hooks)
{
    // The hooks are copied into the command, so the caller's own copy may go away. The appraisal
    // and its table are looked up at each call, and without them the command does nothing.
    commands.add(QStringLiteral("editautotext"), [hooks] {
        if (!hooks.open || !hooks.open->table("stdtext")) return;
        EditAutotextForm form(*hooks.open->table("stdtext"), *hooks.ui,
                              hooks.parent ? hooks.parent() : nullptr);
        form.exec();
    });
    commands.add(QStringLiteral("replace_fields_wizard"), [hooks] {
        if (!hooks.open || !hooks.open->table("object")) return;
        // An edit still open on the page is saved first, so the bulk tools work on what the user
        // has typed and do not compete with it.
        if (hooks.saveEditing) hooks.saveEditing();
        ObjectEditor *editor = hooks.editor ? hooks.editor() : nullptr;
        if (!editor) return;
        ReplaceWizard wizard(*editor, hooks.parent ? hooks.parent() : nullptr);
        wizard.exec();
        // Called whenever the wizard closes, even if nothing was replaced, since the tools may
        // have changed data and moved the current record.
        if (hooks.changed) hooks.changed();
    });
}

}  // namespace objects
