// The main window as a user meets it: every toolbar button in view, the
// workspace inside the window, a close box that closes the program properly.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>

#include "shell/forms/mainwindow.h"
#include "shell/menus.h"

namespace {

// The toolbar buttons that are shown, and whether the overflow arrow is.
std::pair<int, bool> toolbarInView(shell::MainWindow &w)
{
    // A button counts only if its bottom right corner lies inside the window, as a visible widget
    // may still be cut off by the edge. The arrow is found by the object name Qt gives it, and is
    // reported apart because buttons moved into its menu are the failure looked for.
    QToolBar *bar = w.findChild<QToolBar *>(QStringLiteral("toolbar"));
    int shown = 0;
    for (QAction *a : bar->actions())
        if (QWidget *b = bar->widgetForAction(a);
            b && b->isVisible() && w.rect().contains(b->mapTo(&w, b->rect().bottomRight())))
            ++shown;
    auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    return {shown, more && more->isVisible()};
}

}  // namespace

// Compares the buttons in view with the full toolbarButtons() list at two widths. The minimum
// width must be no more than 1022, or the first size could not be reached.
TEST(MainWindow, EveryToolbarButtonShowsAtTheDefaultAndTheMinimumWidth)
{
    shell::CommandRegistry commands;
    shell::MainWindow w(commands, false, true);
    w.resize(1022, 651);
    w.show();
    // The layout settles only when events are processed, so measuring before this could give old
    // positions.
    QApplication::processEvents();
    const int buttons = int(shell::toolbarButtons().size());
    EXPECT_EQ(toolbarInView(w), std::make_pair(buttons, false));
    if (const QByteArray shots = qgetenv("CURAVEL_SHOTS"); !shots.isEmpty())
        w.grab().save(QString::fromLocal8Bit(shots) + "/main-window.png");
    w.resize(w.minimumWidth(), 651);
    QApplication::processEvents();
    EXPECT_LE(w.minimumWidth(), 1022);
    EXPECT_EQ(toolbarInView(w), std::make_pair(buttons, false));
}

// Starts with a workspace made as a window of its own and checks that setWorkspace() turns it into
// a part of the main window that moves, hides and returns with it.
TEST(MainWindow, TheWorkspaceStaysInsideTheWindowAndFollowsIt)
{
    shell::CommandRegistry commands;
    shell::MainWindow w(commands, false, true);
    w.resize(1022, 651);
    w.show();
    auto *workspace = new QWidget(nullptr, Qt::Window);
    workspace->setWindowTitle(QStringLiteral("Pat Example - Sample"));
    // Taller than the 651 of the main window, so it cannot fit whole. For that reason the test
    // measures the scroll area's viewport and not the workspace.
    workspace->setFixedSize(1018, 678);
    w.setWorkspace(workspace);
    QApplication::processEvents();
    EXPECT_EQ(workspace->window(), &w) << "a part of the main window, not a window of its own";
    auto *area = w.findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isVisible());
    const QRect inWindow(area->viewport()->mapTo(&w, QPoint(0, 0)), area->viewport()->size());
    EXPECT_TRUE(w.rect().contains(inWindow)) << "the visible part of the workspace lies within the window";
    // The offset from the window's corner is kept, since the global position alone would change
    // with the move.
    const QPoint before = workspace->mapToGlobal(QPoint(0, 0)) - w.mapToGlobal(QPoint(0, 0));
    w.move(w.pos() + QPoint(40, 30));
    w.resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(workspace->mapToGlobal(QPoint(0, 0)) - w.mapToGlobal(QPoint(0, 0)), before)
        << "it moves with the window";
    // Its own Close hides it; opened again, it is back in the window.
    workspace->close();
    QApplication::processEvents();
    EXPECT_FALSE(area->isVisible());
    workspace->show();
    QApplication::processEvents();
    EXPECT_TRUE(area->isVisible());
}

// The close box only asks for the shutdown command. Here that command counts and does nothing
// more, so the window must stay open until allowClose() is called.
TEST(MainWindow, TheCloseBoxRunsCloseCuravel)
{
    shell::CommandRegistry commands;
    int shutdowns = 0;
    commands.add(QStringLiteral("shutdown"), [&] { ++shutdowns; });
    shell::MainWindow w(commands, false, true);
    w.show();
    w.close();
    QApplication::processEvents();
    EXPECT_EQ(shutdowns, 1);
    EXPECT_TRUE(w.isVisible()) << "the window closes only when the shutdown lets it";
    // After this the close goes through directly, and the count staying at 1 shows that the
    // command is not run a second time.
    w.allowClose();
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(shutdowns, 1);
}
