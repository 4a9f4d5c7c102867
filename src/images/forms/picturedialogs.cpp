/*
 * Two dialogs for picture files. The chooser lists a folder with blank icons at once, then fills
 * in thumbnails from a timer; activating an entry enters a folder or ends the dialog with the
 * picture's path. The viewer shows one picture scaled to its window and decodes it again after
 * resizing. In the chooser the list items carry the state: the full path under Qt::UserRole and a
 * folder flag under the role after it, which the preview, the thumbnail loader and pick() rely on.
 */
#include "images/forms/picturedialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "images/images.h"
#include "images/pictures.h"

namespace images {

namespace {

// Side of a thumbnail in pixels, shared by the list icons, the placeholder and the thumbnail
// request so that they fit each other.
constexpr int kThumb = 96;

// The frame shown until the real thumbnail is ready, and kept for a file that gives no image.
QIcon blankIcon(QWidget *w)
{
    QPixmap p(kThumb, kThumb);
    p.fill(w->palette().color(QPalette::Base));
    QPainter painter(&p);
    painter.setPen(QColor(200, 200, 200));
    // A one pixel pen draws one pixel past the given width: from 4 with a width of 87 the outline
    // ends at 91, which leaves four pixels free on both sides of the 96.
    painter.drawRect(4, 4, kThumb - 9, kThumb - 9);
    return QIcon(p);
}

}  // namespace

PictureDialog::PictureDialog(const QString &title, const QString &folder, const QString &button,
                             QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *up = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogToParent), QString(), this);
    up->setToolTip(QStringLiteral("Up one folder"));
    auto *home = new QPushButton(style()->standardIcon(QStyle::SP_DirHomeIcon), QString(), this);
    home->setToolTip(QStringLiteral("Home folder"));
    path_ = new QLineEdit(this);
    top->addWidget(up);
    top->addWidget(home);
    top->addWidget(path_, 1);
    lay->addLayout(top);
    auto *body = new QHBoxLayout;
    list_ = new QListWidget(this);
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(kThumb, kThumb));
    // Cells of 124 by 132: the space beyond the icon's 96 holds the margin and the wrapped file
    // name.
    list_->setGridSize(QSize(kThumb + 28, kThumb + 36));
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setWordWrap(true);
    // With one size for the items the view need not measure them one by one, which counts in large
    // folders.
    list_->setUniformItemSizes(true);
    body->addWidget(list_, 1);
    auto *side = new QVBoxLayout;
    preview_ = new QLabel(this);
    preview_->setFixedSize(240, 200);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::StyledPanel);
    info_ = new QLabel(this);
    info_->setWordWrap(true);
    info_->setFixedWidth(240);
    side->addWidget(preview_);
    side->addWidget(info_);
    side->addStretch();
    body->addLayout(side);
    lay->addLayout(body, 1);
    auto *buttons = new QHBoxLayout;
    auto *attach = new QPushButton(button.isEmpty() ? QStringLiteral("Attach") : button, this);
    attach->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(attach);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    loader_ = new QTimer(this);
    // An interval of 0 fires when the event loop has no other events waiting, so the dialog still
    // answers clicks while thumbnails load.
    loader_->setInterval(0);
    connect(loader_, &QTimer::timeout, this, &PictureDialog::loadSomeThumbnails);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(attach, &QPushButton::clicked, this, &PictureDialog::pick);
    connect(up, &QPushButton::clicked, this, [this] {
        QDir d(folder_);
        // cdUp fails at the root, and the list then stays as it is.
        if (d.cdUp()) showFolder(d.absolutePath());
    });
    connect(home, &QPushButton::clicked, this, [this] { showFolder(QDir::homePath()); });
    // A typed folder is opened and a typed file is chosen at once, without the list; text that
    // names neither is ignored.
    connect(path_, &QLineEdit::returnPressed, this, [this] {
        const QFileInfo fi(path_->text().trimmed());
        if (fi.isDir())
            showFolder(fi.absoluteFilePath());
        else if (fi.isFile()) {
            chosen_ = fi.absoluteFilePath();
            accept();
        }
    });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem *) { pick(); });
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        preview_->clear();
        info_->clear();
        // The item is null when the list has no current entry, as after it is cleared. Folders get
        // no preview either.
        if (!item || item->data(Qt::UserRole + 1).toBool()) return;
        const QString path = item->data(Qt::UserRole).toString();
        // Four pixels less each way keep the picture inside the label's frame.
        const QImage img = ThumbnailCache::load(path, preview_->size() - QSize(4, 4));
        if (!img.isNull()) preview_->setPixmap(QPixmap::fromImage(img));
        // img is already reduced, so the true size is asked from the reader. The file size below
        // is a whole division: 2560000 bytes show as 2500 KB.
        const QSize full = QImageReader(path).size();
        info_->setText(QStringLiteral("%1\n%2 x %3, %4 KB")
                           .arg(QFileInfo(path).fileName())
                           .arg(full.width())
                           .arg(full.height())
                           .arg(QFileInfo(path).size() / 1024));
    });
    resize(900, 600);
    // Comes last because it fills the widgets and starts the timer made above.
    showFolder(folder);
}

void PictureDialog::showFolder(const QString &folder)
{
    // Made absolute, so the path box, the item paths and the step up do not depend on how the
    // folder was given. An empty name means the working directory.
    folder_ = QDir(folder).absolutePath();
    path_->setText(folder_);
    list_->clear();
    const QDir dir(folder_);
    const QIcon dirIcon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const QString &d : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto *item = new QListWidgetItem(dirIcon, d, list_);
        item->setData(Qt::UserRole, dir.filePath(d));
        item->setData(Qt::UserRole + 1, true);
    }
    const QIcon blank = blankIcon(this);
    for (const QString &f : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        // The test goes by the file's name; webp is let in here beside the types isPictureFile
        // knows.
        if (!isPictureFile(f) &&
            QFileInfo(f).suffix().compare(QLatin1String("webp"), Qt::CaseInsensitive) != 0)
            continue;
        auto *item = new QListWidgetItem(blank, f, list_);
        item->setData(Qt::UserRole, dir.filePath(f));
        item->setData(Qt::UserRole + 1, false);
    }
    // The thumbnails come a few at a time, so a folder of large photographs opens at once.
    nextThumbnail_ = 0;
    // Starting again from item 0 drops what was left to load of the previous folder, whose items
    // are already deleted.
    loader_->start();
}

// Handles up to four pictures a call and passes over folders without counting them. With 3 folders
// and 6 pictures the first call covers items 0 to 6; the second covers 7 and 8 and stops the
// timer. The index moves on even when a picture gives no image, so that file is not tried again in
// this pass.
void PictureDialog::loadSomeThumbnails()
{
    for (int n = 0; n < 4 && nextThumbnail_ < list_->count(); ++nextThumbnail_) {
        QListWidgetItem *item = list_->item(nextThumbnail_);
        if (item->data(Qt::UserRole + 1).toBool()) continue;
        const QImage img = thumbnails().get(item->data(Qt::UserRole).toString(), QSize(kThumb, kThumb));
        if (!img.isNull()) item->setIcon(QIcon(QPixmap::fromImage(img)));
        ++n;
    }
    if (nextThumbnail_ >= list_->count()) loader_->stop();
}

// Serves the Attach button as well as activation, so Attach on a folder opens it instead of
// choosing it. chosen_ is set before accept() because choose() reads it once exec() returns.
void PictureDialog::pick()
{
    QListWidgetItem *item = list_->currentItem();
    if (!item) return;
    if (item->data(Qt::UserRole + 1).toBool()) {
        showFolder(item->data(Qt::UserRole).toString());
        return;
    }
    chosen_ = item->data(Qt::UserRole).toString();
    accept();
}

// Blocks until the dialog is closed; nullopt stands for Cancel as well as for an empty choice.
std::optional<QString> PictureDialog::choose(QWidget *parent, const QString &title, const QString &folder,
                                             const QString &button)
{
    PictureDialog d(title, folder, button, parent);
    if (d.exec() != QDialog::Accepted || d.chosen().isEmpty()) return std::nullopt;
    return d.chosen();
}

// ---- viewer

PictureViewer::PictureViewer(const QString &path, const QString &caption, QWidget *parent)
    : QDialog(parent), path_(path.trimmed())
{
    setWindowTitle(caption.trimmed().isEmpty() ? fileNamePart(path) : caption.trimmed());
    auto *lay = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setMinimumSize(200, 150);
    // Ignored keeps the pixmap's own size out of the layout, so the window decides how large the
    // picture is and not the other way round.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    lay->addWidget(label_, 1);
    auto *hint = new QLabel(
        QStringLiteral("You can resize this window by dragging the right lower corner and the image will "
                       "enlarge."),
        this);
    hint->setStyleSheet(QStringLiteral("color: rgb(90,90,90)"));
    lay->addWidget(hint);
    // Decoded again at the new size once the window stops changing.
    refit_ = new QTimer(this);
    refit_->setSingleShot(true);
    refit_->setInterval(60);
    connect(refit_, &QTimer::timeout, this, &PictureViewer::fit);
    resize(900, 700);
}

void PictureViewer::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // Starting a timer that is already running begins its 60 ms anew, so a burst of resize events
    // ends in one decode.
    refit_->start();
}

void PictureViewer::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Fits at once instead of waiting for the timer, so the window does not open empty.
    fit();
}

void PictureViewer::mousePressEvent(QMouseEvent *e)
{
    QDialog::mousePressEvent(e);
    accept();  // a click anywhere closes it
}

void PictureViewer::fit()
{
    // Decoded at the size it is shown (a large photograph is not read whole).
    QImage image = ThumbnailCache::load(path_, label_->size());
    // Enlarged when both sides are smaller than the label: 400 by 200 in a label of 800 by 600
    // becomes 800 by 400. If one side already fills the label there is no room to grow.
    if (!image.isNull() && image.width() < label_->width() && image.height() < label_->height())
        image = image.scaled(label_->size(), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);  // a small one is stretched too
    // The text takes the picture's place; a later fit() tries the file again.
    if (image.isNull()) {
        label_->setPixmap(QPixmap());
        label_->setText(kMissing);
        return;
    }
    label_->setPixmap(QPixmap::fromImage(image));
}

}  // namespace images
