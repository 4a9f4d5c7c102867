// The program's main window: the menu bar and toolbar built from the menu data,
// dispatching every entry through the command registry.
#pragma once

#include <QMainWindow>

#include "shell/menus.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolBar;

namespace shell {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // multiUser picks the menu variant; admin enables its administrator pads.
    MainWindow(const CommandRegistry &commands, bool multiUser, bool admin, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The tool tip of entries whose command is not built yet.
    static QString notAvailableText() { return QStringLiteral("Not available yet"); }

    // The close box runs "Close Curavel" (the same path, with its backup
    // offer): a close box that does nothing is a fault on Linux desktops.
    // Shutdown (and a desktop logout) lets the window close.
    void allowClose() { closeAllowed_ = true; }

    // The appraisal workspace, inside the window below the toolbar: it moves and
    // sizes with the window and scrolls where the window is smaller than it.
    // The window takes it over; while it is hidden (or gone) the backdrop shows.
    void setWorkspace(QWidget *workspace);
    QWidget *workspace() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus(const std::vector<MenuPad> &pads, bool admin);
    void fillMenu(QMenu *menu, const std::vector<MenuEntry> &entries);
    QAction *commandAction(const QString &caption, const QString &command, QObject *parent);
    void buildToolbar();

    void showWorkspaceArea(bool on);

    const CommandRegistry &commands_;
    bool closeAllowed_ = false;
    QStackedWidget *centre_ = nullptr;
    QWidget *backdrop_ = nullptr;
    QWidget *workspacePage_ = nullptr;
    QLabel *workspaceCaption_ = nullptr;
    QScrollArea *workspaceArea_ = nullptr;
};

}  // namespace shell
