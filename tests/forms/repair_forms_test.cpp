/*
 * Runs the repair commands by name on a freshly installed data folder and checks the data, the
 * form and the messages they leave. The hooks only record when the appraisal is closed and opened,
 * so the order of those calls can be compared as a list. The form blocks the command while it is
 * open, so a timer queued before the run has to press its buttons.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>

#include "appraisals/create.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "repair/check.h"
#include "repair/forms/repairforms.h"
#include "shell/menus.h"
#include "store/datafolder.h"
#include "store/install.h"

namespace fs = std::filesystem;

namespace {

// Does nothing unless CURAVEL_SHOTS names a folder. The result of the save is ignored, so a
// picture that can't be written does not fail the test.
void shot(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

}  // namespace

// The menu's repair of the current appraisal: the appraisal is closed, the form
// explains, "Continue with Repair" mends the damaged object table, and the
// appraisal opens again.
TEST(RepairForms, RepairCurrentAppraisalFromTheMenu)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    {
        // Opening with in as well as out keeps the contents; out alone would truncate the table.
        // The block closes the stream, so the damage is on disk before the repair reads the file.
        std::fstream f(store::appraisalFolder(root, "Sample") / "object.dbf",
                       std::ios::in | std::ios::out | std::ios::binary);
        // A dbf header keeps its record count in bytes 4 to 7, low byte first, so this changes
        // only the low byte, to 60.
        f.seekp(4);
        f.put(char(60));  // the header counts records the file does not hold
    }
    platform::ScriptedUi ui;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    QStringList steps;
    repair::RepairHooks h;
    h.root = root;
    h.current = [] { return QStringLiteral("Sample"); };
    h.clock = &clock;
    h.ui = &ui;
    h.closeAppraisal = [&] { steps << "closed"; };
    h.openAppraisal = [&](const QString &name) { steps << "opened " + name; };
    shell::CommandRegistry commands;
    repair::addRepairCommands(commands, h);

    bool sawForm = false;
    // Queued before the run, because run does not return until the form is closed. Up to 50 rounds
    // of event processing give the form time to become the active modal widget.
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < 50 && !sawForm; ++i) {
            if (auto *form = qobject_cast<repair::RepairCurrentForm *>(QApplication::activeModalWidget())) {
                sawForm = true;
                bool explains = false;
                for (auto *l : form->findChildren<QLabel *>())
                    explains |=
                        l->text().startsWith("This program should be used if you are getting a message");
                EXPECT_TRUE(explains);
                shot(*form, "repair-current-appraisal");
                form->continueButton()->click();
                return;
            }
            QApplication::processEvents();
        }
    });
    ASSERT_TRUE(commands.run(QStringLiteral("fixcorrupt")));
    EXPECT_TRUE(sawForm);
    EXPECT_EQ(steps, (QStringList{"closed", "opened Sample"}));
    EXPECT_TRUE(
        ui.shown("Curavel detected a problem with this appraisal and will attempt to fix the problem now."));
    EXPECT_TRUE(ui.shown("Finished...Click OK to continue"));
    EXPECT_TRUE(repair::checkData(root, "Sample").empty());

    // Closed without repairing: nothing says it finished.
    ui.clear();
    steps.clear();
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < 50; ++i) {
            if (auto *form = qobject_cast<repair::RepairCurrentForm *>(QApplication::activeModalWidget())) {
                form->reject();
                return;
            }
            QApplication::processEvents();
        }
    });
    ASSERT_TRUE(commands.run(QStringLiteral("fixcorrupt")));
    // Closing and opening surround the form whatever the user decides, so a declined repair must
    // still bring the appraisal back.
    EXPECT_EQ(steps, (QStringList{"closed", "opened Sample"}));
    EXPECT_FALSE(ui.shown("Finished...Click OK to continue"));

    // The list repair asks first; No changes nothing.
    ui.answer(platform::Answer::No);
    steps.clear();
    ASSERT_TRUE(commands.run(QStringLiteral("fixdatabase")));
    // No stops the command before it even closes the appraisal, so neither hook has run.
    EXPECT_TRUE(steps.isEmpty());
    ui.answer(platform::Answer::Yes);
    ASSERT_TRUE(commands.run(QStringLiteral("fixdatabase")));
    EXPECT_TRUE(ui.shown("All done, click OK to continue! Added back 0 Appraisals"));
}
