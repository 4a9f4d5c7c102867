/*
 * Runs the picture tools on real files in temporary folders and checks the returned counts, the
 * stored links and the files left on disk together. Small generated pictures, told apart by a red
 * corner or by their size, show whether a file was turned, replaced or left alone. The tests on
 * appraisal records append rows to the tables of a sample tree, run a tool over the open
 * appraisal, then move each table to a record before reading its links back. Messages to the user
 * collect in the scripted Ui, which is cleared after the setup so that later checks see the tool's
 * own texts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include "images/images.h"
#include "images/tools.h"
#include "store/record.h"
#include "support/sample_tree.h"
#include "xbase/table.h"

namespace {

// A picture with a red block in its top left corner, so a turn shows.
QString marked(const QString &path, int w, int h, const char *format = nullptr)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The block is a quarter of each side, so a 40 by 20 picture gets 10 by 5 red pixels. The
    // minimum of one keeps a mark in pictures less than 4 pixels wide or high.
    for (int y = 0; y < std::max(1, h / 4); ++y)
        for (int x = 0; x < std::max(1, w / 4); ++x) img.setPixel(x, y, qRgb(255, 0, 0));
    // With a null format Qt picks the encoding from the file's suffix. EXPECT is used because a
    // gtest ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(img.save(path, format, 100));
    return path;
}

QByteArray bytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Compares with margins rather than for exact red, since JPEG encoding shifts colours slightly.
bool reddish(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}

// Reads from the record the table stands on, so call go() first. A field without a value comes
// back as an empty string, and outer spaces are dropped before the comparison.
QString text(xbase::Table &t, const char *field)
{
    return store::RecordReader(t).text(field).value_or({}).trimmed();
}

}  // namespace

TEST(ImageTools, ARotatedPictureRoundTripsAndAnInterruptedRotateLeavesTheOriginal)
{
    QTemporaryDir tmp;
    // A JPEG turned a quarter: PNG-encoded under its .jpg name, the corner moved right.
    const QString path = marked(tmp.filePath("chair.jpg"), 40, 20, "jpeg");
    ASSERT_TRUE(images::rotatePicture(path).ok());
    EXPECT_EQ(QImageReader::imageFormat(path), "png");
    QImage once(path);
    ASSERT_EQ(once.size(), QSize(20, 40));
    // A clockwise quarter turn sends the pixel at (x, y) to (19 - y, x), so the red corner at (0,
    // 0) lands at (19, 0).
    EXPECT_TRUE(reddish(once.pixel(19, 0)));
    // Three more quarter turns make four in all, which must give the first size and corner back.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(images::rotatePicture(path).ok());
    QImage back(path);
    ASSERT_EQ(back.size(), QSize(40, 20));
    EXPECT_TRUE(reddish(back.pixel(0, 0)));

    // The write fails after the new file is written: the picture keeps every byte.
    const QByteArray before = bytes(path);
    QString tempSeen;
    // The hook gets the temporary file's path, and its false answer makes the write fail.
    images::setPictureWriteHook([&](const QString &temp) {
        tempSeen = temp;
        return false;
    });
    auto st = images::rotatePicture(path);
    // Cleared before any ASSERT can leave the test: the hook holds a reference to a local
    // variable, and it would also fail the later resize and crop.
    images::setPictureWriteHook({});
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().code, xbase::Err::WriteFailed);
    EXPECT_EQ(bytes(path), before);
    // A path recorded here proves that the hook ran, so the failure came from the replacing step
    // and not from an earlier one.
    EXPECT_FALSE(tempSeen.isEmpty());
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"chair.jpg"});  // no temporary file left

    // Crop and resize keep the file's own encoding.
    const QString big = marked(tmp.filePath("big.png"), 400, 200);
    ASSERT_TRUE(images::resizePicture(big, {100, 100}).ok());
    // The picture is fitted into the box with its proportions kept: 400 by 200 shrinks by 4 to 100
    // by 50, not to 100 by 100.
    EXPECT_EQ(QImage(big).size(), QSize(100, 50));
    ASSERT_TRUE(images::cropPicture(big, QRect(0, 0, 30, 20)).ok());
    EXPECT_EQ(QImage(big).size(), QSize(30, 20));
    EXPECT_TRUE(reddish(QImage(big).pixel(0, 0)));
    EXPECT_FALSE(images::cropPicture(big, QRect(500, 500, 10, 10)).ok());  // nothing of the picture inside

    // A missing file is reported, nothing is made.
    auto gone = images::rotatePicture(tmp.filePath("gone.jpg"));
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().code, xbase::Err::FileNotFound);
    EXPECT_FALSE(QFile::exists(tmp.filePath("gone.jpg")));
}

TEST(ImageTools, RelinkingAMovedFolderFixesEveryLinkAndListsTheRest)
{
    NewAppraisalTree tree("Relink");
    QTemporaryDir moved;
    // Neither lost.jpg nor stamp.png is made here, so the links to those two must end up in the
    // not-found list.
    for (const char *name : {"front.jpg", "back.jpg", "SIDE.JPG", "comp.png", "more.jpg"})
        marked(moved.filePath(name), 4, 4);
    xbase::Table &object = *tree.open.table("object");
    ASSERT_TRUE(store::RecordWriter(object)
                    .integer("id", 7)
                    .text("image1", "/old/photos/front.jpg")
                    .text("image2", "/old/photos/lost.jpg")
                    .text("image4", "C:\\Photos\\side.jpg")  // written on Windows, another case on the disk
                    .append()
                    .ok());
    ASSERT_TRUE(
        store::RecordWriter(object).integer("id", 8).text("image6", "/old/photos/back.jpg").append().ok());
    ASSERT_TRUE(store::RecordWriter(*tree.open.table("comparable"))
                    .integer("id", 7)
                    .text("image", "/old/comp.png")
                    .append()
                    .ok());
    ASSERT_TRUE(store::RecordWriter(*tree.open.table("appraisalimages"))
                    .integer("id", 1)
                    .text("image_loc", "/x/more.jpg")
                    .append()
                    .ok());
    ASSERT_TRUE(store::RecordWriter(*tree.open.table("addendumimages"))
                    .integer("id", 3)
                    .text("image_loc", "/x/stamp.png")
                    .append()
                    .ok());

    tree.ui.clear();
    auto r = images::relinkImages(tree.open, moved.path(), tree.ui);
    ASSERT_TRUE(r.ok());
    // Counts links, not records: front and side from the first object, back from the second, then
    // one comparable and one appraisal image.
    EXPECT_EQ(r->relinked, 5);
    // go() takes the record's position in the table, not its id: record 1 holds id 7 and record 2
    // holds id 8.
    ASSERT_TRUE(object.go(1).ok());
    EXPECT_EQ(text(object, "image1"), moved.filePath("front.jpg"));
    EXPECT_EQ(text(object, "image2"), "/old/photos/lost.jpg");  // not found: kept
    // The name is matched without regard to case, but the link takes the spelling found on disk,
    // which matters on a case-sensitive file system.
    EXPECT_EQ(text(object, "image4"), moved.filePath("SIDE.JPG"));
    ASSERT_TRUE(object.go(2).ok());
    EXPECT_EQ(text(object, "image6"), moved.filePath("back.jpg"));
    ASSERT_TRUE(tree.open.table("comparable")->go(1).ok());
    EXPECT_EQ(text(*tree.open.table("comparable"), "image"), moved.filePath("comp.png"));
    ASSERT_TRUE(tree.open.table("appraisalimages")->go(1).ok());
    EXPECT_EQ(text(*tree.open.table("appraisalimages"), "image_loc"), moved.filePath("more.jpg"));

    ASSERT_EQ(r->notFound.size(), 2u);
    EXPECT_EQ(r->notFound[0].id, "7");
    // For an object, loc is the number of the image field, here image2. The addendum entry below
    // has a single image_loc field and reports "NA".
    EXPECT_EQ(r->notFound[0].loc, "2");
    EXPECT_EQ(r->notFound[0].filename, "lost.jpg");
    // The leading space is part of the expected text; the addendum message has none.
    EXPECT_EQ(r->notFound[0].message, " Object image file not found in new folder");
    EXPECT_EQ(r->notFound[1].id, "3");
    EXPECT_EQ(r->notFound[1].loc, "NA");
    EXPECT_EQ(r->notFound[1].message, "Addendum image file not found in new folder");
    EXPECT_TRUE(tree.ui.texts().contains("Starting object images....."));
    EXPECT_TRUE(tree.ui.texts().contains("Relinking of object images complete....."));

    // A folder that is not there changes nothing.
    EXPECT_FALSE(images::relinkImages(tree.open, moved.filePath("nowhere"), tree.ui).ok());
}

TEST(ImageTools, CopyingImagesLeavesMissingAndExistingFilesWhereTheyWere)
{
    NewAppraisalTree tree("CopyImages");
    QTemporaryDir from, to;
    const QString a = marked(from.filePath("a.jpg"), 4, 4);
    const QString b = marked(from.filePath("b.jpg"), 4, 4);
    // Made 8 by 8 against the source's 4 by 4, so the size alone tells later whether it was
    // overwritten.
    marked(to.filePath("b.jpg"), 8, 8);  // the target already holds a b.jpg
    xbase::Table &object = *tree.open.table("object");
    ASSERT_TRUE(store::RecordWriter(object)
                    .integer("id", 1)
                    .text("image1", a)
                    .text("image2", b)
                    .text("image3", from.filePath("gone.jpg"))
                    .append()
                    .ok());
    tree.ui.clear();
    auto r = images::copyImages(tree.open, to.path() + "/", tree.ui);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->copied, 1);
    EXPECT_EQ(r->existing, 1);
    EXPECT_EQ(r->missing, 1);
    ASSERT_TRUE(object.go(1).ok());
    EXPECT_EQ(text(object, "image1"), to.filePath("a.jpg"));
    // Only a link whose file was really copied moves to the target; the existing and the missing
    // one keep their old paths.
    EXPECT_EQ(text(object, "image2"), b);
    EXPECT_EQ(text(object, "image3"), from.filePath("gone.jpg"));
    EXPECT_TRUE(QFile::exists(a));                                // a copy: the original stays
    EXPECT_EQ(QImage(to.filePath("b.jpg")).size(), QSize(8, 8));  // not overwritten
    // The whole list is compared: one text for b.jpg, then one for gone.jpg, and none for the
    // successful copy.
    EXPECT_EQ(tree.ui.texts(), (QStringList{"The file already exists in the target folder....",
                                            "Image file missing from object"}));
    // The link to gone.jpg counts too, so this is the number of filled links, not of files on
    // disk.
    EXPECT_EQ(images::countAllImages(tree.open), 3);
}

TEST(ImageTools, CopyingAFolderRefusesItsOwnSubfoldersAndKeepsWhatTheTargetHolds)
{
    QTemporaryDir tmp;
    QDir root(tmp.path());
    ASSERT_TRUE(root.mkpath("photos/estate/room1"));
    marked(root.filePath("photos/a.jpg"), 4, 4);
    marked(root.filePath("photos/estate/room1/b.jpg"), 4, 4);
    ASSERT_TRUE(QFile::link(root.filePath("photos/a.jpg"), root.filePath("photos/link.jpg")));

    // The folder itself, a folder two levels down, and a subfolder written with a trailing slash.
    // The source has a trailing slash as well, so the check must not depend on how the paths are
    // spelled.
    for (const QString &inside :
         {root.filePath("photos"), root.filePath("photos/estate/room1"), root.filePath("photos/estate/")}) {
        auto refused = images::copyFolder(root.filePath("photos/"), inside);
        ASSERT_FALSE(refused.ok()) << inside.toStdString();
        EXPECT_EQ(refused.error().code, xbase::Err::InvalidArgument);
    }
    // A refusal must come before any folder is created.
    EXPECT_FALSE(QDir(root.filePath("photos/estate/room1/photos")).exists());

    // The copy goes into a folder named after the source inside the target, so backup/photos is
    // made beforehand to force a meeting of two a.jpg files.
    ASSERT_TRUE(root.mkpath("backup/photos"));
    marked(root.filePath("backup/photos/a.jpg"), 9, 9);
    auto r = images::copyFolder(root.filePath("photos"), root.filePath("backup/"));
    ASSERT_TRUE(r.ok());
    // Only room1/b.jpg is new; a.jpg is counted as kept because the target's 9 by 9 picture stays.
    EXPECT_EQ(r->files, 1);
    EXPECT_EQ(r->kept, 1);
    EXPECT_EQ(r->skipped, 1);  // the link
    EXPECT_TRUE(QFile::exists(root.filePath("backup/photos/estate/room1/b.jpg")));
    EXPECT_EQ(QImage(root.filePath("backup/photos/a.jpg")).size(), QSize(9, 9));
    EXPECT_FALSE(QFileInfo::exists(root.filePath("backup/photos/link.jpg")));
    EXPECT_EQ(images::withoutTrailingSeparator("/a/b//"), "/a/b");
    // The root keeps its separator, as stripping it would leave an empty path.
    EXPECT_EQ(images::withoutTrailingSeparator("/"), "/");
}

TEST(ImageTools, OnlyPicturesDocumentsAndMediaGoToTheDesktop)
{
    QTemporaryDir tmp;
    // The file closes when the lambda returns, so its content is on disk before the checks read
    // it.
    auto write = [&](const QString &name, const QByteArray &content) {
        QFile f(tmp.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return tmp.filePath(name);
    };
    const QString photo = marked(tmp.filePath("photo.jpg"), 4, 4);
    // Borrows the bytes of a real program, so the test needs a system that has /bin/true.
    QFile elf("/bin/true");
    ASSERT_TRUE(elf.open(QIODevice::ReadOnly));
    // Suffix and content both count: .jpg and .txt files pass in the first rows, yet holiday.jpg
    // and readme.txt are refused for what they contain.
    const struct {
        QString path;
        bool open;
    } cases[] = {
        {photo, true},
        {write("letter.pdf", "%PDF-1.4\n"), true},
        {write("notes.txt", "Bought at auction in 1998.\n"), true},
        {write("visit.wav", "RIFF\0\0\0\0WAVE"), true},
        {write("run.sh", "#!/bin/sh\necho hi\n"), false},
        {write("launcher.desktop", "[Desktop Entry]\nExec=rm -rf ~\n"), false},
        {write("setup.exe", "MZ"), false},
        {write("holiday.jpg", elf.readAll()), false},  // a program named like a picture
        {write("readme.txt", "#!/bin/sh\nrm -rf ~\n"), false},
    };
    for (const auto &c : cases) EXPECT_EQ(images::isOpenableFile(c.path), c.open) << c.path.toStdString();
    platform::ScriptedUi ui;
    EXPECT_FALSE(images::openWithDesktop(tmp.filePath("run.sh"), ui));
    // Must hold before the text is read by index; the refusal gives the user exactly one message.
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].contains("never programs or scripts"));
}
