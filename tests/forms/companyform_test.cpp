#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include "admin/company.h"
#include "admin/forms/companyform.h"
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
