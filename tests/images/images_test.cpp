#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include "images/images.h"
#include "platform/scripted_ui.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using images::Limit;
using platform::Answer;

namespace {

QString picture(const QTemporaryDir &dir, const QString &name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path));
    return path;
}

std::unique_ptr<xbase::Table> table(const QTemporaryDir &dir, const char *name)
{
    const fs::path folder(dir.path().toStdString());
    EXPECT_TRUE(store::createTable(*store::findTable(name), folder, true).ok());
    auto t = xbase::Table::open(store::tablePath(folder, name), xbase::OpenMode::Exclusive);
    EXPECT_TRUE(t.ok());
    (*t)->setDeletedHidden(true);
    return std::move(*t);
}

}  // namespace

TEST(Images, PathLengthCancelAndSizeQuestion)
{
    QTemporaryDir tmp;
    platform::ScriptedUi ui;
    // 254 characters are stored (the file need not exist for the length rule); 255 are refused.
    const QString base = tmp.path() + QStringLiteral("/");
    const QString ok = base + QString(254 - base.size() - 4, QLatin1Char('p')) + QStringLiteral(".jpg");
    ASSERT_EQ(ok.size(), 254);
    EXPECT_EQ(images::checkChosen(ok, Limit::None, ui), ok);
    const QString tooLong = base + QString(255 - base.size() - 4, QLatin1Char('p')) + QStringLiteral(".jpg");
    EXPECT_EQ(images::checkChosen(tooLong, Limit::None, ui), std::nullopt);
    ASSERT_EQ(ui.events().size(), 1u);
    EXPECT_EQ(ui.events()[0].text, images::kPathTooLong);
    EXPECT_EQ(ui.events()[0].title, "Image file name too long");
    ui.clear();
    EXPECT_EQ(images::checkChosen(std::nullopt, Limit::Width2048, ui), std::nullopt);
    EXPECT_EQ(ui.texts(), QStringList{images::kCancelled});

    // 2048 wide goes in without a question; 2049 asks, and Cancel stores nothing.
    const QString wide = picture(tmp, "wide.png", 2048, 8), wider = picture(tmp, "wider.png", 2049, 8);
    ui.clear();
    EXPECT_EQ(images::checkChosen(wide, Limit::Width2048, ui), wide);
    EXPECT_TRUE(ui.texts().isEmpty());
    ui.answer(Answer::Cancel);
    EXPECT_EQ(images::checkChosen(wider, Limit::Width2048, ui), std::nullopt);
    EXPECT_EQ(ui.texts(), QStringList{"This picture is 2049 by 8 which is larger than the recommended \nsize of 2048 by 1536. "
                                      "Click OK to continue to add this picture or Cancel to not add this picture."});
    ui.answer(Answer::Ok);
    EXPECT_EQ(images::checkChosen(wider, Limit::Width2048, ui), wider);
    EXPECT_EQ(images::checkChosen(wider, Limit::None, ui), wider);  // the company does not ask
    EXPECT_TRUE(images::sizeQuestion({1025, 700}, Limit::Width1024).contains("size of 1024 by 768."));
}

TEST(Images, DropsNamesAndWindowsPaths)
{
    EXPECT_EQ(images::firstDroppedPicture({"/p/a.JPG", "/p/b.png", "/p/c.png"}), "/p/a.JPG");
    EXPECT_EQ(images::firstDroppedPicture({"/p/notes.txt"}), std::nullopt);
    EXPECT_EQ(images::firstDroppedPicture({"/p/notes.txt", "/p/a.jpg"}), std::nullopt);  // only the first counts
    for (const char *ext : {"x.jfif", "x.TIFF", "x.jpe", "x.dib", "x.emf"}) EXPECT_TRUE(images::isPictureFile(ext)) << ext;
    EXPECT_EQ(images::fileNamePart("C:\\Photos\\Smith\\chair.jpg"), "chair.jpg");
    EXPECT_EQ(images::fileNamePart("/home/ann/Pictures/chair.jpg "), "chair.jpg");
    EXPECT_FALSE(images::pictureExists("C:\\Photos\\Smith\\chair.jpg"));
}

TEST(Images, SlotsSwapAndCaptions)
{
    QTemporaryDir tmp;
    auto object = table(tmp, "object");
    ASSERT_TRUE(store::RecordWriter(*object).text("image1", "/p/front.jpg").text("image1c", "Front").append().ok());
    ASSERT_TRUE(images::setObjectImage(*object, 2, " /p/back.jpg ").ok());
    ASSERT_TRUE(images::setCaption(*object, 2, "Back").ok());
    ASSERT_TRUE(images::swapImages(*object, 1, 2).ok());
    store::RecordReader r(*object);
    EXPECT_EQ(r.text("image1").value(), "/p/back.jpg");
    EXPECT_EQ(r.text("image1c").value(), "Back");
    EXPECT_EQ(r.text("image2").value(), "/p/front.jpg");
    EXPECT_EQ(r.text("image2c").value(), "Front");
    ASSERT_TRUE(images::clearObjectImage(*object, 2).ok());
    EXPECT_EQ(r.text("image2").value(), "");
    EXPECT_EQ(r.text("image2c").value(), "Front");  // the caption stays
}

TEST(Images, BulkLoadAndLinks)
{
    QTemporaryDir tmp, folder;
    auto more = table(tmp, "appraisalimages");
    picture(folder, "a.jpg", 4, 4);
    picture(folder, "b.jpg", 4, 4);
    picture(folder, "c.PNG", 4, 4);
    QFile txt(folder.filePath("notes.txt"));
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.close();
    QDir(folder.path()).mkdir("below");
    picture(folder, "below/d.jpg", 4, 4);

    platform::ScriptedUi ui;
    ui.answer(Answer::Yes);
    auto loaded = images::bulkLoad(*more, folder.path(), "Smith", ui);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(*loaded, 3);
    EXPECT_EQ(ui.texts(), (QStringList{"There are 3 image files in this folder to load. Do you want to continue?",
                                       "3 Images loaded into More Images screen...."}));
    EXPECT_EQ(more->recordCount(), 3u);
    ASSERT_TRUE(more->go(3).ok());
    EXPECT_TRUE(store::RecordReader(*more).text("image_loc").value().endsWith("/c.PNG"));
    EXPECT_EQ(store::RecordReader(*more).text("app_id").value(), "Smith");
    EXPECT_EQ(images::linkText(*more, false), "Not Linked");

    ASSERT_TRUE(images::linkImage(*more, 3, 7, 12, "A-7", true).ok());
    EXPECT_EQ(images::linkText(*more, false), "7");
    EXPECT_EQ(images::linkText(*more, true), "A-7");
    EXPECT_EQ(store::RecordReader(*more).integer("obj_linksn").value(), 12);
    ASSERT_TRUE(images::clearLink(*more, 3).ok());
    EXPECT_EQ(images::linkText(*more, false), "Not Linked");
    EXPECT_EQ(images::linkText(*more, true), "Not Linked");
    EXPECT_EQ(more->recordCount(), 3u);  // the picture record stays

    // An empty folder loads nothing.
    QTemporaryDir empty;
    ui.clear();
    EXPECT_EQ(*images::bulkLoad(*more, empty.path(), "Smith", ui), 0);
    EXPECT_EQ(ui.texts(), QStringList{"No images found in this folder...Try another...."});
}

TEST(Images, ThumbnailsAreScaledOnLoadAndTurnedUpright)
{
    QTemporaryDir tmp;
    const QString big = picture(tmp, "big.png", 400, 200);
    EXPECT_EQ(images::thumbnails().get(big, {100, 100}).size(), QSize(100, 50));
    // A photograph taken with the camera on its side: stored 40 x 20, shown 20 x 40.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString turned = tmp.filePath("turned.jpg");
    QImageWriter w(turned, "jpeg");
    w.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(w.write(img));
    EXPECT_EQ(images::ThumbnailCache::load(turned, {100, 100}).size(), QSize(20, 40));
    EXPECT_TRUE(images::thumbnails().get(tmp.filePath("gone.jpg"), {100, 100}).isNull());
}
