// The main menu (single-user and multi-user variants) and the toolbar, as data.
// Each entry runs one command by name; the forms build widgets from these lists.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include <map>
#include <vector>
#include "platform/errorlog.h"

namespace shell {

struct MenuEntry {
    enum class Kind { Command, Separator, Submenu };
    Kind kind = Kind::Command;
    QString caption;  // with '&' before the access key
    QString shortcut;
    QString picture;                  // name of the picture drawn for it
    QString command;                  // the command or form it runs
    QString status;                   // status-bar message
    std::vector<MenuEntry> children;  // a sub-popup's entries
};

struct MenuPad {
    QString caption;
    QString shortcut;  // opens the pad
    QString status;
    std::vector<MenuEntry> entries;
    bool adminOnly = false;  // disabled unless the signed-in user is an administrator
};

std::vector<MenuPad> singleUserMenu();
std::vector<MenuPad> multiUserMenu();

struct ToolButton {
    QString caption;  // with '&' before the access key
    QString picture;
    QString tooltip;
    QString command;
};

std::vector<ToolButton> toolbarButtons();

// Commands by name. The menu shows an entry whose command is not registered as
// disabled, with the tool tip "Not available yet".
//
// The registry is the command dispatcher: an unexpected error inside a command
// (a thrown platform::Failure or any other exception) goes to the error sink --
// the global error handler -- and the program carries on.
class CommandRegistry {
public:
    using Command = std::function<void()>;
    using ErrorSink = std::function<void(const platform::ErrorReport &)>;
    void add(const QString &name, Command c) { commands_[name] = std::move(c); }
    bool has(const QString &name) const { return commands_.count(name) > 0; }
    // A right a command needs: while `allowed` says no, running it shows the
    // refusal instead (the command stays registered, so its entry stays).
    void guard(const QString &name, std::function<bool()> allowed, Command refused)
    {
        guards_[name] = {std::move(allowed), std::move(refused)};
    }
    void setErrorSink(ErrorSink sink) { sink_ = std::move(sink); }
    // Runs it; false when there is no such command.
    bool run(const QString &name) const;
    // Every registered name, in order (tests run each by name).
    QStringList names() const
    {
        QStringList out;
        for (const auto &[name, c] : commands_) out << name;
        return out;
    }

private:
    void report(const platform::ErrorReport &e) const;
    std::map<QString, Command> commands_;
    std::map<QString, std::pair<std::function<bool()>, Command>> guards_;
    ErrorSink sink_;
};

// The names the editing entries run: the focused control's own actions.
inline const QString kEditCommandPrefix = QStringLiteral("edit:");

}  // namespace shell
