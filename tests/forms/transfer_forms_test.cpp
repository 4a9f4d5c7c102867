/*
 * Checks the forms that write an appraisal to a transfer set and read one back. The first two
 * tests give each form callbacks that only record their arguments, so they show when the work is
 * started and with which options. The last test runs the real commands by name: one sample tree
 * writes a set to a folder and a second tree retrieves it. Since a command blocks while its form
 * is open, a timer works the form from inside the event loop.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

#include "appraisals/open.h"
#include "platform/scripted_ui.h"
#include "shell/menus.h"
#include "support/sample_tree.h"
#include "transfer/forms/transferforms.h"

namespace fs = std::filesystem;
using platform::Answer;

// Follows one form through a cancelled folder choice, a real one, a creation called off and a
// creation carried out. The run counter tells whether the form reached the callback that makes the
// set.
TEST(TransferForms, CreateAsksForAFolderWarnsAndListsPicturesLeftBehind)
{
    QTemporaryDir tmp;
    platform::ScriptedUi ui;
    int runs = 0;
    transfer::CreateOptions seen;
    transfer::CreateTransferSetForm form(
        QString(), ui,
        [&](const fs::path &target, const transfer::CreateOptions &o) -> xbase::Result<transfer::Created> {
            // Counts the calls and keeps the options, so the test can tell a cancelled creation (0
            // runs) from a completed one (1 run) and see which boxes were passed on.
            ++runs;
            seen = o;
            EXPECT_EQ(target, fs::path(tmp.path().toStdString()));
            transfer::Created c;
            c.archive = target / "Sample-Appraisal-Transfer-Set-12-14-2026-09.01.05.zip";
            return c;
        },
        [] {
            // One picture outside the set is reported, whatever the appraisal. Its kind, number
            // and file name come back in the warning as "stray.jpg (Object A-3)".
            return xbase::Result<std::vector<transfer::OutsideImage>>(
                std::vector<transfer::OutsideImage>{{3, "A-3", "Object", "/elsewhere", "stray.jpg"}});
        });
    EXPECT_FALSE(form.createButton()->isEnabled());
    form.chooseTarget(QString());  // the folder dialog cancelled
    EXPECT_TRUE(ui.shown("Select the disk and folder to store the transfer set"));
    EXPECT_FALSE(form.createButton()->isEnabled());
    form.chooseTarget(tmp.path());
    ASSERT_TRUE(form.createButton()->isEnabled());
    EXPECT_EQ(form.targetText()->text(), tmp.path());

    // No image folder in the appraisal's setup: the box warns and stays ticked.
    form.picturesBox()->setChecked(true);
    EXPECT_TRUE(ui.shown("The location of the images is not setup in the appraisal setup tab, please check"));
    EXPECT_TRUE(form.picturesBox()->isChecked());
    form.sharedBox()->setChecked(true);

    if (const QByteArray dir = qgetenv("CURAVEL_SHOTS"); !dir.isEmpty()) {
        form.show();
        form.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("transfer-create.png"));
    }
    // The pictures the set cannot carry are named before it is made; Cancel makes nothing.
    ui.answer(Answer::Ok);      // "Checking the images..."
    ui.answer(Answer::Cancel);  // the pictures left behind
    form.createSet();
    // The warning comes before the callback, so Cancel leaves the counter at 0 and the button
    // usable for the second attempt.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(ui.texts().last().startsWith("1 linked picture cannot go with this transfer set"))
        << ui.texts().last().toStdString();
    EXPECT_TRUE(ui.texts().last().contains("stray.jpg (Object A-3)"));
    EXPECT_TRUE(form.createButton()->isEnabled());

    ui.answer(Answer::Ok);   // "Checking the images..."
    ui.answer(Answer::Yes);  // create it without them
    ui.answer(Answer::Ok);   // created
    ui.answer(Answer::No);   // open the folder?
    form.createSet();
    EXPECT_EQ(runs, 1);
    // The two ticked boxes arrive as true; the maker pictures were never ticked and must arrive as
    // false.
    EXPECT_TRUE(seen.pictures && seen.shared && !seen.makerPictures);
    EXPECT_TRUE(ui.shown("Transfer Set Zip Created!"));
}

// The callback's return value decides whether the form closes: false keeps it open, true accepts
// it. The arguments of each call are kept so that both attempts can be compared.
TEST(TransferForms, RetrieveNeedsAFileAndPassesTheBoxes)
{
    platform::ScriptedUi ui;
    std::vector<std::tuple<fs::path, bool, bool>> calls;
    // Captured by reference, so changing it later turns the same callback from failing to
    // succeeding without building another form.
    bool succeed = false;
    transfer::RetrieveTransferSetForm form(false, false, ui,
                                           [&](const fs::path &archive, bool merge, bool settings) {
                                               calls.emplace_back(archive, merge, settings);
                                               return succeed;
                                           });
    EXPECT_FALSE(form.retrieveButton()->isEnabled());
    form.chooseFile(QString());
    EXPECT_TRUE(ui.shown("No Transfer Set Zip File Selected.... try again"));
    EXPECT_FALSE(form.retrieveButton()->isEnabled());
    form.chooseFile("/media/usb/Sample-Appraisal-Transfer-Set-12-14-2026-09.01.05.zip");
    // The file named above is never created by the test; choosing a name is enough to enable the
    // button.
    ASSERT_TRUE(form.retrieveButton()->isEnabled());
    form.mergeBox()->setChecked(true);
    form.retrieve();  // a failed retrieval keeps the form open for another try
    // Stops here unless there was exactly one call, because the next lines index into the list.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(std::get<1>(calls[0]));
    EXPECT_FALSE(std::get<2>(calls[0]));  // the settings stay unless asked
    EXPECT_TRUE(form.retrieveButton()->isEnabled());
    succeed = true;
    form.settingsBox()->setChecked(true);
    form.retrieve();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(std::get<2>(calls[1]));
    // Accepted is set only by the second attempt, whose callback returned true.
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // Multi-user: the settings are shared by every workstation and never offered.
    transfer::RetrieveTransferSetForm multi(false, true, ui,
                                            [](const fs::path &, bool, bool) { return true; });
    multi.show();
    // isHidden() is true only for a widget hidden explicitly, so the check does not depend on
    // whether the form itself is on the screen.
    EXPECT_TRUE(multi.settingsBox()->isHidden());

    if (const QByteArray dir = qgetenv("CURAVEL_SHOTS"); !dir.isEmpty()) {
        transfer::RetrieveTransferSetForm shot(false, false, ui,
                                               [](const fs::path &, bool, bool) { return true; });
        shot.show();
        shot.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("transfer-retrieve.png"));
        transfer::RetrieveTransferSetForm client(true, false, ui,
                                                 [](const fs::path &, bool, bool) { return true; });
        client.show();
        client.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("transfer-client.png"));
    }
}

// Create Appraisal Transfer Set and Retrieve Appraisal Transfer Set, run by
// name as the menu runs them: the appraisal closed, the form, the appraisal
// (or the retrieved one) opened again.
TEST(TransferCommands, CreateAndRetrieveByName)
{
    SampleTree office, laptop;
    QTemporaryDir usbDir;
    const QString usb = usbDir.path();
    // Builds the hooks for one tree. The tree and the step list are captured by reference and must
    // outlive the registry that keeps the hooks. Closing and opening act on the real appraisal and
    // also log a step, which is how the order is checked afterwards.
    auto hooksFor = [](SampleTree &tree, QStringList &steps) {
        transfer::TransferHooks h;
        h.root = tree.root;
        h.current = [] { return QStringLiteral("Sample"); };
        h.ui = &tree.ui;
        h.version = QStringLiteral("7.5.1");
        h.open = &tree.open;
        h.closeAppraisal = [&tree, &steps] {
            tree.open.closeAll();
            steps << "closed";
        };
        h.openAppraisal = [&tree, &steps](const QString &name) {
            EXPECT_TRUE(appraisals::openAppraisal(tree.root, name, false, tree.ui, tree.open).ok());
            steps << "opened " + name;
        };
        return h;
    };
    // Works the form that opens: what the test function says, then closes it.
    // Works the next form that opens (looked for every 10 ms), then closes it.
    std::function<void(QWidget *)> pending;
    QTimer poll;
    // commands.run() does not return while its form is open, but the form's event loop still
    // delivers timer ticks, so the work is done from here. A tick with no work waiting or no
    // dialog open does nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!pending || !d) return;
        auto work = std::move(pending);
        // Cleared before the work runs: a tick that arrives while the work itself handles events
        // must not start it again, and a moved-from std::function is not guaranteed to be empty.
        pending = nullptr;
        work(d);
        // A form that accepted itself is already gone from the screen; one still open is rejected,
        // or run() would never return.
        if (d->isVisible()) d->reject();
    });
    poll.start(10);
    // Only stores the work, so it has to be called before the command that opens the form.
    auto onForm = [&](std::function<void(QWidget *)> work) { pending = std::move(work); };

    QStringList steps;
    shell::CommandRegistry commands;
    transfer::addTransferCommands(commands, hooksFor(laptop, steps));
    onForm([&](QWidget *d) {
        auto *form = qobject_cast<transfer::CreateTransferSetForm *>(d);
        ASSERT_NE(form, nullptr);
        form->chooseTarget(usb);
        form->createSet();
    });
    ASSERT_TRUE(commands.run(QStringLiteral("createtransferset")));
    // The appraisal is closed before the set is made and the same one is opened again afterwards,
    // with no other step between.
    EXPECT_EQ(steps, (QStringList{"closed", "opened Sample"}));
    const QStringList sets = QDir(usb).entryList({QStringLiteral("*.zip")}, QDir::Files);
    // Exactly one archive must be there, since the retrieval below takes the first in the list.
    ASSERT_EQ(sets.size(), 1) << laptop.ui.texts().join(" | ").toStdString();

    steps.clear();
    // A registry of its own ties the commands to the office tree. The folder holding the archive
    // is the only thing the two trees share.
    shell::CommandRegistry officeCommands;
    transfer::addTransferCommands(officeCommands, hooksFor(office, steps));
    office.ui.answer(platform::Answer::Yes);  // replace the office's Sample (a quick backup is kept)
    onForm([&](QWidget *d) {
        auto *form = qobject_cast<transfer::RetrieveTransferSetForm *>(d);
        ASSERT_NE(form, nullptr);
        form->chooseFile(QDir(usb).filePath(sets.first()));
        form->retrieve();
    });
    ASSERT_TRUE(officeCommands.run(QStringLiteral("retrievetransferset")));
    // Only the first and last steps are fixed here; the test leaves open whether others come
    // between them.
    EXPECT_EQ(steps.first(), "closed");
    EXPECT_EQ(steps.last(), "opened Sample");
    EXPECT_TRUE(office.ui.texts().filter("appraisal was retrieved").size() == 1)
        << office.ui.texts().join(" | ").toStdString();
}
