/*
 * Gives the user the tools for an appraisal's picture files: an enlarged viewer that zooms,
 * rotates, crops and resizes, a manager that lists the objects beside their six pictures, and
 * dialogs to mend links, browse, relink, copy and print index sheets. Object pictures are read
 * through the current record of the shared "object" table, so moving that table's cursor changes
 * what the viewer and the link list show at their next refresh. Changes to a picture go to its
 * file first; the viewer then redraws and emits pictureChanged. Failures come back as results and
 * are shown through the platform ui. addImageCommands, at the end, ties four of the dialogs to
 * commands.
 */
#include "images/forms/imagetools.h"
#include "images/reports.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "images/forms/imagepages.h"
#include "images/images.h"
#include "images/pictures.h"
#include "images/tools.h"
#include "reportengine/forms/previewwindow.h"
#include "shell/menus.h"
#include "store/record.h"
#include "xbase/table.h"

namespace images {

using xbase::Table;

namespace {

// Reads the field named after the slot from the current object record, so slot 3 reads "image3".
// An empty result means either no picture or no usable record: the table is absent, it stands
// before its first or past its last record, or the slot is outside 1 to 6. Callers treat all of
// these as an empty slot.
QString slotPath(appraisals::OpenAppraisal &open, int slot)
{
    Table *object = open.table("object");
    if (!object || object->eof() || object->bof() || slot < 1 || slot > 6) return {};
    return store::RecordReader(*object).text("image" + std::to_string(slot)).value_or({}).trimmed();
}

// The caption field is the picture field plus "c", so slot 3 reads "image3c". The slot is not
// range-checked here as it is in slotPath; showSlot clamps it to 1 to 6 before calling.
QString slotCaption(appraisals::OpenAppraisal &open, int slot)
{
    Table *object = open.table("object");
    if (!object || object->eof() || object->bof()) return {};
    return store::RecordReader(*object).text("image" + std::to_string(slot) + "c").value_or({}).trimmed();
}

void failed(platform::Ui &ui, const xbase::Error &e, const QString &title = QStringLiteral("Pictures"))
{
    ui.failure(e, title);
}

QPushButton *button(const QString &text, QWidget *parent, const QString &tip = {})
{
    auto *b = new QPushButton(text, parent);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// A folder line with its "Select ..." button.
QLineEdit *folderRow(QVBoxLayout *lay, QWidget *parent, const QString &buttonText, const QString &dialogTitle,
                     platform::Ui &ui, const QString &start)
{
    auto *row = new QHBoxLayout;
    auto *choose = button(buttonText, parent);
    auto *line = new QLineEdit(parent);
    line->setReadOnly(true);
    line->setMinimumWidth(360);
    row->addWidget(choose);
    row->addWidget(line, 1);
    lay->addLayout(row);
    // The dialog opens at the folder already chosen, or at start while the line is empty. A
    // cancelled dialog gives no folder and leaves the line as it was. The form is the context
    // object, so the connection ends with it, but ui is held by reference and must outlive the
    // form.
    QObject::connect(choose, &QPushButton::clicked, parent, [line, dialogTitle, &ui, start] {
        auto f = ui.folder(dialogTitle, line->text().isEmpty() ? start : line->text());
        if (f && !f->isEmpty()) line->setText(withoutTrailingSeparator(*f));
    });
    return line;
}

// Holds the one viewer shared by all callers. The viewer deletes itself on closing, and QPointer
// then turns null by itself, so showFor can tell that a new window is needed instead of using a
// dangling pointer.
QPointer<ObjectPictureViewer> &theViewer()
{
    static QPointer<ObjectPictureViewer> v;
    return v;
}

}  // namespace

// ---- slot actions

void editSlotPicture(appraisals::OpenAppraisal &open, int slot, platform::Ui &ui)
{
    // An empty slot and a link whose file is gone get different messages, since the first needs a
    // picture attached and the second a link mended. The picture program is started only when the
    // file exists.
    const QString path = slotPath(open, slot);
    if (path.isEmpty()) {
        ui.notice(kNoImageToEdit, 2);
        return;
    }
    if (!pictureExists(path)) {
        ui.message({kEditNotFound, QStringLiteral("Cannot find image"), platform::Icon::Exclamation,
                    platform::Buttons::Ok, 0, 0});
        return;
    }
    openWithDesktop(path, ui);
}

// Returns true only after the picture file itself was turned, so a caller can redraw and announce
// the change on true and do nothing on false. Every false return has already told the user why.
bool rotateSlotPicture(appraisals::OpenAppraisal &open, int slot, platform::Ui &ui)
{
    const QString path = slotPath(open, slot);
    if (path.isEmpty()) {
        ui.message({kNoImageToRotate, QStringLiteral("No image"), platform::Icon::Information,
                    platform::Buttons::Ok, 0, 3});
        return false;
    }
    if (!pictureExists(path)) {
        ui.message({kRotateNotFound, QStringLiteral("No image"), platform::Icon::Information,
                    platform::Buttons::Ok, 0, 3});
        return false;
    }
    if (auto st = rotatePicture(path); !st) {
        failed(ui, st.error());
        return false;
    }
    return true;
}

// Shows the user's own number when the preferences ask for it, otherwise the record's id, where an
// unreadable id shows as 0. Without a current object the title ends after its fixed words.
QString viewerCaption(appraisals::OpenAppraisal &open)
{
    Table *object = open.table("object");
    if (!object || object->eof() || object->bof()) return QStringLiteral("View Images for Object ");
    store::RecordReader r(*object);
    const bool own = store::firstRecordFlag(open.table("preferences"), "use_number");
    return QStringLiteral("View Images for Object ") +
           (own ? r.text("id_own").value_or({}).trimmed() : QString::number(r.integer("id").value_or(0)));
}

// ---- the viewer

ObjectPictureViewer *ObjectPictureViewer::current()
{
    // Null while no viewer is open, including after the user has closed it.
    return theViewer();
}

ObjectPictureViewer *ObjectPictureViewer::showFor(appraisals::OpenAppraisal &open, platform::Ui &ui, int slot,
                                                  QWidget *parent)
{
    // The viewer is created on the first call or after it was closed; otherwise the open window is
    // reused and moved to the wanted slot. Deleting on close is what empties the shared pointer,
    // so without that attribute a closed window would be kept and shown again.
    if (!theViewer()) {
        theViewer() = new ObjectPictureViewer(open, ui, parent);
        theViewer()->setAttribute(Qt::WA_DeleteOnClose);
    }
    ObjectPictureViewer *v = theViewer();
    // Set on every call, because the current object may have changed since the window was created.
    v->setWindowTitle(viewerCaption(open));
    v->showSlot(slot);
    v->show();
    v->raise();
    v->activateWindow();
    return v;
}

ObjectPictureViewer::ObjectPictureViewer(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), open_(open), ui_(ui)
{
    setWindowTitle(viewerCaption(open));
    setModal(false);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    // The label keeps the size render gives it, so a picture zoomed beyond the window gets scroll
    // bars instead of being squeezed into the viewport.
    scroll_->setWidgetResizable(false);
    picture_ = new QLabel;
    picture_->setAlignment(Qt::AlignCenter);
    // Mouse events on the label are handled in this dialog's eventFilter, which turns a drag into
    // the crop selection.
    picture_->installEventFilter(this);
    scroll_->setWidget(picture_);
    lay->addWidget(scroll_, 1);
    // The band is a child of the picture label, so its geometry is in the label's coordinates, the
    // same ones the mouse events carry, and it scrolls with the picture.
    band_ = new QRubberBand(QRubberBand::Rectangle, picture_);
    band_->hide();
    caption_ = new QLabel(this);
    caption_->setWordWrap(true);
    lay->addWidget(caption_);
    auto *row = new QHBoxLayout;
    number_ = new QLabel(this);
    number_->setStyleSheet(QStringLiteral("font-weight: bold"));
    row->addWidget(number_);
    row->addStretch();
    auto *zoomOutButton = button(QStringLiteral("-"), this, QStringLiteral("Zoom out"));
    auto *fit = button(QStringLiteral("Fit"), this, QStringLiteral("Fit the picture to the window"));
    auto *zoomInButton = button(QStringLiteral("+"), this, QStringLiteral("Zoom in"));
    auto *turn =
        button(QStringLiteral("Rotate"), this, QStringLiteral("Turn the picture a quarter clockwise"));
    cropButton_ = button(QStringLiteral("Crop"), this,
                         QStringLiteral("Drag over the picture to select the part to keep, then click Crop"));
    auto *size = button(QStringLiteral("Resize..."), this, QStringLiteral("Make the picture file smaller"));
    auto *prev = button(QStringLiteral("<< Previous"), this);
    auto *nextButton = button(QStringLiteral("Next >>"), this);
    auto *close = button(QStringLiteral("Close"), this);
    for (QPushButton *b :
         {zoomOutButton, fit, zoomInButton, turn, cropButton_, size, prev, nextButton, close})
        row->addWidget(b);
    lay->addLayout(row);
    connect(zoomOutButton, &QPushButton::clicked, this, &ObjectPictureViewer::zoomOut);
    connect(zoomInButton, &QPushButton::clicked, this, &ObjectPictureViewer::zoomIn);
    connect(fit, &QPushButton::clicked, this, &ObjectPictureViewer::fitToWindow);
    connect(turn, &QPushButton::clicked, this, &ObjectPictureViewer::rotate);
    connect(cropButton_, &QPushButton::clicked, this, &ObjectPictureViewer::crop);
    connect(size, &QPushButton::clicked, this, &ObjectPictureViewer::resizePicture);
    connect(prev, &QPushButton::clicked, this, &ObjectPictureViewer::previous);
    connect(nextButton, &QPushButton::clicked, this, &ObjectPictureViewer::next);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    resize(860, 680);
}

QString ObjectPictureViewer::path() const
{
    return slotPath(open_, slot_);
}

QString ObjectPictureViewer::label() const
{
    return number_->text();
}

// Slots outside the range are pulled in, so 0 shows picture 1 and 9 shows picture 6. The zoom and
// the selection belong to the picture being left, so they are cleared before render draws the new
// one; a kept selection would crop the wrong area.
void ObjectPictureViewer::showSlot(int slot)
{
    slot_ = std::clamp(slot, 1, 6);
    zoom_ = 0;
    selection_ = QRect();
    band_->hide();
    number_->setText(QStringLiteral("Image # %1").arg(slot_));
    caption_->setText(slotCaption(open_, slot_));
    render();
}

// Goes round: after picture 6 comes picture 1, and previous goes from 1 to 6. Empty slots are
// shown too, not skipped.
void ObjectPictureViewer::next()
{
    showSlot(slot_ == 6 ? 1 : slot_ + 1);
}
void ObjectPictureViewer::previous()
{
    showSlot(slot_ == 1 ? 6 : slot_ - 1);
}

// A zoom_ of 0 means fitted to the window, so the first step starts from the scale actually on
// screen. A picture 4000 pixels wide shown at 800 has a scale of 0.2 and goes to 0.25, with 4.0 as
// the upper limit. An empty full_ means nothing is shown, and the check also avoids dividing by
// zero.
void ObjectPictureViewer::zoomIn()
{
    if (full_.isEmpty()) return;
    const double now = zoom_ > 0 ? zoom_ : double(picture_->pixmap().width()) / full_.width();
    zoom_ = std::min(now * 1.25, 4.0);
    render();
}

// The reverse of zoomIn, starting from the same on-screen scale: 0.2 goes to 0.16. The lower limit
// of 0.05 keeps repeated clicks from shrinking the picture to nothing.
void ObjectPictureViewer::zoomOut()
{
    if (full_.isEmpty()) return;
    const double now = zoom_ > 0 ? zoom_ : double(picture_->pixmap().width()) / full_.width();
    zoom_ = std::max(now / 1.25, 0.05);
    render();
}

// Storing 0 rather than a computed scale lets resizeEvent fit the picture again whenever the
// window changes size.
void ObjectPictureViewer::fitToWindow()
{
    zoom_ = 0;
    render();
}

// Draws the current slot from its file and sets full_, the picture's size as seen, which zooming
// and selecting depend on. It reads the path and the file anew each time, so it must be called
// after anything that changes either.
void ObjectPictureViewer::render()
{
    const QString p = path();
    // Cleared before the early return, so an empty or missing picture leaves full_ empty and
    // zooming and dragging do nothing.
    full_ = QSize();
    band_->hide();
    if (p.isEmpty() || !pictureExists(p)) {
        picture_->setPixmap(QPixmap());
        // An empty slot shows a blank area; a link whose file is gone shows the missing notice.
        // The label then takes the viewport's size so that the notice can wrap and sit centred.
        picture_->setText(p.isEmpty() ? QString() : kMissing);
        picture_->setWordWrap(true);
        picture_->resize(scroll_->viewport()->size());
        return;
    }
    QImageReader reader(p);
    QSize size = reader.size();
    // The reader gives the size as stored, before the orientation noted in the file is applied. A
    // photograph stored as 4000 by 3000 with a quarter turn is seen as 3000 by 4000, so the sides
    // are swapped. The tested bit is set for a 270-degree turn as well.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    full_ = size;
    if (size.isEmpty()) return;
    // Decoded at the size it is shown: a 6,000-pixel photograph is not read whole to fit a window.
    const QSize want = zoom_ > 0
                           ? size * zoom_
                           : size.scaled(scroll_->viewport()->size() - QSize(1, 10), Qt::KeepAspectRatio);
    // With a zoom of 0.25, a 4000 by 3000 picture is wanted at 1000 by 750. Fitted to a viewport
    // of 841 by 610, the box is 840 by 600 and the picture is wanted at 800 by 600. Fitting also
    // enlarges a picture smaller than the box.
    QImage img = ThumbnailCache::load(p, want);
    // The loaded image need not have exactly the wanted size, so it is brought to it here, which
    // makes the zoom on screen match zoom_. A null image is left alone, as there is nothing to
    // scale.
    if (!img.isNull() && img.size() != want)
        img = img.scaled(want, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture_->setText(QString());
    picture_->setPixmap(QPixmap::fromImage(img));
    // The label is made exactly as large as the pixmap, so a mouse position on the label is also a
    // position in the pixmap. eventFilter relies on this when it converts a drag to file pixels.
    picture_->resize(img.size());
}

void ObjectPictureViewer::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // Only a fitted picture follows the window; a zoom chosen by the user stays as it is. This
    // also fits the picture once the window gets its real size, since showFor draws the slot
    // before showing the window.
    if (zoom_ == 0) render();
}

// Sets the part to crop without a mouse drag. The area is in pixels of the full picture, not of
// the screen, and corners given in reverse order are put right.
void ObjectPictureViewer::setSelection(QRect area)
{
    selection_ = area.normalized();
}

// Turns a drag over the picture into selection_: a press starts the band, moves stretch it, and
// the release converts it to file pixels. Events for other objects, or while no picture is shown,
// go on to QDialog.
bool ObjectPictureViewer::eventFilter(QObject *o, QEvent *e)
{
    if (o != picture_ || full_.isEmpty() || picture_->pixmap().isNull()) return QDialog::eventFilter(o, e);
    // File pixels for each screen pixel. A 4000-pixel-wide picture shown at 800 gives 5, so a band
    // at 100, 50 of 200 by 100 selects 1000 by 500 pixels from 500, 250 in the file.
    const double scale = double(full_.width()) / picture_->pixmap().width();
    if (e->type() == QEvent::MouseButtonPress) {
        dragFrom_ = static_cast<QMouseEvent *>(e)->position().toPoint();
        band_->setGeometry(QRect(dragFrom_, QSize()));
        band_->show();
        return true;
    }
    // The band stays visible after the release to show what is selected. It does not follow the
    // mouse afterwards, because without mouse tracking, which is not turned on here, the label
    // gets moves only while a button is held. Normalizing allows dragging up or to the left.
    if (e->type() == QEvent::MouseMove && band_->isVisible()) {
        band_->setGeometry(
            QRect(dragFrom_, static_cast<QMouseEvent *>(e)->position().toPoint()).normalized());
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease && band_->isVisible()) {
        const QRect shown = band_->geometry();
        selection_ = QRect(QPoint(int(shown.left() * scale), int(shown.top() * scale)),
                           QSize(int(shown.width() * scale), int(shown.height() * scale)));
        // A band under 3 screen pixels in either direction counts as a click, not a drag, so a
        // plain click on the picture clears the selection.
        if (shown.width() < 3 || shown.height() < 3) {
            band_->hide();
            selection_ = QRect();
        }
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// The redraw and the signal follow only a successful turn. Listeners are told after the file has
// changed, so they can read it again at once.
void ObjectPictureViewer::rotate()
{
    if (rotateSlotPicture(open_, slot_, ui_)) {
        render();
        emit pictureChanged();
    }
}

// Checks in turn that there is a file, that a part is selected and that the user agrees, since the
// crop is written to the picture file itself. The size in the question is in file pixels, not the
// size of the band on screen.
void ObjectPictureViewer::crop()
{
    const QString p = path();
    if (p.isEmpty() || !pictureExists(p)) {
        ui_.notice(kNoImageToEdit, 2);
        return;
    }
    if (selection_.isEmpty()) {
        ui_.message({QStringLiteral("Drag over the picture to select the part to keep, then click Crop."),
                     QStringLiteral("Crop picture"), platform::Icon::Information, platform::Buttons::Ok, 0,
                     0});
        return;
    }
    if (!ui_.ask(QStringLiteral("Only the selected part of the picture will be kept, in the picture file "
                                "itself (%1 by %2).\n\n"
                                "Do you want to crop the picture?")
                     .arg(selection_.width())
                     .arg(selection_.height()),
                 QStringLiteral("Crop picture"), 2))
        return;
    // On failure the selection is kept, so the user can try again without dragging anew.
    if (auto st = cropPicture(p, selection_); !st) {
        failed(ui_, st.error());
        return;
    }
    // The selection was measured in the uncropped picture and means nothing in the new one, so it
    // goes before the redraw; left in place, a second click on Crop would cut another piece. The
    // zoom returns to fitted because the picture's size has changed.
    selection_ = QRect();
    zoom_ = 0;
    render();
    emit pictureChanged();
}

void ObjectPictureViewer::resizePicture()
{
    const QString p = path();
    if (p.isEmpty() || !pictureExists(p)) {
        ui_.notice(kNoImageToEdit, 2);
        return;
    }
    // The chosen text is also the data: splitting "1024 by 768" at the spaces gives "1024", "by"
    // and "768", and parts 0 and 2 become the box. A new entry must keep this form. The 1 passed
    // to the dialog preselects the second entry, and the list cannot be typed into.
    const QStringList sizes = {QStringLiteral("2048 by 1536"), QStringLiteral("1024 by 768"),
                               QStringLiteral("800 by 600")};
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, QStringLiteral("Resize picture"),
                              QStringLiteral("This picture is %1 by %2. Make it fit within:")
                                  .arg(full_.width())
                                  .arg(full_.height()),
                              sizes, 1, false, &ok);
    if (!ok) return;
    const QStringList parts = chosen.split(QLatin1Char(' '));
    const QSize box(parts.value(0).toInt(), parts.value(2).toInt());
    // The namespace is needed: inside the class the plain name finds this method, which takes no
    // arguments, and hides the function that works on the file.
    if (auto st = images::resizePicture(p, box); !st) {
        failed(ui_, st.error());
        return;
    }
    render();
    emit pictureChanged();
}

// ---- picture links

ImageLinksForm::ImageLinksForm(appraisals::OpenAppraisal &open, std::function<void(int)> attach,
                               QWidget *parent)
    : QDialog(parent), open_(open), attach_(std::move(attach))
{
    setWindowTitle(QStringLiteral("Image Links"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(wrapped(
        QStringLiteral("If \"File not found\" appears in any of the status buttons to the right of the link, "
                       "click the button to fix the image link."),
        this));
    auto *grid = new QGridLayout;
    for (int n = 1; n <= 6; ++n) {
        grid->addWidget(new QLabel(QStringLiteral("Image %1").arg(n), this), n - 1, 0);
        paths_[n - 1] = new QLineEdit(this);
        paths_[n - 1]->setReadOnly(true);
        paths_[n - 1]->setMinimumWidth(420);
        grid->addWidget(paths_[n - 1], n - 1, 1);
        status_[n - 1] = new QPushButton(this);
        status_[n - 1]->setMinimumWidth(110);
        grid->addWidget(status_[n - 1], n - 1, 2);
        // The button's text serves as its state, so it must match what refresh writes, capitals
        // included. Only a missing file reacts to a click. The attach callback may be empty, and
        // refresh runs afterwards in any case to show whatever link the record now holds.
        connect(status_[n - 1], &QPushButton::clicked, this, [this, n] {
            if (status_[n - 1]->text() != QLatin1String("File Not Found")) return;
            if (attach_) attach_(n);
            refresh();
        });
    }
    lay->addLayout(grid);
    auto *close = button(QStringLiteral("Close"), this);
    lay->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

// Reads the six links of the current object again and gives each row one of three states: no link
// leaves a blank, disabled button, a file that exists shows "File OK", and a missing file shows a
// red button that can be clicked. The style is reset in the first two states, or a mended row
// would stay red.
void ImageLinksForm::refresh()
{
    for (int n = 1; n <= 6; ++n) {
        const QString p = slotPath(open_, n);
        paths_[n - 1]->setText(p);
        QPushButton *b = status_[n - 1];
        if (p.isEmpty()) {
            b->setText(QString());
            b->setEnabled(false);
            b->setStyleSheet(QString());
        } else if (pictureExists(p)) {
            b->setText(QStringLiteral("File OK"));
            b->setEnabled(true);
            b->setStyleSheet(QString());
        } else {
            b->setText(QStringLiteral("File Not Found"));
            b->setEnabled(true);
            b->setStyleSheet(QStringLiteral("color: white; background: rgb(200,0,0)"));
        }
    }
}

// ---- Image Mgr

ImageManagerPage::ImageManagerPage(appraisals::OpenAppraisal &open, platform::Ui &ui,
                                   const QString &appraiser, QWidget *parent)
    : QWidget(parent), open_(open), ui_(ui)
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    const bool own = store::firstRecordFlag(open.table("preferences"), "use_number");
    const bool items = store::firstRecordFlag(open.table("preferences"), "p_itm_obj");
    // The appraisal can have its own word for a category, used as the column heading; the plain
    // word stands in when none is set.
    QString category = store::firstRecordText(open.table("labels"), "cat");
    if (category.isEmpty()) category = QStringLiteral("Category");
    list_ = new QTableWidget(0, 5, this);
    list_->setHorizontalHeaderLabels({own ? QStringLiteral("Own ID") : QStringLiteral("ID"),
                                      QStringLiteral("Name"), category, QStringLiteral("Description"),
                                      QStringLiteral("Type")});
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->setDefaultSectionSize(20);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setColumnWidth(0, 60);
    list_->setColumnWidth(1, 110);
    list_->setColumnWidth(2, 80);
    list_->setColumnWidth(3, 110);
    list_->setMinimumWidth(360);
    left->addWidget(list_, 1);
    const QString word = items ? QStringLiteral("Item") : QStringLiteral("Object");
    auto *nav = new QGridLayout;
    // The numbers are step codes: -2 and 2 jump to the first and last row, -1 and 1 move by one.
    const std::pair<QString, int> moves[] = {{QStringLiteral("Highlight &First ") + word, -2},
                                             {QStringLiteral("Highlight &Previous ") + word, -1},
                                             {QStringLiteral("Highlight &Next ") + word, 1},
                                             {QStringLiteral("Highlight &Last ") + word, 2}};
    int i = 0;
    for (const auto &[text, step] : moves) {
        auto *b = button(text, this);
        // Copied to a plain variable because a lambda cannot capture a structured binding before
        // C++20.
        const int s = step;
        connect(b, &QPushButton::clicked, this, [this, s] {
            const int rows = list_->rowCount();
            if (rows == 0) return;
            // Single steps stop at the ends and do not go round: with 5 rows, Next on row 4 stays
            // on 4 and Previous on row 0 stays on 0. Selecting the row changes the current cell,
            // which calls moveTo and so loads the pictures.
            const int r = s == -2 ? 0 : s == 2 ? rows - 1 : std::clamp(list_->currentRow() + s, 0, rows - 1);
            list_->selectRow(r);
        });
        nav->addWidget(b, i / 2, i % 2);
        ++i;
    }
    left->addLayout(nav);
    outer->addLayout(left);
    auto *right = new QVBoxLayout;
    pictures_ = new ObjectImagesPage(open, ui, appraiser, this, ObjectImagesPage::Arrangement::AllSix);
    right->addWidget(pictures_, 1);
    auto *legend =
        wrapped(QStringLiteral(
                    "Legend: Add attaches a picture (or drop one on a picture box), Delete removes the link "
                    "(the file stays), Edit opens the picture in your picture program, Rotate turns it a "
                    "quarter clockwise, <-> swaps neighbouring pictures. Click a picture to enlarge it."),
                this);
    legend->setStyleSheet(QStringLiteral("color: rgb(80,80,80)"));
    right->addWidget(legend);
    outer->addLayout(right, 1);
    connect(list_, &QTableWidget::currentCellChanged, this, [this](int row) { moveTo(row); });
    connect(pictures_, &ObjectImagesPage::changed, this, &ImageManagerPage::changed);
    reload();
}

// The list is filled again each time the page appears, so objects added or changed on other pages
// show up.
void ImageManagerPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    reload();
}

// Rebuilds the list by walking the "object" table, then puts the highlight, the table's cursor and
// the pictures back on the same object.
void ImageManagerPage::reload()
{
    Table *object = open_.table("object");
    // While rows are removed and added, the change of current cell would call moveTo, which moves
    // the very cursor the loop below is walking with. The signals stay blocked to the end of the
    // method, so moveTo has to be called directly there.
    const QSignalBlocker quiet(list_);
    list_->setRowCount(0);
    if (!object) return;
    const bool own = store::firstRecordFlag(open_.table("preferences"), "use_number");
    // The walk moves the table's cursor, so the record number is kept to find the highlighted row
    // and to go back afterwards. If no row matches it, current stays 0 and the first object is
    // taken.
    const std::uint32_t at = object->recno();
    int current = 0;
    if (object->goTop()) {
        while (!object->eof()) {
            store::RecordReader r(*object);
            const int row = list_->rowCount();
            list_->insertRow(row);
            auto *id = new QTableWidgetItem(own ? r.text("id_own").value_or({}).trimmed()
                                                : QString::number(r.integer("id").value_or(0)));
            // The row carries its record number, so moveTo finds the record without depending on
            // the order of the rows or on the number shown.
            id->setData(Qt::UserRole, object->recno());
            list_->setItem(row, 0, id);
            list_->setItem(row, 1, new QTableWidgetItem(r.text("idxentry").value_or({}).simplified()));
            list_->setItem(row, 2, new QTableWidgetItem(r.text("category").value_or({}).simplified()));
            list_->setItem(row, 3,
                           new QTableWidgetItem(r.text("descriptio").value_or({}).simplified().left(60)));
            list_->setItem(row, 4, new QTableWidgetItem(r.text("type").value_or({}).simplified()));
            if (object->recno() == at) current = row;
            if (!object->skip(1)) break;
        }
    }
    // Goes back only to a record that exists. With 5 records and the cursor past the end at 6,
    // this is skipped, and moveTo below settles on the first row instead.
    if (at >= 1 && at <= object->recordCount()) (void)object->go(at);
    // The highlighted object is the one shown, also when the table stood
    // past its last record (as it does right after the appraisal opens).
    if (list_->rowCount() > 0) {
        list_->selectRow(current);
        // Needed as well as selectRow, whose signal is blocked here; without it the highlight
        // would move but the pictures would still be those of another object.
        moveTo(current);
    } else {
        // With no objects listed, the pictures are still loaded, so those of a former object do
        // not stay on screen.
        pictures_->load();
    }
}

// Makes the row's object the current record of the shared table and loads its pictures. Everything
// that reads the current object through the open appraisal follows this move. A row of -1, sent
// when the list has no current cell, is ignored, and the pictures load only when the record could
// be reached.
void ImageManagerPage::moveTo(int row)
{
    Table *object = open_.table("object");
    if (!object || row < 0 || !list_->item(row, 0)) return;
    const std::uint32_t recno = list_->item(row, 0)->data(Qt::UserRole).toUInt();
    if (recno && object->go(recno)) pictures_->load();
}

// ---- browsing the more pictures

BrowseImagesForm::BrowseImagesForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), open_(open), ui_(ui)
{
    setWindowTitle(QStringLiteral("Browse Appraisal Images"));
    auto *lay = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    grid_ = new QTableWidget(0, 4, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Caption"), QStringLiteral("Linked Object ID"),
                                      QStringLiteral("Image File Name"), QStringLiteral("Image ID #")});
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->setColumnWidth(1, 110);
    grid_->setColumnWidth(2, 150);
    grid_->setColumnWidth(3, 80);
    left->addWidget(grid_, 1);
    auto *nav = new QHBoxLayout;
    for (const auto &[text, how] : {std::pair{"Top", -2}, std::pair{"Previous Image", -1},
                                    std::pair{"Next Image", 1}, std::pair{"Bottom", 2}}) {
        auto *b = button(QString::fromLatin1(text), this);
        const int h = how;
        connect(b, &QPushButton::clicked, this, [this, h] { step(h); });
        nav->addWidget(b);
    }
    nav->addStretch();
    auto *close = button(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    nav->addWidget(close);
    left->addLayout(nav);
    lay->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Image Preview"), this));
    preview_ = new PictureSlot(QSize(320, 240), this);
    // The preview only displays the picture; this form attaches no files.
    preview_->setDropsAllowed(false);
    right->addWidget(preview_);
    right->addStretch();
    lay->addLayout(right);

    Table *t = open.table("appraisalimages");
    const bool own = store::firstRecordFlag(open.table("preferences"), "use_number");
    if (t) {
        // Walks the records by number from 1, leaving out deleted ones and those that cannot be
        // reached. A grid row therefore need not match its record number: if record 2 is deleted,
        // row 1 holds record 3.
        for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
            if (!t->go(r) || t->deleted()) continue;
            store::RecordReader rd(*t);
            const int row = grid_->rowCount();
            grid_->insertRow(row);
            auto *caption = new QTableWidgetItem(rd.text("caption").value_or({}).left(100));
            // Ties the caption cell to its record, so an edit can be written back to the right
            // one.
            caption->setData(Qt::UserRole, r);
            grid_->setItem(row, 0, caption);
            const QString path = rd.text("image_loc").value_or({}).trimmed();
            for (int c = 1; c <= 3; ++c) {
                auto *item = new QTableWidgetItem(c == 1   ? linkText(*t, own)
                                                  : c == 2 ? fileNamePart(path)
                                                           : QString::number(rd.integer("id").value_or(0)));
                // Only the caption column, which skips this loop, can be edited in place.
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                // The cell shows just the file name, while the full path is stored with it for the
                // preview, so showCurrent does not have to go back to the table.
                if (c == 2) item->setData(Qt::UserRole, path);
                grid_->setItem(row, c, item);
            }
        }
    }
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
    // Connected after the grid is filled, because filling it also raises itemChanged and would
    // write every caption back to the table. An edited caption is stored at once, in the record
    // noted in its cell, and a failure to write is reported.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        Table *images = open_.table("appraisalimages");
        if (!images || item->column() != 0) return;
        const std::uint32_t r = item->data(Qt::UserRole).toUInt();
        if (!r || !images->go(r)) return;
        if (auto st = store::RecordWriter(*images).text("caption", item->text()).replace(); !st)
            failed(ui_, st.error());
    });
    if (grid_->rowCount() > 0) grid_->selectRow(0);
    // Called directly because an empty grid selects no row and sends no signal; the preview is
    // then set to an empty path.
    showCurrent();
    resize(980, 460);
}

// Next goes round to the top after the last row, while Previous stops at the first: with 3 rows,
// Next on row 2 goes to 0 and Previous on row 0 stays there. The codes -2 and 2 go to the top and
// bottom.
void BrowseImagesForm::step(int how)
{
    const int rows = grid_->rowCount();
    if (rows == 0) return;
    const int now = grid_->currentRow();
    const int to = how == -2  ? 0
                   : how == 2 ? rows - 1
                   : how == 1 ? (now + 1 >= rows ? 0 : now + 1)
                              : std::max(0, now - 1);
    grid_->selectRow(to);
}

void BrowseImagesForm::showCurrent()
{
    const int row = grid_->currentRow();
    QTableWidgetItem *item = row >= 0 ? grid_->item(row, 2) : nullptr;
    preview_->showPicture(item ? item->data(Qt::UserRole).toString() : QString(), {});
}

// ---- relink, copy, index sheets

RelinkImagesForm::RelinkImagesForm(appraisals::OpenAppraisal &open, const std::filesystem::path &root,
                                   platform::Ui &ui, QWidget *parent)
    : QDialog(parent), open_(open), root_(root), ui_(ui)
{
    setWindowTitle(QStringLiteral("Relink Images"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(wrapped(
        QStringLiteral("Use this when you have manually moved the images to a new folder and wish to relink "
                       "them.  This works for Object, Comparable, More, and Addendum images."),
        this));
    auto *warn = wrapped(
        QStringLiteral("This does not move or copy the images.  Please move or copy the images to the new "
                       "folder before running this program."),
        this);
    warn->setStyleSheet(QStringLiteral("color: rgb(180,0,0)"));
    lay->addWidget(warn);
    // The dialog starts in the appraisal's picture folder, but the line itself stays empty until a
    // folder is chosen, so Go cannot run on a folder the user never picked.
    folder_ = folderRow(lay, this, QStringLiteral("Select new folder"),
                        QStringLiteral("Select Folder where images for this appraisal are stored"), ui,
                        pictureFolder(open));
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *goButton = button(QStringLiteral("Go"), this);
    auto *close = button(QStringLiteral("Close"), this);
    row->addWidget(goButton);
    row->addWidget(close);
    lay->addLayout(row);
    connect(goButton, &QPushButton::clicked, this, &RelinkImagesForm::go);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void RelinkImagesForm::setFolder(const QString &folder)
{
    folder_->setText(folder);
}

// Runs the relinking for the chosen folder and reports one of three outcomes: an error, a list of
// images that were not relinked, or a short notice that all are done. The form stays open
// afterwards, so another folder can be tried.
void RelinkImagesForm::go()
{
    if (folder_->text().isEmpty()) {
        ui_.notice(QStringLiteral("Select the new folder first"), 2);
        return;
    }
    auto r = relinkImages(open_, folder_->text(), ui_);
    if (!r) {
        failed(ui_, r.error(), QStringLiteral("Relink Images"));
        return;
    }
    // Images not found do not count as an error: the call succeeds and lists them. The report is
    // offered rather than forced, and is built from that list and the folder searched.
    if (!r->notFound.empty()) {
        if (ui_.message(
                {QStringLiteral("Some images were not relinked. Do you wish to preview a report of these?"),
                 QStringLiteral("View Report"), platform::Icon::Question, platform::Buttons::YesNo, 0, 0}) ==
            platform::Answer::Yes)
            reports::showReport(images::folderErrorReport(root_ / "reports", r->notFound, folder_->text()),
                                QStringLiteral("Images Not Relinked"), ui_, this);
    } else {
        ui_.notice(QStringLiteral("Relinking of all images complete....."), 2);
    }
}

CopyImagesForm::CopyImagesForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), open_(open), ui_(ui)
{
    setWindowTitle(QStringLiteral("Copy  Images to Another folder"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(wrapped(
        QStringLiteral("This feature will copy all the images for every object in this appraisal from the "
                       "folder they are in to a new folder you specify."),
        this));
    lay->addWidget(wrapped(
        QStringLiteral("This will copy only.  The original images will not be deleted.  Once you hve "
                       "confirmed the copy is complete, then you can delete the images from the original "
                       "location."),
        this));
    folder_ = folderRow(lay, this, QStringLiteral("Select new folder"),
                        QStringLiteral("Select Target Image Folder"), ui, pictureFolder(open));
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *copyButton = button(QStringLiteral("Copy Images"), this);
    auto *close = button(QStringLiteral("Close"), this);
    row->addWidget(copyButton);
    row->addWidget(close);
    lay->addLayout(row);
    connect(copyButton, &QPushButton::clicked, this, &CopyImagesForm::copy);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CopyImagesForm::setFolder(const QString &folder)
{
    folder_->setText(folder);
}

// The copy also relinks, as the message says: copied pictures point to the new folder afterwards.
// Pictures already there, missing or not copied are counted apart and do not make the whole call
// fail.
void CopyImagesForm::copy()
{
    if (folder_->text().isEmpty()) {
        ui_.notice(QStringLiteral("Select the new folder first"), 2);
        return;
    }
    auto r = copyImages(open_, folder_->text(), ui_);
    if (!r) {
        failed(ui_, r.error(), QStringLiteral("Copy Images"));
        return;
    }
    QString text = QStringLiteral("%1 images copied and relinked to %2.").arg(r->copied).arg(folder_->text());
    // A line is added only for a count above zero, so a run with 12 copied and 2 missing shows two
    // lines and nothing about existing or failed files.
    if (r->existing)
        text += QStringLiteral("\n%1 were already in the target folder and keep their old link.")
                    .arg(r->existing);
    if (r->missing)
        text += QStringLiteral("\n%1 image files are missing and were not copied.").arg(r->missing);
    if (r->failed)
        text += QStringLiteral("\n%1 could not be copied (is the folder writable?).").arg(r->failed);
    ui_.message(
        {text, QStringLiteral("Copy Images"), platform::Icon::Information, platform::Buttons::Ok, 0, 0});
}

CopyFolderForm::CopyFolderForm(platform::Ui &ui, const QString &start, QWidget *parent)
    : QDialog(parent), ui_(ui)
{
    setWindowTitle(QStringLiteral("Copy folders "));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(wrapped(
        QStringLiteral("This feature will copy all the files in the source folder to the target folder."),
        this));
    source_ = folderRow(lay, this, QStringLiteral("Source Folder"), QStringLiteral("Select Source Folder"),
                        ui, start);
    target_ = folderRow(lay, this, QStringLiteral("Target Folder"),
                        QStringLiteral("Select Target Image Folder"), ui, start);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *copyButton = button(QStringLiteral("Copy Folder"), this);
    auto *close = button(QStringLiteral("Close"), this);
    row->addWidget(copyButton);
    row->addWidget(close);
    lay->addLayout(row);
    connect(copyButton, &QPushButton::clicked, this, &CopyFolderForm::copy);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Fills both lines without the dialogs, with the trailing separator removed just as a chosen
// folder has it removed.
void CopyFolderForm::setFolders(const QString &source, const QString &target)
{
    source_->setText(withoutTrailingSeparator(source));
    target_->setText(withoutTrailingSeparator(target));
}

// Copies one folder to another without touching any picture links; it needs no open appraisal.
void CopyFolderForm::copy()
{
    if (source_->text().isEmpty() || target_->text().isEmpty()) {
        ui_.notice(QStringLiteral("Select the source and the target folder first"), 2);
        return;
    }
    // Shown before the call, because copyFolder returns only when it has its result and the form
    // waits for it.
    ui_.notice(QStringLiteral("Starting copying...this may take a some time...."), 1);
    auto r = copyFolder(source_->text(), target_->text());
    if (!r) {
        failed(ui_, r.error(), QStringLiteral("Copy folders "));
        return;
    }
    ui_.notice(QStringLiteral("Copying completed....."), 2);
    // The counts are shown only when some files were left out; when everything was copied, the
    // short notice is enough.
    if (r->kept || r->skipped)
        ui_.message(
            {QStringLiteral(
                 "%1 files copied. %2 files were already in the target folder and were left as they were; "
                 "%3 links or special files were not copied.")
                 .arg(r->files)
                 .arg(r->kept)
                 .arg(r->skipped),
             QStringLiteral("Copy folders "), platform::Icon::Information, platform::Buttons::Ok, 0, 0});
}

IndexSheetsForm::IndexSheetsForm(const std::filesystem::path &root, const QString &appraiser,
                                 platform::Ui &ui, QWidget *parent)
    : QDialog(parent), root_(root), ui_(ui)
{
    setWindowTitle(QStringLiteral("Create Picture Index Sheets"));
    auto *form = new QFormLayout(this);
    start_ = new QSpinBox(this);
    // The ranges keep the starting ID and the number to print at 1 or more, so print can pass them
    // on without checking.
    start_->setRange(1, 999999);
    start_->setValue(1);
    name_ = new QLineEdit(appraiser, this);
    name_->setMaxLength(60);
    count_ = new QSpinBox(this);
    count_->setRange(1, 10000);
    count_->setValue(1);
    form->addRow(QStringLiteral("Starting ID:"), start_);
    form->addRow(QStringLiteral("Appraiser Name:"), name_);
    form->addRow(QStringLiteral("# to Print:"), count_);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *cont = button(QStringLiteral("Continue"), this);
    auto *close = button(QStringLiteral("Close"), this);
    row->addWidget(cont);
    row->addWidget(close);
    form->addRow(row);
    connect(cont, &QPushButton::clicked, this, &IndexSheetsForm::print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Takes the values as they stand at the click. The form stays open, so further sheets can be made
// with other numbers.
void IndexSheetsForm::print()
{
    reports::showReport(
        images::imageIndexSheets(root_ / "reports", start_->value(), name_->text(), count_->value()),
        QStringLiteral("Picture Index Sheets"), ui_, this);
}

// ---- the menu

void addImageCommands(shell::CommandRegistry &commands, const ImageHooks &hooks)
{
    // The hooks are copied into each command, since the registry runs them long after this
    // function has returned and its reference argument may be gone. The parent window is asked for
    // when a command runs, not when it is registered. The ui hook is used without a check and must
    // be set.
    auto parent = [hooks]() -> QWidget * { return hooks.parent ? hooks.parent() : nullptr; };
    commands.add(QStringLiteral("copyimages"), [hooks, parent] {
        // Without an open appraisal that has its object table there is nothing to copy, and the
        // command quietly does nothing; the relink command below follows the same rule.
        if (!hooks.open || !hooks.open->table("object")) return;
        CopyImagesForm form(*hooks.open, *hooks.ui, parent());
        form.exec();
        // Called however the form was closed, even if nothing was copied, so listeners must accept
        // a refresh without a change.
        if (hooks.changed) hooks.changed();
    });
    commands.add(QStringLiteral("changeimagespath"), [hooks, parent] {
        if (!hooks.open || !hooks.open->table("object")) return;
        RelinkImagesForm form(*hooks.open, hooks.root, *hooks.ui, parent());
        form.exec();
        if (hooks.changed) hooks.changed();
    });
    commands.add(QStringLiteral("copyfiles"), [hooks, parent] {
        // This command also works with no appraisal open; the folder dialogs then simply have no
        // starting folder.
        const QString start =
            hooks.open && hooks.open->table("preferences") ? pictureFolder(*hooks.open) : QString();
        CopyFolderForm form(*hooks.ui, start, parent());
        form.exec();
    });
    commands.add(QStringLiteral("picture_index_sheets"), [hooks, parent] {
        QString name;
        if (hooks.open) {
            Table *company = hooks.open->table("company");
            // Trimming removes the joining space when one of the names is empty, so a last name
            // alone does not begin with a blank. With no appraisal open the name is left empty for
            // the user to type.
            name = (store::firstRecordText(company, "firstname") + QLatin1Char(' ') +
                    store::firstRecordText(company, "lastname"))
                       .trimmed();
        }
        IndexSheetsForm form(hooks.root, name, *hooks.ui, parent());
        form.exec();
    });
}

}  // namespace images
