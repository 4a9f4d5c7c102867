// The desktop session as the program runs it: started on a fresh data folder,
// every command registered and run by name, switching appraisals, the
// administrator's right, the backup reminder and shutdown, through a scripted Ui.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "admin/forms/networkform.h"
#include "admin/login.h"
#include "admin/office.h"
#include "app/session.h"
#include "appraisals/create.h"
#include "appraisals/forms/createform.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "shell/forms/mainwindow.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/record.h"
#include "workspace/forms/workspaceform.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using platform::Answer;

// What the desktop would be asked to open: recorded, never handed to a real program.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls()
    {
        for (const char *scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedUrls() override
    {
        for (const char *scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    Q_INVOKABLE void open(const QUrl &url) { urls << url; }
    QList<QUrl> urls;
};

namespace {

// A picture of the form for a person to look at, when CURAVEL_SHOTS names a folder.
void shot(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name) + ".png"));
}

class SessionTest : public ::testing::Test {
protected:
    SessionTest()
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        where.outcome = store::DataFolderResult::Outcome::Local;
        where.folder = root;
    }
    // The session started on the data folder (installed by the first start).
    void start()
    {
        desk = std::make_unique<app::DesktopSession>(ui, clock, QStringLiteral("9.1"), [this] { ++quits; });
        ASSERT_EQ(desk->start(where), app::DesktopSession::Start::Ready);
        errors.clear();
        desk->commands().setErrorSink([this](const platform::ErrorReport &e) { errors << e.message; });
    }
    // The main window around it, as the program builds it.
    void withWindow()
    {
        window =
            std::make_unique<shell::MainWindow>(desk->commands(), desk->session().multi, desk->isAdmin());
        desk->attachWindow(window.get());
    }
    // Changes the company record through the session's open table (it holds the file).
    template <typename F>
    void company(F change)
    {
        xbase::Table *t = desk->current().table("company");
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(store::goFirstRecord(*t).ok());
        store::RecordWriter w(*t);
        change(w);
        ASSERT_TRUE(w.replace().ok());
    }
    void TearDown() override
    {
        desk.reset();  // before the window it parents into
        window.reset();
    }

    QTemporaryDir tmp;
    fs::path root;
    store::DataFolderResult where;
    platform::ScriptedUi ui;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    int quits = 0;
    QStringList errors;
    std::unique_ptr<app::DesktopSession> desk;
    std::unique_ptr<shell::MainWindow> window;
};

}  // namespace

// Every command the program registers, run by name on the Sample the first start
// installed, each window it opens closed again as a user would: none may fail,
// crash or report an error. A command added later is run here too.
TEST_F(SessionTest, EveryRegisteredCommandRunsByName)
{
    OpenedUrls desktop;
    start();
    desk->registerCommands();
    withWindow();
    desk->openWorkspace();
    const QStringList names = desk->commands().names();
    ASSERT_TRUE(names.contains(QStringLiteral("quickbackup1")) && names.contains(QStringLiteral("help")));
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->reject();
    });
    closer.start(20);
    for (const QString &name : names) {
        if (name.startsWith(QLatin1String("shutdown"))) continue;  // last, below
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(desk->commands().run(name));
        EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
        errors.clear();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && !qobject_cast<QDialog *>(w)) w->close();
    }
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(desk->commands().run(QStringLiteral("shutdown")));
    EXPECT_TRUE(desk->commands().run(QStringLiteral("shutdown2")));
    EXPECT_EQ(quits, 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// Another appraisal opens on its first page, is recorded as opened and names
// the window; the same one opened again comes back on the page it was on.
TEST_F(SessionTest, SwitchingOpensTheOtherAppraisalAndComesBackWhereItWas)
{
    start();
    ASSERT_TRUE(appraisals::createAppraisal(root, QStringLiteral("Jones"), {}, clock).ok());
    desk->registerCommands();
    withWindow();
    desk->openWorkspace();
    ASSERT_NE(desk->workspaceForm(), nullptr);
    desk->workspaceForm()->showPage(2);

    ui.clear();
    desk->switchTo(QStringLiteral("Jones"));
    EXPECT_EQ(desk->session().global, "Jones");
    EXPECT_EQ(desk->current().global, "Jones");
    EXPECT_TRUE(window->windowTitle().contains("Jones")) << window->windowTitle().toStdString();
    EXPECT_TRUE(ui.shown(QStringLiteral("Opening Jones appraisal, one moment please...")));
    ASSERT_NE(desk->workspaceForm(), nullptr);
    EXPECT_EQ(desk->workspaceForm()->currentPage(), 0);
    EXPECT_NE(desk->current().table("object"), nullptr);
    // Its register row knows it was opened.
    auto reg = xbase::Table::open(root / "sharedfiles" / "database.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(reg.ok()) << reg.error().text();
    bool recorded = false;
    for (std::uint32_t r = 1; r <= (*reg)->recordCount(); ++r) {
        ASSERT_TRUE((*reg)->go(r).ok());
        store::RecordReader row(**reg);
        if (row.text("database").value_or({}).trimmed().compare("Jones", Qt::CaseInsensitive) == 0)
            recorded = row.dateTime("lastopen").value_or(QDateTime()) == clock.now();
    }
    EXPECT_TRUE(recorded);

    desk->workspaceForm()->showPage(3);
    desk->switchTo(QStringLiteral("Jones"));
    ASSERT_NE(desk->workspaceForm(), nullptr);
    EXPECT_EQ(desk->workspaceForm()->currentPage(), 3);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// An appraisal whose files are gone is not opened: the user is told, and the
// Sample opens in its place. Closing the appraisal closes its tables and workspace.
TEST_F(SessionTest, AnAppraisalMissingFilesGivesWayToTheSample)
{
    start();
    ASSERT_TRUE(appraisals::createAppraisal(root, QStringLiteral("Jones"), {}, clock).ok());
    desk->registerCommands();
    fs::remove(store::appraisalFolder(root, QStringLiteral("Jones")) / "object.dbf");
    desk->switchTo(QStringLiteral("Jones"));
    EXPECT_EQ(desk->session().global, "Sample");
    EXPECT_NE(desk->current().table("object"), nullptr);
    EXPECT_EQ(quits, 0);

    desk->openWorkspace();
    ASSERT_NE(desk->workspaceForm(), nullptr);
    desk->closeAppraisal();
    EXPECT_EQ(desk->workspaceForm(), nullptr);
    EXPECT_EQ(desk->current().table("object"), nullptr);
}

// "Close Curavel" saves the window's place, offers the quick backup once, and
// ends the loop once however often it is asked; a desktop logout asks nothing.
TEST_F(SessionTest, ShutdownSavesTheWindowAndEndsOnce)
{
    start();
    desk->registerCommands();
    withWindow();
    window->setGeometry(40, 50, 1100, 800);
    ui.clear();
    desk->shutdown();
    desk->shutdown();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(desk->shuttingDown());
    EXPECT_EQ(ui.texts().count(QStringLiteral("Do you want to do a quick backup of this appraisal?")), 1)
        << ui.texts().join(" | ").toStdString();
    // The backup at exit leaves the appraisal closed.
    auto t = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(t.ok()) << t.error().text();
    ASSERT_TRUE(store::goFirstRecord(**t).ok());
    store::RecordReader company(**t);
    EXPECT_EQ(company.integer("wwidth").value_or(0), 1100);
    EXPECT_EQ(company.integer("wheight").value_or(0), 800);

    ui.clear();
    desk->desktopLogout();
    EXPECT_TRUE(ui.texts().isEmpty());
}

// A login without the administrator's right: the settings and whole-appraisal
// commands tell the user so and open nothing.
TEST_F(SessionTest, WithoutTheAdministratorsRightGuardedCommandsAreRefused)
{
    start();
    admin::LoginResult who;
    who.userId = QStringLiteral("pat");
    who.name = QStringLiteral("Pat Example");
    desk->loggedIn(who);
    desk->registerCommands();
    EXPECT_FALSE(desk->isAdmin());
    for (const char *name :
         {"company", "admincheckcompany", "appraiserinfo", "appraisal_create", "usersetup"}) {
        SCOPED_TRACE(name);
        ui.clear();
        EXPECT_TRUE(desk->commands().run(QString::fromLatin1(name)));
        EXPECT_EQ(ui.texts(), QStringList{"You must be logged in as administrator to use this feature"});
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// The reminder runs while the company asks for it; its question, answered
// Yes, makes the quick backup of the appraisal.
TEST_F(SessionTest, TheReminderFollowsTheCompanySwitchAndMakesTheQuickBackup)
{
    start();
    desk->registerCommands();
    company([](store::RecordWriter &w) { w.logical("backuprem", false); });
    desk->syncReminder(true);
    EXPECT_FALSE(desk->reminderActive());
    company([](store::RecordWriter &w) { w.logical("backuprem", true); });
    desk->syncReminder(false);
    EXPECT_TRUE(desk->reminderActive());
    EXPECT_TRUE(desk->commands().run(QStringLiteral("backup_reminder_restart")));
    EXPECT_TRUE(desk->reminderActive());

    EXPECT_FALSE(desk->reminderHeldBack());
    ui.clear();
    ui.answer(Answer::Yes);
    desk->offerQuickBackup();
    ASSERT_FALSE(ui.texts().isEmpty());
    EXPECT_TRUE(ui.texts().front().startsWith("It has been 2 hours since you opened this appraisal"));
    const fs::path backups = store::appraisalFolder(root, QStringLiteral("Sample")) / "backup";
    EXPECT_TRUE(fs::exists(backups)) << ui.texts().join(" | ").toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// "Create New Appraisal" as a user makes one: the quick backup is declined,
// the form takes the name, the new appraisal is made, opened and shows its
// workspace on its first page.
TEST_F(SessionTest, ANewAppraisalIsMadeOpenedAndShown)
{
    start();
    desk->registerCommands();
    withWindow();
    desk->openWorkspace();
    desk->workspaceForm()->showPage(3);
    ui.answer(Answer::No);  // no quick backup of the Sample first
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [] {
        if (auto *form = qobject_cast<appraisals::CreateForm *>(QApplication::activeModalWidget())) {
            form->nameBox()->setText("Hartley");
            emit form->nameBox()->editingFinished();
            form->createButton()->click();
        }
    });
    typist.start(20);
    EXPECT_TRUE(desk->commands().run(QStringLiteral("appraisal_create")));
    typist.stop();
    EXPECT_EQ(desk->session().global, "Hartley");
    EXPECT_TRUE(fs::exists(store::appraisalFolder(root, QStringLiteral("Hartley")) / "object.dbf"));
    EXPECT_TRUE(window->windowTitle().contains("Hartley"));
    ASSERT_NE(desk->workspaceForm(), nullptr);
    EXPECT_EQ(desk->workspaceForm()->currentPage(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// In multi-user mode the login names who works and brings back the
// appraisal that user worked in last.
TEST_F(SessionTest, AMultiUserLoginOpensTheUsersOwnLastAppraisal)
{
    ASSERT_TRUE(store::install(root).ok());
    {
        auto t = xbase::Table::open(root / "sharedfiles" / "company.dbf");
        ASSERT_TRUE(t.ok()) << t.error().text();
        ASSERT_TRUE(store::goFirstRecord(**t).ok());
        ASSERT_TRUE(store::RecordWriter(**t).logical("multi", true).replace().ok());
    }
    ASSERT_TRUE(appraisals::createAppraisal(root, QStringLiteral("Jones"), {}, clock).ok());
    start();
    ASSERT_TRUE(desk->session().multi);
    admin::LoginResult who;
    who.userId = QStringLiteral("pat");
    who.name = QStringLiteral("Pat Example");
    who.lastdb = QStringLiteral("Jones");
    desk->loggedIn(who);
    EXPECT_EQ(desk->session().global, "Jones");
    EXPECT_EQ(desk->session().appraiserName, "Pat Example");
    EXPECT_EQ(desk->session().appraiserFirstName, "Pat");
    EXPECT_EQ(desk->loginName(), "pat");
    EXPECT_FALSE(desk->isAdmin());
    EXPECT_NE(desk->current().table("object"), nullptr);
}

// Switching multi-user mode on with no administrator first asks for one; the
// location form follows, and the program closes to restart in the new mode.
// The next start signs in with the new login. Switching off again is the same way back.
TEST_F(SessionTest, MultiUserModeIsSwitchedOnWithItsFirstAdministratorAndOffAgain)
{
    const fs::path config = store::configurationFolder();
    fs::remove_all(config);
    start();
    desk->registerCommands();
    withWindow();
    ui.answer(Answer::Yes);  // switch on
    int asked = 0, located = 0;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<admin::AdministratorDialog *>(w)) {
            ++asked;
            d->userId()->setText("boss");
            d->name()->setText("Robin Boss");
            d->password()->setText("garnet");
            d->again()->setText(asked == 1 ? "granet" : "garnet");  // a slip first: the dialog stays
            if (asked == 1) shot(*d, "administrator-login");
            d->accept();
        } else if (auto *f = qobject_cast<admin::NetworkForm *>(w)) {
            ++located;
            EXPECT_EQ(f->location()->text(), QString::fromStdString(root.string()) + "/");
            f->reject();
        }
    });
    typist.start(20);
    EXPECT_TRUE(desk->commands().run(QStringLiteral("multiuser_enable")));
    typist.stop();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(located, 1);
    EXPECT_TRUE(ui.shown(admin::kMultiUserEnabled));
    EXPECT_EQ(quits, 1);
    auto state = admin::modeState(root);
    ASSERT_TRUE(state.ok());
    EXPECT_TRUE(state->multi && state->uselog);
    auto login = admin::checkLogin(root / "sharedfiles", true, "boss", "garnet");
    ASSERT_TRUE(login.ok() && login->has_value());
    EXPECT_TRUE((*login)->admin);
    EXPECT_EQ((*login)->name, "Robin Boss");

    // The next start is in multi-user mode at the same data folder; off again.
    desk.reset();
    window.reset();
    where = store::resolveDataFolder(config, root);
    ASSERT_EQ(where.folder, root);
    quits = 0;
    start();
    ASSERT_TRUE(desk->session().multi);
    admin::LoginResult who;
    who.userId = "boss";
    who.admin = true;
    desk->loggedIn(who);
    desk->registerCommands();
    ui.answer(Answer::Yes);
    EXPECT_TRUE(desk->commands().run(QStringLiteral("multiuser_disable")));
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(admin::modeState(root)->multi);
    fs::remove_all(config);
}

// "Set Location", then "Copy my appraisals there now": the appraisal is let go
// while the copy runs and opened again, and the old folder stays.
TEST_F(SessionTest, TheLocationFormCopiesTheAppraisalsToTheChosenFolder)
{
    const fs::path config = store::configurationFolder();
    fs::remove_all(config);
    const fs::path share = fs::path(tmp.path().toStdString()) / "share";
    fs::create_directories(share);
    start();
    int released = 0, reopened = 0;
    admin::NetworkForm form(config, root, ui,
                            {[&] {
                                 ++released;
                                 desk->closeAppraisal();
                             },
                             [&] {
                                 ++reopened;
                                 desk->switchTo(desk->session().global);
                             }});
    EXPECT_FALSE(form.copyButton()->isEnabled());
    ui.answer(std::optional<QString>(QString()));  // an empty choice
    form.chooseLocation();
    EXPECT_TRUE(ui.shown(QStringLiteral("Location cannot be empty....")));
    EXPECT_FALSE(fs::exists(config / "network.dbf"));
    ui.answer(QString::fromStdString(share.string()));
    ui.answer(Answer::Yes);  // "Copy my appraisals there now"
    form.chooseLocation();
    shot(form, "setup-location");
    EXPECT_EQ(form.location()->text(), QString::fromStdString(share.string()) + "/");
    EXPECT_EQ(released, 1);
    EXPECT_EQ(reopened, 1);
    EXPECT_TRUE(fs::exists(share / "sample" / "object.dbf"));
    EXPECT_TRUE(fs::exists(root / "sample" / "object.dbf"));
    EXPECT_FALSE(form.copyButton()->isEnabled()) << "the location holds the data now";
    EXPECT_NE(desk->current().table("object"), nullptr);
    // A second copy there is refused without touching what is there.
    EXPECT_FALSE(form.copyNow());
    EXPECT_TRUE(ui.texts().filter("never copied over an existing data folder").size() == 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    fs::remove_all(config);
}

// A location that is set but empty ends the start, as ever, but first offers
// the form to choose one (the next start then finds it).
TEST_F(SessionTest, AnEmptyLocationOffersTheLocationFormBeforeTheProgramEnds)
{
    where.outcome = store::DataFolderResult::Outcome::NoLocation;
    int offered = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto *f = qobject_cast<admin::NetworkForm *>(QApplication::activeModalWidget())) {
            ++offered;
            EXPECT_FALSE(f->copyButton()->isEnabled());
            f->reject();
        }
    });
    user.start(20);
    desk = std::make_unique<app::DesktopSession>(ui, clock, QStringLiteral("9.1"), [this] { ++quits; });
    EXPECT_EQ(desk->start(where), app::DesktopSession::Start::Stop);
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(ui.shown(where.message()));
    EXPECT_FALSE(fs::exists(root)) << "nothing is written before the data folder is known";
}

#include "session_test.moc"
