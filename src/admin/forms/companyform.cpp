/*
 * Edits the one company record in a dialog. The constructor builds a text box or check box for
 * each listed field, keyed by field name, and then fills them from the first record of company.dbf
 * in the sharedfiles folder. Picture paths and image folders have no box of their own: the buttons
 * change them in string members, and the two show methods redraw the previews from those strings.
 * Nothing is written until save() puts boxes, switches and strings back together, so Cancel drops
 * every change. The tick for printing the graphic lives in a different table, the open appraisal's
 * preferences.
 */
#include "admin/forms/companyform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "admin/company.h"
#include "platform/forms/fieldguard.h"
#include "store/record.h"
#include "xbase/table.h"

namespace admin {

namespace {

// The grey hints of the empty boxes: what each one is for.
QString hintFor(const std::string &field)
{
    // Built once, on the first call, and keyed by the same field names that boxes_ uses.
    static const std::map<std::string, QString> hints = {
        {"orgname", QStringLiteral("Your company's name, as reports print it")},
        {"firstname", QStringLiteral("The appraiser's first name")},
        {"lastname", QStringLiteral("The appraiser's last name")},
        {"suffix", QStringLiteral("e.g. ASA, AAA, ISA AM")},
        {"affiliate", QStringLiteral("Professional designations and memberships")},
        {"address", QStringLiteral("Street address")},
        {"emailname", QStringLiteral("name@yourcompany.com")},
        {"website", QStringLiteral("www.yourcompany.com")},
        {"workphone", QStringLiteral("(XXX) XXX-XXXX")},
        {"homephone", QStringLiteral("(XXX) XXX-XXXX")},
        {"fax", QStringLiteral("(XXX) XXX-XXXX")},
    };
    // A field without an entry gets an empty string, and so a box with no hint.
    const auto it = hints.find(field);
    return it == hints.end() ? QString() : it->second;
}

}  // namespace

// Works in three steps whose order matters: build the widgets, load the record into them, then
// connect the switches that show messages. Connected any earlier, those switches would pop up
// their messages while the stored values were being loaded.
CompanyForm::CompanyForm(const std::filesystem::path &dataFolder, bool multiUser, platform::Ui &ui,
                         QString picturesFolder, xbase::Table *preferences, QWidget *parent)
    : QDialog(parent),
      shared_(dataFolder / "sharedfiles"),
      ui_(ui),
      pictures_(std::move(picturesFolder)),
      preferences_(preferences)
{
    setWindowTitle(QStringLiteral("Appraiser Information"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    layout->addLayout(columns);

    auto *identity = new QFormLayout;
    for (const auto &f : companyTextFields()) {
        auto *box = new QLineEdit(this);
        // A maxLength of 0 means no limit of its own, so the box keeps Qt's default.
        if (f.maxLength) box->setMaxLength(f.maxLength);
        platform::guardText(box, platform::catalogueLimit("company", f.field, f.caption));
        box->setPlaceholderText(hintFor(f.field));
        box->setMinimumWidth(280);  // room for the hint and a whole company name
        // The key is the table's field name; loading and save() both walk this map, so a field
        // added to companyTextFields() is read and written without further code here.
        boxes_[f.field] = box;
        identity->addRow(f.caption, box);
    }
    // A multi-line box, so it cannot sit in boxes_ and is loaded and saved by separate lines.
    sigd_ = new QPlainTextEdit(this);
    sigd_->setPlaceholderText(
        QStringLiteral("Enter any disclaimer you wish that will print under the signature"));
    sigd_->setMaximumHeight(70);
    sigd_->setMinimumWidth(280);
    platform::guardText(sigd_,
                        platform::catalogueLimit("company", "sigd", QStringLiteral("Signature disclaimer")));
    identity->addRow(QStringLiteral("Signature disclaimer"), sigd_);
    // Display only: it is in no map, so save() never writes it.
    auto *location = new QLineEdit(QString::fromStdString(dataFolder.string()) + QLatin1Char('/'), this);
    location->setReadOnly(true);
    identity->addRow(QStringLiteral("Appraisal Location (read only)"), location);
    search_ = new QComboBox(this);
    search_->addItems(kSearchEngines);
    identity->addRow(QStringLiteral("Preferred Search Engine"), search_);
    columns->addLayout(identity, 3);

    auto *switches = new QGroupBox(QStringLiteral("Settings"), this);
    auto *grid = new QVBoxLayout(switches);
    for (const auto &f : companySwitches()) {
        auto *c = new QCheckBox(f.caption, switches);
        // Hidden switches are entered here too. They are loaded and saved like the visible ones,
        // which is what carries their stored value through a save unchanged.
        checks_[f.field] = c;
        grid->addWidget(c);
        c->setVisible(f.shown);  // kept as stored, not offered
    }
    // Logins are always on in multi-user mode.
    checks_.at("uselog")->setEnabled(!multiUser);
    auto *makerFolder = new QPushButton(QStringLiteral("Artist/Maker Images Folder…"), switches);
    auto *topFolder = new QPushButton(QStringLiteral("Top Level Images Folder…"), switches);
    grid->addWidget(makerFolder);
    grid->addWidget(topFolder);
    grid->addStretch();
    columns->addWidget(switches, 2);

    auto *header = new QGroupBox(QStringLiteral("Report header graphic (468 by 60)"), this);
    auto *hl = new QVBoxLayout(header);
    bannerView_ = new QLabel(header);
    // showBanner() does not scale the picture, so the label has to offer a whole header graphic's
    // room.
    bannerView_->setMinimumSize(kBannerWidth, 60);
    bannerView_->setFrameShape(QFrame::StyledPanel);
    hl->addWidget(bannerView_);
    auto *hb = new QHBoxLayout;
    auto *select = new QPushButton(QStringLiteral("Select Graphic for Reports"), header);
    auto *remove = new QPushButton(QStringLiteral("Remove Graphic"), header);
    printBanner_ = new QCheckBox(
        QStringLiteral("Check this box to print the company graphic at the top of each report page"), header);
    // The tick is stored in the preferences table; without an open appraisal there is nowhere to
    // keep it.
    printBanner_->setEnabled(preferences_ != nullptr);
    hb->addWidget(select);
    hb->addWidget(remove);
    hl->addLayout(hb);
    hl->addWidget(printBanner_);
    layout->addWidget(header);

    // The electronic signature (single-user; in multi-user mode each appraiser keeps their own).
    auto *signature = new QGroupBox(
        QStringLiteral("Electronic signature (printed under the transmittal and certification)"), this);
    auto *sl = new QHBoxLayout(signature);
    signatureView_ = new QLabel(signature);
    signatureView_->setFixedSize(300, 80);
    signatureView_->setFrameShape(QFrame::StyledPanel);
    signatureView_->setAlignment(Qt::AlignCenter);
    sl->addWidget(signatureView_);
    auto *pickSignature = new QPushButton(QStringLiteral("Select Signature Picture"), signature);
    auto *dropSignature = new QPushButton(QStringLiteral("Remove Signature"), signature);
    sl->addWidget(pickSignature);
    sl->addWidget(dropSignature);
    sl->addStretch();
    // Disabling the group disables both of its buttons as well. The stored path is still loaded,
    // shown and written back by save().
    signature->setEnabled(!multiUser);
    layout->addWidget(signature);
    connect(pickSignature, &QPushButton::clicked, this, [this] {
        auto file = ui_.openFile(QStringLiteral("Select Signature Picture"), pictures_,
                                 {QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)")});
        // Cancelling the picker, or getting an empty name from it, keeps the present signature.
        if (!file || file->isEmpty()) return;
        // Asks the reader for the picture's size, which is invalid when Qt cannot read the file as
        // a picture. The test comes before signature_ changes, so a refused file leaves the old
        // one in place.
        if (!QImageReader(*file).size().isValid()) {
            ui_.message({QStringLiteral("The picture %1 cannot be read.").arg(*file),
                         QStringLiteral("Electronic signature"), platform::Icon::Exclamation,
                         platform::Buttons::Ok, 0, 0});
            return;
        }
        // Only the path is kept, not the picture, so the file has to stay where it is for later
        // displays.
        signature_ = *file;
        showSignature();
    });
    connect(dropSignature, &QPushButton::clicked, this, [this] {
        signature_.clear();
        showSignature();
    });

    auto *bottom = new QHBoxLayout;
    auto *saveClose = new QPushButton(QStringLiteral("Save && Close"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addStretch();
    bottom->addWidget(saveClose);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    // The record into the widgets.
    if (auto company = xbase::Table::open(shared_ / "company.dbf", xbase::OpenMode::Shared);
        company && store::goFirstRecord(**company) && !(*company)->eof()) {
        // Reached only when the table opened and has a record. Otherwise the boxes stay empty and
        // the switches unticked, and no error is shown here. A value that cannot be read counts as
        // empty text or as off.
        store::RecordReader r(**company);
        for (auto &[field, box] : boxes_) box->setText(r.text(field).value_or({}).trimmed());
        for (auto &[field, c] : checks_) c->setChecked(r.logical(field).value_or(false));
        // Not trimmed, unlike the single-line fields, so line breaks and indents in the disclaimer
        // survive.
        sigd_->setPlainText(r.text("sigd").value_or({}));
        const QString engine = r.text("search_web").value_or({}).trimmed();
        // A stored engine that is not in the list leaves the first entry selected, and save() then
        // writes that entry.
        if (kSearchEngines.contains(engine)) search_->setCurrentText(engine);
        banner_ = r.text("banner").value_or({}).trimmed();
        signature_ = r.text("sig").value_or({}).trimmed();
        makerFolder_ = r.text("m_img_loc").value_or({});
        topFolder_ = r.text("m_timg_loc").value_or({});
    }
    if (store::onFirstRecord(preferences_))
        printBanner_->setChecked(store::RecordReader(*preferences_).logical("p_banner").value_or(false));
    // Both previews are drawn after the load, since they read banner_ and signature_; with no
    // record they show the empty state.
    showBanner();
    showSignature();

    // Speaks only when the switch goes on. The tick itself changes nothing until save() stores it.
    connect(checks_.at("uselog"), &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ui_.message({QStringLiteral(
                             "The next time Curavel starts it will ask for a login.  Logins are set up from "
                             "the Setup menu; there is no built-in login or password, and until a login "
                             "is set up Curavel starts without asking."),
                         QStringLiteral("Default login and password"), platform::Icon::Information,
                         platform::Buttons::Ok, 0, 0});
    });
    // Shown for both directions, since turning the setting off also needs a restart.
    connect(checks_.at("resize"), &QCheckBox::toggled, this, [this](bool) {
        ui_.message({QStringLiteral("To enable this setting, please close and restart Curavel"),
                     QStringLiteral("Restart Curavel"), platform::Icon::Information, platform::Buttons::Ok, 0,
                     0});
    });
    connect(makerFolder, &QPushButton::clicked, this,
            [this] { chooseFolder("m_img_loc", QStringLiteral("Select Artist/Maker Image Folder")); });
    connect(topFolder, &QPushButton::clicked, this,
            [this] { chooseFolder("m_timg_loc", QStringLiteral("Select Top Level Image Folder")); });
    connect(select, &QPushButton::clicked, this, [this] {
        auto file = ui_.openFile(QStringLiteral("Select Graphic for Reports"), pictures_,
                                 {QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)")});
        if (!file) {
            ui_.notice(QStringLiteral("Add logo cancelled....."), 2);
            return;
        }
        // The result can be ignored: setBanner() has already told the user why it refused, and the
        // earlier graphic is still in place.
        setBanner(*file);
    });
    // Also unticks printing, as there is no graphic left to print. Both changes wait for save().
    connect(remove, &QPushButton::clicked, this, [this] {
        banner_.clear();
        printBanner_->setChecked(false);
        showBanner();
    });
    // The dialog closes only after a successful save; otherwise it stays open with everything the
    // user typed.
    connect(saveClose, &QPushButton::clicked, this, [this] {
        if (save()) accept();
    });
}

// The field name serves only to pick the member: "m_img_loc" means makerFolder_, and anything else
// means topFolder_.
void CompanyForm::chooseFolder(const char *field, const QString &title)
{
    QString &target = std::string(field) == "m_img_loc" ? makerFolder_ : topFolder_;
    // Because target is a reference, this assignment updates the member itself. The picker starts
    // in the folder already chosen, or in the pictures folder when none is set.
    target = folderOrPictures(ui_.folder(title, target.isEmpty() ? pictures_ : target), pictures_);
}

// Makes both checks before touching banner_, so false means that the old graphic and its preview
// are unchanged.
bool CompanyForm::setBanner(const QString &file)
{
    QImageReader reader(file);
    const QSize size = reader.size();
    if (!size.isValid()) {
        ui_.message({QStringLiteral("The picture %1 cannot be read.").arg(file), kBannerTitle,
                     platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
        return false;
    }
    // Holds a text only when the size is refused. The user's answer is not looked at: the picture
    // is turned down with either button.
    if (auto problem = bannerSizeProblem(size)) {
        ui_.message({*problem, kBannerTitle, platform::Icon::Exclamation, platform::Buttons::OkCancel, 0, 0});
        return false;
    }
    banner_ = file;
    showBanner();
    return true;
}

// Shows one of three states: the picture, "No signature" for an empty path, or the path marked as
// not found. In the last case signature_ keeps the path, so saving does not lose it.
void CompanyForm::showSignature()
{
    const QPixmap p(signature_);
    if (!p.isNull()) {
        // Fits the picture into 296 by 76, the 300 by 80 label less 4 each way, keeping its
        // proportions. A 592 by 100 picture is limited by its width (factor 0.5) and becomes 296
        // by 50; a smaller one is enlarged in the same way.
        signatureView_->setPixmap(
            p.scaled(signatureView_->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return;
    }
    signatureView_->setPixmap(QPixmap());
    signatureView_->setText(signature_.isEmpty() ? QStringLiteral("No signature")
                                                 : QStringLiteral("Not found: ") + signature_);
}

void CompanyForm::showBanner()
{
    QPixmap p(banner_);
    bannerView_->setPixmap(p);  // a missing file shows nothing
    // When a path is set but no picture loads from it, the label shows the path itself, so the
    // user can see which file is meant.
    if (p.isNull()) bannerView_->setText(banner_.isEmpty() ? QString() : banner_);
}

// Writes the company record first and the preferences second, the latter only if the former
// succeeded. A failure in the second step therefore returns false with the company record already
// written.
bool CompanyForm::save()
{
    // The name signs every report: the form stays open until there is one.
    if (boxes_.at("firstname")->text().trimmed().isEmpty() &&
        boxes_.at("lastname")->text().trimmed().isEmpty()) {
        ui_.message({QStringLiteral(
                         "Enter the appraiser's name: it signs every report.  Cancel closes the form without "
                         "saving."),
                     windowTitle(), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
        // Puts the cursor where the missing name can be typed.
        boxes_.at("firstname")->setFocus();
        return false;
    }
    // Opened afresh, because the constructor closed its table once the record was loaded.
    auto company = xbase::Table::open(shared_ / "company.dbf", xbase::OpenMode::Shared);
    // From here on st carries the first failure, be it from opening, positioning or writing, down
    // to the single report at the end.
    xbase::Status st = company ? store::goFirstRecord(**company) : xbase::Status(company.error());
    if (st) {
        store::RecordWriter w(**company);
        // Text goes out as typed; surrounding blanks are trimmed only when it is loaded again.
        for (auto &[field, box] : boxes_) w.text(field, box->text());
        for (auto &[field, c] : checks_)
            if ((*company)->fieldIndex(field) >= 0)
                w.logical(field, c->isChecked());  // a table of an older layout may lack one
        w.text("sigd", sigd_->toPlainText())
            .text("search_web", search_->currentText())
            .text("banner", banner_)
            .text("sig", signature_)
            .text("m_img_loc", makerFolder_)
            .text("m_timg_loc", topFolder_);
        // An empty table stands at its end and gets its first record; otherwise the first record
        // is overwritten, so repeated saves do not add more.
        st = (*company)->eof() ? w.append() : w.replace();
    }
    // Goes to the open appraisal's own table, so the tick belongs to that appraisal and not to the
    // practice.
    if (st && store::onFirstRecord(preferences_))
        st = store::RecordWriter(*preferences_).logical("p_banner", printBanner_->isChecked()).replace();
    if (!st) {
        ui_.failure(st.error(), windowTitle());
        return false;
    }
    return true;
}

}  // namespace admin
