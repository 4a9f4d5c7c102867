/*
 * Builds a page with one table and one switch for each grouping level of the open appraisal. The
 * rows come from groupingRows, and each carries its record number in the first column, which later
 * actions use to find the record again. Ticks, deletions and edited descriptions are written at
 * once, while a name typed into a cell waits for save. The loading_ flag is shared by the fillers
 * and the signal handlers, so that values set by the page itself are not taken for the user's
 * edits.
 */
#include "objects/forms/groupingspage.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "objects/groupings.h"
#include "platform/forms/fieldguard.h"
#include "store/record.h"

namespace objects {

GroupingsPage::GroupingsPage(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : QWidget(parent), open_(open), ui_(ui)
{
    auto *outer = new QVBoxLayout(this);
    auto *switches = new QHBoxLayout;
    // Indexed by int(l), so the texts have to stand in the numeric order of Level.
    const QString texts[] = {QStringLiteral("Use Chapters on this appraisal"),
                             QStringLiteral("Use Categories on this appraisal"),
                             QStringLiteral("Use Subcategories on this appraisal")};
    for (Level l : {Level::Chapter, Level::Category, Level::Subcategory}) {
        auto *box = new QCheckBox(texts[int(l)], this);
        switches_[int(l)] = box;
        // clicked comes only from a user's click, not from setChecked, so the reload below does
        // not start this handler again.
        connect(box, &QCheckBox::clicked, this, [this, l, box](bool on) {
            if (loading_) return;
            auto r = setUseLevel(open_, l, on, ui_);
            if (!r) failed(r.error());
            // Runs after a failure too, which puts the box back to what the preferences record
            // really holds.
            reload();
            (void)box;
            emit changed();
        });
        switches->addWidget(box);
    }
    switches->addStretch();
    outer->addLayout(switches);
    auto *cols = new QHBoxLayout;
    cols->addWidget(column(Level::Chapter, QStringLiteral("Chapters")));
    cols->addWidget(column(Level::Category, QStringLiteral("Categories")));
    cols->addWidget(column(Level::Subcategory, QStringLiteral("Subcategories")));
    outer->addLayout(cols, 1);
    auto *hint = new QLabel(
        QStringLiteral("Ticked rows are offered in the drop-downs of the Objects page.  Double click "
                       "a row to edit its description."),
        this);
    hint->setStyleSheet(QStringLiteral("color: rgb(80,80,80)"));
    outer->addWidget(hint);
    // Has to come last: reload uses the pointers in switches_ and tables_, which the loop and the
    // column() calls above have just set.
    reload();
}

// Builds one level's group box with its table and buttons, and stores the table in tables_ for
// fill and save. The table starts with no rows; the constructor's closing reload puts them in.
QWidget *GroupingsPage::column(Level l, const QString &title)
{
    auto *box = new QGroupBox(title, this);
    auto *lay = new QVBoxLayout(box);
    auto *t = new QTableWidget(0, 3, box);
    const QStringList heads = {QStringLiteral("Show"), QStringLiteral("Name"), QStringLiteral("Description")};
    t->setHorizontalHeaderLabels(heads);
    t->verticalHeader()->hide();
    t->setColumnWidth(0, 44);
    t->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setDefaultSectionSize(22);
    tables_[int(l)] = t;
    // The limit for typed names is taken from the list's own name field. With no table for this
    // level the column is left unguarded.
    if (xbase::Table *list = groupingTable(open_, l))
        platform::guardColumn(t, 1, platform::fieldLimit(*list, groupingNameField(l), title));
    // itemChanged also fires for each cell that fill sets, hence the loading_ test. Only the tick
    // in column 0 is written here; a changed name in column 1 passes through untouched and is
    // picked up later by save.
    connect(t, &QTableWidget::itemChanged, this, [this, l, t](QTableWidgetItem *item) {
        if (loading_) return;
        // The row number is only a position on screen. The record is identified by the number fill
        // stored in the first cell.
        const auto recno = t->item(item->row(), 0)->data(Qt::UserRole).toUInt();
        if (item->column() == 0) {
            if (auto st = setShow(open_, l, recno, item->checkState() == Qt::Checked); !st)
                failed(st.error());
            emit changed();
        }
    });
    // The description's own editor: "Edit Chapter Description", or "Edit Description".
    connect(t, &QTableWidget::cellDoubleClicked, this, [this, l, t](int row, int column) {
        if (column != 2) return;
        const auto recno = t->item(row, 0)->data(Qt::UserRole).toUInt();
        // Cancelling gives no value, while a description cleared to nothing is still a value and
        // gets written. renameGrouping takes name and description together, so the name now in the
        // cell goes along with the new text.
        if (auto text = editDescription(l, t->item(row, 2)->text())) {
            if (auto st = renameGrouping(open_, l, recno, t->item(row, 1)->text(), *text); !st)
                failed(st.error());
            fill(l);
        }
    });
    lay->addWidget(t, 1);
    auto *row1 = new QHBoxLayout;
    auto *all = new QPushButton(QStringLiteral("Select All"), box);
    auto *none = new QPushButton(QStringLiteral("Unselect All"), box);
    connect(all, &QPushButton::clicked, this, [this, l] {
        if (auto st = setShowAll(open_, l, true); !st) failed(st.error());
        // Reading the list again shows the ticks as stored, also when setShowAll failed.
        fill(l);
        emit changed();
    });
    connect(none, &QPushButton::clicked, this, [this, l] {
        if (auto st = setShowAll(open_, l, false); !st) failed(st.error());
        fill(l);
        emit changed();
    });
    row1->addWidget(all);
    row1->addWidget(none);
    lay->addLayout(row1);
    auto *row2 = new QHBoxLayout;
    const QString noun = l == Level::Chapter    ? QStringLiteral("Chapter")
                         : l == Level::Category ? QStringLiteral("Category")
                                                : QStringLiteral("Subcategory");
    auto *add = new QPushButton(QStringLiteral("Add New ") + noun, box);
    auto *del = new QPushButton(QStringLiteral("Delete ") + noun, box);
    auto *save = new QPushButton(QStringLiteral("Save"), box);
    connect(add, &QPushButton::clicked, this, [this, l, t] {
        // What was typed into earlier rows is kept before the list is read again.
        this->save(l);
        auto r = addGrouping(open_, l);
        if (!r) {
            failed(r.error());
            return;
        }
        fill(l);
        // The new blank row sorts where the list puts it: edit that one.
        for (int row = 0; row < t->rowCount(); ++row)
            if (t->item(row, 0)->data(Qt::UserRole).toUInt() == *r) {
                // *r is the record number of the added row, matched against the stored numbers
                // because fill has replaced all the items and their positions.
                t->setCurrentCell(row, 1);
                t->editItem(t->item(row, 1));
                break;
            }
    });
    connect(del, &QPushButton::clicked, this, [this, l, t] {
        const int row = t->currentRow();
        // currentRow() is -1 while no cell is current.
        if (row < 0) return;
        auto r = deleteGrouping(open_, l, t->item(row, 0)->data(Qt::UserRole).toUInt(), ui_);
        if (!r) failed(r.error());
        fill(l);
        emit changed();
    });
    connect(save, &QPushButton::clicked, this, [this, l] {
        // The this-> is needed: the local button pointer is also called save and hides the method.
        this->save(l);
        emit changed();
    });
    row2->addWidget(add);
    row2->addWidget(del);
    lay->addLayout(row2);
    lay->addWidget(save, 0, Qt::AlignRight);
    return box;
}

// Runs a modal dialog that lives on the stack and owns its child widgets. The text has to be
// copied out before the function returns, because the line edit goes with the dialog.
std::optional<QString> GroupingsPage::editDescription(Level l, const QString &now)
{
    QDialog d(this);
    d.setWindowTitle(l == Level::Chapter ? QStringLiteral("Edit Chapter Description")
                                         : QStringLiteral("Edit Description"));
    auto *lay = new QVBoxLayout(&d);
    lay->addWidget(new QLabel(QStringLiteral("Description"), &d));
    auto *edit = new QLineEdit(now, &d);
    edit->setObjectName(QStringLiteral("description"));
    // This cap holds even without a grouping table, when guardText is not applied.
    edit->setMaxLength(l == Level::Chapter ? 80 : 60);
    if (xbase::Table *list = groupingTable(open_, l))
        platform::guardText(edit, *list, groupingDescField(l), QStringLiteral("Description"));
    edit->setMinimumWidth(420);
    lay->addWidget(edit);
    auto *buttons = new QDialogButtonBox(&d);
    // The doubled ampersand shows as a single "&"; a lone one would mark a shortcut key instead.
    buttons->addButton(QStringLiteral("Save && Close"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    lay->addWidget(buttons);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return edit->text();
}

// Replaces the table's contents with a fresh read of the list. The old items are deleted, so
// neither item pointers nor row numbers taken before the call may be used after it.
void GroupingsPage::fill(Level l)
{
    loading_ = true;
    QTableWidget *t = tables_[int(l)];
    t->setRowCount(0);
    for (const auto &row : groupingRows(open_, l)) {
        const int r = t->rowCount();
        t->insertRow(r);
        auto *show = new QTableWidgetItem;
        // Without ItemIsEditable the cell can be ticked but not typed into.
        show->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        show->setCheckState(row.show ? Qt::Checked : Qt::Unchecked);
        show->setData(Qt::UserRole, row.recno);
        t->setItem(r, 0, show);
        t->setItem(r, 1, new QTableWidgetItem(row.name.trimmed()));
        auto *desc = new QTableWidgetItem(row.description.trimmed());
        desc->setFlags(desc->flags() & ~Qt::ItemIsEditable);  // edited in its own window
        t->setItem(r, 2, desc);
    }
    // A plain flag, not a counter: a caller that set loading_ itself finds it cleared after fill.
    loading_ = false;
}

// Writes back only the rows that differ from a fresh read of the list, matched by record number.
// Both sides are trimmed first, so a stored "Glass   " and a cell showing "Glass" count as equal
// and cause no write.
void GroupingsPage::save(Level l)
{
    QTableWidget *t = tables_[int(l)];
    // A name still in its editor counts as typed: leaving the cell commits it.
    t->setCurrentIndex(QModelIndex());
    const auto rows = groupingRows(open_, l);
    for (int r = 0; r < t->rowCount(); ++r) {
        const auto recno = t->item(r, 0)->data(Qt::UserRole).toUInt();
        const QString name = t->item(r, 1)->text().trimmed();
        const QString desc = t->item(r, 2) ? t->item(r, 2)->text() : QString();
        // A row whose record number is no longer in the list matches nothing and is passed over.
        for (const auto &row : rows)
            if (row.recno == recno &&
                (row.name.trimmed() != name || row.description.trimmed() != desc.trimmed()))
                if (auto st = renameGrouping(open_, l, recno, name, desc); !st) failed(st.error());
    }
    // After a failed rename the cell goes back to the stored name, since the refill does not
    // depend on the results above.
    fill(l);
}

void GroupingsPage::saveAll()
{
    for (Level l : {Level::Chapter, Level::Category, Level::Subcategory}) save(l);
}

// Brings switches and tables in line with the stored data. Names typed but not saved are lost, so
// call saveAll first where they matter.
void GroupingsPage::reload()
{
    loading_ = true;
    // Same order as Level, since switches_ is filled by int(l) and read here by position.
    const char *use[] = {"use_chap", "use_cat", "use_sub"};
    for (int i = 0; i < 3; ++i)
        switches_[i]->setChecked(store::firstRecordFlag(open_.table("preferences"), use[i]));
    // Cleared before the loop because fill sets and clears the flag for itself.
    loading_ = false;
    for (Level l : {Level::Chapter, Level::Category, Level::Subcategory}) fill(l);
}

void GroupingsPage::failed(const xbase::Error &e)
{
    ui_.failure(e, QStringLiteral("Groupings"));
}

}  // namespace objects
