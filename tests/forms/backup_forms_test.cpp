#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "appraisals/open.h"
#include "backup/forms/backupforms.h"
#include "backup/restore.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "shell/menus.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "support/sample_tree.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

TEST(BackupForm, TargetStartAndAFailureThatIsNotReportedAsSuccess)
{
    QTemporaryDir tmp;
    platform::ScriptedUi ui;
    int runs = 0;
    backup::BackupForm form(
        backup::Kind::Appraisal, false, ui,
        [&](const fs::path &target,
            const backup::AppraisalOptions &o) -> xbase::Result<backup::BackupResult> {
            ++runs;
            EXPECT_EQ(target, fs::path(tmp.path().toStdString()));
            EXPECT_TRUE(o.pictures);
            return xbase::Error{xbase::Err::AccessDenied, backup::kLockMessage.toStdString()};
        });
    EXPECT_FALSE(form.startButton()->isEnabled());  // no target yet
    form.chooseTarget(QString());
    EXPECT_FALSE(form.startButton()->isEnabled());  // a cancelled folder dialog
    form.chooseTarget(tmp.path());
    ASSERT_TRUE(form.startButton()->isEnabled());
    form.picturesBox()->setChecked(true);
    // The pictures it cannot carry are named first; Cancel makes nothing.
    form.setPictureCheck([] { return QStringList{"IMG_7.jpg (Object 2)"}; });
    ui.answer(platform::Answer::No);
    form.startBackup();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(ui.texts().last().startsWith("1 linked picture cannot go into the backup"))
        << ui.texts().last().toStdString();
    EXPECT_TRUE(ui.texts().last().contains("IMG_7.jpg (Object 2)"));
    ASSERT_TRUE(form.startButton()->isEnabled());
    ui.answer(platform::Answer::Yes);
    form.startBackup();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ui.shown(backup::kLockMessage));
    EXPECT_FALSE(ui.shown("Backup Completed...!"));

    if (const QByteArray dir = qgetenv("CURAVEL_SHOTS"); !dir.isEmpty()) {
        form.show();
        form.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("backup-form.png"));
        shell::CommandRegistry commands;
        backup::DashboardForm dash(commands);
        dash.show();
        dash.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("backup-dashboard.png"));
    }
}

// The dashboard's quick backup makes the backup at the click, without asking
// again, and the dashboard stays open.
TEST(BackupDashboard, AQuickBackupIsMadeAtTheClickAndTheDashboardStays)
{
    shell::CommandRegistry commands;
    QStringList ran;
    // Both backup commands are registered so that a click wired to the wrong one shows up in the
    // list. The name is captured by value because the loop variable changes, the list by reference
    // because it is read after the click.
    for (const char *c : {"backup1", "quickbackup1"})
        commands.add(QString::fromLatin1(c), [&ran, c] { ran << QString::fromLatin1(c); });
    backup::DashboardForm dash(commands);
    dash.show();
    for (QPushButton *b : dash.findChildren<QPushButton *>())
        if (b->text() == "Create Quick Backup Current Appraisal") b->click();
    // Comparing the whole list also catches a command that ran twice. If no button carried the
    // expected text, the list would be empty and this would fail.
    EXPECT_EQ(ran, QStringList{"quickbackup1"});
    EXPECT_TRUE(dash.isVisible());
}

// The quick backup of the current appraisal and its restore, run by name as
// the menu and the dashboard run them: the appraisal is closed, the backup made
// (or the chosen one restored) and the appraisal opened again.
TEST(BackupCommands, QuickBackupAndItsRestoreByName)
{
    SampleTree tree;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    QStringList steps;
    backup::Hooks h;
    h.root = tree.root;
    h.current = [] { return QStringLiteral("Sample"); };
    h.clock = &clock;
    h.ui = &tree.ui;
    h.closeAppraisal = [&] {
        tree.open.closeAll();
        steps << "closed";
    };
    h.openAppraisal = [&](const QString &name) {
        ASSERT_TRUE(appraisals::openAppraisal(tree.root, name, false, tree.ui, tree.open).ok());
        steps << "opened " + name;
    };
    shell::CommandRegistry commands;
    backup::addBackupCommands(commands, h);

    ASSERT_TRUE(commands.run(QStringLiteral("quickbackup1")));
    EXPECT_EQ(steps, (QStringList{"closed", "opened Sample"}));
    EXPECT_TRUE(tree.ui.shown("Quick backup complete...Click OK to continue"));
    const auto made = backup::listQuickBackups(store::appraisalFolder(tree.root, "Sample"));
    ASSERT_EQ(made.size(), 1u);

    // A change after the backup, taken back by restoring it.
    xbase::Table &customer = *tree.open.table("customer");
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    const QString before = store::RecordReader(customer).text("lastname").value().trimmed();
    ASSERT_TRUE(store::RecordWriter(customer).text("lastname", "Changed").replace().ok());
    steps.clear();
    tree.ui.answer(platform::Answer::Yes);  // "Yes, I want to Restore"
    // The backup to restore, chosen in the list when it opens (looked for every 10 ms).
    bool chose = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *d = QApplication::activeModalWidget();
        auto *grid = d ? d->findChild<QTableWidget *>() : nullptr;
        if (chose || !grid || grid->rowCount() != 1) return;
        grid->selectRow(0);
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == "Restore Selected Backup") {
                chose = true;
                b->click();
            }
    });
    poll.start(10);
    ASSERT_TRUE(commands.run(QStringLiteral("restorequickbackup")));
    EXPECT_TRUE(chose);
    EXPECT_EQ(steps, (QStringList{"closed", "opened Sample"}));
    xbase::Table &restored = *tree.open.table("customer");
    ASSERT_TRUE(store::goFirstRecord(restored).ok());
    EXPECT_EQ(store::RecordReader(restored).text("lastname").value().trimmed(), before);
}
