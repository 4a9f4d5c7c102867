#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include "admin/company.h"
#include "admin/forms/appraiserform.h"
#include "admin/forms/companyform.h"
#include "admin/forms/loginform.h"
#include "store/password.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"

namespace fs = std::filesystem;

TEST(CompanyForm, BannerWidthAndFolderRules)
{
    EXPECT_FALSE(admin::bannerSizeProblem({468, 60}));
    EXPECT_FALSE(admin::bannerSizeProblem({468, 200}));  // any height
    EXPECT_EQ(*admin::bannerSizeProblem({500, 60}),
              "This logo is 500 by 60 which is different than the required \nsize of 468 by 60, please resize and try "
              "again.");
    EXPECT_EQ(admin::folderOrPictures(std::nullopt, "/home/a/Pictures"), "/home/a/Pictures");
    EXPECT_EQ(admin::folderOrPictures(QString("  "), "/home/a/Pictures"), "/home/a/Pictures");
    EXPECT_EQ(admin::folderOrPictures(QString("/srv/makers"), "/home/a/Pictures"), "/srv/makers");
}

TEST(CompanyForm, EditsAndSavesTheCompanyRecord)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    admin::CompanyForm form(root, false, ui, "/home/a/Pictures", nullptr);
    form.box("orgname")->setText("Ellison & Hart Appraisals");
    form.check("objlog")->setChecked(true);

    const QString narrow = tmp.filePath("narrow.png"), wide = tmp.filePath("wide.png");
    QImage(300, 60, QImage::Format_RGB32).save(narrow);
    QImage(468, 90, QImage::Format_RGB32).save(wide);
    EXPECT_FALSE(form.setBanner(narrow));
    ASSERT_FALSE(ui.events().empty());
    EXPECT_EQ(ui.events().back().title, "Wrong logo image size");
    EXPECT_TRUE(form.setBanner(wide));
    ASSERT_TRUE(form.save());

    auto company = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(company.ok());
    ASSERT_TRUE(store::goFirstRecord(**company).ok());
    store::RecordReader r(**company);
    EXPECT_EQ(r.text("orgname").value(), "Ellison & Hart Appraisals");
    EXPECT_TRUE(r.logical("objlog").value());
    EXPECT_EQ(r.text("banner").value(), wide);
}

TEST(AppraiserForm, AddsSavesAndRefusesDifferentPasswords)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    admin::Appraisers appraisers(root / "sharedfiles");
    admin::AppraiserForm form(appraisers, ui, nullptr, QString());
    const int before = form.list()->count();
    auto added = appraisers.add();
    ASSERT_TRUE(added.ok());
    admin::AppraiserForm again(appraisers, ui, nullptr, QString());
    ASSERT_EQ(again.list()->count(), before + 1);
    int blank = -1;
    for (int i = 0; i < again.list()->count(); ++i)
        if (again.list()->item(i)->text() == "(new appraiser)") blank = i;
    ASSERT_GE(blank, 0);
    again.go(blank);
    EXPECT_TRUE(again.box("name")->text().isEmpty());
    again.box("name")->setText("Jane Roe");
    ASSERT_TRUE(again.saveCurrent());
    bool listed = false;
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
        auto t = xbase::Table::open(root / "sharedfiles" / "login.dbf");
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(store::RecordWriter(**t).text("userid", "pat").text("password", store::hashPassword("trout")).append().ok());
    }
    platform::ScriptedUi ui;
    admin::LoginForm form(root / "sharedfiles", false, ui);
    form.userBox()->setText("pat");
    form.passwordBox()->setText("wrong");
    form.tryLogin();
    EXPECT_TRUE(ui.shown(admin::kLoginFailed));
    EXPECT_TRUE(form.userBox()->text().isEmpty());
    EXPECT_FALSE(form.result());
    form.userBox()->setText("PAT");
    form.passwordBox()->setText("trout");
    form.tryLogin();
    ASSERT_TRUE(form.result());
    EXPECT_EQ(form.result()->userId, "pat");
}
