/*
 * Provides dialogs that list the raw records of one table and delete the selected one, and
 * registers the commands that open them, renumber objects or build the comparable library.
 * DirectEditForm does all the work from a description of its columns; the two forms derived from
 * it supply only the table, the texts and a function that turns a record into cells. The commands
 * do nothing unless the table they need is there, and they call optional hooks before and after
 * their work so that the rest of the program can save, close or read again.
 */
#include "objects/forms/maintenance.h"

#include "objects/forms/fieldtoolforms.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "objects/filter.h"
#include "objects/forms/comparablelibrary.h"
#include "objects/numbering.h"
#include "objects/objects.h"
#include "platform/failure.h"
#include "shell/menus.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

// The column description is moved into columns_, so the body has to use the member; the parameter
// of nearly the same name is empty by then.
DirectEditForm::DirectEditForm(appraisals::OpenAppraisal &open, platform::Ui &ui, const char *table,
                               const QString &title, const QString &deleteCaption, Columns columns,
                               QWidget *parent)
    : QDialog(parent), open_(open), ui_(ui), table_(table), columns_(std::move(columns))
{
    setWindowTitle(title);
    resize(900, 480);
    auto *lay = new QVBoxLayout(this);
    auto *warn = new QLabel(QStringLiteral("Please use caution, you are editing the data directly"), this);
    warn->setStyleSheet(QStringLiteral("color: rgb(180,0,0); font-weight: bold"));
    lay->addWidget(warn);
    grid_ = new QTableWidget(0, int(columns_.headers.size()), this);
    grid_->setHorizontalHeaderLabels(columns_.headers);
    // A negative column number, here and for the width below, means that no column gets this
    // treatment.
    if (columns_.stretch >= 0)
        grid_->horizontalHeader()->setSectionResizeMode(columns_.stretch, QHeaderView::Stretch);
    if (columns_.width.first >= 0) grid_->setColumnWidth(columns_.width.first, columns_.width.second);
    grid_->verticalHeader()->hide();
    // Cells cannot be typed into, so deleting a record is the one change this dialog makes.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(grid_, 1);
    auto *buttons = new QHBoxLayout;
    auto *del = new QPushButton(deleteCaption, this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(del);
    buttons->addStretch();
    buttons->addWidget(close);
    lay->addLayout(buttons);
    connect(del, &QPushButton::clicked, this, &DirectEditForm::deleteCurrent);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    fill();
}

// Walks the table from its first record to the end and adds a grid row for each. This moves the
// table's current record and does not put it back, so callers must position the table again before
// they touch a record. Without a table, or when goTop fails, the grid stays empty.
void DirectEditForm::fill()
{
    grid_->setRowCount(0);
    xbase::Table *t = open_.table(table_);
    if (!t || !t->goTop()) return;
    while (!t->eof()) {
        const int row = grid_->rowCount();
        grid_->insertRow(row);
        // The function has to return its cells in the order of the headers, and at least one,
        // because the first cell carries the record number.
        const QStringList cells = columns_.cells(*t);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 0) item->setData(Qt::UserRole, t->recno());
            // rightAligned holds column numbers, not a flag for each column.
            if (std::find(columns_.rightAligned.begin(), columns_.rightAligned.end(), c) !=
                columns_.rightAligned.end())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(row, c, item);
        }
        // A failed skip ends the walk; otherwise the loop could stay on the same record for ever.
        if (!t->skip(1)) break;
    }
    if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 0);
}

// Marks the selected record as deleted and builds the grid anew. With no row selected or no table
// it does nothing.
void DirectEditForm::deleteCurrent()
{
    const int row = grid_->currentRow();
    xbase::Table *t = open_.table(table_);
    if (row < 0 || !t) return;
    const auto recno = grid_->item(row, 0)->data(Qt::UserRole).toUInt();
    // fill has left the table on another record, so it must be moved to the chosen one before
    // markDeleted, which works on the current record.
    if (auto st = t->go(recno); !st) return;
    if (auto st = t->markDeleted(); !st) {
        ui_.failure(st.error(), windowTitle());
        return;
    }
    fill();
    // Keeps the selection at the same position so that several records can be deleted in turn. If
    // row 4 was deleted and 4 rows remain, min(4, 3) selects row 3, the new last one; after
    // deleting row 1 it stays at 1. An empty grid gets no selection.
    if (grid_->rowCount() > 0) grid_->setCurrentCell(std::min(row, grid_->rowCount() - 1), 0);
}

// Only describes the columns. The numbers at the end refer to the headers by position: 0, 1, 5 and
// 6 (Serial No, ID, Quantity, Value Each) are right-aligned, 4 (Description) stretches, and 3 (Set
// Title) is 220 pixels wide. Adding or moving a header means changing the cells and these numbers
// with it.
EditSetsForm::EditSetsForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : DirectEditForm(open, ui, "objectset", QStringLiteral("Delete Set Details"),
                     QStringLiteral("Delete Set Detail"),
                     {{QStringLiteral("Serial No"), QStringLiteral("ID"), QStringLiteral("Own ID"),
                       QStringLiteral("Set Title"), QStringLiteral("Description"), QStringLiteral("Quantity"),
                       QStringLiteral("Value Each")},
                      [](xbase::Table &t) {
                          // A field that yields no value is shown as 0 or as blank text, so one
                          // bad field does not keep the record out of the list.
                          store::RecordReader r(t);
                          return QStringList{QString::number(r.integer("serialno").value_or(0)),
                                             QString::number(r.integer("id").value_or(0)),
                                             r.text("own_id").value_or({}).trimmed(),
                                             r.text("settitle").value_or({}).trimmed(),
                                             r.text("desc").value_or({}).trimmed(),
                                             QString::number(r.integer("quantity").value_or(0)),
                                             r.money("priceeach").value_or(store::Money()).toDisplay()};
                      },
                      {0, 1, 5, 6},
                      4,
                      {3, 220}},
                     parent)
{
}

// Built like EditSetsForm: columns 0, 1 and 3 (Primary Key, Object ID, Serial No.) are
// right-aligned, 5 (Description) stretches and 4 (Name) is 160 pixels wide.
EditComparablesForm::EditComparablesForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : DirectEditForm(open, ui, "comparable", QStringLiteral("Edit Comparables"),
                     QStringLiteral("Delete Comparable"),
                     {{QStringLiteral("Primary Key"), QStringLiteral("Object ID"),
                       QStringLiteral("Own Object ID"), QStringLiteral("Serial No."), QStringLiteral("Name"),
                       QStringLiteral("Description"), QStringLiteral("Value Type")},
                      [](xbase::Table &t) {
                          store::RecordReader r(t);
                          // For the description, simplified() turns line breaks and runs of blanks
                          // into single spaces before the cut to 100 characters, so a long text
                          // fits on one grid row. Only the display is shortened, not the record.
                          return QStringList{QString::number(r.integer("pk").value_or(0)),
                                             QString::number(r.integer("id").value_or(0)),
                                             r.text("id_own").value_or({}).trimmed(),
                                             QString::number(r.integer("serialno").value_or(0)),
                                             r.text("name").value_or({}).trimmed(),
                                             r.text("desc").value_or({}).simplified().left(100),
                                             r.text("valuetype").value_or({}).trimmed()};
                      },
                      {0, 1, 3},
                      5,
                      {4, 160}},
                     parent)
{
}

// Each command keeps its own copy of hooks, so the reference passed in need not outlive this call.
// The objects that the copied pointers lead to must still exist whenever a command runs.
void addObjectCommands(shell::CommandRegistry &commands, const ObjectHooks &hooks)
{
    addFieldToolCommands(commands, hooks);
    // Renumbering: an object being edited is saved first, the Objects page re-reads afterwards.
    auto renumbering = [hooks](bool undo) {
        // Tested when the command runs and not when it is registered.
        if (!hooks.open || !hooks.open->table("object")) return;
        if (hooks.saveEditing) hooks.saveEditing();
        // A failure goes to the program's error handler (the command dispatcher catches it).
        const auto done = platform::check(renumberOnRequest(*hooks.open, *hooks.ui, undo, objectFilterSet()),
                                          undo ? "undonumbering" : "renumber");
        // Only a true result makes the page read its data again.
        if (done && hooks.changed) hooks.changed();
    };
    // Both commands share the lambda above, so saving, error handling and reading again are the
    // same for doing and undoing.
    commands.add(QStringLiteral("renumber"), [renumbering] { renumbering(false); });
    commands.add(QStringLiteral("undonumbering"), [renumbering] { renumbering(true); });
    commands.add(QStringLiteral("comparable-library"), [hooks] {
        if (!hooks.open || !hooks.open->table("object")) return;
        platform::Ui &ui = *hooks.ui;
        const bool go =
            ui.message({QStringLiteral("It may take a few minutes to build the Comparable Library \n\n"
                                       "Do you want to continue?"),
                        QStringLiteral("Comparable Research Library"), platform::Icon::Question,
                        platform::Buttons::YesNo, 0, 0}) == platform::Answer::Yes;
        if (go) {
            // The workspace is closed only after a Yes and before the build starts.
            if (hooks.closeWorkspace) hooks.closeWorkspace();
            ui.status(QStringLiteral("Building comparable library, this may take a few moments...."));
            auto entries = buildComparableLibrary(hooks.root, hooks.open);
            // Reset before the result is looked at, so that the building message is gone on
            // success and failure alike.
            ui.status(QString());
            if (!entries) {
                ui.failure(entries.error(), QStringLiteral("Comparable Research Library"));
            } else {
                // The entries are moved into the form, so they must not be used after this point.
                // The form lives on the stack and exec() blocks until it is closed.
                ComparableLibraryForm form(
                    std::move(*entries), *hooks.open, ui,
                    store::firstRecordFlag(hooks.open->table("preferences"), "use_number"),
                    hooks.parent ? hooks.parent() : nullptr);
                form.exec();
            }
        }
        // Reached on both answers, also after a No, when closeWorkspace was not called; the hook
        // therefore has to cope with a workspace that is still open.
        if (hooks.openWorkspace) hooks.openWorkspace();
    });
    commands.add(QStringLiteral("edit_comparables"), [hooks] {
        // Depends on the comparable table, the one this form lists, and not on the object table as
        // the commands above do.
        if (!hooks.open || !hooks.open->table("comparable")) return;
        EditComparablesForm form(*hooks.open, *hooks.ui, hooks.parent ? hooks.parent() : nullptr);
        form.exec();
        // Called whether or not anything was deleted, since the form does not report it.
        if (hooks.changed) hooks.changed();
    });
    // Works like the previous command, for the set details in the objectset table.
    commands.add(QStringLiteral("edit_set"), [hooks] {
        if (!hooks.open || !hooks.open->table("objectset")) return;
        EditSetsForm form(*hooks.open, *hooks.ui, hooks.parent ? hooks.parent() : nullptr);
        form.exec();
        if (hooks.changed) hooks.changed();
    });
}

}  // namespace objects
