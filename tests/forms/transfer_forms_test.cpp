#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "platform/scripted_ui.h"
#include "transfer/forms/transferforms.h"

namespace fs = std::filesystem;
using platform::Answer;

TEST(TransferForms, CreateAsksForAFolderWarnsAndListsPicturesLeftBehind)
{
    QTemporaryDir tmp;
    platform::ScriptedUi ui;
    int runs = 0;
    transfer::CreateOptions seen;
    transfer::CreateTransferSetForm form(
        QString(), ui,
        [&](const fs::path &target, const transfer::CreateOptions &o) -> xbase::Result<transfer::Created> {
            ++runs;
            seen = o;
            EXPECT_EQ(target, fs::path(tmp.path().toStdString()));
            transfer::Created c;
            c.archive = target / "Sample-Appraisal-Transfer-Set-12-14-2026-09.01.05.zip";
            return c;
        },
        [] {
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
    EXPECT_TRUE(seen.pictures && seen.shared && !seen.makerPictures);
    EXPECT_TRUE(ui.shown("Transfer Set Zip Created!"));
}

TEST(TransferForms, RetrieveNeedsAFileAndPassesTheBoxes)
{
    platform::ScriptedUi ui;
    std::vector<std::tuple<fs::path, bool, bool>> calls;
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
    ASSERT_TRUE(form.retrieveButton()->isEnabled());
    form.mergeBox()->setChecked(true);
    form.retrieve();  // a failed retrieval keeps the form open for another try
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(std::get<1>(calls[0]));
    EXPECT_FALSE(std::get<2>(calls[0]));  // the settings stay unless asked
    EXPECT_TRUE(form.retrieveButton()->isEnabled());
    succeed = true;
    form.settingsBox()->setChecked(true);
    form.retrieve();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(std::get<2>(calls[1]));
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // Multi-user: the settings are shared by every workstation and never offered.
    transfer::RetrieveTransferSetForm multi(false, true, ui,
                                            [](const fs::path &, bool, bool) { return true; });
    multi.show();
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
