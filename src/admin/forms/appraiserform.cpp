/*
 * Shows one appraiser at a time beside a list of them all, and passes edits and deletions on to
 * Appraisers. The rows last read are held in rows_, and row_ is the index of the one on display,
 * or -1 for none. Moving about goes through go, which fills the widgets from rows_; after an add,
 * save or delete, reload reads the table again and then calls go. Picture choices change the row
 * in memory and reach the table with the next save.
 */
#include "admin/forms/appraiserform.h"

#include "images/images.h"
#include "images/pictures.h"
#include "platform/forms/fieldguard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

namespace {

QLabel *pictureBox(QWidget *parent, QSize size)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(size);
    l->setFrameShape(QFrame::StyledPanel);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void showPicture(QLabel *box, const QString &file)
{
    // A missing picture file shows no picture.
    QPixmap p(file);
    // Scaled to fit with its proportions kept, so a 400 by 200 photo becomes 120 by 60 in the
    // photo box, and small pictures are enlarged. The null test comes first because Qt warns when
    // a null pixmap is scaled.
    box->setPixmap(p.isNull() ? QPixmap()
                              : p.scaled(box->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// "Delete Appraiser Confirmation": yes or no, and whom the objects go to.
struct DeleteChoice {
    bool yes = false;
    std::optional<QString> reassignTo;
};

// Runs the question as a modal dialog and reads the answer from its widgets while they still
// exist, since they go with the local dialog on return. Closing the window counts as no, like the
// No button.
DeleteChoice confirmDelete(QWidget *parent, const QString &name, const QStringList &others)
{
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("Delete Appraiser Confirmation"));
    auto *l = new QVBoxLayout(&d);
    l->addWidget(new QLabel(QStringLiteral("You are about to delete Appraiser:"), &d));
    auto *who = new QLabel(name, &d);
    QFont bold = who->font();
    bold.setBold(true);
    who->setFont(bold);
    l->addWidget(who);
    l->addWidget(new QLabel(QStringLiteral("This will delete this Appraiser, are you sure?"), &d));
    auto *reassign = new QCheckBox(QStringLiteral("Reassign any Objects to another Appraiser"), &d);
    auto *to = new QComboBox(&d);
    to->addItems(others);
    to->setVisible(false);
    QObject::connect(reassign, &QCheckBox::toggled, to, &QWidget::setVisible);
    // With nobody else to choose, the box cannot be ticked, so an empty combo box is never read as
    // the new name.
    reassign->setEnabled(!others.isEmpty());
    l->addWidget(reassign);
    l->addWidget(to);
    auto *b = new QHBoxLayout;
    auto *yes = new QPushButton(QStringLiteral("Yes-Delete"), &d);
    auto *no = new QPushButton(QStringLiteral("No"), &d);
    no->setDefault(true);
    b->addStretch();
    b->addWidget(yes);
    b->addWidget(no);
    l->addLayout(b);
    QObject::connect(yes, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(no, &QPushButton::clicked, &d, &QDialog::reject);
    DeleteChoice c;
    c.yes = d.exec() == QDialog::Accepted;
    // Left unset without the tick, which makes remove blank the appraiser on the objects instead
    // of renaming it.
    if (c.yes && reassign->isChecked()) c.reassignTo = to->currentText();
    return c;
}

}  // namespace

AppraiserForm::AppraiserForm(Appraisers &appraisers, platform::Ui &ui, xbase::Table *objects,
                             QString pictureFolder, QWidget *parent)
    : QDialog(parent),
      appraisers_(appraisers),
      ui_(ui),
      objects_(objects),
      pictureFolder_(std::move(pictureFolder))
{
    setWindowTitle(QStringLiteral("Appraiser Information"));
    setModal(true);
    auto *layout = new QHBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setFixedWidth(200);
    layout->addWidget(list_);

    auto *right = new QVBoxLayout;
    layout->addLayout(right, 1);
    auto *form = new QFormLayout;
    id_ = new QLabel(this);
    form->addRow(QStringLiteral("ID"), id_);
    for (const auto &f : appraiserFields()) {
        auto *box = new QLineEdit(this);
        // The limit is looked up by table and field name, so a field added to appraiserFields gets
        // its box and its limit here without further code.
        platform::guardText(box, platform::catalogueLimit("appraiserinfo", f.field, f.caption));
        boxes_[f.field] = box;
        form->addRow(f.caption, box);
    }
    password_ = new QLineEdit(this);
    again_ = new QLineEdit(this);
    for (QLineEdit *p : {password_, again_}) {
        p->setEchoMode(QLineEdit::Password);
        // Tells the user that empty boxes keep the present password, which is how save treats
        // them.
        p->setPlaceholderText(QStringLiteral("unchanged"));
    }
    form->addRow(QStringLiteral("Password"), password_);
    form->addRow(QStringLiteral("Password again"), again_);
    admin_ = new QCheckBox(QStringLiteral("Administrator"), this);
    form->addRow(QString(), admin_);
    right->addLayout(form);

    auto *pictures = new QGridLayout;
    photo_ = pictureBox(this, {120, 120});
    // Half of the 468 by 60 named in the label below, so a graphic of that size fills the box
    // without distortion.
    sig_ = pictureBox(this, {234, 30});
    auto *addPhoto = new QPushButton(QStringLiteral("Add Photo"), this);
    auto *removePhoto = new QPushButton(QStringLiteral("Remove Photo"), this);
    auto *chooseSig = new QPushButton(QStringLiteral("Select e-signature graphic"), this);
    pictures->addWidget(photo_, 0, 0, 3, 1);
    pictures->addWidget(addPhoto, 0, 1);
    pictures->addWidget(removePhoto, 1, 1);
    pictures->addWidget(sig_, 3, 0);
    pictures->addWidget(chooseSig, 3, 1);
    pictures->addWidget(new QLabel(QStringLiteral("Signature Graphic must be 468 X 60 in size"), this), 4, 0,
                        1, 2);
    right->addLayout(pictures);

    auto *buttons = new QHBoxLayout;
    const QStringList names = {"First", "Previous", "Next", "Last", "Add New", "Save", "Delete", "Close"};
    std::map<QString, QPushButton *> b;
    for (const QString &n : names) {
        b[n] = new QPushButton(n, this);
        buttons->addWidget(b[n]);
    }
    right->addLayout(buttons);
    save_ = b["Save"];
    // These are the buttons setEditing switches off together. Save is held apart because it is the
    // one that ends editing.
    browse_ = {b["First"], b["Previous"], b["Next"], b["Last"], b["Add New"], b["Delete"], b["Close"]};

    // Answers a row picked in the list. A row of -1 means the list has no current item, and the
    // row already on display is left alone so its boxes are not refilled.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r >= 0 && r != row_) go(r);
    });
    // The buttons need no test for an empty list: go(0) here and go(-1) from Last are both out of
    // range then, and go answers with a cleared form.
    connect(b["First"], &QPushButton::clicked, this, [this] { go(0); });
    connect(b["Previous"], &QPushButton::clicked, this, [this] { go(std::max(0, row_ - 1)); });
    connect(b["Next"], &QPushButton::clicked, this, [this] {
        if (row_ + 1 >= int(rows_.size()))
            ui_.notice(QStringLiteral("You are on the last Appraiser ..."), 2);
        else
            go(row_ + 1);
    });
    connect(b["Last"], &QPushButton::clicked, this, [this] { go(int(rows_.size()) - 1); });
    // The blank record is in the table before any typing starts. It is found again by its record
    // number, as its place in the sorted list is not known beforehand, and browsing stays off
    // until a save succeeds.
    connect(b["Add New"], &QPushButton::clicked, this, [this] {
        auto recno = appraisers_.add();
        if (!recno) {
            ui_.failure(recno.error(), windowTitle());
            return;
        }
        reload(*recno);
        setEditing(true);
        boxes_.at("name")->setFocus();
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        if (saveCurrent()) setEditing(false);
    });
    connect(b["Delete"], &QPushButton::clicked, this, [this] {
        if (row_ < 0) return;
        QStringList others;
        // Offers the names of the other rows. Blank ones are left out because the name itself is
        // what gets written to the objects.
        for (int i = 0; i < int(rows_.size()); ++i)
            if (i != row_ && !rows_[std::size_t(i)].text.at("name").isEmpty())
                others << rows_[std::size_t(i)].text.at("name");
        const DeleteChoice c = confirmDelete(this, rows_[std::size_t(row_)].text.at("name"), others);
        deleteCurrent(c.yes, c.reassignTo);
    });
    connect(b["Close"], &QPushButton::clicked, this, &QDialog::accept);
    // The appraiser's pictures: the picture chooser, the path rule and the size question above 1024 wide.
    auto pick = [this](const QString &title) {
        return images::checkChosen(
            ui_.openPicture(title, images::startFolder(pictureFolder_), QStringLiteral("Attach")),
            images::Limit::Width1024, ui_);
    };
    connect(addPhoto, &QPushButton::clicked, this, [this, pick] {
        if (row_ < 0) return;
        if (auto f = pick(QStringLiteral("Please Select Picture"))) rows_[std::size_t(row_)].image = *f;
        showPictures();
    });
    connect(removePhoto, &QPushButton::clicked, this, [this] {
        if (row_ < 0) return;
        rows_[std::size_t(row_)].image.clear();
        showPictures();
    });
    connect(chooseSig, &QPushButton::clicked, this, [this, pick] {
        if (row_ < 0) return;
        if (auto f = pick(QStringLiteral("Select e-signature graphic"))) rows_[std::size_t(row_)].sig = *f;
        showPictures();
    });
    // Comes last because reload and go use the widgets and the list built above.
    setEditing(false);
    reload();
    resize(760, 560);
}

void AppraiserForm::reload(std::uint32_t keepRecno)
{
    // A failed read leaves no rows, and the form is then shown empty.
    auto all = appraisers_.list();
    rows_ = all ? *all : std::vector<Appraiser>{};
    // Holds back the list's row signal during the rebuild, so its handler cannot call go while the
    // list and rows_ disagree.
    const QSignalBlocker block(list_);
    list_->clear();
    // Starts at the first row and moves to keepRecno if it is found: with records 7, 3, 9 and
    // keepRecno 3, at becomes 1. The record number is used since a changed name can move the row.
    int at = rows_.empty() ? -1 : 0;
    for (int i = 0; i < int(rows_.size()); ++i) {
        const QString name = rows_[std::size_t(i)].text.at("name");
        list_->addItem(name.isEmpty() ? QStringLiteral("(new appraiser)") : name);
        if (rows_[std::size_t(i)].recno == keepRecno) at = i;
    }
    row_ = -1;
    go(at);
}

void AppraiserForm::go(int row)
{
    if (row < 0 || row >= int(rows_.size())) {
        // Set before showPictures, which reads row_ to decide whether there is a picture to show.
        row_ = -1;
        for (auto &[f, box] : boxes_) box->clear();
        id_->clear();
        showPictures();
        return;
    }
    row_ = row;
    const Appraiser &a = rows_[std::size_t(row)];
    id_->setText(QString::number(a.id));
    for (auto &[f, box] : boxes_) box->setText(a.text.count(f) ? a.text.at(f) : QString());
    admin_->setChecked(a.admin);
    // Emptied for each appraiser, or a password typed for one would be saved to the next.
    password_->clear();
    again_->clear();
    // The list is moved to match without its signal, as the row is already being shown.
    const QSignalBlocker block(list_);
    list_->setCurrentRow(row);
    showPictures();
}

void AppraiserForm::showPictures()
{
    showPicture(photo_, row_ >= 0 ? rows_[std::size_t(row_)].image : QString());
    showPicture(sig_, row_ >= 0 ? rows_[std::size_t(row_)].sig : QString());
}

void AppraiserForm::setEditing(bool editing)
{
    for (QPushButton *b : browse_) b->setEnabled(!editing);
    list_->setEnabled(!editing);
    // Save works outside editing too, because the boxes of an existing appraiser can be changed at
    // any time.
    save_->setEnabled(true);
}

bool AppraiserForm::saveCurrent()
{
    // With no row there is nothing to write, and true lets the Save button end editing as usual.
    if (row_ < 0) return true;
    Appraiser &a = rows_[std::size_t(row_)];
    for (auto &[f, box] : boxes_) a.text[f] = box->text().trimmed();
    a.admin = admin_->isChecked();
    if (auto st = appraisers_.save(a, password_->text(), again_->text()); !st) {
        // Appraisers::save compares the passwords before anything else, so if they differ here,
        // that was the reason for the refusal. The boxes keep their text and editing goes on.
        const bool differ = password_->text() != again_->text();
        ui_.message({differ ? kPasswordsDiffer : QString::fromStdString(st.error().text()), windowTitle(),
                     platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
        return false;
    }
    // The record number is passed by value, which matters because reload replaces rows_ and leaves
    // the reference a invalid. Do not use a after this call.
    reload(a.recno);
    return true;
}

void AppraiserForm::deleteCurrent(bool confirmed, const std::optional<QString> &reassignTo)
{
    // The answer comes in as a parameter, so the deletion itself asks nothing and does nothing
    // without a yes and a current row.
    if (!confirmed || row_ < 0) return;
    if (reassignTo) ui_.notice(QStringLiteral("Replacing appraiser on Objects"), 1);
    // The row's name as held in rows_ is used to find the objects, not text typed in the box
    // since. On failure the form stays on the same row.
    if (auto st = appraisers_.remove(rows_[std::size_t(row_)], objects_, reassignTo); !st) {
        ui_.failure(st.error(), windowTitle());
        return;
    }
    if (reassignTo) ui_.notice(QStringLiteral("Replacement complete....."), 1);
    ui_.notice(QStringLiteral("Appraiser deleted......."), 1);
    reload();
}

}  // namespace admin
