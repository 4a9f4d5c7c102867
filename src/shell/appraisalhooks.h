// What the commands that work on the current appraisal need from the program
// around them: one context the subsystems' own hooks extend. The desktop
// session fills it once; tests fill what their commands use.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

class QWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace platform {
class Clock;
class Ui;
}  // namespace platform

namespace shell {

struct AppraisalHooks {
    std::filesystem::path root;
    std::function<QString()> current;  // folder name of the current appraisal
    bool multi = false;
    std::function<void()> closeAppraisal;                 // the workspace and every table of the appraisal
    std::function<void(const QString &)> openAppraisal;   // makes it current and shows its workspace
    appraisals::OpenAppraisal *open = nullptr;            // the current appraisal's tables
    std::function<void()> closeWorkspace, openWorkspace;  // the workspace alone, the tables stay open
    const platform::Clock *clock = nullptr;
    platform::Ui *ui = nullptr;
    QString version;                    // the installed program's
    QString login;                      // the signed-in account (multi-user), empty without a login
    std::function<QWidget *()> parent;  // the main window, once there is one
    QWidget *parentWidget() const { return parent ? parent() : nullptr; }
    // Writes a failure the user was shown into the error log: what was being
    // done, the error's number and its text. Nothing when unset (tests).
    std::function<void(const QString &what, int number, const QString &message)> logFailure;
    void log(const QString &what, int number, const QString &message) const
    {
        if (logFailure) logFailure(what, number, message);
    }
};

}  // namespace shell
