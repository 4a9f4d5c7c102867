#include <gtest/gtest.h>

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

#include "appraisals/open.h"
#include "images/forms/imagepages.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "workspace/forms/workspaceform.h"
#include "objects/forms/objectspage.h"

namespace fs = std::filesystem;

namespace {

QString photo(const QTemporaryDir &dir, const QString &name, QColor colour)
{
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Sans"), 48));
    p.drawText(img.rect(), Qt::AlignCenter, name);
    p.end();
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path));
    return path;
}

void drop(images::PictureSlot *target, const QStringList &files) { target->dropFiles(files); }

void shot(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (!dir.isEmpty()) w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

}  // namespace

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
    page.subPages()->setCurrentIndex(2);
    auto *pictures = static_cast<images::ObjectImagesPage *>(page.subPages()->currentWidget());

    const QString front = photo(pics, "front.jpg", QColor(120, 70, 40)), back = photo(pics, "back.jpg", QColor(40, 70, 120));
    ui.answer(std::optional<QString>(front));
    pictures->attach(2);
    drop(pictures->slot(3), {back, front});  // only the first of the dropped files counts
    drop(pictures->slot(4), {pics.filePath("notes.txt")});  // not a picture: nothing happens
    xbase::Table &t = page.editor().table();
    store::RecordReader r(t);
    EXPECT_EQ(r.text("image2").value(), front);
    EXPECT_EQ(r.text("image3").value(), back);
    EXPECT_EQ(r.text("image4").value(), "");
    pictures->swap(2, 3);
    EXPECT_EQ(r.text("image2").value(), back);
    EXPECT_EQ(r.text("image3").value(), front);
    EXPECT_FALSE(pictures->slot(2)->missing());
    ASSERT_TRUE(store::RecordWriter(t).text("image5", "C:\\Photos\\gone.jpg").replace().ok());
    pictures->load();
    EXPECT_TRUE(pictures->slot(5)->missing());  // a Windows path shows as missing until relinked
    pictures->remove(3);
    EXPECT_EQ(r.text("image3").value(), "");
    shot(form, "object-images");

    // More Images: a bulk load, then a link to an object.
    form.pageButton(5)->click();
    auto *more = qobject_cast<images::MoreImagesPage *>(form.findChild<images::MoreImagesPage *>());
    ASSERT_NE(more, nullptr);
    const int before = more->list()->rowCount();
    ui.answer(std::optional<QString>(pics.path()));
    ui.answer(platform::Answer::Yes);
    more->bulkLoad();
    EXPECT_EQ(more->list()->rowCount(), before + 2);
    EXPECT_TRUE(ui.shown("2 Images loaded into More Images screen...."));
    shot(form, "more-images");
}
