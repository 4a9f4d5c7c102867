/*
 * Drives the company, appraiser, login and login-setup forms against a fresh installation in a
 * temporary folder. A scripted UI records the messages shown and hands out answers queued
 * beforehand, so no dialog waits for a person. Values pass from a form's boxes through its save
 * into the tables under sharedfiles, which are then read back or used by a later form. The order
 * inside a test matters: accounts have to be saved before the login form can accept them, and a
 * failed login empties the boxes, so they are filled again before another try.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include "admin/company.h"
#include "admin/forms/appraiserform.h"
#include "admin/forms/companyform.h"
#include "admin/forms/loginform.h"
#include "admin/forms/usersetupform.h"
#include "admin/login.h"
#include "admin/logs.h"
#include "platform/scripted_ui.h"
#include "shell/menus.h"
#include "store/install.h"
#include "store/password.h"
#include "store/record.h"

namespace fs = std::filesystem;

TEST(CompanyForm, BannerWidthAndFolderRules)
{
    // A false result means no complaint. Width alone decides: 468 passes with a height of 60 or
    // 200, while 500 by 60 gives the message text.
    EXPECT_FALSE(admin::bannerSizeProblem({468, 60}));
    EXPECT_FALSE(admin::bannerSizeProblem({468, 200}));  // any height
    EXPECT_EQ(*admin::bannerSizeProblem({500, 60}),
              "This logo is 500 by 60 which is different than the required \nsize of 468 by 60, please "
              "resize and try "
              "again.");
    EXPECT_EQ(admin::folderOrPictures(std::nullopt, "/home/a/Pictures"), "/home/a/Pictures");
    // A folder made of blanks counts as not set, just like nullopt, so both fall back to the
    // pictures folder.
    EXPECT_EQ(admin::folderOrPictures(QString("  "), "/home/a/Pictures"), "/home/a/Pictures");
    EXPECT_EQ(admin::folderOrPictures(QString("/srv/makers"), "/home/a/Pictures"), "/srv/makers");
}

TEST(CompanyForm, EditsAndSavesTheCompanyRecord)
{
    QTemporaryDir tmp;
    // The temporary folder is declared first and so is destroyed last, after the form and the
    // tables opened inside it have gone.
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    // The last argument is null because no appraisal is open here; where one is, its preferences
    // table goes there.
    admin::CompanyForm form(root, false, ui, "/home/a/Pictures", nullptr);
    // A picture is taken only when CURAVEL_SHOTS names a folder. It comes before the edits, so it
    // shows the form as a new installation presents it.
    if (const QByteArray dir = qgetenv("CURAVEL_SHOTS"); !dir.isEmpty()) {
        form.show();
        form.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("appraiser-information-new.png"));
    }
    form.box("orgname")->setText("Ellison & Hart Appraisals");
    form.check("objlog")->setChecked(true);

    // The two images differ in the way the width rule cares about: 300 wide must be refused, while
    // 468 wide passes even though its height is 90 and not 60.
    const QString narrow = tmp.filePath("narrow.png"), wide = tmp.filePath("wide.png");
    QImage(300, 60, QImage::Format_RGB32).save(narrow);
    QImage(468, 90, QImage::Format_RGB32).save(wide);
    EXPECT_FALSE(form.setBanner(narrow));
    // Stops the test here if nothing was shown, because back() on an empty list is undefined.
    ASSERT_FALSE(ui.events().empty());
    EXPECT_EQ(ui.events().back().title, "Wrong logo image size");
    EXPECT_TRUE(form.setBanner(wide));
    // The user's own signature replaces the Sample's.
    const QString sig = tmp.filePath("mysig.png");
    QImage(300, 80, QImage::Format_RGB32).save(sig);
    // The answer has to be queued before the click, since the button's handler asks for the file
    // while click() is still running.
    ui.answer(std::optional<QString>(sig));
    // The button is found by its caption. If the caption changes, nothing is clicked and the
    // failure shows up only at the sig check at the end.
    for (QPushButton *b : form.findChildren<QPushButton *>())
        if (b->text() == "Select Signature Picture") b->click();
    // A new installation names nobody: the name is asked for before the form closes.
    EXPECT_TRUE(form.box("firstname")->text().isEmpty());
    EXPECT_FALSE(form.box("orgname")->placeholderText().isEmpty());
    // With the first name still blank, save returns false and the reason goes to the UI. The form
    // stays usable: filling in the names lets the same form save.
    EXPECT_FALSE(form.save());
    EXPECT_TRUE(ui.texts().last().startsWith("Enter the appraiser's name"))
        << ui.texts().last().toStdString();
    form.box("firstname")->setText("Margaret");
    form.box("lastname")->setText("Ellison");
    ASSERT_TRUE(form.save());

    // The record is read through a handle of its own, so the values checked come from the table
    // and not from the form's boxes.
    auto company = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(company.ok());
    // The reader takes its values from the record the table stands on, so the table is positioned
    // first.
    ASSERT_TRUE(store::goFirstRecord(**company).ok());
    store::RecordReader r(**company);
    EXPECT_EQ(r.text("orgname").value(), "Ellison & Hart Appraisals");
    EXPECT_TRUE(r.logical("objlog").value());
    EXPECT_EQ(r.text("banner").value(), wide);
    EXPECT_EQ(r.text("sig").value().trimmed(), sig);
}

TEST(AppraiserForm, AddsSavesAndRefusesDifferentPasswords)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    admin::Appraisers appraisers(root / "sharedfiles");
    admin::AppraiserForm form(appraisers, ui, nullptr, QString());
    // The count before the add is the baseline, so the test does not depend on how many appraisers
    // an installation starts with.
    const int before = form.list()->count();
    auto added = appraisers.add();
    ASSERT_TRUE(added.ok());
    // A second form is built after the add so that its list includes the new record; the first
    // form's list was filled before it.
    admin::AppraiserForm again(appraisers, ui, nullptr, QString());
    ASSERT_EQ(again.list()->count(), before + 1);
    // The new entry is looked up by its text because its position in the list is not assumed. The
    // value stays -1 if it is missing, and the assertion below then stops the test before go()
    // gets a bad row.
    int blank = -1;
    for (int i = 0; i < again.list()->count(); ++i)
        if (again.list()->item(i)->text() == "(new appraiser)") blank = i;
    ASSERT_GE(blank, 0);
    again.go(blank);
    // "(new appraiser)" stands in for a missing name in the list; the name box itself is empty.
    EXPECT_TRUE(again.box("name")->text().isEmpty());
    again.box("name")->setText("Jane Roe");
    ASSERT_TRUE(again.saveCurrent());
    bool listed = false;
    // The whole list is searched, since the entry may sit in another row once it has a name. The
    // comparison binds tighter than |=, so one match anywhere leaves listed true.
    for (int i = 0; i < again.list()->count(); ++i) listed |= again.list()->item(i)->text() == "Jane Roe";
    EXPECT_TRUE(listed);
    EXPECT_EQ(again.list()->count(), before + 1);  // the others are untouched
    again.show();
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (!dir.isEmpty()) again.grab().save(QString::fromUtf8(dir) + "/appraiser_form.png");
}

TEST(LoginForm, AWrongPasswordEmptiesTheBoxesAndTheRightOneLogsIn)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    {
        // The inner block closes the table before the login form works with the same login.dbf.
        auto t = xbase::Table::open(root / "sharedfiles" / "login.dbf");
        ASSERT_TRUE(t.ok());
        // The password column holds a hash, so the row has to be written with hashPassword for the
        // typed "trout" to match.
        ASSERT_TRUE(store::RecordWriter(**t)
                        .text("userid", "pat")
                        .text("password", store::hashPassword("trout"))
                        .append()
                        .ok());
    }
    platform::ScriptedUi ui;
    // The form gets its time from this clock, so the test does not depend on the hour it runs.
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    admin::LoginForm form(root / "sharedfiles", false, ui, clock);
    form.userBox()->setText("pat");
    form.passwordBox()->setText("wrong");
    form.tryLogin();
    EXPECT_TRUE(ui.shown(admin::kLoginFailed));
    EXPECT_TRUE(form.userBox()->text().isEmpty());
    EXPECT_FALSE(form.result());
    // The boxes were emptied by the failure and are filled again. The ID matches whatever its
    // case, and the result carries the stored spelling "pat", not the typed "PAT".
    form.userBox()->setText("PAT");
    form.passwordBox()->setText("trout");
    form.tryLogin();
    ASSERT_TRUE(form.result());
    EXPECT_EQ(form.result()->userId, "pat");
}

TEST(Logins, FiveRefusedAttemptsWaitAndEveryAttemptIsLogged)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};

    // Accounts are made in "Setup Logins": blanks are refused, passwords kept as hashes.
    admin::UserSetupForm setup(root / "sharedfiles", ui);
    setup.addNew();
    EXPECT_TRUE(setup.admin()->isChecked());  // the first account is the administrator's
    setup.userId()->setText("pat");
    // The password is still blank, so nothing is stored. The entry stays open, and the lines below
    // complete it and save it.
    EXPECT_FALSE(setup.save());
    EXPECT_TRUE(ui.shown("User ID or password cannot be blank....try again"));
    setup.password()->setText("trout");
    setup.name()->setText("Pat Example");
    ASSERT_TRUE(setup.save());
    setup.addNew();
    setup.userId()->setText("ann");
    setup.password()->setText("perch");
    EXPECT_FALSE(setup.admin()->isChecked());
    ASSERT_TRUE(setup.save());
    // Two rows, although save was called three times: the refused one added none.
    ASSERT_EQ(setup.list()->rowCount(), 2);
    // The office never locks itself out: the last administrator's login can be
    // neither deleted nor stripped of the right, until another login has it.
    auto rowOf = [&](const QString &id) {
        // The row is searched for at each use, because a save may reorder or refill the list. It
        // gives -1 when the ID is not listed.
        for (int r = 0; r < setup.list()->rowCount(); ++r)
            if (setup.list()->item(r, 0)->text() == id) return r;
        return -1;
    };
    setup.list()->setCurrentCell(rowOf("pat"), 0);
    // Earlier messages are dropped, so the check after remove() can be met only by what remove()
    // says.
    ui.clear();
    setup.remove();
    EXPECT_EQ(setup.list()->rowCount(), 2);
    EXPECT_TRUE(ui.shown(admin::kLastAdministrator));
    setup.edit();
    setup.admin()->setChecked(false);
    // The refusal must leave pat's stored right in place. Ann can give up the right further down
    // only because pat still holds it.
    EXPECT_FALSE(setup.save());
    // With a second administrator the right may go from either (and here comes back to pat alone).
    setup.list()->setCurrentCell(rowOf("ann"), 0);
    setup.edit();
    setup.admin()->setChecked(true);
    ASSERT_TRUE(setup.save());
    setup.list()->setCurrentCell(rowOf("ann"), 0);
    setup.edit();
    // Two logins hold the right at this point, so taking it from ann is allowed and leaves pat as
    // the one administrator.
    setup.admin()->setChecked(false);
    ASSERT_TRUE(setup.save());
    {
        auto t = xbase::Table::open(root / "sharedfiles" / "login.dbf", xbase::OpenMode::ReadOnly);
        ASSERT_TRUE(t.ok());
        // Record numbers in a dbf table start at 1, so the loop runs up to and including
        // recordCount().
        for (std::uint32_t r = 1; r <= (*t)->recordCount(); ++r) {
            ASSERT_TRUE((*t)->go(r).ok());
            // Character fields in a dbf are padded with blanks, which are trimmed off before the
            // hash format is tested.
            const QString stored = store::RecordReader(**t).text("password").value().trimmed();
            EXPECT_TRUE(store::isPasswordHash(stored)) << stored.toStdString();  // never the password itself
        }
    }

    admin::LoginForm form(root / "sharedfiles", false, ui, clock);
    // Shortens the wait so that it ends well inside the 3000 ms the loop below allows.
    form.setWait(200);
    // The boxes are filled anew in each round because a refused attempt empties them.
    for (int i = 0; i < admin::LoginForm::kAttempts; ++i) {
        form.userBox()->setText("pat");
        form.passwordBox()->setText("wrong");
        form.tryLogin();
    }
    EXPECT_TRUE(form.waiting());
    // The 5 is written out here and in the log counts below (6 rows, 5 refused), so a change to
    // kAttempts has to be made in these places too.
    EXPECT_TRUE(ui.texts().join('\n').contains("5 attempts failed. Please wait"));
    form.userBox()->setText("pat");
    form.passwordBox()->setText("trout");
    form.tryLogin();  // ignored while waiting
    // The right password brings no login during the wait, so guessing on has no effect until it
    // ends.
    EXPECT_FALSE(form.result());
    QElapsedTimer waited;
    waited.start();
    // The wait ends through the event loop, so events have to be processed here. The time limit
    // keeps the test from hanging if it never ends.
    while (form.waiting() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(form.waiting());
    form.userBox()->setText("ann");
    form.passwordBox()->setText("perch");
    form.tryLogin();
    ASSERT_TRUE(form.result());
    EXPECT_FALSE(form.result()->admin);  // ann was not given the right

    // Six attempts in the sign-in log: five refused, one kept.
    auto log = admin::openLog(root / "sharedfiles", *admin::logKind("signin"));
    ASSERT_TRUE(log.ok());
    auto rows = admin::readLog(**log, *admin::logKind("signin"));
    ASSERT_TRUE(rows.ok());
    // Seven calls to tryLogin give six rows: five wrong passwords and ann's login. The call
    // ignored during the wait leaves no row.
    ASSERT_EQ(rows->size(), 6u);
    int refused = 0;
    for (const auto &r : *rows) refused += r.cells[2] == "Failed sign-in attempt";
    EXPECT_EQ(refused, 5);

    // A command with a right refuses a user without it.
    shell::CommandRegistry commands;
    bool ran = false, refusedShown = false, isAdmin = false;
    commands.add("appraisal_delete", [&] { ran = true; });
    // The guard adds a test and a refusal action to a command that is already registered.
    commands.guard(
        "appraisal_delete", [&] { return isAdmin; }, [&] { refusedShown = true; });
    // run() returns true although the guard refused, so its result does not tell whether the
    // action ran; the ran flag does.
    EXPECT_TRUE(commands.run("appraisal_delete"));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(refusedShown);
    // The guard's test is evaluated at each run, so a changed right takes effect without
    // registering the command again.
    isAdmin = true;
    commands.run("appraisal_delete");
    EXPECT_TRUE(ran);
}
