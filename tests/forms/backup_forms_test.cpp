#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include "backup/forms/backupforms.h"
#include "platform/scripted_ui.h"
#include "shell/menus.h"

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
    for (const char *c : {"backup1", "quickbackup1"})
        commands.add(QString::fromLatin1(c), [&ran, c] { ran << QString::fromLatin1(c); });
    backup::DashboardForm dash(commands);
    dash.show();
    for (QPushButton *b : dash.findChildren<QPushButton *>())
        if (b->text() == "Create Quick Backup Current Appraisal") b->click();
    EXPECT_EQ(ran, QStringList{"quickbackup1"});
    EXPECT_TRUE(dash.isVisible());
}
