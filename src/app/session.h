// The running desktop program's session: the current appraisal and its
// workspace, the login's rights, every command registered, switching
// appraisals, the backup reminder and shutdown. main() builds one, shows the
// splash, the login and the window, and starts the loop; tests drive the same
// object through a scripted Ui.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/startup.h"
#include "appraisals/open.h"
#include "shell/appraisalhooks.h"
#include "shell/menus.h"

namespace admin {
class ErrorLog;
class ErrorHandler;
struct LoginResult;
}  // namespace admin
namespace appraisals {
struct CreateOptions;
}
namespace backup {
class BackupReminder;
}
namespace platform {
class Clock;
class Ui;
}  // namespace platform
namespace objects {
class ObjectsPage;
}
namespace shell {
class MainWindow;
}
namespace workspace {
class WorkspaceForm;
}
namespace app {

class DesktopSession {
public:
    // quit ends the event loop (QApplication::quit in the program).
    DesktopSession(platform::Ui &ui, const platform::Clock &clock, QString version,
                   std::function<void()> quit);
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    enum class Start {
        Ready,  // the appraisal is open (or its failure is in the error log): go on
        Stop,   // the data folder is unusable or the data are damaged: the user was told, end
    };
    // The start-up sequence, the error log over the data folder, the start's appraisal opened.
    Start start(const store::DataFolderResult &where);

    // Whether the start asks for a login: always in multi-user mode, in
    // single-user mode when the company record asks for it, and only where an
    // account with a password exists to log in as.
    bool needsLogin() const;
    // The account logged in to: its rights, and in multi-user mode its name and
    // its own last appraisal (Sample, remembered as theirs, on a first login).
    void loggedIn(const admin::LoginResult &who);

    // Every command of every subsystem, the rights they need, the reminder.
    void registerCommands();
    // The main window, once built: the parent of every dialog, where the workspace shows.
    void attachWindow(shell::MainWindow *window);
    // A failure a form showed the user, written to the error log too.
    void logShownFailure(const xbase::Error &e, const QString &title);
    // After the window is shown: the first start's question, then the update reminder.
    void afterWindow();

    // Changing the current appraisal always takes one path: close every
    // window and the workspace, check it (single-user), open it, record it,
    // update the caption, show its workspace. An appraisal that cannot be
    // opened ends the program.
    void switchTo(const QString &name);
    // The workspace and every table of the appraisal, and the spell checker's word tables.
    void closeAppraisal();
    // The workspace over the current appraisal, inside the main window; one at a time.
    // Opened again for the same appraisal it comes back on the page it was on.
    void openWorkspace();
    void closeWorkspace();
    // "Close Curavel": every window closed, the workspace's edits saved, the
    // window's place saved, the quick backup offered (single-user outside a cloud folder).
    void shutdown();
    // Ends the program at once (after a failed open, or when an update installs).
    void endNow();
    // A desktop logout ends the program like "Close Curavel", without questions.
    void desktopLogout();
    bool shuttingDown() const { return shuttingDown_; }

    // Starts or stops the backup reminder as the company's switch says;
    // restart starts its two hours afresh.
    void syncReminder(bool restart);
    bool reminderActive() const;
    // What the reminder does when its two hours are over: asks, and runs the quick backup on Yes.
    void offerQuickBackup();
    // Whether the reminder waits: a dialog is open or an object is being edited.
    bool reminderHeldBack() const;

    // Runs it when the login has the administrator's right; tells the user otherwise.
    void adminOnly(const std::function<void()> &run);
    bool isAdmin() const { return userAdmin_; }
    const QString &loginName() const { return loginName_; }

    shell::CommandRegistry &commands() { return commands_; }
    const app::Session &session() const { return session_; }
    appraisals::OpenAppraisal &current() { return current_; }
    workspace::WorkspaceForm *workspaceForm() const;
    // The workspace's Objects page, nullptr when the workspace is closed.
    objects::ObjectsPage *objectsPage() const;
    // What every subsystem's commands are given: the data folder, the Ui, the
    // main window, the current appraisal and the ways to close and reopen it.
    shell::AppraisalHooks context();
    // Errors of the program: the error log's handler once there is one, standard error before.
    void reportError(const platform::ErrorReport &e);

private:
    void registerSessionCommands();
    void registerOfficeCommands();
    void tellFailure(const xbase::Error &e, const QString &title);
    void registerSubsystemCommands();
    void guardAdministration();
    void tellAdministratorRequired();
    using Creator = std::function<xbase::Status(const std::filesystem::path &, const QString &,
                                                const appraisals::CreateOptions &, const platform::Clock &)>;
    // A new appraisal, plain or from a prospect: the same form, names and checks.
    void createAppraisal(const QString &title, const Creator &creator);
    void companyForm();
    void emailErrorLog();
    void closeOtherWindows(bool dialogsToo);
    void saveWindowState();
    void setErrorContext();
    QWidget *parentWidget() const;

    platform::Ui &ui_;
    const platform::Clock &clock_;
    QString version_;
    std::function<void()> quit_;
    shell::CommandRegistry commands_;
    app::Startup startup_;
    app::Session session_;
    appraisals::OpenAppraisal current_;
    std::unique_ptr<platform::ErrorLog> errorLog_;
    std::unique_ptr<platform::ErrorHandler> errorHandler_;
    std::unique_ptr<backup::BackupReminder> reminder_;
    shell::MainWindow *window_ = nullptr;
    QPointer<workspace::WorkspaceForm> workspace_;
    int workspacePage_ = 0;
    bool userAdmin_ = true;
    QString loginName_;
    bool shuttingDown_ = false;
};

}  // namespace app
