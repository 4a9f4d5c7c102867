// The desktop program: start-up, the event loop, shutdown.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QSplashScreen>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "admin/errorlog.h"
#include "admin/forms/appraiserform.h"
#include "admin/forms/companyform.h"
#include "admin/forms/errorform.h"
#include "admin/forms/errorlogform.h"
#include "admin/forms/loginform.h"
#include "admin/forms/logviewer.h"
#include "admin/forms/usersetupform.h"
#include "admin/login.h"
#include "appraisals/forms/createform.h"
#include "appraisals/forms/lifecycleforms.h"
#include "appraisals/forms/openform.h"
#include "appraisals/list.h"
#include "appraisals/open.h"
#include "backup/forms/backupforms.h"
#include "backup/reminder.h"
#include "images/forms/imagetools.h"
#include "images/forms/mediaplayer.h"
#include "images/forms/picturedialogs.h"
#include "importexport/forms/importexportforms.h"
#include "library/forms/libraryforms.h"
#include "objects/filter.h"
#include "objects/forms/maintenance.h"
#include "objects/forms/objectspage.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/failure.h"
#include "platform/forms/qt_ui.h"
#include "platform/single_instance.h"
#include "prospects/forms/prospectsform.h"
#include "prospects/prospects.h"
#include "repair/forms/repairforms.h"
#include "reports/builtin.h"
#include "reports/forms/previewwindow.h"
#include "reports/forms/workingpapers.h"
#include "research/forms/researchforms.h"
#include "shell/forms/helpforms.h"
#include "shell/forms/icons.h"
#include "shell/forms/mainwindow.h"
#include "shell/startup.h"
#include "shell/window.h"
#include "spell/dictionary.h"
#include "spell/forms/spelldialog.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "timeexpense/forms/timeexpenseforms.h"
#include "transfer/forms/transferforms.h"
#include "updates/forms/updateforms.h"
#include "workspace/forms/workspaceform.h"
#include "xbase/table.h"

namespace {

// The product's splash, drawn. It shows for two seconds while the start-up
// does its work (the appraisal's indexes rebuilt among it); the main window
// comes when both are over. A message box of the start-up takes its place.
class Splash {
public:
    Splash() : splash_(picture())
    {
        splash_.show();
        QApplication::processEvents();
        shown_.start();
    }
    // Waits out what remains of the two seconds, then closes.
    void finish()
    {
        if (splash_.isVisible() && shown_.elapsed() < 2000) {
            QEventLoop wait;
            QTimer::singleShot(int(2000 - shown_.elapsed()), &wait, &QEventLoop::quit);
            wait.exec();
        }
        splash_.close();
    }

private:
    static QPixmap picture()
    {
        QPixmap picture(480, 260);
        picture.fill(QColor(0x4f, 0xbf, 0xf7));
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::white);
        QFont title = p.font();
        title.setPointSize(24);
        title.setBold(true);
        p.setFont(title);
        p.drawText(QRect(0, 60, 480, 60), Qt::AlignCenter, QStringLiteral("Curavel Appraiser"));
        QFont small = p.font();
        small.setPointSize(11);
        small.setBold(false);
        p.setFont(small);
        p.drawText(QRect(0, 130, 480, 30), Qt::AlignCenter,
                   QStringLiteral("Appraisals of personal property"));
        p.drawText(QRect(0, 210, 480, 30), Qt::AlignCenter, QStringLiteral("Curavel Software Inc"));
        return picture;
    }
    QSplashScreen splash_;
    QElapsedTimer shown_;
};

shell::WindowPlacement placementOf(const QWidget &w)
{
    const QRect r = w.normalGeometry();
    return {w.isMaximized(), r.left(), r.top(), r.width(), r.height()};
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Curavel Appraiser"));
    QApplication::setOrganizationName(QStringLiteral("Curavel Software Inc"));
    QApplication::setApplicationVersion(QStringLiteral(CURAVEL_VERSION));
    // One copy per user: a second launch brings the running one forward and ends.
    platform::SingleInstance instance(platform::instanceKey());
    if (!instance.claim()) return 0;
    // Records flagged deleted are invisible everywhere in the program.
    xbase::Table::setDefaultDeletedHidden(true);

    platform::QtUi ui;
    ui.setPictureChooser(&images::PictureDialog::choose);
    platform::SystemClock clock;
    shell::CommandRegistry commands;
    shell::MainWindow *window = nullptr;

    // The global error handler. Until the data folder is known there is no log to
    // write to, and errors go to standard error.
    std::unique_ptr<admin::ErrorLog> errorLog;
    std::unique_ptr<admin::ErrorHandler> errorHandler;
    auto reportError = [&](const admin::ErrorReport &e) {
        if (errorHandler)
            errorHandler->handle(e);
        else
            std::fprintf(stderr, "error %d in %s: %s\n", e.number, qPrintable(e.program),
                         qPrintable(e.message));
    };
    commands.setErrorSink(reportError);

    shell::Startup startup(ui, clock, reportError);
    Splash splash;
    auto prepared = startup.prepare(store::resolveDataFolder());
    if (!prepared) return 1;
    shell::Session session = *prepared;

    errorLog = std::make_unique<admin::ErrorLog>(session.sharedFolder(), clock);
    errorHandler = std::make_unique<admin::ErrorHandler>(
        *errorLog,
        [&](const admin::ErrorReport &e, const admin::ErrorHandler::Email &email) {
            return admin::ErrorForm::ask(e, email, session.multi, window);
        },
        [](const QUrl &url) { platform::openUrl(url); },
        [&commands] { commands.run(QStringLiteral("shutdown")); });
    errorHandler->setContext(session.orgname, QApplication::applicationVersion(), session.global,
                             QString::fromStdString(session.dataFolder.string()));

    // The current appraisal, opened (its indexes were rebuilt by the start-up).
    appraisals::OpenAppraisal current;
    {
        auto opened =
            appraisals::openAppraisal(session.dataFolder, session.global, session.multi, ui, current);
        if (!opened) {
            reportError({opened.error().number(), QString::fromStdString(opened.error().text()),
                         QStringLiteral("use"), QStringLiteral("start"), 0});
        } else if (opened->outcome != appraisals::OpenResult::Outcome::Opened) {
            return 1;  // damaged data: the messages were shown, the next start opens Sample
        } else {
            session.global = current.global;
        }
    }

    // The login: always in multi-user mode, in single-user mode when the company
    // record asks for it. Cancelling ends the program. Where no account with a
    // password exists there is nobody to log in as, and the start goes on.
    // Without a login the splash stays while the main window is built, and the
    // window shows when the splash's two seconds are over.
    bool userAdmin = !session.multi;
    QString loginName;
    if ((session.multi || session.useLogin) && admin::hasAccounts(session.sharedFolder(), session.multi)) {
        splash.finish();
        admin::LoginForm login(session.sharedFolder(), session.multi, ui, clock);
        if (login.exec() != QDialog::Accepted || !login.result()) return 0;
        const admin::LoginResult who = *login.result();
        loginName = who.userId;
        userAdmin = who.admin;  // single-user accounts carry their rights too
        if (session.multi) {
            session.appraiserName = who.name;
            session.appraiserFirstName = who.name.section(QLatin1Char(' '), 0, 0);
            // The user's own last appraisal, or Sample (remembered as theirs).
            const QString own = who.lastdb.isEmpty() ? QStringLiteral("Sample") : who.lastdb;
            if (own.compare(session.global, Qt::CaseInsensitive) != 0) {
                current.closeAll();
                auto opened =
                    appraisals::openAppraisal(session.dataFolder, own, true, ui, current, loginName);
                if (opened && opened->outcome == appraisals::OpenResult::Outcome::Opened)
                    session.global = current.global;
            }
            if (who.lastdb.isEmpty())
                (void)appraisals::rememberLastAppraisal(session.dataFolder, QStringLiteral("Sample"), true,
                                                        loginName);
        }
    }

    // Commands built so far; the menu shows the others disabled.
    bool shuttingDown = false;
    auto saveState = [&] {
        if (window) {
            if (auto st = shell::saveWindowState(session, placementOf(*window)); !st)
                std::fprintf(stderr, "%s\n", st.error().text().c_str());
        }
    };
    // The workspace over the current appraisal (inside the main window); one at a time.
    QPointer<workspace::WorkspaceForm> workspaceForm;
    commands.add(QStringLiteral("shutdown"), [&] {
        if (shuttingDown) return;
        shuttingDown = true;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window && w->isVisible()) w->close();
        // The workspace lives inside the window: closed on its own, so that it saves what it holds.
        if (workspaceForm) workspaceForm->close();
        saveState();
        if (shell::offersBackupAtExit(session) && commands.has(QStringLiteral("backup")))
            commands.run(QStringLiteral("backup"));
        if (window) window->allowClose();
        QApplication::quit();
    });
    commands.add(QStringLiteral("shutdown2"), [&] {
        shuttingDown = true;
        if (window) window->allowClose();
        QApplication::quit();
    });
    // The top-level picture folder of Appraiser Information; without one (or
    // when it is gone) the home folder, where Windows opened the drive's root.
    commands.add(QStringLiteral("explorer_open"), [&] {
        QString folder = store::firstRecordText(current.table("company"), "m_timg_loc").trimmed();
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
        if (!platform::openFile(folder))
            ui.message(
                {QStringLiteral(
                     "No file manager is installed to open %1.  Install one (for example the desktop's "
                     "Files) and try again.")
                     .arg(folder),
                 QStringLiteral("Open File Explorer"), platform::Icon::Exclamation, platform::Buttons::Ok, 0,
                 0});
    });
    commands.add(QStringLiteral("errorlog"), [&] {
        auto emailLog = [&] {
            // The mail program gets a prepared message with the log's files attached.
            const QString eml = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                    .filePath(QStringLiteral("curavel-errorlog.eml"));
            if (!platform::writeEml(eml, QString(),
                                    admin::errorLogMailSubject(session.companyFirstName,
                                                               session.companyLastName, session.orgname),
                                    QStringLiteral("Error Log Attached"), errorLog->files()) ||
                !platform::openFile(eml))
                ui.message({QStringLiteral("Email not sent........"), QStringLiteral("Message not sent"),
                            platform::Icon::Information, platform::Buttons::Ok, 0, 0});
        };
        admin::ErrorLogForm form(*errorLog, ui, emailLog, window);
        form.exec();
    });

    {
        admin::LogHooks hooks;
        hooks.root = session.dataFolder;
        hooks.ui = &ui;
        hooks.parent = [&]() -> QWidget * { return window; };
        hooks.mailFrom = [&] {
            return session.companyFirstName + QLatin1Char(' ') + session.companyLastName + QLatin1Char('-') +
                   session.orgname;
        };
        admin::addLogCommands(commands, hooks);
    }

    {
        shell::HelpHooks hooks;
        hooks.ui = &ui;
        hooks.parent = [&]() -> QWidget * { return window; };
        // F1 on the Objects page opens its chapter; elsewhere the manual's contents.
        hooks.topic = [&]() -> QString {
            return workspaceForm && workspaceForm->isVisible() && workspaceForm->currentPage() == 3
                       ? QStringLiteral("objects")
                       : QString();
        };
        hooks.about = [&] {
            shell::AboutFacts f;
            f.version = QApplication::applicationVersion();
            f.built = QStringLiteral(__DATE__);
            f.appraiser = (session.companyFirstName + QLatin1Char(' ') + session.companyLastName).trimmed();
            f.company = session.orgname;
            f.multiUser = session.multi;
            return f;
        };
        shell::addHelpCommands(commands, hooks);
    }
    commands.add(QStringLiteral("usersetup"), [&] {
        admin::UserSetupForm form(session.sharedFolder(), ui, window);
        form.exec();
    });
    // The commands that change settings and whole appraisals need the right:
    // with logins in single-user mode, and through the administrator entries in multi-user mode.
    for (const char *name :
         {"company", "usersetup", "appraisal_create", "appraisal_delete", "copytonewappraisal",
          "appraisalmaint", "reindexcurrentappraisal-run", "fixcorrupt", "fixdatabase", "uptoall"})
        commands.guard(
            QString::fromLatin1(name), [&] { return userAdmin; },
            [&] {
                ui.message({QStringLiteral("You must be logged in as administrator to use this feature"),
                            QStringLiteral("Administrator Required"), platform::Icon::Stop,
                            platform::Buttons::Ok, 0, 6});
            });

    // The page the workspace was on when it was closed: a workspace opened again
    // for the same appraisal (after a backup, a restore, a name change) comes back there.
    int workspacePage = 0;
    auto closeWorkspace = [&] {
        if (workspaceForm) {
            workspacePage = workspaceForm->currentPage();
            workspaceForm->close();
            delete workspaceForm.data();
        }
    };
    auto openWorkspace = [&] {
        closeWorkspace();
        if (!current.table("object")) return;
        const QString who =
            session.appraiserName.trimmed().isEmpty() ? session.orgname : session.appraiserName;
        workspaceForm = new workspace::WorkspaceForm(current, who, session.dataFolder, ui, window);
        // A page's command runs once the page's click is over (it may close the workspace).
        QObject::connect(
            workspaceForm, &workspace::WorkspaceForm::commandRequested, window,
            [&](const QString &c) { QTimer::singleShot(0, window, [&, c] { commands.run(c); }); });
        if (workspacePage > 0) workspaceForm->showPage(workspacePage);
        // Inside the main window, below the menu and the toolbar: it moves and
        // sizes with the window, and a dialog still open stays in front of it.
        if (window)
            window->setWorkspace(workspaceForm);
        else
            workspaceForm->show();
    };
    // "Open Appraisal Screen": the workspace as it is, brought to the front.
    commands.add(QStringLiteral("appraisal"), [&] {
        if (!workspaceForm) {
            openWorkspace();
            return;
        }
        workspaceForm->show();
        if (window) window->activateWindow();
    });

    // Changing the current appraisal always takes one path: close everything, set
    // the name, open, update the caption.
    // Starts or stops the backup reminder as the company's switch says; an
    // appraisal just opened starts its two hours afresh. Set once the reminder exists.
    std::function<void(bool)> syncReminder = [](bool) {};
    auto switchTo = [&](const QString &name) {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != window && top->isVisible() && !qobject_cast<QDialog *>(top)) top->close();
        closeWorkspace();
        // Another appraisal starts on its first page; the same one comes back where it was.
        if (name.compare(session.global, Qt::CaseInsensitive) != 0) workspacePage = 0;
        current.closeAll();
        QString target = name;
        if (!session.multi) {
            ui.notice(QStringLiteral("Checking appraisal integrity......"), 0.3);
            if (!shell::integrityCheck(ui, session.dataFolder, name, reportError))
                target = QStringLiteral("Sample");
            ui.notice(QStringLiteral("Finished checking appraisal integrity......"), 0.3);
        }
        auto opened = platform::check(
            appraisals::openAppraisal(session.dataFolder, target, session.multi, ui, current), "use");
        if (opened.outcome != appraisals::OpenResult::Outcome::Opened) {
            commands.run(QStringLiteral("shutdown2"));
            return;
        }
        session.global = current.global;
        ui.notice(QStringLiteral("Opening %1 appraisal, one moment please...").arg(session.global), 2);
        platform::check(appraisals::recordOpened(session.dataFolder, session.global, session.multi, loginName,
                                                 clock.now()),
                        "lastopen");
        if (window) window->setWindowTitle(shell::mainCaption(session.cloud, session.global));
        errorHandler->setContext(session.orgname, QApplication::applicationVersion(), session.global,
                                 QString::fromStdString(session.dataFolder.string()));
        openWorkspace();
        syncReminder(true);
    };
    // The workspace and every table of the appraisal. The spell checker's word
    // tables are the program's too: a restore or retrieval checks (and may
    // replace) the shared files.
    auto closeAppraisal = [&] {
        closeWorkspace();
        current.closeAll();
        spell::closeSharedDictionary();
    };
    // Backups and restores: the appraisal's tables are closed while they run and
    // the appraisal (or the restored one) is opened again afterwards.
    {
        backup::Hooks hooks;
        hooks.root = session.dataFolder;
        hooks.current = [&] { return session.global; };
        hooks.multi = session.multi;
        hooks.login = loginName;
        hooks.version = QApplication::applicationVersion();
        hooks.closeAppraisal = closeAppraisal;
        hooks.openAppraisal = [&](const QString &name) { switchTo(name); };
        hooks.clock = &clock;
        hooks.ui = &ui;
        hooks.parent = [&]() -> QWidget * { return window; };
        hooks.logFailure = [&](const QString &what, int number, const QString &message) {
            if (errorLog) (void)errorLog->add({number, message, what, what, 0});
        };
        backup::addBackupCommands(commands, hooks);
        // The other subsystems that work on the current appraisal take the same hooks.
        const shell::AppraisalHooks &base = hooks;
        repair::addRepairCommands(commands, base);
        timeexpense::TimeExpenseHooks te{base, [&]() -> store::Money {
                                             xbase::Table *c = current.table("customer");
                                             return store::onFirstRecord(c)
                                                        ? store::RecordReader(*c).money("rate").value_or({})
                                                        : store::Money{};
                                         }};
        timeexpense::addTimeExpenseCommands(commands, te);
        importexport::ImportExportHooks ie{base, &current};
        importexport::addImportExportCommands(commands, ie);
        transfer::TransferHooks tr{base, QApplication::applicationVersion(), loginName,
                                   [&] { return session.appraiserName; }, &current};
        transfer::addTransferCommands(commands, tr);
        research::ResearchHooks rh{base, [&] { return session.appraiserName; }};
        research::addResearchCommands(commands, rh);
        research::installTextShortcutMenu(session.dataFolder);
        reports::ReportHooks rep{base, &current};
        reports::addReportCommands(commands, rep);
        updates::UpdateHooks up{base, QApplication::applicationVersion(),
                                [&] { commands.run(QStringLiteral("shutdown2")); }};
        updates::addUpdateCommands(commands, up);
    }
    {
        objects::ObjectHooks hooks;
        hooks.root = session.dataFolder;
        hooks.open = &current;
        hooks.closeWorkspace = closeWorkspace;
        hooks.openWorkspace = openWorkspace;
        hooks.ui = &ui;
        hooks.parent = [&]() -> QWidget * { return window; };
        hooks.changed = [&] {
            if (objects::ObjectsPage *page = workspaceForm ? workspaceForm->objectsPage() : nullptr)
                page->reload();
        };
        hooks.editor = [&]() -> objects::ObjectEditor * {
            objects::ObjectsPage *page = workspaceForm ? workspaceForm->objectsPage() : nullptr;
            return page ? &page->editor() : nullptr;
        };
        hooks.saveEditing = [&] {
            if (objects::ObjectsPage *page = workspaceForm ? workspaceForm->objectsPage() : nullptr)
                page->saveIfEditing();
        };
        objects::addObjectCommands(commands, hooks);
        images::ImageHooks pictures;
        pictures.root = hooks.root;
        pictures.open = hooks.open;
        pictures.ui = hooks.ui;
        pictures.parent = hooks.parent;
        pictures.changed = hooks.changed;
        images::addImageCommands(commands, pictures);
        library::LibraryHooks libraries;
        libraries.root = hooks.root;
        libraries.open = hooks.open;
        libraries.ui = hooks.ui;
        libraries.parent = hooks.parent;
        libraries.appraiser =
            session.appraiserName.trimmed().isEmpty() ? session.orgname : session.appraiserName;
        libraries.closeWorkspace = closeWorkspace;
        libraries.openWorkspace = openWorkspace;
        library::addLibraryCommands(commands, libraries);
    }
    {
        spell::SpellHooks hooks;
        hooks.root = session.dataFolder;
        hooks.ui = &ui;
        hooks.parent = [&]() -> QWidget * { return window; };
        hooks.open = &current;
        hooks.clock = &clock;
        hooks.closeWorkspace = closeWorkspace;
        hooks.openWorkspace = openWorkspace;
        spell::addSpellCommands(commands, hooks);
    }
    commands.add(QStringLiteral("printmergecodelist"), [&] {
        auto doc = platform::check(reports::mergeCodeList(), "printmergecodelist");
        reports::PreviewWindow preview(std::move(doc), QStringLiteral("Merge Code List"), window);
        preview.exec();
    });
    // Objects and completed objects per appraiser of the current appraisal.
    commands.add(QStringLiteral("stats"), [&] {
        reports::showReport(reports::appraiserStatistics(current), QStringLiteral("Appraiser Statistics"), ui,
                            window);
    });
    // The reminder offers a quick backup every two hours; it waits while a dialog
    // is open or an object is being edited.
    backup::BackupReminder reminder(
        [&] {
            objects::ObjectsPage *page = workspaceForm ? workspaceForm->objectsPage() : nullptr;
            return QApplication::activeModalWidget() != nullptr ||
                   (page && page->editor().state() != objects::ObjectEditor::State::Browse);
        },
        [&] {
            const platform::Message m{
                QStringLiteral("It has been 2 hours since you opened this appraisal, do you want to do a "
                               "quick backup?\n\n"
                               "A quick backup creates a copy of the appraisal data to your hard disk.  A "
                               "folder is created "
                               "named backup in the appraisal folder and all appraisal data is copied to "
                               "this folder.  Use "
                               "the Restore Quick Backup from the Setup menu to restore a quick backup."),
                QStringLiteral("Create quick backup for appraisal ") + session.global,
                platform::Icon::Question,
                platform::Buttons::YesNo,
                0,
                0};
            if (ui.message(m) == platform::Answer::Yes) commands.run(QStringLiteral("quickbackup1"));
        });
    syncReminder = [&](bool restart) {
        const bool on = !session.multi && store::firstRecordFlag(current.table("company"), "backuprem");
        if (!on)
            reminder.stop();
        else if (restart || !reminder.active())
            reminder.start();
    };
    syncReminder(true);
    // A report run starts the reminder's two hours afresh.
    commands.add(QStringLiteral("backup_reminder_restart"), [&] { syncReminder(true); });

    // In multi-user mode only an administrator's login opens these.
    auto adminOnly = [&](const std::function<void()> &run) {
        if (userAdmin) {
            run();
            return;
        }
        ui.message({QStringLiteral("You must be logged in as administrator to use this feature"),
                    QStringLiteral("Administrator Required"), platform::Icon::Stop, platform::Buttons::Ok, 0,
                    6});
    };
    commands.add(QStringLiteral("appraisal_open"), [&] {
        if (!session.multi && commands.has(QStringLiteral("backup2")))
            commands.run(QStringLiteral("backup2"));
        appraisals::OpenForm form(session.dataFolder, session.global, window);
        if (form.exec() == QDialog::Accepted) switchTo(form.chosen());
    });
    {
        appraisals::LifecycleHooks hooks;
        hooks.root = session.dataFolder;
        hooks.ui = &ui;
        hooks.clock = &clock;
        hooks.multi = session.multi;
        hooks.parent = [&]() -> QWidget * { return window; };
        hooks.current = [&] { return session.global; };
        hooks.closeAppraisal = closeAppraisal;
        hooks.openAppraisal = [&](const QString &name) { switchTo(name); };
        hooks.adminOnly = adminOnly;
        appraisals::addAppraisalCommands(commands, hooks);
    }
    // A new appraisal, plain or from a prospect: the same form, names and checks.
    auto createAppraisal = [&](const QString &title, appraisals::CreateForm::Creator creator) {
        adminOnly([&] {
            if (!session.multi && commands.has(QStringLiteral("backup2")))
                commands.run(QStringLiteral("backup2"));
            appraisals::CreateOptions o;
            o.multiUser = session.multi;
            o.appraiserName = session.appraiserName;
            o.appraiserLogin = loginName;
            // Creation opens the tables of the new appraisal itself; ours are closed first.
            closeWorkspace();
            current.closeAll();
            appraisals::CreateForm form(session.dataFolder, o, ui, clock, window);
            if (creator) form.setCreator(title, creator);
            form.exec();
            switchTo(form.created().isEmpty() ? session.global : form.created());
        });
    };
    commands.add(QStringLiteral("appraisal_create"), [&] { createAppraisal({}, {}); });
    {
        prospects::ProspectHooks ph;
        ph.root = session.dataFolder;
        ph.clock = &clock;
        ph.ui = &ui;
        ph.parent = [&]() -> QWidget * { return window; };
        ph.createAppraisal = [&](const std::map<std::string, xbase::Value> &captured) {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top != window && top->isVisible() && !qobject_cast<QDialog *>(top)) top->close();
            createAppraisal(QStringLiteral("Create a new appraisal from a Prospect"),
                            [captured](const std::filesystem::path &root, const QString &name,
                                       const appraisals::CreateOptions &o, const platform::Clock &c) {
                                return prospects::createAppraisalFromProspect(root, name, o, captured, c);
                            });
        };
        prospects::addProspectCommands(commands, ph);
    }

    auto companyForm = [&] {
        admin::CompanyForm form(session.dataFolder, session.multi, ui,
                                platform::ShellFolders::system().pictures, current.table("preferences"),
                                window);
        form.exec();
        if (window) window->setWindowTitle(shell::mainCaption(session.cloud, session.global));
        // The names just saved show at once: the workspace's caption and what new objects record.
        syncReminder(false);  // switched on (or off) in the form
        const QString before = session.appraiserName + session.orgname;
        shell::Startup::refreshNames(session);
        if (workspaceForm && session.appraiserName + session.orgname != before) openWorkspace();
    };
    commands.add(QStringLiteral("company"), companyForm);
    commands.add(QStringLiteral("admincheckcompany"), [&] { adminOnly(companyForm); });

    commands.add(QStringLiteral("appraiserinfo"), [&] {
        adminOnly([&] {
            admin::Appraisers appraisers(session.sharedFolder());
            const QString pictures = store::firstRecordText(current.table("preferences"), "img_loc");
            admin::AppraiserForm form(appraisers, ui, current.table("object"), pictures, window);
            form.exec();
        });
    });

    shell::MainWindow w(commands, session.multi, userAdmin);
    window = &w;
    w.setWindowTitle(shell::mainCaption(session.cloud, session.global));
    w.setWindowIcon(shell::picture(QStringLiteral("curavellogo"), 64));
    w.setMinimumSize(std::max(640, w.minimumWidth()), 480);
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &w, [&w] {
        if (w.isMinimized()) w.showNormal();
        w.raise();
        w.activateWindow();
    });
    // A desktop logout ends the program like "Close Curavel", without questions.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &w, [&] {
        if (!shuttingDown) saveState();
        shuttingDown = true;
        w.allowClose();
    });

    const shell::WindowPlacement &place = session.placement;
    w.setGeometry(place.left, place.top, place.width, place.height);
    // The workspace is filled inside the window while the splash still shows;
    // the window comes with it when the splash's two seconds are over.
    openWorkspace();
    (void)w.grab();  // laid out and drawn once unseen: showing it is then quick
    splash.finish();
    if (place.maximised)
        w.showMaximized();
    else
        w.show();

    // The start-up sound, when the company asks for it and the file is there.
    if (store::firstRecordFlag(current.table("company"), "playsound"))
        images::playOnce(
            QString::fromStdString((session.dataFolder / "sharedfiles" / "kvstart.wav").string()), &w);

    // After the window: the update reminder, then the first start's questions.
    QTimer::singleShot(0, &w, [&] {
        QTimer::singleShot(0, &w, [&] {
            // The start-up benchmark's probe: the main window is up, the run is
            // over (ended without closing the window, which would ask about backups).
            if (qEnvironmentVariableIsSet("CURAVEL_QUIT_WHEN_SHOWN")) {
                QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
                return;
            }
            // The very first start: who the appraiser is, before the first report
            // carries "Pat Example" and "Your Appraisal Company".
            if (startup.firstStart()) commands.run(QStringLiteral("company"));
        });
        if (startup.afterWindow(session)) {
            if (!commands.run(QStringLiteral("check_for_updates")))
                ui.notice(QStringLiteral("Not available yet"), 2);
        }
    });
    return app.exec();
}
