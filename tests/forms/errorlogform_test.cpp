/*
 * Checks the window that lists logged errors, and the main window's menu and closing rules. The
 * first test writes errors to a log in a temporary folder under a clock it controls, then reads
 * them through the form's grid. The second registers a single command and walks the menus to see
 * which entries are enabled.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "admin/forms/errorlogform.h"
#include "platform/scripted_ui.h"
#include "shell/forms/mainwindow.h"

TEST(ErrorLogForm, ListsNewestFirstAndClearLogEmptiesIt)
{
    QTemporaryDir tmp;
    platform::FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    platform::ErrorLog log(tmp.path().toStdString(), clock);
    ASSERT_TRUE(log.add({12, "Variable is not found", "x = y", "object_save", 40}).ok());
    // The fixed clock does not move by itself. Advancing it gives the second error a later time,
    // which makes newest first testable.
    clock.advance(60);
    ASSERT_TRUE(log.add({1705, "File access is denied", "use object", "openappraisal", 7}).ok());

    platform::ScriptedUi ui;
    admin::ErrorLogForm form(log, ui, {});
    QTableWidget *grid = form.grid();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Message");
    // The later error, 1705, is in row 0 and the earlier one in row 1. Column 1 holds the number
    // and column 4 the procedure.
    EXPECT_EQ(grid->item(0, 1)->text(), "1705");
    EXPECT_EQ(grid->item(1, 4)->text(), "object_save");

    form.clearButton()->click();
    EXPECT_EQ(grid->rowCount(), 0);
    // Opened again, the log stays empty.
    admin::ErrorLogForm again(log, ui, {});
    // The second form reads the same log object, so an empty grid shows that the log was cleared
    // and not just the first form's rows.
    EXPECT_EQ(again.grid()->rowCount(), 0);
    // Clearing takes effect without a question or a message.
    EXPECT_TRUE(ui.texts().isEmpty());
}

TEST(MainWindow, EntriesWithoutACommandAreDisabledAndCloseCuravelRunsTheShutdown)
{
    shell::CommandRegistry commands;
    int closed = 0;
    // Nothing else is registered, so an entry tied to another command has to come up disabled.
    commands.add("shutdown", [&] { ++closed; });
    shell::MainWindow w(commands, false, true);
    bool sawClose = false, sawDisabled = false;
    for (QAction *pad : w.menuBar()->actions()) {
        if (!pad->menu()) continue;
        for (QAction *a : pad->menu()->actions()) {
            // Separators run no command, and an entry with a submenu just opens it. Entries inside
            // such submenus are not visited.
            if (a->isSeparator() || a->menu()) continue;
            if (a->text().contains("Close Curavel")) {
                sawClose = true;
                EXPECT_TRUE(a->isEnabled());
                a->trigger();
            } else if (!a->isEnabled()) {
                sawDisabled = true;
                EXPECT_EQ(a->toolTip(), "Not available yet") << a->text().toStdString();
            }
        }
    }
    EXPECT_TRUE(sawClose);
    EXPECT_TRUE(sawDisabled);
    // One trigger, one shutdown: the entry is tied to the command exactly once.
    EXPECT_EQ(closed, 1);

    // The close box leaves closing to the shutdown (see TheCloseBoxRunsCloseCuravel).
    w.show();
    // close() returns false when the window refuses the close event. After allowClose() the same
    // call succeeds.
    EXPECT_FALSE(w.close());
    w.allowClose();
    EXPECT_TRUE(w.close());
}
