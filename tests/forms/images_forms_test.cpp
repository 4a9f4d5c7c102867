/*
 * Drives the picture and media forms against a freshly installed workspace in a temporary folder,
 * with the Sample appraisal open and a scripted user interface giving the answers. A test queues
 * its answers first, then calls a page method or clicks a button, then checks record fields, files
 * on disk or collected messages. Forms and tests work on the same open tables, so a test notes a
 * record number and goes back to it before reading. Steps within a test build on earlier ones and
 * cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <QLabel>
#include "appraisals/open.h"
#include "images/forms/imagepages.h"
#include "images/forms/imagetools.h"
#include "images/forms/mediaplayer.h"
#include "images/reports.h"
#include "images/tools.h"
#include "objects/forms/objectspage.h"
#include "platform/scripted_ui.h"
#include "reports/builtin.h"
#include "store/install.h"
#include "store/record.h"
#include "workspace/forms/workspaceform.h"

namespace fs = std::filesystem;

namespace {

// The name is painted across the picture so that a screenshot shows which file a slot holds. The
// 640 by 480 size is relied on later, where the crop and rotation results are worked out from it.
QString photo(const QTemporaryDir &dir, const QString &name, QColor colour)
{
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Sans"), 48));
    p.drawText(img.rect(), Qt::AlignCenter, name);
    // Ends the painting so that the drawing is complete before the image is saved.
    p.end();
    const QString path = dir.filePath(name);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a path cannot do.
    EXPECT_TRUE(img.save(path));
    return path;
}

// Hands the paths straight to the slot without building a drag event. Answers to whatever the slot
// asks must be queued before the call.
void drop(images::PictureSlot *target, const QStringList &files)
{
    target->dropFiles(files);
}

void shot(QWidget &w, const char *name)
{
    // Without a folder in this variable no screenshot is written, and the checks run the same
    // either way.
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

}  // namespace

// Follows one object's picture slots through attaching, dropping, swapping and removing, then
// loads a folder into More Images. The record's image fields are the measure of each step.
TEST(ImagePages, AttachCaptionSwapDropAndMorePictures)
{
    QTemporaryDir tmp, pics;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    appraisals::OpenAppraisal open;
    ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", false, ui, open).ok());
    workspace::WorkspaceForm form(open, "Pat Example", root, ui);
    form.show();
    form.pageButton(3)->click();
    objects::ObjectsPage &page = *form.objectsPage();
    // The cast below relies on the tab at index 2 being the pictures page.
    page.subPages()->setCurrentIndex(2);
    auto *pictures = static_cast<images::ObjectImagesPage *>(page.subPages()->currentWidget());

    const QString front = photo(pics, "front.jpg", QColor(120, 70, 40)),
                  back = photo(pics, "back.jpg", QColor(40, 70, 120));
    // Offered a copy in the appraisal's picture folder, the pictures stay linked where they lie.
    ui.answer(std::optional<QString>(front));
    // Answers are used in the order queued: the path above goes to the file question, this No to
    // the offer of a copy.
    ui.answer(platform::Answer::No);
    pictures->attach(2);
    ui.answer(platform::Answer::No);
    drop(pictures->slot(3), {back, front});                 // only the first of the dropped files counts
    drop(pictures->slot(4), {pics.filePath("notes.txt")});  // not a picture: nothing happens
    xbase::Table &t = page.editor().table();
    // One reader serves the whole test; it sees each later write because it reads the table's
    // current record.
    store::RecordReader r(t);
    EXPECT_EQ(r.text("image2").value(), front);
    EXPECT_EQ(r.text("image3").value(), back);
    EXPECT_EQ(r.text("image4").value(), "");
    pictures->swap(2, 3);
    EXPECT_EQ(r.text("image2").value(), back);
    EXPECT_EQ(r.text("image3").value(), front);
    EXPECT_FALSE(pictures->slot(2)->missing());
    // Written straight to the table, behind the page's back, so the page has to load again before
    // slot 5 shows it.
    ASSERT_TRUE(store::RecordWriter(t).text("image5", "C:\\Photos\\gone.jpg").replace().ok());
    pictures->load();
    EXPECT_TRUE(pictures->slot(5)->missing());  // a Windows path shows as missing until relinked
    pictures->remove(3);
    EXPECT_EQ(r.text("image3").value(), "");
    // Copied in when the user says so: the slot names the copy, in the appraisal's picture folder.
    ui.answer(platform::Answer::Yes);
    drop(pictures->slot(6), {front});
    const QString copy = r.text("image6").value().trimmed();
    EXPECT_NE(copy, front);
    // Canonical paths are compared because the stored folder may be spelled differently or reached
    // through a link.
    EXPECT_EQ(QFileInfo(copy).canonicalPath(),
              QDir(store::firstRecordText(open.table("preferences"), "img_loc").trimmed()).canonicalPath());
    EXPECT_TRUE(QFileInfo(copy).isFile());
    // A picture over the size asks its question once, not once per check.
    QImage large(2100, 40, QImage::Format_RGB32);
    large.fill(Qt::gray);
    // A folder of its own keeps this file out of the bulk load below, which expects to find just
    // front.jpg and back.jpg in the other one.
    QTemporaryDir elsewhere;
    const QString wide = elsewhere.filePath("wide.jpg");
    ASSERT_TRUE(large.save(wide));
    // Drops the messages so far, so that the count below covers this attach alone.
    ui.clear();
    ui.answer(std::optional<QString>(wide));
    ui.answer(platform::Answer::No);  // the size question: its OK (Yes would store a reduced copy)
    ui.answer(platform::Answer::No);  // linked where it lies
    pictures->attach(4);
    EXPECT_EQ(r.text("image4").value().trimmed(), wide);
    EXPECT_EQ(ui.texts().filter("which is larger than the recommended").size(), 1)
        << ui.texts().join(" | ").toStdString();
    shot(form, "object-images");

    // More Images: a bulk load, then a link to an object.
    form.pageButton(5)->click();
    auto *more = qobject_cast<images::MoreImagesPage *>(form.findChild<images::MoreImagesPage *>());
    ASSERT_NE(more, nullptr);
    // The sample may already hold pictures, so the load is measured as a difference.
    const int before = more->list()->rowCount();
    ui.answer(std::optional<QString>(pics.path()));
    ui.answer(platform::Answer::Yes);
    more->bulkLoad();
    EXPECT_EQ(more->list()->rowCount(), before + 2);
    EXPECT_TRUE(ui.shown("2 Images loaded into More Images screen...."));
    shot(form, "more-images");
}

// Takes one picture file through viewing, cropping, rotating and relinking, with the link, browse,
// copy and media forms tried along the way. The file on disk changes as it goes: 640 by 480, then
// 320 by 480, then 480 by 320, then moved to another folder.
TEST(ImagePages, ViewerImageMgrLinksAndTheMenuForms)
{
    QTemporaryDir tmp, pics, moved;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    appraisals::OpenAppraisal open;
    ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", false, ui, open).ok());
    xbase::Table &object = *open.table("object");
    ASSERT_TRUE(object.goTop().ok());
    // Kept because forms opened later can move the table to another record.
    const std::uint32_t chair = object.recno();
    const QString front = photo(pics, "front.jpg", QColor(120, 70, 40));
    // Sets all six slots, whatever the sample held: slot 1 has a real file, slot 2 names one that
    // does not exist, and the rest are empty. The later checks depend on these three cases.
    ASSERT_TRUE(store::RecordWriter(object)
                    .text("image1", front)
                    .text("image1c", "Front of the chair")
                    .text("image2", "/nowhere/back.jpg")
                    .text("image3", "")
                    .text("image4", "")
                    .text("image5", "")
                    .text("image6", "")
                    .replace()
                    .ok());

    // The viewer goes round the six slots, empty ones included.
    auto *viewer = images::ObjectPictureViewer::showFor(open, ui, 1, nullptr);
    EXPECT_TRUE(viewer->windowTitle().startsWith("View Images for Object "));
    EXPECT_EQ(viewer->label(), "Image # 1");
    // From 1 back to 6, then forward twice: 6 to 1, 1 to 2.
    viewer->previous();
    EXPECT_EQ(viewer->label(), "Image # 6");
    viewer->next();
    viewer->next();
    EXPECT_EQ(viewer->label(), "Image # 2");
    // One viewer: showing another slot brings the same one forward.
    EXPECT_EQ(images::ObjectPictureViewer::showFor(open, ui, 1, nullptr), viewer);
    viewer->zoomIn();
    EXPECT_GT(viewer->zoom(), 0);
    viewer->fitToWindow();
    shot(*viewer, "picture-viewer");
    // Crop to the left half, through the viewer.
    viewer->setSelection(QRect(0, 0, 320, 480));
    ui.answer(platform::Answer::Yes);
    // The viewer lives on this thread, so the call runs at once and the crop's question meets the
    // Yes queued above.
    QMetaObject::invokeMethod(viewer, [viewer] {
        for (QPushButton *b : viewer->findChildren<QPushButton *>())
            if (b->text() == "Crop") b->click();
    });
    QCoreApplication::processEvents();
    // Loaded again from disk, which shows that the crop replaced the file itself.
    EXPECT_EQ(QImage(front).size(), QSize(320, 480));
    viewer->close();
    QCoreApplication::processEvents();

    // Picture links: the missing one offers to attach again.
    std::vector<int> attached;
    images::ImageLinksForm links(open, [&](int slot) { attached.push_back(slot); });
    EXPECT_EQ(links.status(1)->text(), "File OK");
    EXPECT_EQ(links.status(2)->text(), "File Not Found");
    links.status(1)->click();
    links.status(2)->click();
    // Slot 1 was clicked too, but its file is there, so the callback ran for slot 2 alone.
    EXPECT_EQ(attached, std::vector<int>{2});
    shot(links, "image-links");

    // Rotating and editing an empty slot say so.
    ui.clear();
    // Slot 3 is empty and slot 2 has a path without a file; both refuse, each with its own
    // message.
    EXPECT_FALSE(images::rotateSlotPicture(open, 3, ui));
    EXPECT_FALSE(images::rotateSlotPicture(open, 2, ui));
    images::editSlotPicture(open, 3, ui);
    EXPECT_EQ(ui.texts(), (QStringList{"No image file attached to rotate", "Image file to rotate not found",
                                       "No image to edit....."}));
    EXPECT_TRUE(images::rotateSlotPicture(open, 1, ui));
    // The cropped 320 by 480 picture turned on its side.
    EXPECT_EQ(QImage(front).size(), QSize(480, 320));

    // Browsing the more pictures: "Next Image" from the last goes round to the first; a caption edited in the
    // grid is kept.
    {
        xbase::Table &more = *open.table("appraisalimages");
        ASSERT_TRUE(images::addImage(more, "Sample", front).ok());
        images::BrowseImagesForm browse(open, ui);
        // With a single row, going round to the first would look the same as staying put.
        ASSERT_GE(browse.grid()->rowCount(), 2);
        browse.step(2);
        EXPECT_EQ(browse.grid()->currentRow(), browse.grid()->rowCount() - 1);
        EXPECT_EQ(browse.grid()->item(browse.grid()->currentRow(), 1)->text(), "Not Linked");
        browse.step(1);
        EXPECT_EQ(browse.grid()->currentRow(), 0);
        browse.grid()->item(0, 0)->setText("The residence from the street");
        // The cell carries its record number, which leads from the grid row to the record that
        // should hold the new caption.
        const std::uint32_t rec = browse.grid()->item(0, 0)->data(Qt::UserRole).toUInt();
        ASSERT_TRUE(more.go(rec).ok());
        EXPECT_EQ(store::RecordReader(more).text("caption").value(), "The residence from the street");
        shot(browse, "browse-images");
    }

    // Image Mgr: moving in the list shows that object's pictures.
    workspace::WorkspaceForm form(open, "Pat Example", root, ui);
    form.resize(1100, 720);
    form.show();
    form.pageButton(4)->click();
    auto *mgr = form.findChild<images::ImageManagerPage *>();
    ASSERT_NE(mgr, nullptr);
    ASSERT_GT(mgr->list()->rowCount(), 1);
    int chairRow = -1;
    for (int row = 0; row < mgr->list()->rowCount(); ++row)
        if (mgr->list()->item(row, 0)->data(Qt::UserRole).toUInt() == chair) chairRow = row;
    ASSERT_GE(chairRow, 0);
    // Moves to a different row first, so that selecting the chair afterwards is a real change of
    // row and has to reload the pictures.
    mgr->list()->selectRow(chairRow == 0 ? 1 : 0);
    EXPECT_NE(mgr->pictures()->slot(1)->path(), front);
    mgr->list()->selectRow(chairRow);
    EXPECT_EQ(mgr->pictures()->slot(1)->path(), front);
    EXPECT_TRUE(mgr->pictures()->slot(2)->missing());
    shot(form, "image-manager");

    // Relinking after the pictures moved: the one left behind is offered as a report.
    QFile::rename(front, moved.filePath("front.jpg"));
    images::RelinkImagesForm relink(open, root, ui);
    relink.setFolder(moved.path());
    ui.clear();
    // Declines the report: back.jpg from slot 2 is not in the new folder either, so the question
    // is bound to come.
    ui.answer(platform::Answer::No);
    relink.go();
    EXPECT_TRUE(ui.shown("Some images were not relinked. Do you wish to preview a report of these?"));
    ASSERT_TRUE(object.go(chair).ok());
    EXPECT_EQ(store::RecordReader(object).text("image1").value().trimmed(), moved.filePath("front.jpg"));
    shot(relink, "relink-images");
    // The report of what was not found prints.
    const std::vector<images::FolderChange> notFound{
        {"1", "2", "back.jpg", " Object image file not found in new folder"}};
    auto report = images::folderErrorReport(root / "reports", notFound, moved.path());
    ASSERT_TRUE(report.ok()) << report.error().text();
    EXPECT_EQ(report->pages.size(), 1u);
    auto sheets = images::imageIndexSheets(root / "reports", 5, "Pat Example", 3);
    ASSERT_TRUE(sheets.ok()) << sheets.error().text();
    EXPECT_EQ(sheets->pages.size(), 3u);

    // Copying a folder into its own subfolder is refused with a message.
    images::CopyFolderForm copy(ui, pics.path());
    copy.setFolders(pics.path(), pics.path() + "/below");
    // The subfolder is made before the copy starts, so the refusal is about the nesting and not
    // about an absent target.
    QDir(pics.path()).mkdir("below");
    ui.clear();
    copy.copy();
    ASSERT_EQ(ui.texts().size(), 2);
    EXPECT_TRUE(ui.texts()[1].contains("a folder cannot be copied into itself"));
    shot(copy, "copy-folder");

    // The sound or video file of the object.
    images::MediaPlayerForm media(open, ui);
    // No such sound file is created; attaching is expected to accept and show the path all the
    // same.
    ui.answer(std::optional<QString>(pics.filePath("tick.wav")));
    media.attach();
    EXPECT_EQ(media.info()->text(), "Media file " + pics.filePath("tick.wav") +
                                        " is attached to this item, click Play to play the media");
    ui.clear();
    media.detach();
    EXPECT_EQ(ui.texts(), QStringList{images::kMediaDetaching});
    EXPECT_EQ(images::mediaPath(open), "");
    shot(media, "media-player");
}

// Checks that the report button answers with a message when there is nothing to print.
TEST(ImagePages, AMoreImagesReportWithNoImagesSaysSo)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    appraisals::OpenAppraisal open;
    ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", false, ui, open).ok());
    xbase::Table &more = *open.table("appraisalimages");
    // Record numbers start at 1. The records are marked deleted, not taken out, so the page has to
    // pass over marked ones to find itself empty.
    for (std::uint32_t r = 1; r <= more.recordCount(); ++r)
        if (more.go(r).ok()) (void)more.markDeleted();
    images::MoreImagesPage page(open, "appraisalimages", ui, "Pat");
    for (QPushButton *b : page.findChildren<QPushButton *>())
        if (b->text() == "Preview Images Report") b->click();
    // The whole list is compared, so any further message or question text would fail the test.
    EXPECT_EQ(ui.texts(), QStringList{"No Images to Print"});
}
