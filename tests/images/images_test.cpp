#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include "images/images.h"
#include "images/pictures.h"
#include "platform/scripted_ui.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using images::Limit;
using platform::Answer;

namespace {

// Writes a plain picture of the given size and returns its full path. The format follows the
// ending of the name, so "a.jpg" is a real JPEG and "b.png" a real PNG.
QString picture(const QTemporaryDir &dir, const QString &name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path));
    return path;
}

// Creates an empty table from the catalogue's definition and opens it for exclusive use with
// deleted records hidden. The folder must outlive the table, so the tests declare it first.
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
    // 254 characters are stored; 255 are refused.
    const QString base = tmp.path() + QStringLiteral("/");
    const QString ok =
        picture(tmp, QString(254 - base.size() - 4, QLatin1Char('p')) + QStringLiteral(".jpg"), 8, 8);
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
    EXPECT_EQ(
        ui.texts(),
        QStringList{"This picture is 2049 by 8 which is larger than the recommended \nsize of 2048 by 1536. "
                    "Click OK to continue to add this picture or Cancel to not add this picture."});
    ui.answer(Answer::Ok);
    EXPECT_EQ(images::checkChosen(wider, Limit::Width2048, ui), wider);
    EXPECT_EQ(images::checkChosen(wider, Limit::None, ui), wider);  // the company does not ask
    EXPECT_TRUE(images::sizeQuestion({1025, 700}, Limit::Width1024).contains("size of 1024 by 768."));
}

// A picture is known by its content, whatever its name says; only pictures are linked.
TEST(Images, OnlyWhatReadsAsAPictureIsLinked)
{
    QTemporaryDir tmp;
    platform::ScriptedUi ui;
    const QString text = tmp.filePath("notes.txt"), posing = tmp.filePath("notes.jpg");
    for (const QString &p : {text, posing}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Inventory notes, not a picture\n");
    }
    const QString png = picture(tmp, "really-a-png.png", 20, 10);
    const QString renamed = tmp.filePath("really-a-png.jpg");
    ASSERT_TRUE(QFile::copy(png, renamed));
    QByteArray emf(88, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
    const QString meta = tmp.filePath("drawing.emf");
    {
        QFile f(meta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(emf);
    }
    struct Case {
        QString path;
        bool picture;
    } cases[] = {{text, false},   {posing, false}, {png, true},
                 {renamed, true}, {meta, true},    {tmp.filePath("gone.jpg"), false}};
    for (const Case &c : cases) {
        EXPECT_EQ(images::readablePicture(c.path), c.picture) << c.path.toStdString();
        ui.clear();
        EXPECT_EQ(images::checkChosen(c.path, Limit::None, ui).has_value(), c.picture)
            << c.path.toStdString();
        if (!c.picture) {
            ASSERT_EQ(ui.texts().size(), 1);
            EXPECT_TRUE(ui.texts()[0].contains("is not a picture")) << ui.texts()[0].toStdString();
        }
    }
    // A folder's pictures leave out what only looks like one.
    EXPECT_EQ(images::picturesInFolder(tmp.path()), (QStringList{renamed, png}));
}

// A picture's size is read from its header without decoding it, and agrees
// with what Qt's readers say, in every format the program takes that Qt here
// writes; an EXIF block before the frame is stepped over. A header cut short
// or a name that lies is no picture.
TEST(Images, PictureHeadersGiveTheSizeQtReads)
{
    QTemporaryDir tmp;
    auto file = [&tmp](const QString &name, const QByteArray &bytes) {
        const QString path = tmp.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    };
    auto bytesOf = [](const QString &path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    QImage img(37, 23, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    const auto writable = QImageWriter::supportedImageFormats();
    // WebP at full quality is its lossless kind, with a header of its own.
    const struct {
        const char *format;
        int quality;
    } written[] = {{"jpeg", -1}, {"png", -1}, {"bmp", -1}, {"tiff", -1}, {"webp", 80}, {"webp", 100}};
    for (const auto &[format, quality] : written) {
        if (!writable.contains(format)) continue;
        const QString path = tmp.filePath(QStringLiteral("p%1.%2").arg(quality).arg(QLatin1String(format)));
        QImageWriter w(path, format);
        w.setQuality(quality);
        ASSERT_TRUE(w.write(img)) << format;
        const auto size = images::pictureSize(path);
        ASSERT_TRUE(size.has_value()) << format;
        EXPECT_EQ(*size, QImageReader(path).size()) << format;
        EXPECT_EQ(*size, QSize(37, 23)) << format;
        // Cut short inside its header: no size, no picture.
        const QString cut = file(QStringLiteral("cut.%1").arg(QLatin1String(format)),
                                 bytesOf(path).left(std::string_view(format) == "jpeg" ? 20 : 12));
        EXPECT_FALSE(images::pictureSize(cut).has_value()) << format;
        EXPECT_FALSE(images::readablePicture(cut)) << format;
    }
    // A camera's JPEG: an Exif block (with its own FF bytes) before the frame header.
    {
        const QString plain = tmp.filePath("plain.jpg");
        ASSERT_TRUE(img.save(plain, "JPEG"));
        QByteArray bytes = bytesOf(plain);
        QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray(3000, '\xFF');
        const int len = int(exif.size()) + 2;
        QByteArray app1("\xFF\xE1", 2);
        app1.append(char(len >> 8)).append(char(len & 0xFF)).append(exif);
        bytes.insert(2, app1);
        const QString camera = file("camera.jpg", bytes);
        EXPECT_EQ(images::pictureSize(camera), std::optional<QSize>(QSize(37, 23)));
        EXPECT_EQ(QImageReader(camera).size(), QSize(37, 23));
    }
    // A BMP stored top-down has a negative height in its header.
    {
        QByteArray bmp(54, '\0');
        bmp.replace(0, 2, "BM");
        auto le32 = [&bmp](int at, qint32 v) {
            for (int i = 0; i < 4; ++i) bmp[at + i] = char((quint32(v) >> (8 * i)) & 0xFF);
        };
        le32(14, 40);
        le32(18, 5);
        le32(22, -7);
        EXPECT_EQ(images::pictureSize(file("topdown.bmp", bmp)), std::optional<QSize>(QSize(5, 7)));
    }
    // Qt reads GIF but writes none: the smallest GIF there is, by hand.
    {
        const QString path =
            file("dot.gif", QByteArray("GIF89a\x03\x00\x02\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00"
                                       "\x00\x00\x00\x03\x00\x02\x00\x00\x02\x02"
                                       "D\x01\x00;",
                                       38));
        EXPECT_EQ(images::pictureSize(path), std::optional<QSize>(QSize(3, 2)));
        EXPECT_EQ(QImageReader(path).size(), QSize(3, 2));
    }
    EXPECT_FALSE(images::pictureSize(tmp.filePath("gone.png")).has_value());
    EXPECT_FALSE(images::pictureSize(tmp.path()).has_value());
}

// A picture from elsewhere is offered a copy in the appraisal's picture folder;
// the copy never overwrites another file, and the same picture is copied once.
TEST(Images, APictureFromElsewhereIsCopiedInWhenTheUserSaysSo)
{
    QTemporaryDir card, appraisal;
    platform::ScriptedUi ui;
    const QString photo = picture(card, "IMG_0042.jpg", 40, 30);
    // The test does not create this folder; the first copy does.
    const QString home = appraisal.filePath("pictures");
    // The second value says whether to offer the copy at all. The same folder is used below with
    // it off.
    const images::PictureHome offer{home, true};

    ui.answer(Answer::No);
    // No does not refuse the picture: it is linked where it lies.
    EXPECT_EQ(images::checkChosen(photo, Limit::None, ui, &offer), photo);
    EXPECT_TRUE(ui.texts().last().startsWith("IMG_0042.jpg is not in this appraisal's picture folder"));
    ui.answer(Answer::Yes);
    const auto copied = images::checkChosen(photo, Limit::None, ui, &offer);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(*copied, QDir(home).filePath("IMG_0042.jpg"));
    EXPECT_TRUE(images::readablePicture(*copied));
    EXPECT_TRUE(QFileInfo::exists(photo));  // the original stays where it was
    // Inside the folder: nothing to offer.
    ui.clear();
    // The path is already inside the folder, so it comes back unchanged even though offering is
    // on.
    EXPECT_EQ(images::checkChosen(*copied, Limit::None, ui, &offer), *copied);
    EXPECT_TRUE(ui.texts().isEmpty());
    // The same picture again is the same copy; another picture of that name gets a name of its own.
    EXPECT_EQ(*images::copyInto(photo, home), *copied);
    QTemporaryDir otherCard;
    const QString other = picture(otherCard, "IMG_0042.jpg", 50, 30);
    // This picture is 50 wide instead of 40, so it is a different file under the same name. The
    // number goes in before the ending, and the first copy is left alone.
    EXPECT_EQ(*images::copyInto(other, home), QDir(home).filePath("IMG_0042-2.jpg"));
    // The setting off: never asked.
    const images::PictureHome quiet{home, false};
    ui.clear();
    EXPECT_EQ(images::checkChosen(photo, Limit::None, ui, &quiet), photo);
    EXPECT_TRUE(ui.texts().isEmpty());
}

TEST(Images, DropsNamesAndWindowsPaths)
{
    EXPECT_EQ(images::firstDroppedPicture({"/p/a.JPG", "/p/b.png", "/p/c.png"}), "/p/a.JPG");
    EXPECT_EQ(images::firstDroppedPicture({"/p/notes.txt"}), std::nullopt);
    EXPECT_EQ(images::firstDroppedPicture({"/p/notes.txt", "/p/a.jpg"}),
              std::nullopt);  // only the first counts
    for (const char *ext : {"x.jfif", "x.TIFF", "x.jpe", "x.dib", "x.emf"})
        EXPECT_TRUE(images::isPictureFile(ext)) << ext;
    EXPECT_EQ(images::fileNamePart("C:\\Photos\\Smith\\chair.jpg"), "chair.jpg");
    EXPECT_EQ(images::fileNamePart("/home/ann/Pictures/chair.jpg "), "chair.jpg");
    EXPECT_FALSE(images::pictureExists("C:\\Photos\\Smith\\chair.jpg"));
}

TEST(Images, SlotsSwapAndCaptions)
{
    QTemporaryDir tmp;
    auto object = table(tmp, "object");
    ASSERT_TRUE(
        store::RecordWriter(*object).text("image1", "/p/front.jpg").text("image1c", "Front").append().ok());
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
    EXPECT_EQ(ui.texts(),
              (QStringList{"There are 3 image files in this folder to load. Do you want to continue?",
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
    // 400 x 200 is reduced to a quarter to fit the box, which keeps its shape: 100 x 50.
    EXPECT_EQ(images::thumbnails().get(big, {100, 100}).size(), QSize(100, 50));
    // A photograph taken with the camera on its side: stored 40 x 20, shown 20 x 40.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString turned = tmp.filePath("turned.jpg");
    QImageWriter w(turned, "jpeg");
    // The turn is only noted in the file; the pixels stay 40 x 20, and the loader has to apply it.
    w.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(w.write(img));
    // Turned upright the picture is 20 x 40. It already fits the box and is not enlarged.
    EXPECT_EQ(images::ThumbnailCache::load(turned, {100, 100}).size(), QSize(20, 40));
    // A missing file gives an empty image, which callers can test for.
    EXPECT_TRUE(images::thumbnails().get(tmp.filePath("gone.jpg"), {100, 100}).isNull());
}

// An oversized picture: OK links it as it is, Cancel adds nothing, and "Store
// a reduced copy" links a copy of the recommended size and keeps the picture
// whole in the appraisal's originals folder; the setting does it unasked.
TEST(Images, AnOversizedPictureIsStoredReducedWithItsOriginalKept)
{
    QTemporaryDir card, appraisal;
    platform::ScriptedUi ui;
    const QString photo = picture(card, "DSC_0007.png", 3000, 2000);
    const QString home = appraisal.filePath("pictures"), originals = appraisal.filePath("originals");
    images::PictureHome h{home, false, originals, false};

    ui.answer(Answer::No);  // OK: as it is
    EXPECT_EQ(images::checkChosen(photo, Limit::Width2048, ui, &h), photo);
    EXPECT_TRUE(ui.texts().last().contains("originals folder"));
    ui.answer(Answer::Cancel);
    EXPECT_EQ(images::checkChosen(photo, Limit::Width2048, ui, &h), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(originals)) << "nothing kept for a picture not added";

    ui.answer(Answer::Yes);  // the reduced copy
    const auto reduced = images::checkChosen(photo, Limit::Width2048, ui, &h);
    ASSERT_TRUE(reduced.has_value());
    EXPECT_EQ(*reduced, QDir(home).filePath("DSC_0007.jpg"));
    const QSize size = QImageReader(*reduced).size();
    EXPECT_EQ(size, QSize(2048, 1365));
    const QString kept = QDir(originals).filePath("DSC_0007.png");
    ASSERT_TRUE(QFileInfo::exists(kept));
    EXPECT_EQ(QImageReader(kept).size(), QSize(3000, 2000));
    EXPECT_TRUE(QFileInfo::exists(photo)) << "the picture where it was is left alone";

    // The setting: reduced without a question, also when the size question is off.
    h.reduceAlways = true;
    ui.clear();
    const auto quiet = images::checkChosen(photo, Limit::None, ui, &h);
    ASSERT_TRUE(quiet.has_value());
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_LE(QImageReader(*quiet).size().width(), 2048);
    // Without an originals folder no reduced copy is offered: the question is the Part's own.
    const images::PictureHome plain{home, false};
    ui.answer(Answer::Ok);
    EXPECT_EQ(images::checkChosen(photo, Limit::Width2048, ui, &plain), photo);
}
