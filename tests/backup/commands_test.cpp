// The steps of the backup and restore commands over a scripted Ui: the order
// of closing, running, telling and reopening, and failures told apart by their codes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "backup/backup.h"
#include "backup/commands.h"
#include "platform/clock.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "support/craft_zip.h"
#include "support/sample_tree.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using platform::Answer;

namespace {

class BackupSteps : public ::testing::Test {
protected:
    BackupSteps()
    {
        hooks.root = tree.root;
        hooks.ui = &tree.ui;
        hooks.clock = &clock;
        hooks.current = [] { return QStringLiteral("Sample"); };
        hooks.open = &tree.open;
        hooks.closeAppraisal = [this] {
            steps << "close";
            tree.open.closeAll();
        };
        hooks.openAppraisal = [this](const QString &name) {
            steps << "open " + name;
            (void)appraisals::openAppraisal(tree.root, name, false, tree.ui, tree.open);
        };
        hooks.logFailure = [this](const QString &what, int number, const QString &) {
            logged << QStringLiteral("%1 %2").arg(what).arg(number);
        };
    }
    fs::path sample() const { return store::appraisalFolder(tree.root, QStringLiteral("Sample")); }
    // The title of the last message box shown.
    QString lastTitle() const
    {
        for (auto it = tree.ui.events().rbegin(); it != tree.ui.events().rend(); ++it)
            if (it->kind == platform::ScriptedUi::Event::Kind::Message) return it->title;
        return {};
    }
    QString firstDescription()
    {
        xbase::Table *o = tree.open.table("object");
        EXPECT_NE(o, nullptr);
        EXPECT_TRUE(o->goTop().ok());
        return store::RecordReader(*o).text("title").value_or({}).trimmed();
    }

    SampleTree tree;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    shell::AppraisalHooks hooks;
    QStringList steps, logged;
};

}  // namespace

// A quick backup closes the appraisal, copies it and opens it again; the
// restore of that backup brings back what was changed since, in the same order.
TEST_F(BackupSteps, AQuickBackupRestoredBringsBackTheAppraisal)
{
    const QString before = firstDescription();
    backup::quickBackupCurrent(hooks, false);
    EXPECT_EQ(steps, (QStringList{"close", "open Sample"}));
    EXPECT_EQ(lastTitle(), "Backup complete");
    const auto list = backup::listQuickBackups(sample());
    ASSERT_EQ(list.size(), 1u);

    {
        xbase::Table *o = tree.open.table("object");
        ASSERT_TRUE(o->goTop().ok());
        ASSERT_TRUE(store::RecordWriter(*o).text("title", "Changed after the backup").replace().ok());
    }
    steps.clear();
    tree.ui.clear();
    backup::restoreQuickBackupOf(hooks, QStringLiteral("Sample"), list.front().name, QStringLiteral("Done."));
    EXPECT_EQ(steps, (QStringList{"close", "open Sample"}));
    EXPECT_TRUE(tree.ui.shown(QStringLiteral("Done."))) << tree.ui.texts().join(" | ").toStdString();
    EXPECT_EQ(firstDescription(), before);
    EXPECT_TRUE(logged.isEmpty()) << logged.join("; ").toStdString();
}

// The shutdown's backup leaves the appraisal closed; in multi-user mode the
// user who says No to "all users logged out" gets nothing closed and nothing made.
TEST_F(BackupSteps, TheShutdownsBackupStaysClosedAndAMultiUserNoDoesNothing)
{
    backup::quickBackupCurrent(hooks, true);
    EXPECT_EQ(steps, QStringList{"close"});
    EXPECT_TRUE(tree.ui.shown(QStringLiteral("Quick backup complete...Click OK to close Curavel")));

    hooks.openAppraisal(QStringLiteral("Sample"));
    steps.clear();
    hooks.multi = true;
    tree.ui.answer(Answer::No);
    backup::quickBackupCurrent(hooks, false);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(backup::listQuickBackups(sample()).size(), 1u);
}

// Failures are told by their codes: the appraisal held by another program,
// a backup whose files are gone, an archive that is no backup.
TEST_F(BackupSteps, FailuresAreToldApartByTheirCodes)
{
    backup::quickBackupCurrent(hooks, false);
    const auto list = backup::listQuickBackups(sample());
    ASSERT_EQ(list.size(), 1u);

    {
        // Another program holds the object table: nothing is restored, the user is told why.
        tree.open.closeAll();
        auto held = xbase::Table::open(store::tablePath(sample(), "object"), xbase::OpenMode::Exclusive);
        ASSERT_TRUE(held.ok());
        tree.ui.clear();
        backup::restoreQuickBackupOf(hooks, QStringLiteral("Sample"), list.front().name,
                                     QStringLiteral("Done."));
        EXPECT_EQ(lastTitle(), "Appraisal is open");
        EXPECT_TRUE(tree.ui.shown(backup::kLockMessage));
    }

    fs::remove_all(sample() / "backup" / list.front().name.toStdString());
    tree.ui.clear();
    backup::restoreQuickBackupOf(hooks, QStringLiteral("Sample"), list.front().name, QStringLiteral("Done."));
    EXPECT_EQ(lastTitle(), "Cannot Find Backup");
    EXPECT_FALSE(tree.ui.shown(QStringLiteral("Done.")));

    const fs::path zip = fs::path(tree.tmp.path().toStdString()) / "holiday.zip";
    craftZip(zip, {{"photos/beach.txt", "sand"}});
    steps.clear();
    tree.ui.clear();
    backup::restoreAppraisalArchive(hooks, zip);
    EXPECT_EQ(lastTitle(), "Not a valid backup");
    EXPECT_EQ(steps, (QStringList{"close", "open Sample"}));  // the current appraisal again
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.last().startsWith("Not a valid backup")) << logged.join("; ").toStdString();
}
