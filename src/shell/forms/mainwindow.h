// The program's main window: the menu bar and toolbar built from the menu data,
// dispatching every entry through the command registry.
#pragma once

#include <QMainWindow>

#include "shell/menus.h"

class QToolBar;

namespace shell {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // multiUser picks the menu variant; admin enables its administrator pads.
    MainWindow(const CommandRegistry &commands, bool multiUser, bool admin, QWidget *parent = nullptr);

    // The tool tip of entries whose command is not built yet.
    static QString notAvailableText() { return QStringLiteral("Not available yet"); }

    // The close box does nothing: the program ends through "Close Curavel".
    // Shutdown (and a desktop logout) allows it.
    void allowClose() { closeAllowed_ = true; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus(const std::vector<MenuPad> &pads, bool admin);
    void fillMenu(QMenu *menu, const std::vector<MenuEntry> &entries);
    QAction *commandAction(const QString &caption, const QString &command, QObject *parent);
    void buildToolbar();

    const CommandRegistry &commands_;
    bool closeAllowed_ = false;
};

}  // namespace shell
