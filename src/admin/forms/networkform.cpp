/*
 * Lets the user choose the folder that holds the appraisals and copy the data folder there, and
 * creates the first administrator's account. In NetworkForm the folder in use, dataFolder_, stays
 * the same while the form is open; the chosen location is stored under configFolder_ and read back
 * by refresh(). chooseLocation() may go on to copyNow(), which takes its target from the location
 * box, so refresh() has to run between storing and copying. AdministratorDialog does its work in
 * done(), where a refusal returns early and keeps the dialog open.
 */
#include "admin/forms/networkform.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/appraisers.h"
#include "admin/office.h"
#include "store/datafolder.h"

namespace admin {

namespace fs = std::filesystem;

namespace {

QString shown(const fs::path &p)
{
    return QString::fromStdString(p.string());
}

}  // namespace

// dataFolder is empty when the appraisals cannot be reached. refresh() has to follow the creation
// of the widgets, because location_ and copy_ have no value until then.
NetworkForm::NetworkForm(fs::path configFolder, fs::path dataFolder, platform::Ui &ui, Hooks hooks,
                         QWidget *parent)
    : QDialog(parent),
      configFolder_(std::move(configFolder)),
      dataFolder_(std::move(dataFolder)),
      ui_(ui),
      hooks_(std::move(hooks))
{
    setWindowTitle(QStringLiteral("Setup Location of Appraisals"));
    setModal(true);
    auto *lay = new QVBoxLayout(this);
    auto *text =
        new QLabel(QStringLiteral("Select the location where you wish to store the appraisals on the "
                                  "network.  It can be a local disk or a network disk."),
                   this);
    text->setWordWrap(true);
    lay->addWidget(text);
    location_ = new QLineEdit(this);
    location_->setReadOnly(true);
    location_->setPlaceholderText(QStringLiteral("(no location set: the appraisals stay on this computer)"));
    lay->addWidget(location_);
    auto *now =
        new QLabel(dataFolder_.empty()
                       ? QStringLiteral("Curavel cannot reach the appraisals now: choose where they are, "
                                        "then start Curavel again.")
                       : QStringLiteral("Curavel is using the appraisals in %1 until it restarts.")
                             .arg(shown(dataFolder_)),
                   this);
    now->setWordWrap(true);
    now->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(now);
    auto *buttons = new QHBoxLayout;
    auto *set = new QPushButton(QStringLiteral("Set Location"), this);
    copy_ = new QPushButton(QStringLiteral("Copy my appraisals there now"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(set);
    buttons->addWidget(copy_);
    buttons->addStretch();
    buttons->addWidget(close);
    lay->addLayout(buttons);
    connect(set, &QPushButton::clicked, this, [this] { chooseLocation(); });
    connect(copy_, &QPushButton::clicked, this, [this] { copyNow(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
    resize(560, sizeHint().height());
}

// Shows the location as it is stored, not as it was picked; one that cannot be read appears as an
// empty box.
void NetworkForm::refresh()
{
    auto l = readLocation(configFolder_);
    location_->setText(l ? l->location : QString());
    const fs::path to = store::locationFolder(location_->text());
    std::error_code ec;
    // A copy needs a source, a target without appraisals, and two different folders. The order
    // counts: the folder tests run only once both paths are known to be set. With ec given,
    // equivalent() returns false on an error instead of throwing, so a target that cannot be
    // compared leaves the button enabled and planCopy() decides later.
    copy_->setEnabled(!dataFolder_.empty() && !location_->text().isEmpty() && !holdsAppraisals(to) &&
                      !fs::equivalent(to, dataFolder_, ec));
}

void NetworkForm::chooseLocation()
{
    const auto picked = ui_.folder(QStringLiteral("Select Appraisal Folder"), location_->text());
    // A cancelled picker and a blank path end the same way, with the stored location untouched.
    if (!picked || picked->trimmed().isEmpty()) {
        ui_.notice(QStringLiteral("Location cannot be empty...."), 2);
        return;
    }
    const fs::path to = store::locationFolder(*picked);
    // The location is stored before any copy is offered. If that fails, changed_ keeps its value
    // and the form goes on showing the old location.
    if (auto st = setLocation(configFolder_, to); !st) {
        ui_.failure(st.error(), windowTitle());
        return;
    }
    // Stays set when the copy is declined or fails, since the new location is stored either way.
    changed_ = true;
    refresh();
    if (holdsAppraisals(to)) {
        ui_.info(
            QStringLiteral("%1 already holds appraisals: Curavel uses them after the restart. Nothing is "
                           "copied there.")
                .arg(shown(to)),
            QStringLiteral("Copy data message"));
        return;
    }
    std::error_code ec;
    // There is nothing to offer without a source, or when the picked folder is the one in use
    // under another spelling of its path.
    if (dataFolder_.empty() || fs::equivalent(to, dataFolder_, ec)) return;
    const platform::Answer a = ui_.message(
        {QStringLiteral("Next copy all the folders from the %1 folder to the location you specified on the "
                        "network and then restart Curavel.")
             .arg(shown(dataFolder_)),
         QStringLiteral("Copy data message"), platform::Icon::Information, platform::Buttons::YesNo, 0, 0},
        {QStringLiteral("Copy my appraisals there now"), QStringLiteral("I will copy them myself")});
    if (a == platform::Answer::Yes) copyNow();
}

// Works in a fixed order: plan, release, copy, reopen, refresh, report. Reopening comes before the
// result is looked at, so it happens after a failed copy too. dataFolder_ does not change even on
// success: the program stays with the old folder until it restarts.
bool NetworkForm::copyNow()
{
    const fs::path to = store::locationFolder(location_->text());
    // Refused before the open appraisal is let go.
    if (auto plan = planCopy(dataFolder_, to); !plan) {
        ui_.failure(plan.error(), QStringLiteral("Copy data message"));
        return false;
    }
    // Both hooks are optional, and calling an empty std::function would throw.
    if (hooks_.release) hooks_.release();
    ui_.progressStart(QStringLiteral("Copying the appraisals to %1...").arg(shown(to)), 1000);
    const auto copied = copyDataFolder(
        dataFolder_, to, [this](std::uintmax_t done, std::uintmax_t total, const QString &file) {
            // Scales to the 1000 steps given to progressStart(): done 3 of total 8 gives 3 * 1000
            // / 8 = 375. Dividing first would give 0 in whole numbers. A total of 0 counts as
            // finished, which avoids a division by zero.
            ui_.progressStep(total ? int(done * 1000 / total) : 1000, file);
            return true;
        });
    ui_.progressEnd();
    if (hooks_.reopen) hooks_.reopen();
    refresh();
    if (!copied) {
        ui_.message({QStringLiteral("The appraisals were not copied: %1\n\nNothing was left at %2, and your "
                                    "appraisals are still in %3.")
                         .arg(QString::fromStdString(copied.error().text()), shown(to), shown(dataFolder_)),
                     QStringLiteral("Copy data message"), platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return false;
    }
    ui_.info(QStringLiteral("Your appraisals are copied to %1 (%2 files) and every table there was checked. "
                            "Curavel uses them after the restart.\n\nThe old folder %3 stays as it was until "
                            "you remove it.")
                 .arg(shown(to))
                 .arg(copied->files)
                 .arg(shown(dataFolder_)),
             QStringLiteral("Copy data message"));
    return true;
}

AdministratorDialog::AdministratorDialog(fs::path sharedFolder, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), shared_(std::move(sharedFolder)), ui_(ui)
{
    setWindowTitle(QStringLiteral("Administrator Login"));
    auto *lay = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("In multi-user mode every user signs in. Make the administrator's "
                                           "login first: only an administrator can change the settings, the "
                                           "logins or the appraisals."),
                            this);
    text->setWordWrap(true);
    lay->addWidget(text);
    auto *form = new QFormLayout;
    user_ = new QLineEdit(this);
    user_->setMaxLength(30);
    name_ = new QLineEdit(this);
    name_->setMaxLength(35);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    again_ = new QLineEdit(this);
    again_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("User ID:"), user_);
    form->addRow(QStringLiteral("Name:"), name_);
    form->addRow(QStringLiteral("Password:"), password_);
    form->addRow(QStringLiteral("Password again:"), again_);
    lay->addLayout(form);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(box);
    setMinimumWidth(420);
}

// QDialog routes accept() and reject() through done(), so this override checks every acceptance,
// not just the OK button. Returning without QDialog::done() leaves the dialog open with the fields
// as typed. Cancel skips the checks and creates no account.
void AdministratorDialog::done(int r)
{
    if (r == QDialog::Accepted) {
        QString problem;
        // Blank is judged after trimming, so a password of spaces alone is refused. The two
        // passwords are compared untrimmed: "abc" and "abc " differ.
        if (user_->text().trimmed().isEmpty() || name_->text().trimmed().isEmpty() ||
            password_->text().trimmed().isEmpty())
            problem = QStringLiteral("User ID, name and password cannot be blank");
        else if (password_->text() != again_->text())
            problem = kPasswordsDiffer;
        if (!problem.isEmpty()) {
            ui_.message({problem, windowTitle(), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
            return;
        }
        Appraisers appraisers(shared_);
        // add() supplies the record number that save() then fills. The same number lets a refused
        // save take the record out again.
        auto recno = appraisers.add();
        if (!recno) {
            ui_.failure(recno.error(), windowTitle());
            return;
        }
        Appraiser a;
        a.recno = *recno;
        a.text["name"] = name_->text().trimmed();
        a.text["username"] = user_->text().trimmed();
        a.admin = true;
        if (auto st = appraisers.save(a, password_->text(), again_->text()); !st) {
            // Nothing of a refused login stays behind.
            Appraiser blank;
            blank.recno = *recno;
            (void)appraisers.remove(blank, nullptr, std::nullopt);
            ui_.failure(st.error(), windowTitle());
            return;
        }
    }
    QDialog::done(r);
}

}  // namespace admin
