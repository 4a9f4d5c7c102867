/*
 * Carries a desktop session from opening the data folder to the program's end, and turns named
 * commands into forms and subsystem calls. The calls follow an order: start, loggedIn when
 * needsLogin says so, registerCommands, attachWindow, openWorkspace, afterWindow. The session's
 * facts, the open tables in current_ and the workspace showing them are shared by nearly all of
 * it. The workspace saves into those tables, so a change of appraisal closes the workspace first,
 * then the tables, and builds both again through switchTo. Errors go through reportError, and the
 * ways out are shutdown, endNow and desktopLogout.
 */
#include "app/session.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

#include "admin/forms/appraiserform.h"
#include "admin/forms/companyform.h"
#include "admin/forms/errorform.h"
#include "admin/forms/errorlogform.h"
#include "admin/forms/logviewer.h"
#include "admin/forms/networkform.h"
#include "admin/forms/usersetupform.h"
#include "admin/login.h"
#include "admin/office.h"
#include "appraisals/forms/createform.h"
#include "appraisals/forms/lifecycleforms.h"
#include "appraisals/forms/openform.h"
#include "appraisals/list.h"
#include "backup/forms/backupforms.h"
#include "backup/reminder.h"
#include "companion/forms/commands.h"
#include "images/forms/imagetools.h"
#include "importexport/forms/importexportforms.h"
#include "library/forms/libraryforms.h"
#include "objects/forms/maintenance.h"
#include "objects/forms/objectspage.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/errorlog.h"
#include "platform/failure.h"
#include "prospects/forms/prospectsform.h"
#include "prospects/prospects.h"
#include "repair/forms/repairforms.h"
#include "reportengine/forms/previewwindow.h"
#include "reports/builtin.h"
#include "reports/forms/workingpapers.h"
#include "research/forms/researchforms.h"
#include "shell/forms/helpforms.h"
#include "shell/forms/mainwindow.h"
#include "spell/dictionary.h"
#include "spell/forms/spelldialog.h"
#include "store/record.h"
#include "timeexpense/forms/timeexpenseforms.h"
#include "transfer/forms/transferforms.h"
#include "updates/forms/updateforms.h"
#include "workspace/forms/workspaceform.h"

namespace app {

namespace {

const QString kAdministratorRequired =
    QStringLiteral("You must be logged in as administrator to use this feature");

shell::WindowPlacement placementOf(const QWidget &w)
{
    // The normal geometry is the size the window returns to when it is no longer maximised. Plain
    // geometry would store the full screen as that size.
    const QRect r = w.normalGeometry();
    return {w.isMaximized(), r.left(), r.top(), r.width(), r.height()};
}

// A subsystem's hooks with the program's context filled in.
template <typename Hooks>
Hooks extend(const shell::AppraisalHooks &context)
{
    // Just the common part is assigned. What Hooks adds keeps its defaults until the caller fills
    // it in, and Hooks has to derive from AppraisalHooks.
    Hooks h;
    static_cast<shell::AppraisalHooks &>(h) = context;
    return h;
}

}  // namespace

DesktopSession::DesktopSession(platform::Ui &ui, const platform::Clock &clock, QString version,
                               std::function<void()> quit)
    : ui_(ui),
      clock_(clock),
      version_(std::move(version)),
      quit_(std::move(quit)),
      startup_(ui, clock, [this](const platform::ErrorReport &e) { reportError(e); })
{
    // Failures inside commands take the same route as those of the start-up object above, so both
    // reach the error log once start has made it.
    commands_.setErrorSink([this](const platform::ErrorReport &e) { reportError(e); });
}

DesktopSession::~DesktopSession()
{
    // The workspace first: it saves into tables that close after it.
    if (workspace_) delete workspace_.data();
}

// Until the data folder is known there is no log to write to, and errors go to standard error.
void DesktopSession::reportError(const platform::ErrorReport &e)
{
    if (errorHandler_)
        errorHandler_->handle(e);
    else
        std::fprintf(stderr, "error %d in %s: %s\n", e.number, qPrintable(e.program), qPrintable(e.message));
}

// Start and switchTo both call this, because an error report names the open appraisal and that
// name changes with each switch. Before the handler exists there is nothing to set.
void DesktopSession::setErrorContext()
{
    if (errorHandler_)
        errorHandler_->setContext(session_.orgname, version_, session_.global,
                                  QString::fromStdString(session_.dataFolder.string()));
}

// Stop tells the caller to end the program; Ready lets it go on to the login and the window. The
// steps build on each other: the prepared session gives the folder for the log, the log is handed
// to the handler, and the handler must be there before the appraisal is opened so that a failure
// there is recorded.
DesktopSession::Start DesktopSession::start(const store::DataFolderResult &where)
{
    auto prepared = startup_.prepare(where);
    if (!prepared) {
        // A location that is empty or cannot be reached: once told, the user
        // may choose another here (the program still ends, to start on it).
        using Outcome = store::DataFolderResult::Outcome;
        if (where.outcome == Outcome::NoLocation || where.outcome == Outcome::LocationMissing) {
            // No data folder and no hooks are passed, unlike in locationForm: nothing is open yet
            // that would have to be released or reopened.
            admin::NetworkForm form(store::configurationFolder(), {}, ui_, {}, parentWidget());
            form.exec();
        }
        return Start::Stop;
    }
    session_ = *prepared;
    // Single-user mode starts with the administrator's right, multi-user mode without it. A login
    // then replaces this value; when needsLogin is false it stays as set here.
    userAdmin_ = !session_.multi;

    errorLog_ = std::make_unique<platform::ErrorLog>(session_.sharedFolder(), clock_);
    // These callbacks run later and go through this. Shutdown is called by its command name, which
    // registerSessionCommands adds only after the login.
    errorHandler_ = std::make_unique<platform::ErrorHandler>(
        *errorLog_,
        [this](const platform::ErrorReport &e, const platform::ErrorHandler::Email &email) {
            return admin::ErrorForm::ask(e, email, session_.multi, parentWidget());
        },
        [](const QUrl &url) { platform::openUrl(url); },
        [this] { commands_.run(QStringLiteral("shutdown")); });
    setErrorContext();

    // The start's appraisal (its indexes were rebuilt by the start-up).
    auto opened =
        appraisals::openAppraisal(session_.dataFolder, session_.global, session_.multi, ui_, current_);
    // An error here is reported but does not stop the start. The program goes on with Ready, and
    // openWorkspace shows nothing while the object table is not open.
    if (!opened) {
        reportError({opened.error().number(), QString::fromStdString(opened.error().text()),
                     QStringLiteral("use"), QStringLiteral("start"), 0});
    } else if (opened->outcome != appraisals::OpenResult::Outcome::Opened) {
        return Start::Stop;  // damaged data: the messages were shown, the next start opens Sample
    } else {
        // The name is taken back from the opened appraisal, so that session_.global and the tables
        // in current_ speak of the same one.
        session_.global = current_.global;
    }
    return Start::Ready;
}

// A login is asked for in multi-user mode, or in single-user mode when logins are switched on, and
// in both cases only if accounts exist for that mode. Without an account nobody could get past the
// form.
bool DesktopSession::needsLogin() const
{
    return (session_.multi || session_.useLogin) &&
           admin::hasAccounts(session_.sharedFolder(), session_.multi);
}

// Call before registerCommands, because context() hands the login name to the subsystems. A
// single-user login stops after the name and the right; a multi-user one also takes over the
// appraiser's name and may change the appraisal that start opened.
void DesktopSession::loggedIn(const admin::LoginResult &who)
{
    loginName_ = who.userId;
    userAdmin_ = who.admin;  // single-user accounts carry their rights too
    if (!session_.multi) return;
    session_.appraiserName = who.name;
    // The part before the first space: "Pat Example" gives "Pat", and a name without a space is
    // used whole.
    session_.appraiserFirstName = who.name.section(QLatin1Char(' '), 0, 0);
    // The user's own last appraisal, or Sample (remembered as theirs).
    const QString own = who.lastdb.isEmpty() ? QStringLiteral("Sample") : who.lastdb;
    // Case is ignored, so a stored "sample" matches an open "Sample" and the tables are not closed
    // and opened again for nothing.
    if (own.compare(session_.global, Qt::CaseInsensitive) != 0) {
        // The same current_ is filled again by the call below, so the tables of the first
        // appraisal have to be closed before it.
        current_.closeAll();
        auto opened = appraisals::openAppraisal(session_.dataFolder, own, true, ui_, current_, loginName_);
        if (opened && opened->outcome == appraisals::OpenResult::Outcome::Opened)
            session_.global = current_.global;
    }
    // Written only for a user who has no last appraisal yet. A failure to store it is ignored and
    // the login goes on.
    if (who.lastdb.isEmpty())
        (void)appraisals::rememberLastAppraisal(session_.dataFolder, QStringLiteral("Sample"), true,
                                                loginName_);
}

// Null until attachWindow has run, so forms shown during start have no parent; Qt then shows them
// as windows of their own.
QWidget *DesktopSession::parentWidget() const
{
    return window_;
}

workspace::WorkspaceForm *DesktopSession::workspaceForm() const
{
    return workspace_.data();
}

// Null while no workspace is open, so callers test it. Fetch the page afresh for each use:
// openWorkspace destroys the old workspace and builds another.
objects::ObjectsPage *DesktopSession::objectsPage() const
{
    return workspace_ ? workspace_->objectsPage() : nullptr;
}

// The context that each subsystem's commands receive. The root, the mode, the version and the
// login are read once, here, so this has to run after loggedIn. What changes during the session,
// such as the appraisal's name, is fetched through a function at each use.
shell::AppraisalHooks DesktopSession::context()
{
    shell::AppraisalHooks h;
    h.root = session_.dataFolder;
    h.current = [this] { return session_.global; };
    h.multi = session_.multi;
    h.closeAppraisal = [this] { closeAppraisal(); };
    h.openAppraisal = [this](const QString &name) { switchTo(name); };
    // One object serves the whole session: switching closes and refills current_, so this address
    // stays right for each appraisal that follows.
    h.open = &current_;
    h.closeWorkspace = [this] { closeWorkspace(); };
    h.openWorkspace = [this] { openWorkspace(); };
    h.clock = &clock_;
    h.ui = &ui_;
    h.version = version_;
    h.login = loginName_;
    // A function and not the pointer itself, because runDesktop registers the commands before it
    // creates and attaches the main window.
    h.parent = [this]() -> QWidget * { return window_; };
    h.logFailure = [this](const QString &what, int number, const QString &message) {
        if (errorLog_) (void)errorLog_->add({number, message, what, what, 0});
    };
    return h;
}

// Adds an entry for a failure the user has already been shown. It writes to the log directly and
// not through reportError, whose handler would bring up the error form as well. Before the log
// exists the call does nothing.
void DesktopSession::logShownFailure(const xbase::Error &e, const QString &title)
{
    if (errorLog_)
        (void)errorLog_->add(
            {e.number(), QString::fromStdString(e.message), title, QStringLiteral("message"), 0});
}

// Makes no log entry itself: runDesktop connects the failure log of the user interface to
// logShownFailure.
void DesktopSession::tellFailure(const xbase::Error &e, const QString &title)
{
    ui_.failure(e, title);
}

void DesktopSession::attachWindow(shell::MainWindow *window)
{
    window_ = window;
    if (window_) window_->setWindowTitle(shell::mainCaption(session_.cloud, session_.global));
}

// Every other top-level window; dialogs too at shutdown, which a switch leaves to close themselves.
void DesktopSession::closeOtherWindows(bool dialogsToo)
{
    // Dialogs must survive a switch because one may be running it: the release hook of NetworkForm
    // calls this while that form is still open, and closing dialogs here would close the form
    // under its own feet.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != window_ && top->isVisible() && (dialogsToo || !qobject_cast<QDialog *>(top))) top->close();
}

// Has to run before current_.closeAll(), since the workspace still works on those tables while it
// closes. Calling it with no workspace open is harmless.
void DesktopSession::closeWorkspace()
{
    if (!workspace_) return;
    // Kept so that openWorkspace can return to this page when the same appraisal is shown again.
    workspacePage_ = workspace_->currentPage();
    // Closing first gives the workspace its chance to save; deleting it alone would skip the close
    // event.
    workspace_->close();
    // The pointer is not reset by hand. The tests of workspace_ elsewhere rely on it turning null
    // when the widget is destroyed.
    delete workspace_.data();
}

void DesktopSession::openWorkspace()
{
    // An existing workspace is replaced and not reused, so this also serves to refresh the names
    // and the tables it shows.
    closeWorkspace();
    // Without the object table there is nothing to show, and workspace_ stays null. Other methods
    // therefore test it even after this call.
    if (!current_.table("object")) return;
    const QString who =
        session_.appraiserName.trimmed().isEmpty() ? session_.orgname : session_.appraiserName;
    workspace_ = new workspace::WorkspaceForm(current_, who, session_.dataFolder, ui_, window_);
    // A page's command runs once the page's click is over (it may close the workspace).
    QObject::connect(workspace_, &workspace::WorkspaceForm::commandRequested, workspace_,
                     [this](const QString &c) {
                         // The timer is tied to the window and not to the workspace. Qt drops a
                         // timer whose context object is gone, so a command would be lost if the
                         // workspace were rebuilt before it fired.
                         QTimer::singleShot(0, window_ ? static_cast<QObject *>(window_) : qApp,
                                            [this, c] { commands_.run(c); });
                     });
    if (workspacePage_ > 0) workspace_->showPage(workspacePage_);
    // Inside the main window, below the menu and the toolbar: it moves and
    // sizes with the window, and a dialog still open stays in front of it.
    if (window_)
        window_->setWorkspace(workspace_);
    else
        workspace_->show();
}

// Closes what is open, opens name in its place and rebuilds the workspace. It is also the way back
// to the same appraisal after forms that had to close the tables, so name may equal
// session_.global.
void DesktopSession::switchTo(const QString &name)
{
    closeOtherWindows(false);
    // Stays ahead of the page reset below: closeWorkspace stores the current page, and would
    // overwrite the 0 meant for another appraisal.
    closeWorkspace();
    // Another appraisal starts on its first page; the same one comes back where it was.
    if (name.compare(session_.global, Qt::CaseInsensitive) != 0) workspacePage_ = 0;
    // The tables are closed before the integrity check, which works on the appraisal's files by
    // name and not through current_.
    current_.closeAll();
    QString target = name;
    // Checked in single-user mode only. An appraisal that does not pass is not opened and Sample
    // takes its place.
    if (!session_.multi) {
        ui_.notice(QStringLiteral("Checking appraisal integrity......"), 0.3);
        if (!app::integrityCheck(ui_, session_.dataFolder, name,
                                 [this](const platform::ErrorReport &e) { reportError(e); }))
            target = QStringLiteral("Sample");
        ui_.notice(QStringLiteral("Finished checking appraisal integrity......"), 0.3);
    }
    auto opened = platform::check(
        appraisals::openAppraisal(session_.dataFolder, target, session_.multi, ui_, current_), "use");
    // Any outcome but Opened ends the program at once, as in start: the former appraisal is
    // already closed, and there are no tables for a workspace.
    if (opened.outcome != appraisals::OpenResult::Outcome::Opened) {
        endNow();
        return;
    }
    // May differ from name. When "Smith" does not pass the check, target is Sample, and from here
    // on the caption, the record of the last opening and the error context all say Sample.
    session_.global = current_.global;
    ui_.notice(QStringLiteral("Opening %1 appraisal, one moment please...").arg(session_.global), 2);
    // Recorded after the opening has succeeded, so an appraisal that could not be opened does not
    // become the one remembered.
    platform::check(appraisals::recordOpened(session_.dataFolder, session_.global, session_.multi, loginName_,
                                             clock_.now()),
                    "lastopen");
    if (window_) window_->setWindowTitle(shell::mainCaption(session_.cloud, session_.global));
    setErrorContext();
    openWorkspace();
    // The two hours count from this opening. It comes after the tables are open because the switch
    // for the reminder is read from the company table.
    syncReminder(true);
}

// The spell checker's word tables are the program's too: a restore or
// retrieval checks (and may replace) the shared files.
void DesktopSession::closeAppraisal()
{
    // The companion serves the open appraisal only: it stops with it.
    if (commands_.has(QStringLiteral("field_companion_close")))
        commands_.run(QStringLiteral("field_companion_close"));
    closeWorkspace();
    // session_.global keeps its value although nothing is open any more. The reopen hook of the
    // location form depends on that when it passes the name to switchTo.
    current_.closeAll();
    spell::closeSharedDictionary();
}

void DesktopSession::saveWindowState()
{
    if (!window_) return;
    // The qualifier picks the free function; inside the class the plain name would find this
    // method. A failure goes to standard error and does not hold up the exit.
    if (auto st = app::saveWindowState(session_, placementOf(*window_)); !st)
        std::fprintf(stderr, "%s\n", st.error().text().c_str());
}

// The full way out: windows closed, work saved, placement stored, backup offered, then the quit.
// Use endNow where those steps must not run.
void DesktopSession::shutdown()
{
    // The steps below close windows and run a command, which can lead back here. The flag keeps
    // the sequence from starting a second time.
    if (shuttingDown_) return;
    shuttingDown_ = true;
    closeOtherWindows(true);
    // The workspace lives inside the window: closed on its own, so that it saves what it holds.
    if (workspace_) workspace_->close();
    // Read while the window is still there, and ahead of the backup, so the placement is stored
    // whatever the user does with that offer.
    saveWindowState();
    // Comes after the workspace has closed, so that what it saved is in the files a backup would
    // take.
    if (app::offersBackupAtExit(session_) && commands_.has(QStringLiteral("backup")))
        commands_.run(QStringLiteral("backup"));
    // Permission first, then the quit: quitting can itself send the window a close event, which it
    // must by then accept.
    if (window_) window_->allowClose();
    if (quit_) quit_();
}

// Ends without storing the window's placement or offering a backup. It serves an appraisal that
// does not open, the update's quit hook and the shutdown2 command. Setting the flag makes a later
// shutdown() return at once.
void DesktopSession::endNow()
{
    shuttingDown_ = true;
    if (window_) window_->allowClose();
    if (quit_) quit_();
}

// The desktop is ending the session, so quit_ is not called and nothing is asked. The placement is
// stored unless a shutdown is already under way, and the window is allowed to close when it is
// told to.
void DesktopSession::desktopLogout()
{
    if (!shuttingDown_) saveWindowState();
    shuttingDown_ = true;
    if (window_) window_->allowClose();
}

// Calls run before returning or not at all, so callers may capture their locals by reference, as
// createAppraisal does.
void DesktopSession::adminOnly(const std::function<void()> &run)
{
    if (userAdmin_)
        run();
    else
        tellAdministratorRequired();
}

void DesktopSession::tellAdministratorRequired()
{
    ui_.message({kAdministratorRequired, QStringLiteral("Administrator Required"), platform::Icon::Stop,
                 platform::Buttons::Ok, 0, 6});
}

// Without an open workspace there is no editor to look at, and an active modal dialog alone
// decides.
bool DesktopSession::reminderHeldBack() const
{
    objects::ObjectsPage *page = objectsPage();
    return QApplication::activeModalWidget() != nullptr ||
           (page && page->editor().state() != objects::ObjectEditor::State::Browse);
}

void DesktopSession::offerQuickBackup()
{
    const platform::Message m{
        QStringLiteral(
            "It has been 2 hours since you opened this appraisal, do you want to do a quick backup?\n\n"
            "A quick backup creates a copy of the appraisal data to your hard disk.  A folder is "
            "created named backup in the appraisal folder and all appraisal data is copied to this "
            "folder.  Use the Restore Quick Backup from the Setup menu to restore a quick backup."),
        QStringLiteral("Create quick backup for appraisal ") + session_.global,
        platform::Icon::Question,
        platform::Buttons::YesNo,
        0,
        0};
    if (ui_.message(m) == platform::Answer::Yes) commands_.run(QStringLiteral("quickbackup1"));
}

// Brings the reminder in line with the mode and the company's setting. With restart the count
// begins again; without it a running count is left alone. Ninety minutes in, saving the company
// form leaves thirty minutes to go, while running a report makes it two hours again.
void DesktopSession::syncReminder(bool restart)
{
    // switchTo and companyForm may call this before registerCommands has made the reminder.
    if (!reminder_) return;
    const bool on = !session_.multi && store::firstRecordFlag(current_.table("company"), "backuprem");
    if (!on)
        reminder_->stop();
    else if (restart || !reminder_->active())
        reminder_->start();
}

bool DesktopSession::reminderActive() const
{
    return reminder_ && reminder_->active();
}

// Both arguments are empty for an ordinary creation; a prospect supplies its own title and
// creator. The right is tested here as well as on the appraisal_create command, because the
// prospects hook calls this method directly.
void DesktopSession::createAppraisal(const QString &title, const Creator &creator)
{
    adminOnly([&] {
        // Runs while the current appraisal is still open; the tables are closed further down.
        if (!session_.multi && commands_.has(QStringLiteral("backup2")))
            commands_.run(QStringLiteral("backup2"));
        appraisals::CreateOptions o;
        o.multiUser = session_.multi;
        o.appraiserName = session_.appraiserName;
        o.appraiserLogin = loginName_;
        // Creation opens the tables of the new appraisal itself; ours are closed first.
        closeWorkspace();
        current_.closeAll();
        appraisals::CreateForm form(session_.dataFolder, o, ui_, clock_, window_);
        if (creator) form.setCreator(title, creator);
        form.exec();
        // Needed after a cancel too, because the tables were closed for the form. An empty
        // created() means nothing was made, and the former appraisal comes back on the page it was
        // on.
        switchTo(form.created().isEmpty() ? session_.global : form.created());
    });
}

void DesktopSession::companyForm()
{
    admin::CompanyForm form(session_.dataFolder, session_.multi, ui_,
                            platform::ShellFolders::system().pictures, current_.table("preferences"),
                            window_);
    form.exec();
    if (window_) window_->setWindowTitle(shell::mainCaption(session_.cloud, session_.global));
    // The names just saved show at once: the workspace's caption and what new objects record.
    syncReminder(false);  // switched on (or off) in the form
    // Both names are remembered before refreshNames changes them, so that the workspace is rebuilt
    // only when one is different. Rebuilding closes it, which is not worth doing after an
    // unrelated setting was saved.
    const QString before = session_.appraiserName + session_.orgname;
    app::Startup::refreshNames(session_);
    if (workspace_ && session_.appraiserName + session_.orgname != before) openWorkspace();
}

// The mail program gets a prepared message with the log's files attached.
void DesktopSession::emailErrorLog()
{
    const QString eml = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                            .filePath(QStringLiteral("curavel-errorlog.eml"));
    // The message is opened only if it could be written, and either failure leads to the same
    // notice. The file name is fixed, so each mailing uses the same temporary file.
    if (!platform::writeEml(eml, QString(),
                            platform::errorLogMailSubject(session_.companyFirstName, session_.companyLastName,
                                                          session_.orgname),
                            QStringLiteral("Error Log Attached"), errorLog_->files()) ||
        !platform::openFile(eml))
        ui_.message({QStringLiteral("Email not sent........"), QStringLiteral("Message not sent"),
                     platform::Icon::Information, platform::Buttons::Ok, 0, 0});
}

// Guards are set after the three groups have added their commands. The reminder must exist before
// syncReminder, which does nothing without one.
void DesktopSession::registerCommands()
{
    registerSessionCommands();
    registerOfficeCommands();
    registerSubsystemCommands();
    guardAdministration();
    // The reminder offers a quick backup every two hours; it waits while a dialog
    // is open or an object is being edited.
    reminder_ = std::make_unique<backup::BackupReminder>([this] { return reminderHeldBack(); },
                                                         [this] { offerQuickBackup(); });
    syncReminder(true);
}

// The commands that belong to the session itself: shutdown, the workspace, the
// appraisal's opening and creation, the company and appraiser forms, the error log.
void DesktopSession::registerSessionCommands()
{
    commands_.add(QStringLiteral("shutdown"), [this] { shutdown(); });
    commands_.add(QStringLiteral("shutdown2"), [this] { endNow(); });
    // "Open Appraisal Screen": the workspace as it is, brought to the front.
    commands_.add(QStringLiteral("appraisal"), [this] {
        if (!workspace_) {
            openWorkspace();
            return;
        }
        workspace_->show();
        if (window_) window_->activateWindow();
    });
    commands_.add(QStringLiteral("appraisal_open"), [this] {
        if (!session_.multi && commands_.has(QStringLiteral("backup2")))
            commands_.run(QStringLiteral("backup2"));
        appraisals::OpenForm form(session_.dataFolder, session_.global, window_);
        // A cancelled form leaves the open appraisal untouched, since nothing was closed for it.
        if (form.exec() == QDialog::Accepted) switchTo(form.chosen());
    });
    commands_.add(QStringLiteral("appraisal_create"), [this] { createAppraisal({}, {}); });
    commands_.add(QStringLiteral("company"), [this] { companyForm(); });
    // This name has no guard, so the right is tested here. The plain company command opens the
    // same form and gets its test from guardAdministration.
    commands_.add(QStringLiteral("admincheckcompany"), [this] { adminOnly([this] { companyForm(); }); });
    commands_.add(QStringLiteral("appraiserinfo"), [this] {
        adminOnly([this] {
            admin::Appraisers appraisers(session_.sharedFolder());
            const QString pictures = store::firstRecordText(current_.table("preferences"), "img_loc");
            admin::AppraiserForm form(appraisers, ui_, current_.table("object"), pictures, window_);
            form.exec();
        });
    });
    commands_.add(QStringLiteral("usersetup"), [this] {
        admin::UserSetupForm form(session_.sharedFolder(), ui_, window_);
        form.exec();
    });
    commands_.add(QStringLiteral("errorlog"), [this] {
        admin::ErrorLogForm form(
            *errorLog_, ui_, [this] { emailErrorLog(); }, window_);
        form.exec();
    });
    // The top-level picture folder of Appraiser Information; without one (or
    // when it is gone) the home folder, where Windows opened the drive's root.
    commands_.add(QStringLiteral("explorer_open"), [this] {
        QString folder = store::firstRecordText(current_.table("company"), "m_timg_loc").trimmed();
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
        if (!platform::openFile(folder))
            ui_.message(
                {QStringLiteral("No file manager is installed to open %1.  Install one (for example the "
                                "desktop's Files) and try again.")
                     .arg(folder),
                 QStringLiteral("Open File Explorer"), platform::Icon::Exclamation, platform::Buttons::Ok, 0,
                 0});
    });
    commands_.add(QStringLiteral("printmergecodelist"), [this] {
        auto doc = platform::check(reports::mergeCodeList(), "printmergecodelist");
        reports::PreviewWindow preview(std::move(doc), QStringLiteral("Merge Code List"), window_);
        preview.exec();
    });
    // Objects and completed objects per appraiser of the current appraisal.
    commands_.add(QStringLiteral("stats"), [this] {
        reports::showReport(reports::appraiserStatistics(current_), QStringLiteral("Appraiser Statistics"),
                            ui_, window_);
    });
    // A report run starts the reminder's two hours afresh.
    commands_.add(QStringLiteral("backup_reminder_restart"), [this] { syncReminder(true); });
}

// The office's set-up: where the data live, and the mode. Each ends the
// program: the location and the mode are read once, at start.
void DesktopSession::registerOfficeCommands()
{
    // Shared by two commands. It is a local, so both capture it by value: they run long after this
    // method has returned.
    auto locationForm = [this](bool shutdownOnClose) {
        admin::NetworkForm::Hooks h;
        h.release = [this] {
            closeOtherWindows(false);
            closeAppraisal();
        };
        h.reopen = [this] { switchTo(session_.global); };
        admin::NetworkForm form(store::configurationFolder(), session_.dataFolder, ui_, std::move(h),
                                window_);
        // "Close" ends the program: the location is read once, at start.
        const bool closed = form.exec() == QDialog::Accepted;
        // The network command passes true and ends the program once the form is accepted.
        // multiuser_enable passes false because it shows its own message and shuts down itself.
        if (!shutdownOnClose || !closed) return;
        ui_.info(admin::kShutdownAfterLocation, QStringLiteral("Shutdown message"));
        shutdown();
    };
    commands_.add(QStringLiteral("network"), [locationForm] { locationForm(true); });
    commands_.add(QStringLiteral("multiuser_enable"), [this, locationForm] {
        if (!ui_.ask(
                QStringLiteral("Switch this office to multi-user mode?  Every user then signs in, the "
                               "appraisals in %1 are shared between the computers, and Curavel closes to "
                               "restart in the new mode.")
                    .arg(QString::fromStdString(session_.dataFolder.string())),
                QStringLiteral("Multi-User Mode"), 1))
            return;
        auto state = platform::check(admin::modeState(session_.dataFolder), "multiuser_enable");
        // Switching on is refused without an administrator, so the first one is asked for here.
        // Cancelling that dialog leaves the mode as it was.
        if (state.administrators == 0) {
            admin::AdministratorDialog ask(session_.sharedFolder(), ui_, window_);
            if (ask.exec() != QDialog::Accepted) return;
        }
        if (auto st = admin::enableMultiUser(session_.dataFolder, store::configurationFolder()); !st)
            return tellFailure(st.error(), QStringLiteral("Multi-User Mode"));
        // The mode is already stored at this point. The form's answer is therefore not looked at,
        // and the restart message and the shutdown follow even when it is cancelled.
        locationForm(false);
        ui_.info(admin::kMultiUserEnabled, QStringLiteral("Multi-User Mode"));
        shutdown();
    });
    commands_.add(QStringLiteral("multiuser_disable"), [this] {
        if (!ui_.ask(
                QStringLiteral("Switch this office back to single-user mode?  Only one computer should then "
                               "use the appraisals in %1, and Curavel closes to restart in the new mode.")
                    .arg(QString::fromStdString(session_.dataFolder.string())),
                QStringLiteral("Multi-User Mode"), 1))
            return;
        if (auto st = admin::disableMultiUser(session_.dataFolder); !st)
            return tellFailure(st.error(), QStringLiteral("Multi-User Mode"));
        ui_.info(QStringLiteral("Single-User Curavel Enabled, Close and restart Curavel..."),
                 QStringLiteral("Multi-User Mode"));
        shutdown();
    });
}

void DesktopSession::registerSubsystemCommands()
{
    // One context serves all the groups below; extend copies it into each group's own hooks, which
    // then add what that group needs.
    const shell::AppraisalHooks base = context();
    {
        auto h = extend<admin::LogHooks>(base);
        h.mailFrom = [this] {
            return session_.companyFirstName + QLatin1Char(' ') + session_.companyLastName +
                   QLatin1Char('-') + session_.orgname;
        };
        admin::addLogCommands(commands_, h);
    }
    {
        auto h = extend<shell::HelpHooks>(base);
        // F1 on the Objects page opens its chapter; elsewhere the manual's contents.
        h.topic = [this]() -> QString {
            // Page 3 is the Objects page. An empty topic stands for the manual's contents, also
            // when no workspace is open.
            return workspace_ && workspace_->isVisible() && workspace_->currentPage() == 3
                       ? QStringLiteral("objects")
                       : QString();
        };
        h.about = [this] {
            shell::AboutFacts f;
            f.version = version_;
            // The compiler fills in the date on which this source was compiled, so a build that
            // does not recompile it keeps the earlier date.
            f.built = QStringLiteral(__DATE__);
            f.appraiser = (session_.companyFirstName + QLatin1Char(' ') + session_.companyLastName).trimmed();
            f.company = session_.orgname;
            f.multiUser = session_.multi;
            return f;
        };
        shell::addHelpCommands(commands_, h);
    }
    // Backups and restores: the appraisal's tables are closed while they run and
    // the appraisal (or the restored one) is opened again afterwards.
    backup::addBackupCommands(commands_, base);
    repair::addRepairCommands(commands_, base);
    {
        auto h = extend<timeexpense::TimeExpenseHooks>(base);
        h.clientRate = [this]() -> store::Money {
            xbase::Table *c = current_.table("customer");
            // No customer table, no record in it or an unreadable rate all give an amount of zero.
            return store::onFirstRecord(c) ? store::RecordReader(*c).money("rate").value_or({})
                                           : store::Money{};
        };
        timeexpense::addTimeExpenseCommands(commands_, h);
    }
    importexport::addImportExportCommands(commands_, base);
    {
        auto h = extend<transfer::TransferHooks>(base);
        h.appraiser = [this] { return session_.appraiserName; };
        transfer::addTransferCommands(commands_, h);
    }
    {
        auto h = extend<research::ResearchHooks>(base);
        h.appraiser = [this] { return session_.appraiserName; };
        research::addResearchCommands(commands_, h);
        research::installTextShortcutMenu(session_.dataFolder);
    }
    reports::addReportCommands(commands_, base);
    {
        auto h = extend<updates::UpdateHooks>(base);
        // An update ends the program through endNow, so no backup is offered on that way out.
        h.quit = [this] { endNow(); };
        updates::addUpdateCommands(commands_, h);
    }
    // Looks the page up at each call, because a page pointer kept from here would dangle after the
    // next switch.
    auto changed = [this] {
        if (objects::ObjectsPage *page = objectsPage()) page->reload();
    };
    {
        auto h = extend<objects::ObjectHooks>(base);
        h.changed = changed;
        // Null while no workspace is open, and valid only until the workspace is rebuilt, so it
        // should not be kept.
        h.editor = [this]() -> objects::ObjectEditor * {
            objects::ObjectsPage *page = objectsPage();
            return page ? &page->editor() : nullptr;
        };
        h.saveEditing = [this] {
            if (objects::ObjectsPage *page = objectsPage()) page->saveIfEditing();
        };
        objects::addObjectCommands(commands_, h);
    }
    {
        auto h = extend<images::ImageHooks>(base);
        h.changed = changed;
        images::addImageCommands(commands_, h);
    }
    {
        auto h = extend<companion::CompanionHooks>(base);
        h.appraiser = session_.appraiserName.trimmed().isEmpty() ? session_.orgname : session_.appraiserName;
        // Single-user: the phone's changes wait while the page adds or edits an object.
        h.deskBusy = [this] {
            objects::ObjectsPage *page = objectsPage();
            return page && page->editor().state() != objects::ObjectEditor::State::Browse;
        };
        // The number passed with the change is not used: the whole page is reloaded whichever
        // object it was.
        h.changed = [changed](qint64) { changed(); };
        companion::addCompanionCommands(commands_, h);
    }
    {
        auto h = extend<library::LibraryHooks>(base);
        h.appraiser = session_.appraiserName.trimmed().isEmpty() ? session_.orgname : session_.appraiserName;
        library::addLibraryCommands(commands_, h);
    }
    spell::addSpellCommands(commands_, base);
    {
        auto h = extend<appraisals::LifecycleHooks>(base);
        h.adminOnly = [this](const std::function<void()> &run) { adminOnly(run); };
        appraisals::addAppraisalCommands(commands_, h);
    }
    {
        auto h = extend<prospects::ProspectHooks>(base);
        h.createAppraisal = [this](const std::map<std::string, xbase::Value> &captured) {
            closeOtherWindows(false);
            createAppraisal(QStringLiteral("Create a new appraisal from a Prospect"),
                            [captured](const std::filesystem::path &root, const QString &name,
                                       const appraisals::CreateOptions &o, const platform::Clock &c) {
                                return prospects::createAppraisalFromProspect(root, name, o, captured, c);
                            });
        };
        prospects::addProspectCommands(commands_, h);
    }
}

// The commands that change settings and whole appraisals need the right:
// with logins in single-user mode, and through the administrator entries in multi-user mode.
void DesktopSession::guardAdministration()
{
    // The right is read each time a command is run and not when the guard is set. These are the
    // command names the guard knows; a new command that changes settings or whole appraisals has
    // to be added to the list or test the right through adminOnly.
    for (const char *name : {"company", "usersetup", "network", "multiuser_enable", "multiuser_disable",
                             "appraisal_create", "appraisal_delete", "copytonewappraisal", "appraisalmaint",
                             "reindexcurrentappraisal-run", "fixcorrupt", "fixdatabase", "uptoall"})
        commands_.guard(
            QString::fromLatin1(name), [this] { return userAdmin_; },
            [this] {
                ui_.message({kAdministratorRequired, QStringLiteral("Administrator Required"),
                             platform::Icon::Stop, platform::Buttons::Ok, 0, 6});
            });
}

void DesktopSession::afterWindow()
{
    QObject *anchor = window_ ? static_cast<QObject *>(window_) : qApp;
    // Nothing here runs before the event loop does. The inner call is merely queued, so
    // startup_.afterWindow below begins first, and the company form waits until control is back in
    // an event loop.
    QTimer::singleShot(0, anchor, [this, anchor] {
        QTimer::singleShot(0, anchor, [this] {
            // The start-up benchmark's probe: the main window is up, the run is
            // over (ended without closing the window, which would ask about backups).
            if (qEnvironmentVariableIsSet("CURAVEL_QUIT_WHEN_SHOWN")) {
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
                return;
            }
            // The very first start: who the appraiser is, before the first report
            // carries "Pat Example" and "Your Appraisal Company".
            if (startup_.firstStart()) commands_.run(QStringLiteral("company"));
        });
        if (startup_.afterWindow(session_)) {
            if (!commands_.run(QStringLiteral("check_for_updates")))
                ui_.notice(QStringLiteral("Not available yet"), 2);
        }
    });
}

}  // namespace app
