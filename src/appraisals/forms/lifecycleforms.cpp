/*
 * Provides the dialogs that delete, copy, maintain and browse appraisals, and registers the menu
 * commands that run them. The dialogs for deleting, copying and browsing do not open an appraisal
 * themselves: they record a result, and the command passes a name to openAppraisal once the dialog
 * has ended. Since the open appraisal's tables may have been closed by then, the command does this
 * after a cancel too, with the name it noted at the start. Maintenance stands apart: it leaves the
 * open appraisal alone and writes each edited cell straight to the register.
 */
#include "appraisals/forms/lifecycleforms.h"

#include "platform/forms/fieldguard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/create.h"
#include "shell/menus.h"
#include "store/record.h"
#include "xbase/table.h"

namespace appraisals {

using xbase::OpenMode;
using xbase::Table;

namespace {

void failed(platform::Ui &ui, const xbase::Error &e, const QString &title)
{
    ui.message({QString::fromStdString(e.message), title, platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// ---- delete

DeleteAppraisalForm::DeleteAppraisalForm(const std::filesystem::path &root, platform::Ui &ui,
                                         std::function<void()> closeAppraisal, const platform::Clock &clock,
                                         QWidget *parent)
    : QDialog(parent), root_(root), ui_(ui), closeAppraisal_(std::move(closeAppraisal)), clock_(clock)
{
    setWindowTitle(QStringLiteral("Delete Appraisal"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Select appraisal to delete"), this));
    choice_ = new QComboBox(this);
    // The blank entry at index 0 means nothing is chosen yet. The Delete button is enabled for an
    // index above 0, so the user has to pick a name deliberately.
    choice_->addItem(QString());
    if (auto reg = readRegister(root)) {
        auto rows = *reg;
        std::sort(rows.begin(), rows.end(), [](const RegisterRow &a, const RegisterRow &b) {
            return a.name.trimmed().toUpper() < b.name.trimmed().toUpper();
        });
        // The padding is for the eye: "Smith" gets 27 blanks to reach 32 characters, and a name of
        // 30 still gets two before the description. The trimmed name travels as the item's data,
        // which remove() reads, so the shown text is never taken apart.
        for (const RegisterRow &r : rows)
            choice_->addItem(r.name.trimmed().leftJustified(32) + r.description.trimmed(), r.name.trimmed());
    }
    choice_->setMinimumWidth(420);
    lay->addWidget(choice_);
    backups_ = new QCheckBox(
        QStringLiteral("Also delete its backups (otherwise they are kept in the archive folder of the data "
                       "folder)"),
        this);
    lay->addWidget(backups_);
    auto *row = new QHBoxLayout;
    row->addStretch();
    delete_ = new QPushButton(QStringLiteral("Delete"), this);
    delete_->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    row->addWidget(delete_);
    row->addWidget(close);
    lay->addLayout(row);
    connect(choice_, &QComboBox::currentIndexChanged, this, [this](int i) { delete_->setEnabled(i > 0); });
    connect(delete_, &QPushButton::clicked, this, [this] {
        // A false result means refused or answered No, and the dialog stays open for another
        // choice.
        if (remove()) accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Works in a fixed order: refusal test, closing the tables, the question, then the delete. Returns
// whether the dialog should close, which is not the same as success; deleted_ holds that.
bool DeleteAppraisalForm::remove()
{
    const QString name = choice_->currentData().toString();
    // Asked before anything is closed, so a refused choice leaves the open appraisal untouched.
    // For Sample the reason is a notice, for other names a message with an Ok button.
    if (auto refused = deleteRefusal(root_, name)) {
        if (name.compare(QStringLiteral("Sample"), Qt::CaseInsensitive) == 0)
            ui_.notice(*refused, 3);
        else
            ui_.message({*refused, windowTitle(), platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return false;
    }
    // The appraisals' tables are closed first (the one to go may be the open one).
    if (closeAppraisal_) closeAppraisal_();
    // One more question, naming what goes.
    const int objects = objectCount(root_, name);
    // A negative count means the number is not known, and the question then leaves it out. With 12
    // objects the text reads "Delete the appraisal Smith and its 12 objects?".
    const QString what = objects < 0 ? QString() : QStringLiteral(" and its %1 objects").arg(objects);
    // Both values go into one arg call, so a percent sequence inside the name is not taken for a
    // placeholder. Any answer but Yes leaves the form open with the tables already closed; the
    // menu command opens an appraisal again when the dialog ends.
    if (ui_.message(
            {QStringLiteral("Delete the appraisal %1%2? This cannot be undone.").arg(name, what) +
                 (backups_->isChecked() ? QStringLiteral("\n\nIts backups are deleted too.")
                                        : QStringLiteral("\n\nIts backups are kept in the archive folder.")),
             windowTitle(), platform::Icon::Question, platform::Buttons::YesNo, 1, 0}) !=
        platform::Answer::Yes)
        return false;
    DeleteOptions o;
    o.deleteBackups = backups_->isChecked();
    auto r = deleteAppraisal(root_, name, o, clock_);
    // Set before the error test, so it is false after a failed delete even though the dialog
    // closes then as well.
    deleted_ = r.ok();
    if (!r) {
        failed(ui_, r.error(), windowTitle());
        return true;  // the Sample opens again either way
    }
    // A non-empty folderKeptAs means the appraisal was deleted but its folder was kept under
    // another name, so this is told as part of a success.
    if (!r->folderKeptAs.empty())
        ui_.notice(QStringLiteral("Folder is not empty so we are renaming it..."), 3);
    ui_.notice(QStringLiteral("Appraisal %1 removed from Curavel, please wait...").arg(name), 2);
    ui_.notice(QStringLiteral("Opening the Sample Appraisal..."), 2);
    return true;
}

// ---- clone

CloneAppraisalForm::CloneAppraisalForm(const std::filesystem::path &root, const QString &current,
                                       bool multiUser, platform::Ui &ui, std::function<void()> closeAppraisal,
                                       const platform::Clock &clock, QWidget *parent)
    : QDialog(parent),
      root_(root),
      current_(current),
      ui_(ui),
      closeAppraisal_(std::move(closeAppraisal)),
      clock_(clock)
{
    setWindowTitle(QStringLiteral("Copy this appraisal to a new appraisal"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(
        note(QStringLiteral(
                 "This screen allows you to make a new appraisal from the current open appraisal.  This "
                 "may be useful if you wish to duplicate this appraisal for various reasons."),
             this));
    auto *form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setMaxLength(30);
    name_->setPlaceholderText(QStringLiteral("Up to30 alpha/numeric characters - spaces will be removed"));
    description_ = new QLineEdit(this);
    description_->setMaxLength(40);
    platform::guardText(name_,
                        platform::catalogueLimit("database", "database", QStringLiteral("Short Name")));
    platform::guardText(description_,
                        platform::catalogueLimit("database", "descript", QStringLiteral("Description")));
    show_ = new QCheckBox(QStringLiteral("Show in open existing appraisal screen"), this);
    show_->setChecked(true);
    form->addRow(QStringLiteral("Short Name:"), name_);
    form->addRow(QStringLiteral("Description:"), description_);
    form->addRow(QString(), show_);
    lay->addLayout(form);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *copyButton = new QPushButton(QStringLiteral("Copy to New Appraisal"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    row->addWidget(copyButton);
    row->addWidget(cancel);
    lay->addLayout(row);
    // Leaving the box cleans the name and runs the check for its notice and its clearing of a bad
    // name; the result is not needed here. An empty box passes silently, so the user can move on
    // to Cancel.
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        name_->setText(cleanName(name_->text()));
        (void)nameOk();
    });
    connect(copyButton, &QPushButton::clicked, this, [this] {
        // copy() returns the new name, or an empty string when nothing was made; in that case the
        // dialog stays open for another try.
        if (!copy().isEmpty()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        ui_.notice(QStringLiteral("Appraisal not created, please wait..."), 2);
        reject();
    });
    // Shown from the constructor, so the user sees the warning before the form itself appears. It
    // informs and does not block the copy.
    if (multiUser)
        ui_.message({QStringLiteral("All users must be logged out of this appraisal to copy it"),
                     QStringLiteral("Warning"), platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
    resize(520, 220);
}

// Tells whether the typed name can be used. The register is read afresh at each call, so names
// added while the dialog is open count. An empty name gives false without a notice, and copy()
// therefore reports that case itself. A refused name is cleared from the box.
bool CloneAppraisalForm::nameOk()
{
    const QString n = cleanName(name_->text());
    if (n.isEmpty()) return false;
    QStringList names;
    if (auto reg = readRegister(root_))
        for (const RegisterRow &r : *reg) names << r.name.trimmed();
    if (auto p = checkName(n, names, root_)) {
        ui_.notice(p->message, 2);
        name_->clear();
        return false;
    }
    return true;
}

// Checks the name, closes the open appraisal's tables, then clones current_ under the new name.
// created_ is set after a success and tells the menu command which appraisal to open.
QString CloneAppraisalForm::copy()
{
    const QString n = cleanName(name_->text());
    if (n.isEmpty()) {
        ui_.notice(kEmptyMessage, 2);
        return {};
    }
    if (!nameOk()) return {};
    // Comes after the name checks, so a bad name does not close the appraisal, and before
    // cloneAppraisal, which reads the appraisal that may be open.
    if (closeAppraisal_) closeAppraisal_();
    CloneOptions o;
    o.description = description_->text();
    o.show = show_->isChecked();
    // An appraisal in use elsewhere gets its own title, "Cannot Proceed"; other errors appear
    // under the window's title. Either way the form stays open and created_ is unchanged.
    if (auto st = cloneAppraisal(root_, current_, n, o, clock_); !st) {
        ui_.message(
            {QString::fromStdString(st.error().message),
             st.error().code == xbase::Err::InUseByAnother ? QStringLiteral("Cannot Proceed") : windowTitle(),
             platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return {};
    }
    ui_.notice(QStringLiteral("Appraisal copied, please wait..."), 2);
    ui_.notice(QStringLiteral("Opening %1 appraisal, please wait....").arg(n), 2);
    created_ = n;
    return n;
}

// ---- maintenance

MaintenanceForm::MaintenanceForm(const std::filesystem::path &root, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), root_(root), ui_(ui)
{
    setWindowTitle(QStringLiteral("Appraisal Maintenance"));
    auto *lay = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, 6, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Appraisal Name"), QStringLiteral("Description"),
                                      QStringLiteral("Show in List"),
                                      QStringLiteral("Do not allow adding/editing/deleting of objects"),
                                      QStringLiteral("Include in Research"), QStringLiteral("Last Opened")});
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lay->addWidget(grid_, 1);
    total_ = new QLabel(this);
    lay->addWidget(total_);
    auto *row = new QHBoxLayout;
    row->addStretch();
    // The double ampersand shows as a single one instead of marking a shortcut key. The button
    // just closes the dialog, since write() has stored each change as it was made.
    auto *close = new QPushButton(QStringLiteral("Save && Close"), this);
    row->addWidget(close);
    lay->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Name and Last Opened are the two columns that can be sorted by; clicks on the other headers
    // do nothing.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (c == 0 || c == 5) orderBy(c);
    });
    // Fires for each edited text and each toggled check box. Filling the grid would fire it as
    // well, which is why fill() blocks the grid's signals.
    connect(grid_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { write(item->row(), item->column()); });
    fill();
    resize(980, 480);
}

void MaintenanceForm::orderBy(int column)
{
    order_ = column;
    fill();
}

// Rebuilds the whole grid from the register in the order given by order_. It runs at construction
// and after each change of order, so the rows on screen come from the table and not from earlier
// cells.
void MaintenanceForm::fill()
{
    auto reg = readRegister(root_);
    // Without this, each cell set below would reach write() and put the values just read back into
    // the register. It silences the widget and not its model, so the view still updates.
    const QSignalBlocker quiet(grid_);
    grid_->setRowCount(0);
    // An unreadable register leaves the grid empty, because the old rows are already gone at this
    // point.
    if (!reg) return;
    auto rows = *reg;
    // Column 5 sorts the latest opening first; any other value of order_ sorts by name in any
    // case. The stable sort keeps register order among equal rows.
    if (order_ == 5)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const RegisterRow &a, const RegisterRow &b) { return a.lastOpen > b.lastOpen; });
    else
        std::stable_sort(rows.begin(), rows.end(), [](const RegisterRow &a, const RegisterRow &b) {
            return a.name.trimmed().toUpper() < b.name.trimmed().toUpper();
        });
    // The heading of the sort column is set bold and the others are set back, which also undoes
    // the mark of the previous order.
    for (int c = 0; c < 6; ++c) {
        QFont f = grid_->horizontalHeader()->font();
        f.setBold(c == order_);
        grid_->horizontalHeaderItem(c)->setFont(f);
    }
    for (const RegisterRow &r : rows) {
        const int i = grid_->rowCount();
        grid_->insertRow(i);
        const QString name = r.name.trimmed();
        const bool sample = name.compare(QStringLiteral("Sample"), Qt::CaseInsensitive) == 0;
        const bool data = name.compare(QStringLiteral("DATA"), Qt::CaseInsensitive) == 0;
        auto *n = new QTableWidgetItem(name);
        n->setFlags(n->flags() & ~Qt::ItemIsEditable);  // the name is the folder's: not renamed here
        grid_->setItem(i, 0, n);
        auto *d = new QTableWidgetItem(r.description.trimmed());
        if (sample || data) d->setFlags(d->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(i, 1, d);
        // The order must match the columns write() expects: show goes to column 2, noadd to 3 and
        // include to 4.
        const bool values[] = {r.show, r.noadd, r.include};
        for (int k = 0; k < 3; ++k) {
            auto *b = new QTableWidgetItem;
            b->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // For Sample and DATA the show box still displays its state but cannot be changed, and
            // their description is locked above. Their other two boxes stay usable.
            if (k == 0 && (sample || data)) b->setFlags(Qt::NoItemFlags);
            b->setCheckState(values[k] ? Qt::Checked : Qt::Unchecked);
            grid_->setItem(i, 2 + k, b);
        }
        auto *last = new QTableWidgetItem(
            r.lastOpen.isValid() ? r.lastOpen.toString(QStringLiteral("MM/dd/yyyy hh:mm AP")) : QString());
        last->setFlags(last->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(i, 5, last);
    }
    total_->setText(QStringLiteral("Total Appraisals: %1").arg(grid_->rowCount()));
}

// Stores one changed cell in the register. The row is found by the name in column 0 and not by its
// position, because the grid is sorted and its order differs from the table's.
void MaintenanceForm::write(int row, int column)
{
    // Columns 0 and 5 are display only, so anything outside 1 to 4 is ignored.
    if (column < 1 || column > 4 || !grid_->item(row, 0)) return;
    const QString name = grid_->item(row, 0)->text();
    auto reg = Table::open(root_ / "sharedfiles" / "database.dbf", OpenMode::Shared);
    if (!reg) return failed(ui_, reg.error(), windowTitle());
    // Record numbers start at 1. Records that cannot be reached or are marked deleted are skipped.
    // The loop goes on after a match, so if a name occurs twice both records get the value.
    for (std::uint32_t r = 1; r <= (*reg)->recordCount(); ++r) {
        if (!(*reg)->go(r) || (*reg)->deleted()) continue;
        if (store::RecordReader(**reg)
                .text("database")
                .value_or({})
                .trimmed()
                .compare(name, Qt::CaseInsensitive) != 0)
            continue;
        store::RecordWriter w(**reg);
        // A description cell has no check box and reads as unchecked; the value is not used for
        // column 1.
        const bool on = grid_->item(row, column)->checkState() == Qt::Checked;
        // The grid's editor sets no length limit of its own, so the description is cut to 40
        // characters here, the limit the entry forms also use.
        if (column == 1)
            w.text("descript", grid_->item(row, 1)->text().left(40));
        else if (column == 2)
            w.logical("show", on);
        else if (column == 3)
            w.logical("noadd", on);
        else
            w.logical("include", on);
        if (auto st = w.replace(); !st) return failed(ui_, st.error(), windowTitle());
    }
}

// ---- clients

ClientsForm::ClientsForm(const std::filesystem::path &root, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), ui_(ui)
{
    setWindowTitle(QStringLiteral("All Clients"));
    // The list is read once here and kept; grid row i always stands for rows_[i], which works
    // because the grid is not sortable.
    rows_ = clientList(root);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(
        note(QStringLiteral(
                 "This screen is a list of all appraisals.  You can use this to locate a client's appraisal "
                 "and open that appraisal if desired."),
             this));
    auto *body = new QHBoxLayout;
    grid_ = new QTableWidget(int(rows_.size()), 1, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Appraisal ID")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setFixedWidth(220);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        grid_->setItem(int(i), 0, new QTableWidgetItem(rows_[i].text["customerid"]));
    body->addWidget(grid_);
    auto *panel = new QGridLayout;
    int r = 0;
    // Fields fill the panel two to a line, each a caption and a box. For r = 3 the line is 3 / 2 =
    // 1 and the columns are 2 and 3. Each box is stored with its field name so that showRow() can
    // fill it.
    for (const auto &[field, caption] : clientFields()) {
        auto *e = new QLineEdit(this);
        e->setReadOnly(true);
        panel->addWidget(new QLabel(QString::fromLatin1(caption), this), r / 2, (r % 2) * 2);
        panel->addWidget(e, r / 2, (r % 2) * 2 + 1);
        fields_.emplace_back(field, e);
        ++r;
    }
    body->addLayout(panel, 1);
    lay->addLayout(body, 1);
    auto *buttons = new QHBoxLayout;
    const std::pair<QString, int> moves[] = {{QStringLiteral("&First"), -2},
                                             {QStringLiteral("&Previous"), -1},
                                             {QStringLiteral("&Next"), 1},
                                             {QStringLiteral("&Last"), 2}};
    for (const auto &[text, how] : moves) {
        auto *b = new QPushButton(text, this);
        // A plain copy, because lambdas could not capture structured bindings before C++20.
        const int h = how;
        connect(b, &QPushButton::clicked, this, [this, h] { move(h); });
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto *open = new QPushButton(QStringLiteral("Open This Appraisal"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(open);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) { showRow(row); });
    connect(open, &QPushButton::clicked, this, [this] {
        const int row = grid_->currentRow();
        // With no row selected, as in an empty list, the button does nothing. Otherwise the name
        // is noted in toOpen_ and the menu command opens it after the dialog.
        if (row < 0 || std::size_t(row) >= rows_.size()) return;
        toOpen_ = rows_[std::size_t(row)].appraisal;
        accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    ui_.message({QStringLiteral("Selected %1 clients").arg(rows_.size()), QStringLiteral("Number of clients"),
                 platform::Icon::Information, platform::Buttons::Ok, 0, 2});
    if (!rows_.empty()) grid_->selectRow(0);
    // Needed for the empty list, where no row change occurs; -1 then clears all the boxes.
    showRow(rows_.empty() ? -1 : 0);
    resize(1000, 560);
}

// Fills the detail boxes from one client row. A row outside the list clears them, and a field the
// row lacks shows as empty.
void ClientsForm::showRow(int row)
{
    for (auto &[field, edit] : fields_) {
        if (row < 0 || std::size_t(row) >= rows_.size()) {
            edit->clear();
            continue;
        }
        auto it = rows_[std::size_t(row)].text.find(field);
        // simplified() trims the ends and turns line breaks and runs of blanks into one space,
        // which suits a single-line box.
        edit->setText(it == rows_[std::size_t(row)].text.end() ? QString() : it->second.simplified());
    }
}

// Returns the text now displayed for a field, after simplifying, or an empty string for a field
// the panel does not have.
QString ClientsForm::shown(const char *field) const
{
    for (const auto &[f, edit] : fields_)
        if (f == field) return edit->text();
    return {};
}

// Moves the selection: -2 is first, 2 is last, and -1 and 1 are single steps. Selecting the row
// changes the current cell, which makes showRow() update the boxes.
void ClientsForm::move(int how)
{
    const int n = grid_->rowCount();
    if (n == 0) return;
    const int now = grid_->currentRow();
    // In a list of 5, Next on row 4 gives 5, which is put back to 4 with a notice. The Last button
    // gives 4 directly and stays silent even when already there. With no current row, -1, Next
    // leads to row 0.
    int to = how == -2 ? 0 : how == 2 ? n - 1 : now + how;
    if (to >= n) {
        to = n - 1;
        ui_.notice(QStringLiteral("You are on the last customer..."), 2);
    }
    if (to < 0) {
        to = 0;
        ui_.notice(QStringLiteral("You are on the first customer"), 2);
    }
    grid_->selectRow(to);
}

// ---- the menu

void addAppraisalCommands(shell::CommandRegistry &commands, const LifecycleHooks &h)
{
    // The hooks are captured by value here and in the commands, so they remain usable after this
    // function returns. The function hooks may be empty and are tested before use; ui and clock
    // are dereferenced untested and must be set.
    auto parent = [h]() -> QWidget * { return h.parent ? h.parent() : nullptr; };
    commands.add(QStringLiteral("appraisal_delete"), [h, parent] {
        // Noted before the dialog runs, because the form may close the appraisal.
        const QString current = h.current ? h.current() : QString();
        bool done = false;
        {
            // The inner block destroys the dialog before the next appraisal opens; done carries
            // the result out.
            DeleteAppraisalForm form(h.root, *h.ui, h.closeAppraisal, *h.clock, parent());
            form.exec();
            done = form.deleted();
        }
        // After a delete the Sample is current; otherwise the appraisal opens again.
        if (h.openAppraisal) h.openAppraisal(done ? QStringLiteral("Sample") : current);
    });
    auto clone = [h, parent] {
        const QString current = h.current ? h.current() : QString();
        CloneAppraisalForm form(h.root, current, h.multi, *h.ui, h.closeAppraisal, *h.clock, parent());
        form.exec();
        // An empty created() means a cancel or no successful copy, and the earlier appraisal is
        // opened again.
        if (h.openAppraisal) h.openAppraisal(form.created().isEmpty() ? current : form.created());
    };
    commands.add(QStringLiteral("copytonewappraisal"), clone);
    // The same action as the plain command, but handed to adminOnly to run; without that hook the
    // command does nothing.
    commands.add(QStringLiteral("admincheckclone"), [h, clone] {
        if (h.adminOnly) h.adminOnly(clone);
    });
    auto maintenance = [h, parent] {
        MaintenanceForm form(h.root, *h.ui, parent());
        form.exec();
    };
    commands.add(QStringLiteral("appraisalmaint"), maintenance);
    commands.add(QStringLiteral("admincheckappmaint"), [h, maintenance] {
        if (h.adminOnly) h.adminOnly(maintenance);
    });
    commands.add(QStringLiteral("clients-all"), [h, parent] {
        const QString current = h.current ? h.current() : QString();
        // The open appraisal's tables are closed first: the list reads every appraisal's client, this one's
        // too.
        if (h.closeAppraisal) h.closeAppraisal();
        // Said before the form is constructed, because its constructor does the slow reading of
        // the clients.
        h.ui->notice(QStringLiteral("Building list of all clients....may take a few minutes...."), 2);
        // Stays the earlier appraisal unless the user picks another, so closing the list returns
        // to where they were.
        QString next = current;
        {
            ClientsForm form(h.root, *h.ui, parent());
            form.exec();
            if (!form.toOpen().isEmpty()) next = form.toOpen();
        }
        if (h.openAppraisal) h.openAppraisal(next);
    });
}

}  // namespace appraisals
