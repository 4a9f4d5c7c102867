/*
 * Builds the windows for making and retrieving transfer sets and registers the three commands that
 * show them. The windows hold widgets and choices only; the work is passed in as a Runner, which
 * the commands bind to the hooks and the appraisal. Each window keeps its action button disabled
 * until a folder or archive is chosen, locks its controls while the runner works and closes on
 * success. The create and retrieve commands close the current appraisal before their window opens
 * and open one after it, while the client data command leaves that to appendClientDataSet.
 */
#include "transfer/forms/transferforms.h"

#include "transfer/commands.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>

#include "appraisals/open.h"
#include "backup/backup.h"
#include "backup/restore.h"
#include "platform/desktop.h"
#include "reportengine/forms/previewwindow.h"
#include "reportengine/listing.h"
#include "shell/forms/helpforms.h"
#include "shell/menus.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace transfer {

namespace {

// Shown in the target field while no folder is chosen. createSet reads that same field as a path,
// so the disabled Create button is what keeps this text from being used as one.
const QString kNoTarget = QStringLiteral("Select the folder to store the transfer set zip file in");
const QString kHelpContext = QStringLiteral("What are transfer sets?");

QLabel *text(const QString &t, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    return l;
}

// "What are transfer sets?": the manual at its page on them.
QLabel *helpLink(QWidget *parent)
{
    // The href only makes the text a link; the handler below ignores its value and opens one fixed
    // page of the manual.
    auto *l = new QLabel(QStringLiteral("<a href=\"help\">%1</a>").arg(kHelpContext), parent);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(l, &QLabel::linkActivated, parent, [parent] {
        shell::HelpWindow help(parent);
        help.showPage(QStringLiteral("utilities"));
        help.exec();
    });
    return l;
}

QString errorText(const xbase::Error &e)
{
    return QString::fromStdString(e.message);
}

// The list of pictures outside the image folder, previewed (printable from the preview).
void showOutside(const std::vector<OutsideImage> &rows, const QString &folder, platform::Ui &ui,
                 QWidget *parent)
{
    std::vector<QStringList> cells;
    // An id of zero means there is no object number to show and gives a blank cell; imageCheck
    // sets it so for comparables.
    for (const auto &r : rows)
        cells.push_back({r.id ? QString::number(r.id) : QString(), r.idOwn, r.entity, r.actualPath, r.image});
    const QString title =
        QStringLiteral("Items with images linked that are not in the folder specified in Appraisal Setup #4");
    // The folder goes in front of the pictures and into the fourth column, the one for the actual
    // path, so each picture's folder can be compared with it straight down the column.
    cells.insert(
        cells.begin(),
        QStringList{
            QStringLiteral("Folder that the transfer set is looking in for images:"), {}, {}, folder, {}});
    reports::showReport(
        reports::listingReport(title,
                               {QStringLiteral("Object ID"), QStringLiteral("Object Own ID (if used)"),
                                QStringLiteral("Type of Record"), QStringLiteral("Actual Path to Image File"),
                                QStringLiteral("Image File Name")},
                               cells),
        title, ui, parent);
}

}  // namespace

// ---- creating

CreateTransferSetForm::CreateTransferSetForm(const QString &imageFolder, platform::Ui &ui, Runner run,
                                             std::function<xbase::Result<std::vector<OutsideImage>>()> check,
                                             QWidget *parent)
    : QDialog(parent), imageFolder_(imageFolder), ui_(ui), run_(std::move(run)), check_(std::move(check))
{
    // The widgets are made from top to bottom and the signals are connected at the end, when the
    // widgets their handlers use exist. Each widget gets this form as its parent, so Qt deletes
    // them with it.
    setWindowTitle(QStringLiteral("Create Appraisal Transfer Set"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(text(
        QStringLiteral("A transfer set is a compressed zip file that will allow you to move your appraisals "
                       "to another computer that has Curavel installed."),
        this));
    lay->addWidget(
        text(QStringLiteral(
                 "Use the Select Location button to select the removable disk to store the transfer set."),
             this));
    auto *row = new QHBoxLayout;
    target_ = new QLineEdit(kNoTarget, this);
    target_->setReadOnly(true);
    target_->setToolTip(QStringLiteral("This is the folder you have selected"));
    // A QLineEdit has no signal for a click, so the form watches the field's events and turns a
    // mouse release into targetClicked.
    target_->installEventFilter(this);
    select_ = new QPushButton(QStringLiteral("Select Location"), this);
    select_->setToolTip(QStringLiteral("Select the removable disk to store the transfer set to."));
    row->addWidget(target_, 1);
    row->addWidget(select_);
    lay->addLayout(row);
    pictures_ = new QCheckBox(QStringLiteral("Include object, comparable, more, and addendum images"), this);
    makerPictures_ = new QCheckBox(QStringLiteral("Include artist/maker images"), this);
    shared_ = new QCheckBox(
        QStringLiteral("Include new category, subcategory, chapter, bibliography, artist/maker, document "
                       "library, and glossary library entries"),
        this);
    originals_ = new QCheckBox(QStringLiteral("Include the originals of reduced pictures"), this);
    // The class has no accessor for this box, so the object name is the way to find it from
    // outside, through findChild.
    originals_->setObjectName(QStringLiteral("originals"));
    for (QCheckBox *b : {pictures_, makerPictures_, shared_, originals_}) lay->addWidget(b);
    lay->addWidget(text(
        QStringLiteral("Pictures of your objects will also be copied to the transfer set if you have set the "
                       "location of the pictures in the Report Preferences screen."),
        this));
    lay->addWidget(text(
        QStringLiteral("Including  category, subcategory, glossary entries will include in the transfer set "
                       "these files"),
        this));
    lay->addWidget(text(
        QStringLiteral("To retrieve the tansfer set on the target computer, use the Retrieve Appraisal "
                       "Transfer Set from the Utilities menu on the target computer.  See the online help "
                       "for more detailed instructions."),
        this));
    progress_ = new QLabel(QStringLiteral("Creating the transfer set....."), this);
    progress_->setStyleSheet(QStringLiteral("color: rgb(0,0,160); font-weight: bold"));
    // Its room is kept while hidden, so showing it moves nothing.
    QSizePolicy keep = progress_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    progress_->setSizePolicy(keep);
    progress_->hide();
    lay->addWidget(progress_);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(helpLink(this));
    buttons->addStretch();
    create_ = new QPushButton(QStringLiteral("Create Set"), this);
    create_->setEnabled(false);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(create_);
    buttons->addWidget(close_);
    lay->addLayout(buttons);

    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(create_, &QPushButton::clicked, this, &CreateTransferSetForm::createSet);
    // Shared by the Select Location button and a click on the folder text. A cancelled dialog is
    // passed on as an empty string, which chooseTarget answers with a request to select a folder.
    auto pick = [this] {
        auto chosen = ui_.folder(
            QStringLiteral("Locate the folder where you wish to create the appraisal transfer set"),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        chooseTarget(chosen ? *chosen : QString());
    };
    connect(select_, &QPushButton::clicked, this, pick);
    // This only warns: the box stays ticked, and the set can still be made.
    // SetCreation::gatherPictures then adds a note in place of the pictures when no folder is set.
    connect(pictures_, &QCheckBox::toggled, this, [this](bool on) {
        if (on && imageFolder_.trimmed().isEmpty())
            ui_.message(
                {QStringLiteral(
                     "The location of the images is not setup in the appraisal setup tab, please check"),
                 QStringLiteral("Image Location not Setup"), platform::Icon::Exclamation,
                 platform::Buttons::Ok, 0, 0});
    });
    // Clicking the folder text chooses too.
    target_->setCursor(Qt::PointingHandCursor);
    connect(this, &CreateTransferSetForm::targetClicked, this, pick);
    // Wide enough for the longest check box (check boxes do not wrap).
    setMinimumWidth(std::max(640, shared_->sizeHint().width() + 30));
    adjustSize();
}

bool CreateTransferSetForm::eventFilter(QObject *watched, QEvent *event)
{
    // The state of the Select button stands for the form being idle. createSet disables that
    // button, so a click on the field during a run opens no folder dialog.
    if (watched == target_ && event->type() == QEvent::MouseButtonRelease && select_->isEnabled())
        emit targetClicked();
    return QDialog::eventFilter(watched, event);
}

void CreateTransferSetForm::chooseTarget(const QString &folder)
{
    // A blank choice switches Create off, so after a cancelled dialog a folder has to be chosen
    // again before a set can be made.
    if (folder.trimmed().isEmpty()) {
        ui_.message({QStringLiteral("Select the disk and folder to store the transfer set"),
                     QStringLiteral("Select location"), platform::Icon::Information, platform::Buttons::Ok, 0,
                     0});
        create_->setEnabled(false);
        return;
    }
    // Asking for a single byte only rules out a full disk, since the size of the set is not known
    // yet. SetCreation::compress asks again with the total size of the files.
    if (backup::spaceProblem(fs::path(folder.toStdString()), 1)) {
        ui_.message({QStringLiteral("Not enough space on this disk for a zip file.  Try another disk"),
                     QStringLiteral("Not enough space"), platform::Icon::Exclamation, platform::Buttons::Ok,
                     0, 0});
        target_->setText(kNoTarget);
        create_->setEnabled(false);
        return;
    }
    target_->setText(folder);
    create_->setEnabled(true);
}

void CreateTransferSetForm::createSet()
{
    // createSet is public and can be called without the button, so the button's state is tested
    // here as well. During a run the button is disabled, which also stops a second run from
    // starting inside the first.
    if (!create_->isEnabled()) return;
    progress_->show();
    // Message boxes come up during the run, so the controls are locked to keep the folder and the
    // options from changing under it.
    for (QWidget *w : std::initializer_list<QWidget *>{select_, create_, close_, pictures_, makerPictures_,
                                                       shared_, originals_})
        w->setEnabled(false);
    // Used on the two paths that leave the window open, a cancel and a failed run. Success closes
    // the window and needs no unlocking.
    auto restore = [this] {
        progress_->hide();
        for (QWidget *w : std::initializer_list<QWidget *>{select_, create_, close_, pictures_,
                                                           makerPictures_, shared_, originals_})
            w->setEnabled(true);
    };
    // The archive option is left at its default here. When it is empty, SetCreation::compress
    // builds a name from the appraisal and the time, inside the chosen folder.
    CreateOptions o;
    o.pictures = pictures_->isChecked();
    o.makerPictures = makerPictures_->isChecked();
    o.shared = shared_->isChecked();
    o.originals = originals_->isChecked();
    // A form built with an empty check function skips this step, and so does a set without
    // pictures.
    if (o.pictures && check_) {
        // Pictures kept elsewhere (or gone) do not travel: they are named before
        // the set is made, and the set is made without them only when the user says so.
        ui_.message({QStringLiteral(
                         "Checking the images to insure successful transfer set, will take a minute or two"),
                     QStringLiteral("Verifying Data"), platform::Icon::Information, platform::Buttons::Ok, 0,
                     3});
        // Only a list with at least one row leads to the question below; with an empty list the
        // set is made straight away.
        auto rows = check_();
        if (rows && !rows->empty()) {
            // Viewing the list comes back to the question, so it can be viewed as often as wanted
            // before deciding. The three button texts stand for Yes, No and Cancel in that order,
            // which is why the list belongs to No.
            for (;;) {
                const platform::Answer a = ui_.message(
                    {unreachableText(*rows, imageFolder_), QStringLiteral("Pictures the set cannot carry"),
                     platform::Icon::Exclamation, platform::Buttons::YesNoCancel, 2, 0},
                    {QStringLiteral("Create Without Them"), QStringLiteral("View the List"),
                     QStringLiteral("Cancel")});
                if (a == platform::Answer::No) {
                    showOutside(*rows, imageFolder_, ui_, this);
                    continue;
                }
                // Whatever answer other than Yes is left counts as a cancel, so no set is made
                // without a clear choice.
                if (a != platform::Answer::Yes) {
                    restore();
                    return;
                }
                break;
            }
        }
    }
    // The folder is read back from the field. chooseTarget is the only place that puts a real path
    // there, and it enables Create in the same step.
    auto made = run_(fs::path(target_->text().toStdString()), o);
    if (!made) {
        restore();
        ui_.message({errorText(made.error()), QStringLiteral("Transfer set not created"),
                     platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return;
    }
    // Kept so that archive() can still name the file after the window has closed; it stays empty
    // when no set was made.
    archive_ = made->archive;
    ui_.message({QStringLiteral("Transfer Set Zip Created!"), QStringLiteral("Transfer Set Zip File Created"),
                 platform::Icon::Information, platform::Buttons::Ok, 0, 0});
    if (ui_.message(
            {QStringLiteral("Do you want to open the folder where the transfer zip file was created?"),
             QStringLiteral("Open folder"), platform::Icon::Question, platform::Buttons::YesNo, 0, 0}) ==
        platform::Answer::Yes)
        platform::openFile(QString::fromStdString(archive_.parent_path().string()));
    accept();
}

// ---- retrieving

RetrieveTransferSetForm::RetrieveTransferSetForm(bool clientSet, bool multi, platform::Ui &ui, Runner run,
                                                 QWidget *parent)
    : QDialog(parent), ui_(ui), run_(std::move(run))
{
    // One class serves both windows. clientSet changes the texts and decides whether the two
    // option boxes exist, while the way from file to runner is the same.
    setWindowTitle(clientSet ? QStringLiteral("Retrieve Client Data Set")
                             : QStringLiteral("Retrieve Appraisal Transfer Set"));
    auto *lay = new QVBoxLayout(this);
    if (!clientSet) {
        lay->addWidget(
            text(QStringLiteral("Use this screen to retrieve the transfer set that was created on another "
                                "computer using Curavel.  Click Locate File to locate the zip file of the "
                                "transfer set."),
                 this));
        lay->addWidget(text(
            QStringLiteral("Click the Retrieve Set button to copy the appraisal to this computer.  If the "
                           "appraisal already exists, it will be OVERWRITTEN with the information from the "
                           "transfer set."),
            this));
        lay->addWidget(text(
            QStringLiteral("If the appraisal does not exist on this computer it will be created and all the "
                           "appraisal information will be loaded on this computer. See the online help for "
                           "more detailed information."),
            this));
    }
    auto *row = new QHBoxLayout;
    locate_ = new QPushButton(QStringLiteral("Locate Zip File"), this);
    file_ = new QLineEdit(this);
    file_->setReadOnly(true);
    row->addWidget(locate_);
    row->addWidget(file_, 1);
    lay->addLayout(row);
    lay->addWidget(text(clientSet ? QStringLiteral("<---Click here to locate the client data set zip file")
                                  : QStringLiteral("<---Click here to locate the transfer set zip file"),
                        this));
    // For a client data set neither box is made, so merge_ and settings_ stay null and mergeBox()
    // and settingsBox() return null. Code that uses them has to test for that, as retrieve does.
    if (!clientSet) {
        merge_ = new QCheckBox(
            QStringLiteral("Include new  chapters, categories, subcategories, chapters, bibliography, "
                           "artist/maker, document library, and glossary library entries"),
            this);
        lay->addWidget(merge_);
        // This computer's own company and appraiser settings stay unless asked
        // (never in multi-user mode, where every workstation shares them).
        settings_ = new QCheckBox(
            QStringLiteral("Replace this computer's company and appraiser settings with those in "
                           "the transfer set (sign-in accounts stay as they are)"),
            this);
        settings_->setVisible(!multi);
        lay->addWidget(settings_);
    }
    lay->addWidget(text(
        clientSet ? QStringLiteral("Images will be included automatically if they are in the data set.  You "
                                   "wil be prompted for a folder to place the images into.")
                  : QStringLiteral("Images will be included automatically if they are in the transfer "
                                   "set.  You will be prompted for a folder to place the images into."),
        this));
    auto *buttons = new QHBoxLayout;
    if (!clientSet) buttons->addWidget(helpLink(this));
    buttons->addStretch();
    retrieve_ = new QPushButton(QStringLiteral("Retrieve Set"), this);
    retrieve_->setEnabled(false);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(retrieve_);
    buttons->addWidget(close_);
    lay->addLayout(buttons);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(retrieve_, &QPushButton::clicked, this, &RetrieveTransferSetForm::retrieve);
    connect(locate_, &QPushButton::clicked, this, [this] {
        auto chosen = ui_.openFile(QStringLiteral("Locate the folder containing the zip file"),
                                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                   {QStringLiteral("Zip files (*.zip *.ZIP)")});
        chooseFile(chosen ? *chosen : QString());
    });
    // Check boxes do not wrap, so the merge box sets the width. If it asks for 700 pixels the
    // window is at least 730 wide; without a box the second value is 0 and 640 holds.
    setMinimumWidth(std::max(640, merge_ ? merge_->sizeHint().width() + 30 : 0));
    adjustSize();
}

void RetrieveTransferSetForm::chooseFile(const QString &file)
{
    // An empty choice drops an earlier file too, so outside a run the button is enabled exactly
    // when the field holds a path.
    if (file.trimmed().isEmpty()) {
        ui_.notice(QStringLiteral("No Transfer Set Zip File Selected.... try again"), 3);
        file_->clear();
        retrieve_->setEnabled(false);
        return;
    }
    file_->setText(file);
    retrieve_->setEnabled(true);
}

void RetrieveTransferSetForm::retrieve()
{
    // retrieve is public and may be called without the button, so the field is tested for a path
    // first.
    if (file_->text().isEmpty()) return;
    for (QWidget *w : std::initializer_list<QWidget *>{locate_, retrieve_, close_, merge_, settings_})
        if (w) w->setEnabled(false);
    // isHidden follows the box's own setVisible call, whereas isVisible is also false while the
    // window itself is not shown, as when retrieve is called directly. In multi-user mode the box
    // is hidden, so the settings flag is false whatever its tick says.
    const bool done = run_(fs::path(file_->text().toStdString()), merge_ && merge_->isChecked(),
                           settings_ && !settings_->isHidden() && settings_->isChecked());
    // The controls are unlocked before the result is looked at, so a failed run leaves the window
    // ready for another try or another file.
    for (QWidget *w : std::initializer_list<QWidget *>{locate_, retrieve_, close_, merge_, settings_})
        if (w) w->setEnabled(true);
    // The runners bound below tell the user why a run failed, so the window stays open without a
    // message of its own.
    if (done) accept();
}

// ---- the commands

void addTransferCommands(shell::CommandRegistry &commands, const TransferHooks &h)
{
    // The Ui must exist when the commands are registered and outlive them: the lambdas copy the
    // hooks but keep only a reference to the Ui.
    platform::Ui &ui = *h.ui;
    commands.add(QStringLiteral("createtransferset"), [=, &ui] {
        // The name is read before closing, so it does not depend on what current() answers when
        // nothing is open.
        const QString name = h.current();
        const fs::path folder = store::appraisalFolder(h.root, name);
        // The set is made from a closed appraisal: SetCreation::check runs a lock test on the
        // folder, and the transfer record is written there with the table opened exclusively.
        h.closeAppraisal();
        QString imageFolder;
        // Read straight from the file, as the appraisal is closed. If the table cannot be opened
        // the folder stays empty, which the form treats as not set up.
        if (auto prefs =
                xbase::Table::open(store::tablePath(folder, "preferences"), xbase::OpenMode::ReadOnly))
            imageFolder = store::firstRecordText(prefs->get(), "img_loc").trimmed();
        CreateTransferSetForm form(
            imageFolder, ui,
            [=](const fs::path &target, const CreateOptions &o) {
                // A new Context is built for each run, so the zip is named after the moment Create
                // was pressed and not after the opening of the window.
                return createSet(Context{h.root, QDateTime::currentDateTime(), h.version, h.ui}, name, target,
                                 o);
            },
            [folder] { return imageCheck(folder); }, h.parentWidget());
        form.exec();
        // This runs whether a set was made, failed or was cancelled, since the appraisal was
        // closed before the window came up.
        h.openAppraisal(name);
    });

    commands.add(QStringLiteral("retrievetransferset"), [=, &ui] {
        const QString previous = h.current();
        h.closeAppraisal();
        QString retrieved;
        RetrieveTransferSetForm form(
            false, h.multi, ui,
            [=, &retrieved](const fs::path &archive, bool merge, bool settings) {
                // The appraiser hook may be empty. An empty name is then passed on, and
                // Retrieval::finish leaves the appraiser in the preferences as it is.
                auto got =
                    retrieveAndTell(h, archive, {merge, settings, h.appraiser ? h.appraiser() : QString()});
                if (got) retrieved = *got;
                // A retrieval the user declined comes back as an empty name. It has a value, so
                // the window closes, but retrieved stays empty.
                return got.has_value();
            },
            h.parentWidget());
        form.exec();
        // After a failure, a decline or a window simply closed, retrieved is empty and the
        // appraisal open before comes back. Otherwise the retrieved one opens in its place.
        const QString open = retrieved.isEmpty() ? previous : retrieved;
        ui.notice(QStringLiteral("Opening %1 appraisal.....").arg(open), 2);
        h.openAppraisal(open);
    });

    commands.add(QStringLiteral("retrievedaset"), [=, &ui] {
        const QString name = h.current();
        // Nothing is closed here: appendClientDataSet closes and opens the appraisal around its
        // own copy. This form has no merge or settings box, so the runner ignores both flags.
        RetrieveTransferSetForm form(
            true, h.multi, ui,
            [=](const fs::path &archive, bool, bool) { return appendClientDataSet(h, name, archive); },
            h.parentWidget());
        form.exec();
    });
}

}  // namespace transfer
