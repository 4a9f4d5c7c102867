// The transfer-set commands' steps over a scripted Ui: failures told by their
// codes, and a client's data set appended only after the appraisal is kept.
#include <gtest/gtest.h>

#include "store/datafolder.h"
#include "support/craft_zip.h"
#include "support/sample_tree.h"
#include "transfer/commands.h"

namespace fs = std::filesystem;

namespace {

struct TransferSteps : ::testing::Test {
    TransferSteps()
    {
        h.root = tree.root;
        h.ui = &tree.ui;
        h.current = [] { return QStringLiteral("Sample"); };
        h.open = &tree.open;
        h.version = QStringLiteral("9.1");
        h.closeAppraisal = [this] { tree.open.closeAll(); };
        h.openAppraisal = [this](const QString &name) {
            (void)appraisals::openAppraisal(tree.root, name, false, tree.ui, tree.open);
        };
        h.logFailure = [this](const QString &what, int, const QString &) { logged << what; };
    }
    QString lastTitle() const
    {
        for (auto it = tree.ui.events().rbegin(); it != tree.ui.events().rend(); ++it)
            if (it->kind == platform::ScriptedUi::Event::Kind::Message) return it->title;
        return {};
    }
    SampleTree tree;
    shell::AppraisalHooks h;
    QStringList logged;
};

}  // namespace

// An archive that is no transfer set says so in its title, for a retrieval
// and for a client's data set alike; the failure goes to the error log and the
// appraisal stays open.
TEST_F(TransferSteps, AnArchiveThatIsNoSetIsToldSo)
{
    const fs::path zip = fs::path(tree.tmp.path().toStdString()) / "holiday.zip";
    craftZip(zip, {{"photos/beach.txt", "sand"}});
    EXPECT_FALSE(transfer::retrieveAndTell(h, zip, {}).has_value());
    EXPECT_EQ(lastTitle(), "Invalid Transfer Set");
    EXPECT_EQ(logged, QStringList{"Transfer set not retrieved"});

    tree.ui.clear();
    EXPECT_FALSE(transfer::appendClientDataSet(h, QStringLiteral("Sample"), zip));
    EXPECT_EQ(lastTitle(), "Invalid Transfer Set");
    EXPECT_NE(tree.open.table("object"), nullptr);
    // The appraisal was kept before anything was tried.
    EXPECT_TRUE(fs::exists(store::appraisalFolder(tree.root, QStringLiteral("Sample")) / "backup"));
}
