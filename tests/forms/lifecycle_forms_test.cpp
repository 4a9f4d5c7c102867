/*
 * Takes a freshly installed data folder through the life of an appraisal: cloned from the sample,
 * listed among the clients, flagged in the register and finally deleted. Each stage works on what
 * the one before left on disk, so the clone must succeed for the rest to mean anything. A scripted
 * user interface supplies the answers and records the messages, and a fixed clock supplies the
 * time. A separate test covers the manual pages and the about box.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <QTextBrowser>
#include "appraisals/create.h"
#include "appraisals/forms/lifecycleforms.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "shell/forms/helpforms.h"
#include "store/install.h"

namespace fs = std::filesystem;
using platform::Answer;

namespace {

// Writes a picture only if CURAVEL_SHOTS is set to a folder; otherwise it has no effect.
void shot(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

// Matches the name held as item data, not the visible text, which may differ from it. A name not
// found gives -1, which setCurrentIndex() takes as no selection.
int indexOf(QComboBox *c, const QString &name)
{
    for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i).toString() == name) return i;
    return -1;
}

}  // namespace

TEST(LifecycleForms, DeleteCloneMaintainAndListClients)
{
    // Declared first so that it is destroyed last: the folder is removed only after the forms
    // using it are gone.
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(11, 0))};
    // Counts calls to the callback passed to the forms. It is 1 after the clone, so the refused
    // attempt with the reserved name did not call it.
    int closed = 0;

    // Clone the Sample: the name is cleaned; a reserved name is refused first.
    appraisals::CloneAppraisalForm clone(
        root, "Sample", false, ui, [&] { ++closed; }, clock);
    // Refused although the installed appraisal is spelled "Sample", so letter case does not get
    // round the reserved name.
    clone.name()->setText("SAMPLE");
    EXPECT_TRUE(clone.copy().isEmpty());
    EXPECT_TRUE(ui.shown(appraisals::kReservedMessage));
    clone.name()->setText("Ellis Estate 2");
    clone.description()->setText("Second visit");
    shot(clone, "clone-appraisal");
    // The returned name is the one used on disk: "Ellis Estate 2" loses its spaces and becomes the
    // folder EllisEstate2.
    EXPECT_EQ(clone.copy(), "EllisEstate2");
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(fs::exists(root / "EllisEstate2" / "object.dbf"));

    // The clients: the clone is listed, the Sample is not.
    ui.clear();
    appraisals::ClientsForm clients(root, ui);
    EXPECT_TRUE(ui.shown("Selected 1 clients"));
    ASSERT_EQ(clients.grid()->rowCount(), 1);
    EXPECT_EQ(clients.shown("lastname"), "Ellison");
    // With a single client listed, one step forward is already past the end, so the message
    // appears.
    clients.move(1);
    EXPECT_TRUE(ui.shown("You are on the last customer..."));
    shot(clients, "all-clients");

    // Maintenance: a tick goes straight into the register.
    appraisals::MaintenanceForm maint(root, ui);
    int row = -1;
    for (int r = 0; r < maint.grid()->rowCount(); ++r)
        if (maint.grid()->item(r, 0)->text() == "EllisEstate2") row = r;
    ASSERT_GE(row, 0);
    // Changing the item's state is all the test does; there is no save. The flag is then read back
    // with readRegister() and not from the grid.
    maint.grid()->item(row, 3)->setCheckState(Qt::Checked);
    bool noadd = false;
    for (const auto &r : *appraisals::readRegister(root))
        if (r.name.trimmed() == "EllisEstate2") noadd = r.noadd;
    EXPECT_TRUE(noadd);
    shot(maint, "appraisal-maintenance");

    // Delete: the Sample is refused; the clone goes after one more question.
    appraisals::DeleteAppraisalForm del(
        root, ui, [&] { ++closed; }, clock);
    // The sample can be chosen in the list, so the refusal has to come from remove() itself.
    del.choice()->setCurrentIndex(indexOf(del.choice(), "Sample"));
    ui.clear();
    EXPECT_FALSE(del.remove());
    EXPECT_TRUE(ui.shown("Cannot delete the sample appraisal, please wait..."));
    del.choice()->setCurrentIndex(indexOf(del.choice(), "EllisEstate2"));
    ui.clear();
    // No must leave the folder in place and make remove() return false. The same form is then used
    // again with Yes.
    ui.answer(Answer::No);
    EXPECT_FALSE(del.remove());
    EXPECT_TRUE(fs::exists(root / "EllisEstate2"));
    EXPECT_TRUE(ui.texts().first().startsWith(
        "Delete the appraisal EllisEstate2 and its 12 objects? This cannot be undone."));
    ui.answer(Answer::Yes);
    shot(del, "delete-appraisal");
    EXPECT_TRUE(del.remove());
    EXPECT_TRUE(del.deleted());
    EXPECT_FALSE(fs::exists(root / "EllisEstate2"));
    EXPECT_TRUE(ui.shown("Appraisal EllisEstate2 removed from Curavel, please wait..."));
}

// Every page that manualPages() lists must have content, so a page named there but not supplied is
// caught here. The window and the about box are then checked by the text they show.
TEST(HelpForms, TheManualShipsWithTheProgramAndOpensOnAPage)
{
    for (const QString &page : shell::manualPages())
        EXPECT_FALSE(shell::manualPage(page).isEmpty()) << page.toStdString();
    shell::HelpWindow help;
    help.showPage("objects");
    EXPECT_EQ(help.page(), "objects");
    EXPECT_TRUE(help.browser()->toPlainText().contains("Set Details"));
    shot(help, "help-objects");
    platform::ScriptedUi ui;
    shell::AboutDialog about({"1.2.0", "Dec 14 2026", "Pat Example", "Your Appraisal Company", false}, ui);
    EXPECT_TRUE(about.text().contains("Version 1.2.0"));
    EXPECT_TRUE(about.text().contains("libsodium - ISC licence"));
    shot(about, "about");
}
