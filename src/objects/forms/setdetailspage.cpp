/*
 * Builds and runs the page on which an object's quantity and value come from a list of set lines
 * kept in the "objectset" table. fill() reads the lines of the current object into the grid, and a
 * cell edit goes back through setSetLine(), after which showLine() refreshes that row and the
 * totals in place. Each grid row carries its record number in the first cell's user data, which is
 * how edits, deletion and currentRow() find the stored line. While loading_ is set, the edit
 * handlers ignore changes made by the page itself. added_ holds the record number of the line Undo
 * would take back, or 0 when there is none.
 */
#include "objects/forms/setdetailspage.h"

#include "objects/forms/fieldbindings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "objects/objects.h"
#include "objects/sets.h"
#include "platform/forms/fieldguard.h"
#include "spell/dictionary.h"
#include "spell/forms/spelldialog.h"
#include "spell/session.h"
#include "store/money.h"
#include "xbase/table.h"

namespace objects {

using store::Money;
using xbase::Table;

// Lays out the boxes and connects them, but reads no set lines: the grid and totals stay empty
// until fill() is called.
SetDetailsPage::SetDetailsPage(appraisals::OpenAppraisal &open, ObjectEditor &editor, platform::Ui &ui,
                               QWidget *parent)
    : QWidget(parent), open_(open), editor_(editor), ui_(ui)
{
    QWidget *page = this;
    auto *lay = new QVBoxLayout(page);
    useSet_ = new QCheckBox(QStringLiteral("Values for this come from a set"), page);
    connect(useSet_, &QCheckBox::clicked, this, [this](bool on) {
        if (loading_) return;
        auto r = setUseSet(open_, on, ui_);
        if (!r) failed(r.error());
        // Switching the set on or off ends the chance to undo the last added line.
        added_ = 0;
        emit changed();
        // The focus moves to the title only if the call succeeded and also returned true; an error
        // or a false result leaves it where it is.
        if (on && r && *r) title_->setFocus();
    });
    lay->addWidget(useSet_);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("Enter Title for Set Details"), page));
    title_ = new QLineEdit(page);
    title_->setMaxLength(254);
    Table *sets = open_.table("objectset");
    const QString titleCaption = QStringLiteral("The set's title");
    // An open table gives the title's limit from its own field. Without one the catalogue's
    // definition serves, so the page can still be built.
    const platform::FieldLimit titleLimit =
        sets ? platform::fieldLimit(*sets, "settitle", titleCaption)
             : platform::catalogueLimit("objectset", "settitle", titleCaption);
    platform::guardText(title_, titleLimit);
    title_->setToolTip(QStringLiteral(
        "Enter the title for this object set details.  Prints at top of set details report section page"));
    connect(title_, &QLineEdit::editingFinished, this, [this] {
        // Besides the page's own loading, a read-only title is skipped, because leaving the box
        // must not write to a set that is not being edited.
        if (loading_ || title_->isReadOnly()) return;
        if (auto st = writeSetTitle(open_, title_->text(), currentRow()); !st) failed(st.error());
    });
    titleRow->addWidget(title_, 1);
    // A limit width of 0 counts as unknown and falls back to 254. For example, a width of 60 shows
    // 60, while 0 or 300 shows 254, matching the box's own maximum length.
    titleRow->addWidget(new QLabel(
        QStringLiteral("%1 characters max.").arg(std::min(254, titleLimit.width ? titleLimit.width : 254)),
        page));
    lay->addLayout(titleRow);

    lines_ = new QTableWidget(0, 4, page);
    lines_->setHorizontalHeaderLabels({QStringLiteral("Set Item Description"), QStringLiteral("Value Each"),
                                       QStringLiteral("Quantity"), QStringLiteral("Extended")});
    lines_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lines_->setColumnWidth(1, 130);
    lines_->setColumnWidth(2, 80);
    lines_->setColumnWidth(3, 140);
    lines_->verticalHeader()->hide();
    lines_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines_->setSelectionMode(QAbstractItemView::SingleSelection);
    if (sets)
        platform::guardColumn(lines_, 0,
                              platform::fieldLimit(*sets, "desc", QStringLiteral("Set Item Description")));
    // cellChanged also fires when code sets an item's text, so without the loading_ test fill()
    // and showLine() would write back what they had just read.
    connect(lines_, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (loading_) return;
        auto *desc = lines_->item(row, 0);
        if (!desc) return;
        const QString eachText = lines_->item(row, 1) ? lines_->item(row, 1)->text().trimmed() : QString();
        // A cleared amount is stored as zero instead of being refused as unreadable.
        auto each = Money::parse(eachText.isEmpty() ? QStringLiteral("0") : eachText);
        // The grid is rebuilt only once its editor has closed; Tab goes on to the next cell meanwhile.
        auto refill = [this] { QTimer::singleShot(0, this, [this] { fill(); }); };
        // Nothing has been stored at this point, so refilling the grid puts the last stored amount
        // back in place of the rejected text.
        if (!each) {
            ui_.message({QStringLiteral("\"%1\" is not an amount.").arg(eachText),
                         QStringLiteral("Value Each"), platform::Icon::Exclamation, platform::Buttons::Ok, 0,
                         0});
            refill();
            return;
        }
        // A missing or empty quantity cell counts as 0.
        const qint64 quantity =
            lines_->item(row, 2) ? lines_->item(row, 2)->text().trimmed().toLongLong() : 0;
        // Description, quantity and value are written together whichever cell changed, to the
        // record named in the first cell's user data and not to a row position.
        if (auto st = setSetLine(open_, desc->data(Qt::UserRole).toUInt(), desc->text(), quantity, *each);
            !st) {
            failed(st.error());
            refill();
            return;
        }
        // The totals and the object's quantity and value follow at once; the row shows what is stored.
        emit valueMoved();
        showLine(row);
    });
    lay->addWidget(lines_, 1);

    auto *totals = new QHBoxLayout;
    totals->addStretch();
    totals->addWidget(new QLabel(QStringLiteral("Total Quantity"), page));
    quantity_ = new QLineEdit(page);
    quantity_->setReadOnly(true);
    quantity_->setAlignment(Qt::AlignRight);
    quantity_->setMaximumWidth(80);
    totals->addWidget(quantity_);
    totals->addWidget(new QLabel(QStringLiteral("Total Value"), page));
    value_ = new QLineEdit(page);
    value_->setReadOnly(true);
    value_->setAlignment(Qt::AlignRight);
    value_->setMaximumWidth(140);
    totals->addWidget(value_);
    lay->addLayout(totals);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("&Add New Set Item"), page);
    auto *saveLine = new QPushButton(QStringLiteral("Save Set &Item"), page);
    auto *del = new QPushButton(QStringLiteral("Delete Set Item"), page);
    auto *undo = new QPushButton(QStringLiteral("Undo"), page);
    // The positions matter: setEditable() treats index 3, Undo, differently from the others.
    buttons_[0] = add, buttons_[1] = saveLine, buttons_[2] = del, buttons_[3] = undo;
    connect(add, &QPushButton::clicked, this, [this] {
        auto r = addSetLine(open_, title_->text(), currentRow());
        if (!r) return failed(r.error());
        // Set before fill() and statesChanged(), since the loop below looks for this record and
        // setEditable() enables Undo only when added_ is not 0.
        added_ = *r;
        fill();
        emit statesChanged();
        for (int row = 0; row < lines_->rowCount(); ++row)
            if (lines_->item(row, 0)->data(Qt::UserRole).toUInt() == added_) {
                lines_->setCurrentCell(row, 0);
                // The focus in its description, once the click is over.
                QTimer::singleShot(0, lines_, [this, row] {
                    // The call runs later from the event loop, when the grid may have been rebuilt
                    // with fewer rows, so the row is checked again before use.
                    if (row >= lines_->rowCount() || !lines_->item(row, 0)) return;
                    lines_->setFocus();
                    lines_->editItem(lines_->item(row, 0));
                });
            }
    });
    connect(saveLine, &QPushButton::clicked, this, [this] {
        // Only the title needs writing here, as cell edits are stored when each cell changes.
        // Clearing added_ then makes the added line one that Undo no longer takes back.
        if (auto st = writeSetTitle(open_, title_->text(), currentRow()); !st) failed(st.error());
        added_ = 0;
        emit changed();
    });
    connect(del, &QPushButton::clicked, this, [this] {
        const std::uint32_t row = currentRow();
        if (!row) return;
        auto r = deleteSetLine(open_, row, ui_);
        if (!r) failed(r.error());
        // Undo forgets the added line only when that very line was really deleted. After an error,
        // a false result or the deletion of another line it can still be undone.
        if (r && *r && row == added_) added_ = 0;
        emit changed();
    });
    connect(undo, &QPushButton::clicked, this, [this] {
        if (!added_) return;
        if (auto st = undoSetLine(open_, added_); !st) failed(st.error());
        added_ = 0;
        emit changed();
    });
    // The set lines' spelling, also F7 anywhere on the page.
    auto *spellLines = new QPushButton(QStringLiteral("Spell Check"), page);
    spellLines->setObjectName(QStringLiteral("spellsetlines"));
    spellLines->setToolTip(QStringLiteral("Check the spelling of the set item descriptions (F7)"));
    buttons_[4] = spellLines;
    connect(spellLines, &QPushButton::clicked, this, &SetDetailsPage::spellLines);
    for (auto *b : {add, saveLine, del, undo, spellLines}) buttons->addWidget(b);
    buttons->addStretch();
    lay->addLayout(buttons);
}

void SetDetailsPage::spellLines()
{
    // Checked here as well as through the button's enabled state, because the check can also be
    // started without the button.
    if (!editable_ || !useSet_->isChecked()) return;
    // A description being typed is taken first.
    if (QWidget *f = focusWidget()) f->clearFocus();
    spell::Dictionary *d = spell::sharedDictionary(open_.root, ui_);
    if (!d) return;
    spell::SpellDialog dialog(*d, ui_, this);
    spell::CheckRun run;
    // The notice appears only for a run that was completed and met no suspect word, so breaking
    // off the check does not claim a clean result.
    const bool done = spell::checkSetLines(open_, *d, dialog, ui_, &run);
    if (done && run.suspects == 0) ui_.notice(QStringLiteral("No suspect words were found."), 1.5);
    // The check may have changed stored descriptions, so the grid is read again.
    fill();
}

// Returns the record number of the current line, or 0 when no row is current; callers such as
// Delete take 0 as nothing to act on.
std::uint32_t SetDetailsPage::currentRow() const
{
    const int row = lines_->currentRow();
    if (row < 0 || !lines_->item(row, 0)) return 0;
    return lines_->item(row, 0)->data(Qt::UserRole).toUInt();
}

// One set line's cells and the set's totals as stored, in place: the current
// cell (and an editor the user moved on to) stays.
void SetDetailsPage::showLine(int row)
{
    Table *sets = open_.table("objectset");
    if (!sets || row < 0 || row >= lines_->rowCount() || !lines_->item(row, 0)) return;
    const std::uint32_t recno = lines_->item(row, 0)->data(Qt::UserRole).toUInt();
    // All lines of the object are read, not just the edited one, because the totals below need
    // every line.
    const auto lines = setLines(*sets, editor_.currentSerial());
    loading_ = true;
    for (const SetLine &l : lines)
        if (l.recno == recno) {
            const QString cells[] = {l.desc, l.each.toDisplay(), QString::number(l.quantity),
                                     l.extended().toDisplay()};
            // Only cells whose text differs are set, for instance where an amount was typed in
            // another form than toDisplay() gives.
            for (int c = 0; c < 4; ++c)
                if (auto *item = lines_->item(row, c); item && item->text() != cells[c])
                    item->setText(cells[c]);
        }
    const SetTotals totals = setTotals(lines);
    quantity_->setText(QString::number(totals.quantity));
    value_->setText(totals.value.toDisplay());
    loading_ = false;
}

// Rebuilds the whole grid from the table, which discards its items and any open cell editor. Use
// showLine() where the user's place must be kept.
void SetDetailsPage::fill()
{
    loading_ = true;
    // The place is kept by row index, not by record. With three lines and row 2 current, deleting
    // one leaves rows 0 and 1, so the selection falls back to row 0.
    const int keepRow = lines_->currentRow();
    lines_->setRowCount(0);
    Table &t = editor_.table();
    Table *sets = open_.table("objectset");
    // Without the table, or for an object that is not a set, the grid stays empty and the title is
    // blank.
    const bool isSetObject = sets && isSet(t);
    SetTotals totals;
    QString title;
    if (isSetObject) {
        const qint64 serial = editor_.currentSerial();
        const auto lines = setLines(*sets, serial);
        totals = setTotals(lines);
        title = setTitle(*sets, serial);
        for (const SetLine &l : lines) {
            const int row = lines_->rowCount();
            lines_->insertRow(row);
            auto *desc = new QTableWidgetItem(l.desc);
            desc->setData(Qt::UserRole, l.recno);
            lines_->setItem(row, 0, desc);
            auto *each = new QTableWidgetItem(l.each.toDisplay());
            each->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lines_->setItem(row, 1, each);
            auto *qty = new QTableWidgetItem(QString::number(l.quantity));
            qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lines_->setItem(row, 2, qty);
            auto *ext = new QTableWidgetItem(l.extended().toDisplay());
            ext->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The extended amount is derived from the line, so it is the one column that cannot be
            // typed in.
            ext->setFlags(ext->flags() & ~Qt::ItemIsEditable);
            lines_->setItem(row, 3, ext);
        }
    }
    if (keepRow >= 0 && keepRow < lines_->rowCount())
        lines_->setCurrentCell(keepRow, 0);
    else if (lines_->rowCount() > 0)
        lines_->setCurrentCell(0, 0);
    // setChecked() does not emit clicked, the signal the box is connected to, so showing the state
    // never calls setUseSet().
    useSet_->setChecked(isSetObject);
    // A title being typed is left alone. setText() also clears the box's modified flag, so leave()
    // sees only what the user typed.
    if (!title_->hasFocus()) title_->setText(title);
    quantity_->setText(QString::number(totals.quantity));
    value_->setText(totals.value.toDisplay());
    loading_ = false;
}

// Stores a title that was typed but perhaps not yet written, and gives up the undo of the last
// added line.
void SetDetailsPage::leave()
{
    if (title_->isModified()) {
        if (auto st = writeSetTitle(open_, title_->text(), currentRow()); !st) failed(st.error());
        title_->setModified(false);
    }
    added_ = 0;
}

// The check box needs only an object and edit mode, so that an object can be turned into a set.
// Everything else also needs useSet.
void SetDetailsPage::setEditable(bool canEdit, bool have, bool useSet)
{
    editable_ = canEdit;
    useSet_->setEnabled(canEdit && have);
    title_->setReadOnly(!(canEdit && useSet));
    lines_->setEditTriggers(canEdit && useSet ? QAbstractItemView::AllEditTriggers
                                              : QAbstractItemView::NoEditTriggers);
    for (QWidget *button : buttons_) button->setEnabled(canEdit && useSet);
    // Must follow the loop, which enables Undo along with the rest; here it is narrowed to the
    // case where an added line is remembered.
    buttons_[3]->setEnabled(canEdit && useSet && added_ != 0);
}

bool SetDetailsPage::holdsFocus(QWidget *focus) const
{
    // An open cell editor is a descendant of the grid and not the grid itself, hence the ancestor
    // test.
    return focus && (focus == lines_ || lines_->isAncestorOf(focus) || focus == title_);
}

void SetDetailsPage::failed(const xbase::Error &e)
{
    tellFailure(ui_, e);
}

}  // namespace objects
