/*
 * Builds the windows for backup and restore, and registers the commands that open them. A command
 * asks the other users to leave where that is needed, lets the user choose in a dialog, and hands
 * the choice to the steps in commands.h. The backup form does no copying itself: it collects the
 * target and options and calls the runner it was given, which closes the appraisal, writes the
 * archive and reopens it. Lists are shown in one shared choice dialog that returns a row number,
 * so the rows must stay in the order of the list behind them. The dashboard starts other commands
 * by name through the same registry.
 */
#include "backup/forms/backupforms.h"

#include "images/images.h"
#include "reportengine/forms/previewwindow.h"
#include "reportengine/listing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/create.h"
#include "backup/commands.h"
#include "backup/restore.h"
#include "shell/menus.h"
#include "store/datafolder.h"

namespace fs = std::filesystem;

namespace backup {

namespace {

// Doubles as the mark for "no folder chosen yet": the form compares the target field with this
// text to decide whether a backup may start, so the field must hold either exactly this or a
// usable folder.
const QString kPlaceholder = QStringLiteral("Click Change Location below to select a disk for backup");

QLabel *note(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// A list to choose from: a grid of rows, an action button and a close button.
class ChoiceDialog : public QDialog {
public:
    // Builds the layout as text, grid, buttons, at positions 0, 1 and 2. Callers that insert
    // widgets count on these positions; with an empty text there is no label and the grid moves up
    // to 0.
    ChoiceDialog(const QString &caption, const QString &text, const QStringList &columns,
                 const QString &action, const QString &cancel, QWidget *parent)
        : QDialog(parent)
    {
        setWindowTitle(caption);
        lay_ = new QVBoxLayout(this);
        if (!text.isEmpty()) lay_->addWidget(note(text, this));
        grid_ = new QTableWidget(0, int(columns.size()), this);
        grid_->setHorizontalHeaderLabels(columns);
        grid_->verticalHeader()->hide();
        grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid_->setSelectionMode(QAbstractItemView::SingleSelection);
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid_->horizontalHeader()->setStretchLastSection(true);
        // A single column gets 300 pixels; several get 150 each, so the three of a quick backup
        // list take 450 of the dialog's 480. The last one stretches over what is left.
        for (int c = 0; c < columns.size(); ++c) grid_->setColumnWidth(c, columns.size() == 1 ? 300 : 150);
        grid_->verticalHeader()->setDefaultSectionSize(22);
        lay_->addWidget(grid_, 1);
        auto *buttons = new QHBoxLayout;
        action_ = new QPushButton(action, this);
        auto *close = new QPushButton(cancel, this);
        buttons->addStretch();
        buttons->addWidget(action_);
        buttons->addWidget(close);
        lay_->addLayout(buttons);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        connect(action_, &QPushButton::clicked, this, [this] {
            // Without a current row the click does nothing, so an accepted dialog has a row to
            // read. The deleting command replaces this connection with its own.
            if (grid_->currentRow() >= 0) accept();
        });
        connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
        resize(480, 360);
    }
    // Can be called again while the dialog is open. The old rows are dropped first, and the grid
    // then numbers the new ones from 0 in the order given, which is what lets chosen() serve as an
    // index into the caller's list.
    void setRows(const std::vector<QStringList> &rows)
    {
        grid_->setRowCount(0);
        for (const auto &r : rows) {
            const int i = grid_->rowCount();
            grid_->insertRow(i);
            // The grid takes ownership of the items and frees them when the rows are removed.
            for (int c = 0; c < r.size(); ++c) grid_->setItem(i, c, new QTableWidgetItem(r[c]));
        }
        // Preselects the first row so that the action works at once. An empty list leaves nothing
        // selected and the action disabled.
        if (!rows.empty()) grid_->selectRow(0);
        action_->setEnabled(!rows.empty());
    }
    // The row number, or -1 when there is no current row; callers check for that before they index
    // their list.
    int chosen() const { return grid_->currentRow(); }
    // Hides the function of the same name in QWidget to give the box layout itself, whose
    // insertWidget callers use to place extra widgets.
    QVBoxLayout *layout() const { return lay_; }
    QPushButton *action() const { return action_; }

private:
    QVBoxLayout *lay_;
    QTableWidget *grid_;
    QPushButton *action_;
};

std::vector<QStringList> quickRows(const std::vector<QuickBackupEntry> &list)
{
    std::vector<QStringList> rows;
    // Fourteen characters keep the words and drop the stamp: "Backup Created 20240305-50820" is
    // shown as "Backup Created", with the date and time in their own columns. The shown text
    // therefore does not identify a backup; the full name has to come from the list.
    for (const auto &e : list) rows.push_back({e.name.left(14), e.date, e.time});
    return rows;
}

// The lines that failed, as a report to preview and print ("Failed Backups
// Report", "Backup Report-Items that did not back up").
void showLog(const std::vector<LogLine> &log, const QString &title, bool withId, platform::Ui &ui,
             QWidget *parent)
{
    std::vector<QStringList> rows;
    // Successful lines are left out. A row has two cells with the id and one without it, matching
    // the headings chosen below, so both must change together.
    for (const auto &l : log)
        if (!l.success) rows.push_back(withId ? QStringList{l.id, l.msg} : QStringList{l.msg});
    reports::showReport(
        reports::listingReport(title,
                               withId ? QStringList{QStringLiteral("ID"), QStringLiteral("Message")}
                                      : QStringList{QStringLiteral("Name")},
                               rows),
        title, ui, parent);
}

QString errorText(const xbase::Error &e)
{
    return QString::fromStdString(e.message);
}

}  // namespace

// ---- the backup form

BackupForm::BackupForm(Kind kind, bool multi, platform::Ui &ui, Runner run, QWidget *parent)
    : QDialog(parent), kind_(kind), ui_(ui), run_(std::move(run))
{
    // The kind decides the title, the explanations and whether there are options at all. For all
    // appraisals and for shared files the form has just the target and the buttons.
    setWindowTitle(kind == Kind::Appraisal ? QStringLiteral("Backup Appraisal ")
                   : kind == Kind::All     ? QStringLiteral("Backup All Appraisals")
                                           : QStringLiteral("Backup Shared Files"));
    auto *lay = new QVBoxLayout(this);
    if (kind == Kind::Appraisal) {
        lay->addWidget(note(
            QStringLiteral("A backup is a way to copy the appraisal to a removable disk for safe keeping."),
            this));
        lay->addWidget(note(QStringLiteral("Click the Change Location button to select the removable disk "
                                           "you wish to backup the appraisal."),
                            this));
    } else {
        lay->addWidget(note(QStringLiteral("Click the Change Location button to select the removable disk "
                                           "you wish to backup the appraisal on."),
                            this));
        if (kind == Kind::All) {
            lay->addWidget(note(
                QStringLiteral("This may take several minutes depending on how many appraisals you have."),
                this));
            lay->addWidget(note(
                QStringLiteral(
                    "This program will backup all appraisal data but not images. Back them up separately."),
                this));
        } else {
            lay->addWidget(note(
                QStringLiteral("This program will backup all the shared files for safe keeping."), this));
        }
    }
    auto *row = new QHBoxLayout;
    target_ = new QLineEdit(kPlaceholder, this);
    target_->setReadOnly(true);
    target_->setToolTip(QStringLiteral("This is the folder you have selected"));
    auto *change = new QPushButton(QStringLiteral("Change Location"), this);
    row->addWidget(target_, 1);
    row->addWidget(change);
    lay->addLayout(row);
    // These check boxes are made for a single appraisal alone. For the other kinds the pointers
    // stay without a widget, which is why startBackup tests them for null before each use.
    if (kind == Kind::Appraisal) {
        pictures_ = new QCheckBox(
            QStringLiteral("Include object, comparable, more, artist/ maker and addendum images"), this);
        lay->addWidget(pictures_);
        originals_ = new QCheckBox(QStringLiteral("Include the originals of reduced pictures"), this);
        originals_->setObjectName(QStringLiteral("originals"));
        lay->addWidget(originals_);
        shared_ = new QCheckBox(
            QStringLiteral("Include glossary library,  document library, maker library, categories, "
                           "subcategories, time and expense entries"),
            this);
        // In multi-user mode the box exists but is hidden, and startBackup then leaves the shared
        // files out because it asks for visibility as well as the check mark.
        shared_->setVisible(!multi);
        lay->addWidget(shared_);
        if (!multi)
            lay->addWidget(note(
                QStringLiteral("Including library files will also copy the shared files like category, "
                               "subcategory, expense and time entries to the backup  Pictures linked to  "
                               "objects will also be copied to the backup."),
                this));
    }
    progress_ = new QLabel(QStringLiteral("Creating backup...."), this);
    progress_->setStyleSheet(QStringLiteral("color: rgb(0,0,160); font-weight: bold"));
    progress_->hide();
    lay->addWidget(progress_);
    auto *buttons = new QHBoxLayout;
    start_ = new QPushButton(
        kind == Kind::Appraisal ? QStringLiteral("Backup ") : QStringLiteral("Start Backup"), this);
    // Stays disabled until chooseTarget has accepted a folder.
    start_->setEnabled(false);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    buttons->addWidget(start_);
    buttons->addWidget(close_);
    lay->addLayout(buttons);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(start_, &QPushButton::clicked, this, &BackupForm::startBackup);
    connect(change, &QPushButton::clicked, this, [this] {
        auto chosen = ui_.folder(QStringLiteral("Select disk to backup appraisal to"),
                                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // A cancelled folder dialog is passed on as an empty string, which puts the form back to
        // having no target, even if a folder had been chosen before.
        chooseTarget(chosen ? *chosen : QString());
    });
    resize(560, sizeHint().height());
}

// The one place that changes the target after construction. A folder is accepted when the space
// check has no objection; otherwise the field returns to the placeholder, and the start button
// follows from the field's text.
void BackupForm::chooseTarget(const QString &folder)
{
    if (folder.trimmed().isEmpty()) {
        target_->setText(kPlaceholder);
    } else if (auto problem = spaceProblem(fs::path(folder.toStdString()), 1)) {
        // The check above asks for a single byte, since how much the backup needs is not known
        // while the folder is being chosen. It turns away a disk that is full, not one that is
        // merely too small for the archive.
        ui_.message({*problem, QStringLiteral("Not enough space"), platform::Icon::Exclamation,
                     platform::Buttons::Ok, 0, 0});
        target_->setText(kPlaceholder);
    } else {
        target_->setText(folder);
    }
    start_->setEnabled(target_->text() != kPlaceholder);
}

// Runs the backup in the foreground: locks the controls, gathers the options, warns of pictures
// that cannot go along, calls the runner and reports. A refusal or an error leaves the form open
// with its settings kept for another try; a written archive closes it, even an incomplete one.
void BackupForm::startBackup()
{
    if (target_->text() == kPlaceholder) return;
    progress_->show();
    // Locked so that the options and the target cannot change and a second backup cannot start
    // during the run. Each early return below has to unlock them again, or the form would stay
    // unusable.
    for (QWidget *w : std::initializer_list<QWidget *>{start_, close_, pictures_, shared_, originals_})
        if (w) w->setEnabled(false);
    AppraisalOptions options;
    options.pictures = pictures_ && pictures_->isChecked();
    options.originals = originals_ && originals_->isChecked();
    // isVisible is false for a hidden box and also while the form itself is not on screen, so the
    // shared files can be included only when this runs from a shown form.
    options.shared = shared_ && shared_->isVisible() && shared_->isChecked();
    if (options.pictures && pictureCheck_) {
        // Asked before the runner is called, so the user can still back out while nothing has been
        // closed or written. The check is set for a single appraisal only and is skipped when
        // pictures are not wanted.
        const QStringList gone = pictureCheck_();
        if (!gone.isEmpty()) {
            // One missing file gives "1 linked picture", three give "3 linked pictures". The noun
            // and the file list are filled in by a single arg call, so a percent sign with a digit
            // in a file name is not mistaken for a place to fill.
            if (ui_.message(
                    {QStringLiteral(
                         "%1 linked %2 cannot go into the backup: the file is not here.\n\n%3\n\nBack up "
                         "without them?")
                         .arg(gone.size())
                         .arg(gone.size() == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"),
                              images::shortList(gone)),
                     QStringLiteral("Pictures the backup cannot carry"), platform::Icon::Exclamation,
                     platform::Buttons::YesNo, 1, 0},
                    {QStringLiteral("Back Up Without Them"), QStringLiteral("Cancel")}) !=
                platform::Answer::Yes) {
                // The user chose to cancel: the form returns to its state before the click and
                // stays open, with the target and the check marks unchanged.
                progress_->hide();
                for (QWidget *w :
                     std::initializer_list<QWidget *>{start_, close_, pictures_, shared_, originals_})
                    if (w) w->setEnabled(true);
                return;
            }
        }
    }
    // Returns when the backup is finished or has failed. The target is read back from the field,
    // which by now holds a real folder, because the placeholder was ruled out at the top.
    auto r = run_(fs::path(target_->text().toStdString()), options);
    progress_->hide();
    close_->setEnabled(true);
    if (!r) {
        // A failure is reported as one; nothing says the backup was made.
        ui_.message({errorText(r.error()), QStringLiteral("Backup not made"), platform::Icon::Stop,
                     platform::Buttons::Ok, 0, 0});
        // The close button is already enabled above for both outcomes; the rest is unlocked on
        // failure alone, since after success the form goes away.
        for (QWidget *w : std::initializer_list<QWidget *>{start_, pictures_, shared_, originals_})
            if (w) w->setEnabled(true);
        return;
    }
    // The archive exists here, but some items did not get in. The report is offered first, and the
    // message that the backup is incomplete follows whether or not the user looked at it.
    if (r->failures() > 0) {
        const bool appraisal = kind_ == Kind::Appraisal;
        if (ui_.message(
                {appraisal
                     ? QStringLiteral(
                           "Some items were not backed up.  Do you want to view a report of backup?")
                     : QStringLiteral(
                           "Some appraisals not backed up.  Do you want to view a report of failed backups?"),
                 QStringLiteral("Some Backups Failed"), platform::Icon::Question, platform::Buttons::YesNo, 0,
                 0}) == platform::Answer::Yes)
            showLog(r->log,
                    appraisal ? QStringLiteral("Backup Report-Items that did not back up")
                              : QStringLiteral("Failed Backups Report"),
                    appraisal, ui_, this);
        ui_.message(
            {QStringLiteral("The backup file %1 was written, but not everything is in it (see the report).")
                 .arg(QString::fromStdString(r->archive.filename().string())),
             QStringLiteral("Backup incomplete"), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
    } else if (kind_ == Kind::All) {
        ui_.message({QStringLiteral("Backup Complete...!"), QStringLiteral("Backup Zip File Created"),
                     platform::Icon::Information, platform::Buttons::Ok, 0, 0});
    } else {
        ui_.message({QStringLiteral("Backup Completed...!"), QStringLiteral("Backup File Created"),
                     platform::Icon::Information, platform::Buttons::Ok, 0, 0});
    }
    // Reached for complete and incomplete archives alike.
    accept();
}

// ---- the dashboard

DashboardForm::DashboardForm(const shell::CommandRegistry &commands, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Backup/Restore Dashboard"));
    auto *lay = new QVBoxLayout(this);
    // Adds one titled box with a button for each pair of button text and command name. The boxes
    // appear in the order of the calls below.
    auto group = [&](const QString &heading, const std::vector<std::pair<QString, QString>> &buttons) {
        auto *box = new QGroupBox(heading, this);
        auto *g = new QVBoxLayout(box);
        for (const auto &[text, command] : buttons) {
            auto *b = new QPushButton(text, box);
            b->setMinimumHeight(30);
            // Copied into a variable of its own for the click handler to capture by value, because
            // the pairs passed to this helper are gone by the time a button is clicked.
            const QString name = command;
            // The registry is held by reference and has to outlive the dashboard. The command runs
            // while the dashboard is still open, so its dialogs appear on top and the user returns
            // here afterwards.
            connect(b, &QPushButton::clicked, this, [&commands, name] { commands.run(name); });
            g->addWidget(b);
        }
        lay->addWidget(box);
    };
    group(QStringLiteral("Quick Backups / Restores"),
          // The click is the decision: no second "Do you want to…?", and the dashboard stays.
          {{QStringLiteral("Create Quick Backup Current Appraisal"), QStringLiteral("quickbackup1")},
           {QStringLiteral("Restore Quick Backup Current Appraisal"), QStringLiteral("restorequickbackup")},
           {QStringLiteral("Restore Quick Backup Other Appraisal"),
            QStringLiteral("quick_restore_other_appraisal")},
           {QStringLiteral("Remove old Quick Backups Current Appraisal"), QStringLiteral("deletebackup")}});
    group(
        QStringLiteral("Backups / Restores to/from Removable Media"),
        {{QStringLiteral("Backup Current Appraisal Removable Media"), QStringLiteral("backupappraisal")},
         {QStringLiteral("Restore Current Appraisal Removable Media"), QStringLiteral("restoreappraisal")}});
    group(
        QStringLiteral("All Appraisals Backups / Restores"),
        {{QStringLiteral("Backup All Appraisals to Removable Media"), QStringLiteral("backupallappraisals")},
         {QStringLiteral("Restore Single Appraisal from All Appraisals Backup"),
          QStringLiteral("restoreappraisalfromall")}});
    group(QStringLiteral("Backup Shared Files (categories, subcategories, libraries, etc)"),
          {{QStringLiteral("Backup Shared Files"), QStringLiteral("backupsharedfiles")},
           {QStringLiteral("Restore Shared Files"), QStringLiteral("restoresharedfiles")}});
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setToolTip(QStringLiteral("Click here to save and close this screen"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(close, 0, Qt::AlignRight);
    resize(440, sizeHint().height());
}

// ---- the commands

void addBackupCommands(shell::CommandRegistry &commands, const Hooks &h)
{
    // Handlers that copy their surroundings still name this one as a reference, because copying a
    // captured reference would copy the Ui object itself. The Ui and the registry must therefore
    // live as long as the commands can be run, while the hooks are copied into each handler.
    platform::Ui &ui = *h.ui;
    using platform::Answer;
    using platform::Buttons;
    using platform::Icon;
    auto folderOf = [h](const QString &name) { return store::appraisalFolder(h.root, name); };

    // Quick backups: the shutdown one (every file, no reopening), and the one
    // of the dashboard, the reminder and the switch (tables only, reopened).
    commands.add(QStringLiteral("quickbackup"), [h] { quickBackupCurrent(h, true); });
    commands.add(QStringLiteral("quickbackup1"), [h] { quickBackupCurrent(h, false); });
    // Asks, and on Yes runs another command by its name. The backup itself thus stays in one
    // place, and the commands below differ in the question and in whether the appraisal is
    // reopened afterwards.
    auto prompt = [h, &ui, &commands](const QString &text, const QString &then) {
        if (ui.message({text, QStringLiteral("Create quick backup for appraisal ") + h.current(),
                        Icon::Question, Buttons::YesNo, 0, 0}) == Answer::Yes)
            commands.run(then);
    };
    // Leads to the shutdown variant, so after a Yes the appraisal stays closed; the next two lead
    // to the variant that reopens it.
    commands.add(QStringLiteral("backup"), [=] {
        prompt(QStringLiteral("Do you want to do a quick backup of this appraisal?"),
               QStringLiteral("quickbackup"));
    });
    commands.add(QStringLiteral("backup1"), [=] {
        prompt(QStringLiteral("Do you want to do a quick backup of this appraisal?"),
               QStringLiteral("quickbackup1"));
    });
    commands.add(QStringLiteral("backup2"), [=] {
        prompt(
            QStringLiteral("Do you want to backup the current appraisal before opening the next appraisal?"),
            QStringLiteral("quickbackup1"));
    });

    // The archive backups: the appraisal's tables are closed while they run.
    auto archiveForm = [=, &ui](Kind kind, const QString &warning) {
        // Asked before the form appears, so in multi-user mode a refusal means the form is not
        // shown at all.
        if (!confirmOthersOut(h, warning)) return;
        const QString name = h.current();
        // The parts of the context that stay the same while the form is open. The time in it is
        // replaced when the backup really starts.
        RunContext c{h.root, QDateTime::currentDateTime(), h.version, name, h.ui};
        BackupForm form(
            kind, h.multi, ui,
            [=](const fs::path &target, const AppraisalOptions &o) -> xbase::Result<BackupResult> {
                // Closed here and not when the form opens, so the appraisal stays open while the
                // user is still choosing, and remains so if the form is cancelled.
                h.closeAppraisal();
                RunContext run = c;
                // The form may have stood open for a while, and the archive is named after this
                // time. Opened at 14:05 and started at 14:07 on 5 March 2024, the name begins with
                // "2024-3-5-14-7-".
                run.now = QDateTime::currentDateTime();
                xbase::Result<BackupResult> r = kind == Kind::Appraisal
                                                    ? backupAppraisal(run, name, target, o)
                                                : kind == Kind::All ? backupAll(run, target)
                                                                    : backupShared(run, target);
                // Reopened before the result is looked at, so a failed backup does not leave the
                // user without an appraisal. The form reports the outcome after this.
                h.openAppraisal(name);
                if (r && kind == Kind::Appraisal && r->failures() == 0)
                    h.ui->notice(QStringLiteral("Backup completed for %1 appraisal....").arg(name), 2);
                return r;
            },
            h.parentWidget());
        // Runs from the form before the runner does, so the appraisal is still open when its
        // picture links are read. The other kinds take no pictures and get no check.
        if (kind == Kind::Appraisal) form.setPictureCheck([=] { return missingPictures(folderOf(name)); });
        form.exec();
    };
    commands.add(QStringLiteral("backupappraisal"),
                 [=] { archiveForm(Kind::Appraisal, kAppraisalOutWarning); });
    commands.add(QStringLiteral("backupallappraisals"), [=] {
        archiveForm(
            Kind::All,
            QStringLiteral("Backing up all appraisals will require all users to be logged out of Curavel or "
                           "the backup may fail.  Do you want to continue?"));
    });
    commands.add(QStringLiteral("backupsharedfiles"), [=] {
        archiveForm(
            Kind::Shared,
            QStringLiteral("Backing up will require all users to be logged out of Curavel or the backup "
                           "may fail.  Do you want to continue?"));
    });

    // Restores: the dialogs choose, the steps restore.
    const QString quickRestoreText = QStringLiteral(
        "Restoring a backup will overwrite all of the existing information about this appraisal with the "
        "information at the time the backup was made.  Click on the backup you wish to restore and click "
        "the Restore Selected Backup button.");
    // Two confirmations guard the overwriting: the one about other users at the start, in
    // multi-user mode, and the one after a backup has been chosen. Nothing is closed until
    // restoreQuickBackupOf runs.
    commands.add(QStringLiteral("restorequickbackup"), [=, &ui] {
        if (!confirmOthersOut(h,
                              QStringLiteral("Restoring this appraisal will require all users to be logged "
                                             "out of this appraisal or the backup may fail.  Do you want "
                                             "to continue?")))
            return;
        const QString name = h.current();
        const auto list = listQuickBackups(folderOf(name));
        // Without this the user would face an empty list with a disabled button.
        if (list.empty()) {
            ui.message({QStringLiteral("No quick backups found for this appraisal"),
                        QStringLiteral("No Backups Found"), Icon::Exclamation, Buttons::Ok, 0, 0});
            return;
        }
        ChoiceDialog d(QStringLiteral("Select Backup to Restore"), quickRestoreText,
                       {QStringLiteral("Backup"), QStringLiteral("Date"), QStringLiteral("Time")},
                       QStringLiteral("Restore Selected Backup"), QStringLiteral("Close-Do Not Restore"),
                       h.parentWidget());
        d.setRows(quickRows(list));
        if (d.exec() != QDialog::Accepted || d.chosen() < 0) return;
        // The row number is the index into the list, as quickRows keeps its order. The full folder
        // name is taken from there because the grid shows a shortened one.
        const QString entry = list[std::size_t(d.chosen())].name;
        if (ui.message(
                {QStringLiteral(
                     "This will restore the backup you selected made for the current appraisal and will "
                     "overwrite any information in the appraisal with the information in the backup."),
                 QStringLiteral("Restore backup for appraisal ") + name, Icon::Question, Buttons::YesNo, 1,
                 0},
                {QStringLiteral("Yes, I want to Restore"), QStringLiteral("No-Cancel")}) != Answer::Yes)
            return;
        restoreQuickBackupOf(h, name, entry,
                             QStringLiteral("Quick restore complete...Click OK to close this window"));
    });
    // Uses one dialog for two choices: the appraisal in a box at the top, and its quick backups in
    // the grid, which is filled anew whenever the appraisal changes.
    commands.add(QStringLiteral("quick_restore_other_appraisal"), [=] {
        ChoiceDialog d(
            QStringLiteral("Select backup to restore"),
            QStringLiteral(
                "Select the appraisal you wish to restore and click the Restore Selected  button to  "
                "restore the selected appraisal."),
            {QStringLiteral("Backup"), QStringLiteral("Date"), QStringLiteral("Time")},
            QStringLiteral("Restore Selected Backup"), QStringLiteral("Close-Do Not Restore"),
            h.parentWidget());
        auto *pick = new QComboBox(&d);
        QStringList names;
        // A register that cannot be read leaves the box empty, and with it the grid, so there is
        // nothing to restore. Appraisals not marked to be shown are left out.
        if (auto reg = appraisals::readRegister(h.root))
            for (const auto &row : *reg)
                if (row.show) {
                    // Kept in step with the box, one name for each entry, because the box text
                    // also carries the description and cannot be used as a name.
                    names << row.name;
                    pick->addItem(row.name + QStringLiteral("  -  ") + row.description);
                }
        d.layout()->insertWidget(0, new QLabel(QStringLiteral("Select appraisal to restore"), &d));
        d.layout()->insertWidget(1, pick);
        // After the two insertions above, the text stands at 2 and the grid at 3, so inserting at
        // 3 puts this label directly over the grid. The order of the three insertions matters.
        d.layout()->insertWidget(
            3,
            new QLabel(QStringLiteral("Quick backups available to restore for the appraisal selected"), &d));
        // Holds the backups of the appraisal now selected. The fill function replaces it together
        // with the rows, so that the row chosen at the end belongs to this list.
        std::vector<QuickBackupEntry> list;
        auto fill = [&] {
            const int i = pick->currentIndex();
            // The index is -1 when the box has no entries; the list is then emptied instead of
            // looking up a name that does not exist.
            list = i >= 0 ? listQuickBackups(folderOf(names[i])) : std::vector<QuickBackupEntry>{};
            d.setRows(quickRows(list));
        };
        QObject::connect(pick, &QComboBox::currentIndexChanged, &d, fill);
        // The box selected its first entry while it was being filled, before the signal was
        // connected, so the first list has to be loaded by hand.
        fill();
        if (d.exec() != QDialog::Accepted || d.chosen() < 0 || pick->currentIndex() < 0) return;
        restoreQuickBackupOf(h, names[pick->currentIndex()], list[std::size_t(d.chosen())].name,
                             QStringLiteral("Quick restore complete...Click OK to close this window and open "
                                            "the restored appraisal."));
    });
    commands.add(QStringLiteral("deletebackup"), [=, &ui] {
        const fs::path folder = folderOf(h.current());
        ChoiceDialog d(
            QStringLiteral("Select Backup to Completely Delete"),
            QStringLiteral(
                "Deleting a backup will remove it from your computer forever.  Click on the backup you "
                "wish to delete and click the Delete Selected Backup button."),
            {QStringLiteral("Backup"), QStringLiteral("Date"), QStringLiteral("Time")},
            QStringLiteral("Delete Selected Backup"), QStringLiteral("Close-Do Not Delete"),
            h.parentWidget());
        auto list = listQuickBackups(folder);
        d.setRows(quickRows(list));
        // Drops the connection that closes the dialog on a click, so that several backups can be
        // deleted one after another. It must come before the new connection, which it would
        // otherwise remove too.
        QObject::disconnect(d.action(), nullptr, nullptr, nullptr);
        // The folder, the list and the dialog are captured by reference; they live in this handler
        // until exec returns, and the connection ends with the dialog.
        QObject::connect(d.action(), &QPushButton::clicked, &d, [&] {
            const int i = d.chosen();
            if (i < 0) return;
            if (auto st = deleteQuickBackup(folder, list[std::size_t(i)].name); !st)
                ui.notice(errorText(st.error()), 3);
            else
                ui.notice(QStringLiteral("Delete backup files complete..."), 3);
            // Read again after a failed deletion as well, so the grid and the list show what is on
            // disk and the row numbers keep matching. When the last backup is gone, setRows
            // disables the button.
            list = listQuickBackups(folder);
            d.setRows(quickRows(list));
        });
        d.exec();
    });
    const QString archiveWarning = QStringLiteral(
        "Restoring this appraisal will require all users to be logged out of this appraisal or the backup "
        "may fail.  Do you want to continue?");
    commands.add(QStringLiteral("restoreappraisal"), [=, &ui] {
        if (!confirmOthersOut(h, archiveWarning)) return;
        ui.info(
            QStringLiteral("This will restore the backup of the appraisal.  If the appraisal exists it will "
                           "be overwritten with the backup.  If the appraisal does not exist, it will be "
                           "created and restored."),
            QStringLiteral("Restore Single  Appraisal from a Backup"));
        // When no file is chosen the locating step has already told the user, and the command ends
        // with the appraisal still open.
        if (auto file = locateBackupArchive(ui)) restoreAppraisalArchive(h, *file);
    });
    commands.add(QStringLiteral("restoreappraisalfromall"), [=, &ui] {
        if (!confirmOthersOut(h, archiveWarning)) return;
        auto file = locateBackupArchive(ui);
        if (!file) return;
        // The archive is read for its appraisal names first. One that cannot be read as a backup
        // of all appraisals is turned down here, before the current appraisal is closed.
        auto names = appraisalsInAllArchive(*file);
        if (!names) {
            ui.message({errorText(names.error()), QStringLiteral("Not a valid backup"), Icon::Stop,
                        Buttons::Ok, 0, 0});
            return;
        }
        ChoiceDialog d(QStringLiteral("Select Appraisal to Restore"), quickRestoreText,
                       {QStringLiteral("Appraisal Name")}, QStringLiteral("Restore Selected Backup"),
                       QStringLiteral("Close-Do Not Restore"), h.parentWidget());
        std::vector<QStringList> rows;
        // One row for each name in the same order, so that the chosen row picks the name directly
        // when the restore is started.
        for (const QString &n : *names) rows.push_back({n});
        d.setRows(rows);
        if (d.exec() != QDialog::Accepted || d.chosen() < 0) return;
        if (ui.message(
                {QStringLiteral(
                     "This will restore the backup you selected and if the appraisal exists will overwrite "
                     "any information in the appraisal with the information in the backup."),
                 QStringLiteral("Restore Backup"), Icon::Question, Buttons::YesNo, 1, 0},
                {QStringLiteral("Yes, I want to Restore"), QStringLiteral("No-Cancel")}) != Answer::Yes)
            return;
        restoreOneOfAll(h, *file, (*names)[d.chosen()]);
    });
    commands.add(QStringLiteral("restoresharedfiles"), [=, &ui] {
        if (!confirmOthersOut(h,
                              QStringLiteral("Restoring the shared files will require all users to be logged "
                                             "out of Curavel.  Do you want to continue?")))
            return;
        auto file = locateBackupArchive(ui);
        if (!file) return;
        // Asked after the archive has been located and before anything is closed. Declining leaves
        // the shared files and the open appraisal as they are.
        if (!ui.ask(
                QStringLiteral("This will replace the shared files (categories, subcategories, libraries, "
                               "time and expense entries) with those in the backup.  The present ones are "
                               "kept in the shared files' backup folder.  Do you want to continue?"),
                QStringLiteral("Restore Shared Files"), 1))
            return;
        restoreSharedArchive(h, *file);
    });
    commands.add(QStringLiteral("recover_sample_appraisal"), [h] { recoverSample(h); });
    // The registry is captured by reference because the dashboard's buttons run other commands
    // from it while this one is still waiting in exec.
    commands.add(QStringLiteral("backup_dashboard"), [=, &commands] {
        DashboardForm form(commands, h.parentWidget());
        form.exec();
    });
}

}  // namespace backup
