/*
 * Shows and edits an appraisal's pictures: six numbered slots on each object, and lists of further
 * pictures in tables of their own. ObjectImagesPage works on the current record of the object
 * table; an action that writes to it calls load() to draw the slots again and emits changed.
 * MoreImagesPage keeps a record number in each list row, and the selected row decides which record
 * is shown, saved, linked or deleted. Both draw with PictureSlot, which reports clicks and drops
 * and leaves the storing to its page. Tables are looked up through open_ at each use and may be
 * null.
 */
#include "images/forms/imagepages.h"

#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>

#include "platform/forms/fieldguard.h"
#include "reportengine/forms/previewwindow.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <QLineEdit>
#include "appraisals/open.h"
#include "images/forms/imagetools.h"
#include "images/forms/picturedialogs.h"
#include "images/images.h"
#include "images/pictures.h"
#include "images/tools.h"
#include "platform/forms/fieldguard.h"
#include "spell/dictionary.h"
#include "spell/forms/spelldialog.h"
#include "spell/session.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace images {

using xbase::Table;

namespace {

// The frame keeps 3 pixels free on each side. An outline drawn with a one-pixel pen reaches one
// pixel beyond its width, hence 7 and not 6: in a box 190 wide it runs from x = 3 to x = 186,
// leaving 187 to 189.
QPixmap dropHere(QSize size)
{
    QPixmap p(size);
    p.fill(QColor(250, 250, 252));
    QPainter painter(&p);
    QPen pen(QColor(150, 160, 180));
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawRect(QRect(QPoint(3, 3), size - QSize(7, 7)));
    painter.setPen(QColor(120, 130, 150));
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QStringLiteral("Drop image here"));
    return p;
}

void failed(platform::Ui &ui, const xbase::Error &e)
{
    ui.failure(e, QStringLiteral("Pictures"));
}

}  // namespace

// ---- a slot

PictureSlot::PictureSlot(QSize size, QWidget *parent) : QLabel(parent), box_(size)
{
    setFixedSize(size);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setWordWrap(true);
    setAcceptDrops(true);
    showPicture({}, {});
}

// The slot ends in one of three states: no path (the drop hint), a path whose picture cannot be
// loaded (the red text, missing_ set), or the picture itself. ObjectImagesPage::view() tells them
// apart by path() and missing(), so both must be set anew on each call.
void PictureSlot::showPicture(const QString &path, const QString &caption)
{
    path_ = path.trimmed();
    missing_ = false;
    setToolTip(caption);
    // Clears the red left by an earlier missing picture.
    setStyleSheet(QString());
    if (path_.isEmpty()) {
        setPixmap(dropHere(box_));
        return;
    }
    // Six pixels less each way leave room for the frame: a 190 x 160 box asks for a picture of 184
    // x 154.
    const QImage img = thumbnails().get(path_, box_ - QSize(6, 6));
    if (img.isNull()) {
        missing_ = true;
        setPixmap(QPixmap());
        setText(missingText_);
        setStyleSheet(QStringLiteral("color: rgb(180,0,0)"));
        return;
    }
    setPixmap(QPixmap::fromImage(img));
}

// Anything with URLs may enter; whether it is a usable picture is settled at the drop.
void PictureSlot::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

// Web addresses are left out, as only local files have a path to store. The drop is accepted only
// when dropFiles() took a file.
void PictureSlot::dropEvent(QDropEvent *e)
{
    QStringList files;
    for (const QUrl &u : e->mimeData()->urls())
        if (u.isLocalFile()) files << u.toLocalFile();
    if (dropFiles(files)) e->acceptProposedAction();
}

bool PictureSlot::dropFiles(const QStringList &files)
{
    // Only the first file counts, and only when it is a picture.
    if (!acceptDrops()) return false;
    // An empty list, or a first file that is no picture, ends here and nothing is emitted.
    auto first = firstDroppedPicture(files);
    if (!first) return false;
    emit dropped(*first);
    return true;
}

// The base class handles the press first. clicked is emitted on the press, not the release, and
// for whichever button was used.
void PictureSlot::mousePressEvent(QMouseEvent *e)
{
    QLabel::mousePressEvent(e);
    emit clicked();
}

// ---- the object's six pictures

ObjectImagesPage::ObjectImagesPage(appraisals::OpenAppraisal &open, platform::Ui &ui,
                                   const QString &appraiser, QWidget *parent, Arrangement arrangement)
    : QWidget(parent), open_(open), ui_(ui), appraiser_(appraiser), arrangement_(arrangement)
{
    // The two arrangements differ in more than layout. AllSix shows one page of six with captions
    // edited in place; the other shows two pages of three, with captions as labels and a dialog to
    // change them. first and second exist only in the latter, so first is tested again below.
    const bool allSix = arrangement == Arrangement::AllSix;
    const QSize box = allSix ? QSize(150, 115) : QSize(190, 160);
    auto *outer = new QVBoxLayout(this);
    auto *switcher = new QHBoxLayout;
    QPushButton *first = nullptr, *second = nullptr;
    if (!allSix) {
        first = new QPushButton(QStringLiteral("Images 1 - 3"), this);
        second = new QPushButton(QStringLiteral("Images 4 - 6"), this);
        first->setCheckable(true);
        second->setCheckable(true);
        first->setChecked(true);
        first->setAutoExclusive(true);
        second->setAutoExclusive(true);
        switcher->addWidget(first);
        switcher->addWidget(second);
    }
    switcher->addStretch();
    auto *links = new QPushButton(QStringLiteral("View Links"), this);
    links->setToolTip(
        QStringLiteral("Show the file of each picture and fix the links of pictures that cannot be found"));
    switcher->addWidget(links);
    auto *refresh = new QPushButton(QStringLiteral("Refresh Pictures"), this);
    switcher->addWidget(refresh);
    outer->addLayout(switcher);
    pages_ = new QStackedWidget(this);
    for (int page = 0; page < (allSix ? 1 : 2); ++page) {
        auto *w = new QWidget(pages_);
        auto *grid = new QGridLayout(w);
        grid->setContentsMargins(0, 0, 0, 0);
        for (int k = 0; k < (allSix ? 6 : 3); ++k) {
            // Slots are numbered from 1 across the pages: page 1, k = 2 gives image 6. The arrays
            // start at 0, hence the n - 1 throughout.
            const int n = page * 3 + k + 1;
            const int row = allSix ? k / 3 : 0;
            // Pictures take the even columns 0, 2 and 4, so that a swap button fits between two of
            // them. With all six, k = 4 (image 5) lands in row 1, column 2.
            const int column = (allSix ? k % 3 : k) * 2;
            auto *col = new QVBoxLayout;
            col->setSpacing(2);
            auto *title = new QLabel(QStringLiteral("Image %1").arg(n), w);
            title->setStyleSheet(QStringLiteral("font-weight: bold"));
            col->addWidget(title);
            slots_[n - 1] = new PictureSlot(box, w);
            col->addWidget(slots_[n - 1]);
            if (allSix) {
                slots_[n - 1]->setMissingText(kMissingAddPicture);
                // The caption is edited where it stands.
                captionEdits_[n - 1] = new QLineEdit(w);
                captionEdits_[n - 1]->setFixedWidth(box.width());
                captionEdits_[n - 1]->setPlaceholderText(QStringLiteral("Caption %1").arg(n));
                if (Table *object = open_.table("object"))
                    platform::guardText(captionEdits_[n - 1], *object, "image" + std::to_string(n) + "c",
                                        QStringLiteral("Caption %1").arg(n));
                col->addWidget(captionEdits_[n - 1]);
                // editingFinished comes on Enter and again when the focus leaves, so only a
                // caption the user has typed in is written. The flag is cleared before the write,
                // so a second signal for the same text finds nothing to do.
                connect(captionEdits_[n - 1], &QLineEdit::editingFinished, this, [this, n] {
                    Table *object = open_.table("object");
                    if (!object || object->eof() || !captionEdits_[n - 1]->isModified()) return;
                    captionEdits_[n - 1]->setModified(false);
                    if (auto st = setCaption(*object, n, captionEdits_[n - 1]->text()); !st)
                        failed(ui_, st.error());
                    emit changed();
                });
            } else {
                // Each arrangement fills only one of captions_ and captionEdits_, so code that
                // serves both tests an entry before using it.
                captions_[n - 1] = new QLabel(w);
                captions_[n - 1]->setWordWrap(true);
                captions_[n - 1]->setFixedWidth(box.width());
                captions_[n - 1]->setMinimumHeight(34);
                captions_[n - 1]->setAlignment(Qt::AlignTop | Qt::AlignLeft);
                col->addWidget(captions_[n - 1]);
            }
            large_[n - 1] = new QLabel(QStringLiteral("Over 500kb"), w);
            large_[n - 1]->setStyleSheet(QStringLiteral("color: rgb(200,90,0)"));
            large_[n - 1]->setToolTip(QStringLiteral("This image is over 500kb in file size"));
            col->addWidget(large_[n - 1]);
            auto small = [w](const QString &text, const QString &tip) {
                auto *b = new QPushButton(text, w);
                b->setStyleSheet(QStringLiteral("padding: 2px 6px"));
                b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                b->setToolTip(tip);
                return b;
            };
            auto *add = small(QStringLiteral("Add"), QStringLiteral("Attach a picture to image %1").arg(n));
            auto *del = small(QStringLiteral("Delete"),
                              QStringLiteral("Click here to delete the image from this object"));
            auto *edit =
                small(QStringLiteral("Edit"), QStringLiteral("Open image %1 in your picture program").arg(n));
            auto *turn =
                small(QStringLiteral("Rotate"), QStringLiteral("Turn image %1 a quarter clockwise").arg(n));
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(2);
            buttons->addWidget(add);
            buttons->addWidget(del);
            // buttons_ holds what setEditable() switches on and off. A new button that changes the
            // object belongs in it; the page switches and Refresh Pictures stay usable and are not
            // added.
            buttons_.insert(buttons_.end(), {add, del, edit, turn});
            if (!allSix) {
                auto *cap = small(QStringLiteral("Caption"), QStringLiteral("Enter Caption %1").arg(n));
                buttons->addWidget(cap);
                buttons_.push_back(cap);
                connect(cap, &QPushButton::clicked, this, [this, n] { editCaption(n); });
            }
            buttons->addStretch();
            col->addLayout(buttons);
            auto *tools = new QHBoxLayout;
            tools->setSpacing(2);
            tools->addWidget(edit);
            tools->addWidget(turn);
            if (allSix) {
                // The caption's spelling (F7 in the caption too).
                auto *spellButton = small(QStringLiteral("Spell"),
                                          QStringLiteral("Check the spelling of caption %1 (F7)").arg(n));
                spellButton->setObjectName(QStringLiteral("spellcaption%1").arg(n));
                tools->addWidget(spellButton);
                buttons_.push_back(spellButton);
                connect(spellButton, &QPushButton::clicked, this, [this, n] { spellCaption(n); });
            }
            tools->addStretch();
            col->addLayout(tools);
            col->addStretch();
            grid->addLayout(col, row, column);
            connect(add, &QPushButton::clicked, this, [this, n] { attach(n); });
            connect(del, &QPushButton::clicked, this, [this, n] { remove(n); });
            // this-> is needed: the local button named edit hides the method.
            connect(edit, &QPushButton::clicked, this, [this, n] { this->edit(n); });
            connect(turn, &QPushButton::clicked, this, [this, n] { rotate(n); });
            connect(slots_[n - 1], &PictureSlot::dropped, this,
                    [this, n](const QString &p) { attachPath(n, p); });
            connect(slots_[n - 1], &PictureSlot::clicked, this, [this, n] { view(n); });
            // The third picture of a row has no right-hand neighbour, so the pairs are 1-2, 2-3,
            // 4-5 and 5-6 in both arrangements.
            if ((allSix ? k % 3 : k) < 2) {
                auto *swapButton = new QPushButton(QStringLiteral("<->"), w);
                swapButton->setToolTip(QStringLiteral("swap picture %1 and picture %2").arg(n).arg(n + 1));
                swapButton->setFixedWidth(34);
                buttons_.push_back(swapButton);
                connect(swapButton, &QPushButton::clicked, this, [this, n] { swap(n, n + 1); });
                grid->addWidget(swapButton, row, column + 1, Qt::AlignVCenter);
            }
        }
        // Column 6 lies beyond the last picture and takes the spare width, which keeps the
        // pictures together at the left.
        grid->setColumnStretch(6, 1);
        pages_->addWidget(w);
    }
    outer->addWidget(pages_, 1);
    if (first) {
        connect(first, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(0); });
        connect(second, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(1); });
    }
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    connect(links, &QPushButton::clicked, this, &ObjectImagesPage::viewLinks);
    // The key works only while the focus is inside this page. spellCaption() leaves the focus in
    // the caption it checked, so the loop handles one caption at most, and none when the focus is
    // elsewhere.
    if (arrangement_ == Arrangement::AllSix) {
        auto *spellKey = new QShortcut(QKeySequence(Qt::Key_F7), this);
        spellKey->setContext(Qt::WidgetWithChildrenShortcut);
        connect(spellKey, &QShortcut::activated, this, [this] {
            for (int n = 1; n <= 6; ++n)
                if (captionEdits_[n - 1] && captionEdits_[n - 1]->hasFocus()) spellCaption(n);
        });
    }
    load();
}

// The check runs on the record's field, not on the line edit, so typed text is written first. When
// that write fails the check does not start, as it would read the old caption.
void ObjectImagesPage::spellCaption(int n)
{
    Table *object = open_.table("object");
    if (!object || object->eof()) return;
    QLineEdit *edit = captionEdits_[n - 1];
    // What is typed is the caption checked.
    if (edit && edit->isModified()) {
        edit->setModified(false);
        if (auto st = setCaption(*object, n, edit->text()); !st) return failed(ui_, st.error());
    }
    spell::Dictionary *d = spell::sharedDictionary(open_.root, ui_);
    if (!d) return;
    spell::SpellDialog dialog(*d, ui_, this);
    spell::checkField(*object, ("image" + std::to_string(n) + "c").c_str(), *d, dialog, ui_);
    // The check may have changed the field, so the caption is read back into its edit. The focus
    // then returns from the dialog to that caption.
    load();
    emit changed();
    if (edit) edit->setFocus();
}

// Fills the six slots from the object table's current record: image1 to image6 hold the paths,
// image1c to image6c the captions. Code that moves the table to another object must call this, or
// the page goes on showing the former one while its buttons act on the new one. It emits nothing;
// callers that changed the record emit changed themselves.
void ObjectImagesPage::load()
{
    Table *object = open_.table("object");
    // Without a table or a current record, path and caption stay empty and all six slots show the
    // drop hint.
    const bool have = object && !object->eof() && !object->bof();
    for (int n = 1; n <= 6; ++n) {
        QString path, caption;
        if (have) {
            store::RecordReader r(*object);
            path = r.text("image" + std::to_string(n)).value_or({}).trimmed();
            caption = r.text("image" + std::to_string(n) + "c").value_or({});
        }
        slots_[n - 1]->showPicture(path, caption);
        if (captions_[n - 1]) captions_[n - 1]->setText(caption.trimmed());
        if (captionEdits_[n - 1]) {
            captionEdits_[n - 1]->setText(caption.trimmed());
            // Text filled in from the record must not count as typed, or leaving the edit would
            // write it back.
            captionEdits_[n - 1]->setModified(false);
        }
        large_[n - 1]->setVisible(images::checkImage(path, 0).large == 1);
    }
}

// Drops are switched along with the buttons, since a dropped file is stored the same way as one
// chosen with Add. A click on a slot still opens the viewer.
void ObjectImagesPage::setEditable(bool on)
{
    for (QPushButton *b : buttons_) b->setEnabled(on);
    for (PictureSlot *s : slots_) s->setDropsAllowed(on);
    for (QLineEdit *e : captionEdits_)
        if (e) e->setReadOnly(!on);
}

// A cancelled choice goes on as an empty path, so pictureForAppraisal() answers it like any other
// unusable path.
void ObjectImagesPage::attach(int n)
{
    const auto chosen =
        ui_.openPicture(n == 1 ? QStringLiteral("Please Select Picture") : QStringLiteral("Select Picture"),
                        pictureFolder(open_), QStringLiteral("Attach"));
    attachPath(n, chosen.value_or(QString()));
}

// The Add button, a drop and the View Links form all end here, so a picture reaches the record
// only after the same check. What is stored is the path the check returns, which need not be the
// one passed in.
void ObjectImagesPage::attachPath(int n, const QString &path)
{
    Table *object = open_.table("object");
    if (!object || object->eof()) return;
    // A dropped file gets the same checks as a chosen one.
    auto checked = pictureForAppraisal(open_, path, objectLimit(open_), ui_);
    if (!checked) return;
    if (auto st = setObjectImage(*object, n, *checked); !st) failed(ui_, st.error());
    // Runs after a failed write too, so the slot shows what the record holds.
    load();
    emit changed();
}

// Clears the slot at once; no question is asked here.
void ObjectImagesPage::remove(int n)
{
    Table *object = open_.table("object");
    if (!object || object->eof()) return;
    if (auto st = clearObjectImage(*object, n); !st) failed(ui_, st.error());
    load();
    emit changed();
}

// Both numbers are slot numbers from 1. The buttons pass neighbours only, so moving picture 1 to
// place 3 takes two swaps: 1 with 2, then 2 with 3.
void ObjectImagesPage::swap(int a, int b)
{
    Table *object = open_.table("object");
    if (!object || object->eof()) return;
    if (auto st = swapImages(*object, a, b); !st) failed(ui_, st.error());
    load();
    emit changed();
}

// Reached from the Caption button, which exists only where captions are labels. The dialog works
// on its own copy of the text and the record is written only after Save & Close.
void ObjectImagesPage::editCaption(int n)
{
    Table *object = open_.table("object");
    if (!object || object->eof()) return;
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Enter or edit caption for image %1").arg(n));
    auto *lay = new QVBoxLayout(&d);
    auto *text = new QPlainTextEdit(&d);
    text->setObjectName(QStringLiteral("caption"));
    text->setPlainText(store::RecordReader(*object).text("image" + std::to_string(n) + "c").value_or({}));
    platform::guardText(text, *object, "image" + std::to_string(n) + "c",
                        QStringLiteral("Caption %1").arg(n));
    lay->addWidget(text);
    auto *row = new QHBoxLayout;
    auto *spellButton = new QPushButton(QStringLiteral("Spell Check"), &d);
    spellButton->setToolTip(QStringLiteral("Check the spelling of the caption (F7)"));
    auto *save = new QPushButton(QStringLiteral("Save && Close"), &d);
    row->addWidget(spellButton);
    row->addStretch();
    row->addWidget(save);
    lay->addLayout(row);
    connect(save, &QPushButton::clicked, &d, &QDialog::accept);
    // The caption as typed, checked in the dialog; Save keeps what the check left.
    auto spellText = [this, text, &d] {
        spell::Dictionary *dict = spell::sharedDictionary(open_.root, ui_);
        // Fewer than two characters leave nothing to check, so a blank or one-letter caption opens
        // no spelling dialog.
        if (!dict || text->toPlainText().trimmed().size() < 2) return;
        spell::SpellDialog dialog(*dict, ui_, &d);
        const spell::Outcome o = spell::checkText(*dict, text->toPlainText().trimmed(), dialog, ui_);
        // The text is replaced only when the check ran to its end, was accepted and changed
        // something; otherwise what was typed stays as it is.
        if (o.completed && o.accepted && o.changed) text->setPlainText(spell::collapseBlanks(o.text));
    };
    connect(spellButton, &QPushButton::clicked, &d, spellText);
    auto *spellKey = new QShortcut(QKeySequence(Qt::Key_F7), &d);
    connect(spellKey, &QShortcut::activated, &d, spellText);
    d.resize(480, 220);
    // Closing the dialog in another way than Save drops the text, corrections included.
    if (d.exec() != QDialog::Accepted) return;
    if (auto st = setCaption(*object, n, text->toPlainText()); !st) failed(ui_, st.error());
    load();
    emit changed();
}

// An empty slot gets a message and a missing picture gets none, as the slot already shows its red
// text. Only a picture that could be loaded reaches the viewer.
void ObjectImagesPage::view(int n)
{
    PictureSlot *s = slots_[n - 1];
    if (s->path().isEmpty()) {
        ui_.message(
            {QStringLiteral("Sorry %1, There is no image to preview.  Add an image first.").arg(appraiser_),
             QStringLiteral("No image to view"), platform::Icon::Information, platform::Buttons::Ok, 0, 0});
        return;
    }
    if (s->missing()) return;
    ObjectPictureViewer *v = ObjectPictureViewer::showFor(open_, ui_, n, window());
    // showFor() may hand back a viewer that is already connected. Without this, three clicks would
    // leave three connections and each change would load the page three times. The null receiver
    // drops every connection to this signal, so other listeners of the viewer would lose theirs as
    // well.
    disconnect(v, &ObjectPictureViewer::pictureChanged, nullptr, nullptr);
    connect(v, &ObjectPictureViewer::pictureChanged, this, [this] {
        load();
        emit changed();
    });
}

// Unlike rotate(), this does not load the page again. The slot is drawn anew at the next load(),
// for instance through Refresh Pictures.
void ObjectImagesPage::edit(int n)
{
    editSlotPicture(open_, n, ui_);
}

void ObjectImagesPage::rotate(int n)
{
    // A turn that did not take place returns false, and then nothing is redrawn or reported.
    if (rotateSlotPicture(open_, n, ui_)) {
        load();
        emit changed();
    }
}

void ObjectImagesPage::viewLinks()
{
    Table *object = open_.table("object");
    if (!object || object->eof() || object->bof()) return;
    // The form gets attach() as its callback, so a picture chosen there passes the same checks and
    // is stored in the same field as one chosen with Add.
    ImageLinksForm form(
        open_, [this](int slot) { attach(slot); }, this);
    form.exec();
    // The slots are read again however the form was closed, since links may have changed while it
    // was open.
    load();
}

// ---- more and addendum pictures

MoreImagesPage::MoreImagesPage(appraisals::OpenAppraisal &open, const char *tableName, platform::Ui &ui,
                               const QString &appraiser, QWidget *parent)
    : QWidget(parent),
      open_(open),
      tableName_(tableName),
      addendum_(tableName_ == "addendumimages"),
      ui_(ui),
      appraiser_(appraiser)
{
    // addendum_ is worked out from tableName_, and members are initialised in the order the class
    // declares them, so tableName_ must be declared first.
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    list_ = new QTableWidget(0, 2, this);
    list_->setHorizontalHeaderLabels({QStringLiteral("Caption"), QStringLiteral("Linked to")});
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->setColumnWidth(1, 90);
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->setDefaultSectionSize(22);
    list_->setFixedWidth(300);
    left->addWidget(list_, 1);
    auto *nav = new QHBoxLayout;
    // 1 and -1 are steps from the current row, while 2 and -2 only stand for last and first. With
    // 5 rows, Next on row 4 gives clamp(5, 0, 4) = 4 and stays there; Previous without a current
    // row gives clamp(-2, 0, 4) = 0.
    for (const auto &[text, step] : std::vector<std::pair<QString, int>>{{QStringLiteral("First"), -2},
                                                                         {QStringLiteral("Previous"), -1},
                                                                         {QStringLiteral("Next"), 1},
                                                                         {QStringLiteral("Last"), 2}}) {
        auto *b = new QPushButton(text, this);
        // A plain copy for the lambda, since a structured binding cannot be captured before C++20.
        const int s = step;
        connect(b, &QPushButton::clicked, this, [this, s] {
            const int rows = list_->rowCount();
            if (rows == 0) return;
            int r = list_->currentRow();
            r = s == -2 ? 0 : s == 2 ? rows - 1 : std::clamp(r + s, 0, rows - 1);
            list_->selectRow(r);
        });
        nav->addWidget(b);
    }
    left->addLayout(nav);
    outer->addLayout(left);

    auto *right = new QVBoxLayout;
    picture_ = new PictureSlot(QSize(480, 330), this);
    right->addWidget(picture_, 0, Qt::AlignHCenter);
    link_ = new QLabel(this);
    link_->setStyleSheet(QStringLiteral("font-weight: bold"));
    right->addWidget(link_);
    right->addWidget(new QLabel(QStringLiteral("Caption:"), this));
    caption_ = new QPlainTextEdit(this);
    caption_->setFixedHeight(70);
    right->addWidget(caption_);
    auto *row1 = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add New"), this);
    auto *saveButton = new QPushButton(QStringLiteral("Save"), this);
    auto *del = new QPushButton(QStringLiteral("Delete"), this);
    auto *delAll = new QPushButton(QStringLiteral("Delete All"), this);
    delAll->setToolTip(addendum_
                           ? QStringLiteral("CAUTION!!!! Click here to delete ALL Addendum level images")
                           : QStringLiteral("CAUTION!!!! Click here to delete ALL Appraisal level images"));
    auto *bulk = new QPushButton(QStringLiteral("Bulk Load..."), this);
    for (auto *b : {add, saveButton, del, delAll, bulk}) row1->addWidget(b);
    row1->addStretch();
    right->addLayout(row1);
    auto *row2 = new QHBoxLayout;
    // This preference changes only the wording of the button; the link itself is made the same
    // way.
    const bool items = store::firstRecordFlag(open_.table("preferences"), "p_itm_obj");
    auto *link = new QPushButton(
        items ? QStringLiteral("Link Image to Item") : QStringLiteral("Link Image to Object"), this);
    auto *clear = new QPushButton(QStringLiteral("Clear Link"), this);
    auto *refresh = new QPushButton(QStringLiteral("Refresh Picture"), this);
    for (auto *b : {link, clear, refresh}) row2->addWidget(b);
    // Browse and the report belong to the appraisal's own pictures. The addendum page has no
    // report button, which is why setReport() tests for it.
    if (!addendum_) {
        auto *browse = new QPushButton(QStringLiteral("Browse"), this);
        browse->setToolTip(QStringLiteral("Browse Appraisal Images"));
        row2->addWidget(browse);
        connect(browse, &QPushButton::clicked, this, [this] {
            BrowseImagesForm form(open_, ui_, this);
            form.exec();
            // The argument is worked out before reload() empties the list, so the same picture is
            // selected again if it is still there.
            reload(currentRecno());
        });
        // "More Images Report": the pictures on their own, with a report date.
        auto *report = new QPushButton(QStringLiteral("Preview Images Report"), this);
        reportButton_ = report;
        // Hidden until setReport() hands over a function, as a click would otherwise call an empty
        // one.
        report->setVisible(false);
        row2->addWidget(report);
        connect(report, &QPushButton::clicked, this, [this] {
            if (list_->rowCount() == 0) {
                ui_.message({QStringLiteral("No Images to Print"), QStringLiteral("No Images to Print"),
                             platform::Icon::Information, platform::Buttons::Ok, 0, 0});
                return;
            }
            QDialog d(this);
            d.setWindowTitle(QStringLiteral("More Images Report"));
            auto *form = new QFormLayout(&d);
            auto *date = new QDateEdit(QDate::currentDate(), &d);
            date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));  // the program's one date format
            date->setCalendarPopup(true);
            form->addRow(QStringLiteral("Enter date for report"), date);
            auto *buttons = new QHBoxLayout;
            auto *preview = new QPushButton(QStringLiteral("Preview Report"), &d);
            auto *close = new QPushButton(QStringLiteral("Close"), &d);
            buttons->addStretch();
            buttons->addWidget(preview);
            buttons->addWidget(close);
            form->addRow(buttons);
            connect(close, &QPushButton::clicked, &d, &QDialog::reject);
            // The report is built at each click with the date then set, and the dialog stays open,
            // so another date can be previewed straight away.
            connect(preview, &QPushButton::clicked, &d, [this, &d, date] {
                reports::showReport(report_(date->date()), QStringLiteral("More Images Report"), ui_, &d);
            });
            d.exec();
        });
    }
    row2->addStretch();
    right->addLayout(row2);
    right->addStretch();
    outer->addLayout(right, 1);

    // Choosing a row also moves the table to its record and puts the stored caption in the box.
    // Typed text is written only by Save, so moving to another row first drops it.
    connect(list_, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
    connect(add, &QPushButton::clicked, this, &MoreImagesPage::addNew);
    connect(bulk, &QPushButton::clicked, this, &MoreImagesPage::bulkLoad);
    connect(link, &QPushButton::clicked, this, &MoreImagesPage::linkToObject);
    connect(clear, &QPushButton::clicked, this, &MoreImagesPage::clearLinkOfCurrent);
    connect(del, &QPushButton::clicked, this, &MoreImagesPage::deleteCurrent);
    connect(refresh, &QPushButton::clicked, this, [this] { showCurrent(); });
    connect(saveButton, &QPushButton::clicked, this, [this] {
        const std::uint32_t r = currentRecno();
        Table *t = table();
        // The table may stand on another record by now, so it is moved to the selected one before
        // the write. A record number of 0 means that no row is selected.
        if (!r || !t || !t->go(r)) return;
        if (auto st = store::RecordWriter(*t).text("caption", caption_->toPlainText()).replace(); !st)
            failed(ui_, st.error());
        reload(r);
    });
    connect(delAll, &QPushButton::clicked, this, [this] {
        Table *t = table();
        if (!t) return;
        if (!ui_.ask(addendum_ ? QStringLiteral("Are you sure you want to delete ALL of the addendum images?")
                               : QStringLiteral(
                                     "Are you sure you want to delete ALL of the appraisal level images?"),
                     QStringLiteral("Delete All Pictures Confirmation"), 1))
            return;
        // Goes by record number, so neither the list's order nor its selection matters. Records
        // already marked are passed over. Only records are marked; the picture files are not
        // touched here.
        for (std::uint32_t r = 1; r <= t->recordCount(); ++r)
            if (t->go(r) && !t->deleted()) (void)t->markDeleted();
        // Packing rewrites the table and needs it for one user alone, so a shared table keeps its
        // marked records. Packing also renumbers records, so no earlier record number may be used
        // afterwards and reload() gets none.
        if (t->mode() == xbase::OpenMode::Exclusive) (void)t->pack();
        reload();
    });
    connect(picture_, &PictureSlot::clicked, this, [this] {
        // With no picture to show, a click does nothing. The viewer gets the caption as it stands
        // in the box, saved or not.
        if (picture_->path().isEmpty() || picture_->missing()) return;
        PictureViewer v(picture_->path(), caption_->toPlainText(), this);
        v.exec();
    });
    reload();
}

Table *MoreImagesPage::table() const
{
    return open_.table(tableName_);
}

// The list is sorted by link, so a row says nothing about the record's place in the table; the
// number is kept with the first cell instead. Records count from 1, which leaves 0 free to mean
// that nothing is selected.
std::uint32_t MoreImagesPage::currentRecno() const
{
    const int row = list_->currentRow();
    if (row < 0 || !list_->item(row, 0)) return 0;
    return list_->item(row, 0)->data(Qt::UserRole).toUInt();
}

// An empty function hides the button again.
void MoreImagesPage::setReport(Report report)
{
    report_ = std::move(report);
    if (reportButton_) reportButton_->setVisible(bool(report_));
}

// Rebuilds the list from the table and selects the record given. With 0, or a record no longer
// listed, the first row is taken. Callers pass the record they worked on to keep it selected, even
// when its row has moved.
void MoreImagesPage::reload(std::uint32_t select)
{
    Table *t = table();
    // Emptying, filling and selecting would each call showCurrent(), which moves the table. It is
    // called once at the end instead.
    const QSignalBlocker quiet(list_);
    list_->setRowCount(0);
    if (!t) return;
    const bool own = store::firstRecordFlag(open_.table("preferences"), "use_number");
    struct Row {
        std::uint32_t recno;
        QString caption, link;
        qint64 sortId;
    };
    std::vector<Row> rows;
    if (t->goTop()) {
        while (!t->eof()) {
            store::RecordReader r(*t);
            const QString link = linkText(*t, own);
            // The sort number of an unlinked picture is -1, which puts it before the linked ones.
            // The test compares text, so it must match what linkText() returns for a picture
            // without a link.
            rows.push_back({t->recno(), r.text("caption").value_or({}).simplified(), link,
                            link == QLatin1String("Not Linked") ? -1 : r.integer("obj_link").value_or(0)});
            if (!t->skip(1)) break;
        }
    }
    // Ordered by the link column.
    std::stable_sort(rows.begin(), rows.end(), [own](const Row &a, const Row &b) {
        // Own IDs are text and sort as text. Object numbers sort by value, so 2 comes before 10,
        // which as text would be the other way round. The sort is stable: pictures of the same
        // object stay in the order of their records.
        return own ? a.link < b.link : a.sortId < b.sortId;
    });
    int selectRow = 0;
    for (const Row &row : rows) {
        const int i = list_->rowCount();
        list_->insertRow(i);
        // The placeholder stands only in the list; the caption box shows the stored text, which is
        // empty.
        auto *cap =
            new QTableWidgetItem(row.caption.isEmpty() ? QStringLiteral("(no caption)") : row.caption);
        cap->setData(Qt::UserRole, row.recno);
        list_->setItem(i, 0, cap);
        list_->setItem(i, 1, new QTableWidgetItem(row.link));
        if (row.recno == select) selectRow = i;
    }
    if (list_->rowCount() > 0) list_->selectRow(selectRow);
    showCurrent();
}

// Leaves the table on the selected record when there is one. Without a table, a selection or a
// reachable record, the picture, caption and link are all cleared, so nothing of the former
// picture stays in view.
void MoreImagesPage::showCurrent()
{
    Table *t = table();
    const std::uint32_t r = currentRecno();
    if (!t || !r || !t->go(r)) {
        picture_->showPicture({}, {});
        caption_->clear();
        link_->clear();
        return;
    }
    store::RecordReader rd(*t);
    const QString caption = rd.text("caption").value_or({});
    picture_->showPicture(rd.text("image_loc").value_or({}), caption);
    caption_->setPlainText(caption);
    link_->setText(QStringLiteral("Linked to: ") +
                   linkText(*t, store::firstRecordFlag(open_.table("preferences"), "use_number")));
}

void MoreImagesPage::addNew()
{
    Table *t = table();
    if (!t) return;
    const auto chosen =
        ui_.openPicture(QStringLiteral("Select Picture"), pictureFolder(open_), QStringLiteral("Attach"));
    // No size limit applies here, unlike the six object pictures, which pass objectLimit().
    auto path = pictureForAppraisal(open_, chosen, Limit::None, ui_);
    if (!path) return;  // nothing appended, so nothing to take back
    auto r = addImage(*t, appraisals::appraisalId(open_), *path);
    if (!r) {
        failed(ui_, r.error());
        return;
    }
    // Selects the new picture, so that the caption typed next belongs to it once Save is pressed.
    reload(*r);
    caption_->setFocus();
}

void MoreImagesPage::bulkLoad()
{
    Table *t = table();
    if (!t) return;
    auto folder =
        ui_.folder(QStringLiteral("Locate the folder where the images are located"), pictureFolder(open_));
    // A cancelled or empty choice ends quietly, with the table untouched.
    if (!folder || folder->isEmpty()) return;
    // images:: is needed: inside the class the plain name finds this method, not the function.
    auto n = images::bulkLoad(*t, *folder, appraisals::appraisalId(open_), ui_);
    if (!n) failed(ui_, n.error());
    // The list is read again after an error too, so it shows what the table now holds.
    reload();
}

// Lets the user pick an object from a list and links the selected picture to it. The picture's
// record number is taken before the dialog opens and used for both the link and the reload, so the
// same picture stays selected.
void MoreImagesPage::linkToObject()
{
    Table *t = table();
    Table *object = open_.table("object");
    const std::uint32_t r = currentRecno();
    if (!t || !object || !r) return;
    const bool own = store::firstRecordFlag(open_.table("preferences"), "use_number");
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Select object"));
    auto *lay = new QVBoxLayout(&d);
    lay->addWidget(new QLabel(
        QStringLiteral("Highlight the object or item you wish to link to and click the Link button, or "
                       "just double click on the object or item you wish to link to."),
        &d));
    auto *grid = new QTableWidget(0, 2, &d);
    grid->setHorizontalHeaderLabels(
        {own ? QStringLiteral("Own ID") : QStringLiteral("ID"), QStringLiteral("Type")});
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    struct Obj {
        qint64 id, serial;
        QString own;
    };
    std::vector<Obj> objs;
    // Listing the objects moves the object table, which other pages use through the same open_.
    // Its position is kept here and put back after the loop, or the object page would act on
    // another object than the one it shows.
    const std::uint32_t at = object->recno();
    if (object->goTop()) {
        while (!object->eof()) {
            store::RecordReader o(*object);
            // objs and the grid grow together, so row i of the grid is objs[i]. The lookup after
            // the dialog depends on this; sorting the grid would break it.
            objs.push_back({o.integer("id").value_or(0), o.integer("serialno").value_or(0),
                            o.text("id_own").value_or({})});
            const int i = grid->rowCount();
            grid->insertRow(i);
            grid->setItem(i, 0,
                          new QTableWidgetItem(own ? objs.back().own.leftJustified(20)
                                                   : QString::number(objs.back().id)));
            grid->setItem(i, 1, new QTableWidgetItem(o.text("type").value_or({}).simplified().left(25)));
            if (!object->skip(1)) break;
        }
    }
    // A position outside 1 to recordCount(), such as past the end or in an empty table, is no
    // record to go back to.
    if (at >= 1 && at <= object->recordCount()) (void)object->go(at);
    lay->addWidget(grid);
    auto *linkButton = new QPushButton(QStringLiteral("Link"), &d);
    lay->addWidget(linkButton, 0, Qt::AlignRight);
    connect(linkButton, &QPushButton::clicked, &d, &QDialog::accept);
    connect(grid, &QTableWidget::cellDoubleClicked, &d, &QDialog::accept);
    d.resize(420, 420);
    // Link can be pressed with no row chosen, or with no objects listed; the row is then -1 and
    // must not be used as an index.
    if (d.exec() != QDialog::Accepted || grid->currentRow() < 0) return;
    const Obj &o = objs[std::size_t(grid->currentRow())];
    ui_.notice(addendum_ ? QStringLiteral("Linking to this image.....")
                         : QStringLiteral("Linking object to this image....."),
               addendum_ ? 1 : 2);
    // The link gets the own ID as read, not the text padded to 20 characters for the grid.
    if (auto st = linkImage(*t, r, o.id, o.serial, o.own, own); !st) failed(ui_, st.error());
    ui_.notice(addendum_ ? QStringLiteral("Link complete.....") : QStringLiteral("Object link complete....."),
               1);
    reload(r);
}

void MoreImagesPage::clearLinkOfCurrent()
{
    Table *t = table();
    const std::uint32_t r = currentRecno();
    if (!t || !r) return;
    if (auto st = clearLink(*t, r); !st) failed(ui_, st.error());
    ui_.notice(QStringLiteral("Object Link Removed"), 2);
    // The picture stays selected, but its row can move: sorted by object number, an unlinked
    // picture goes to the top.
    reload(r);
}

void MoreImagesPage::deleteCurrent()
{
    Table *t = table();
    const std::uint32_t r = currentRecno();
    if (!t || !r) return;
    if (!ui_.ask(QStringLiteral("Are you sure you want to delete this picture?"),
                 QStringLiteral("Delete Picture Confirmation"), 1))
        return;
    // markDeleted() acts on the current record, so the table is put on the chosen picture just
    // before it.
    if (!t->go(r)) return;
    if (auto st = t->markDeleted(); !st) failed(ui_, st.error());
    ui_.notice(QStringLiteral("Picture Deleted............."), 1);
    // No record number is passed, as the deleted one is no longer wanted; the first row is
    // selected.
    reload();
}

}  // namespace images
