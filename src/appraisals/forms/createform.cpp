/*
 * Lets the user name and describe a new appraisal, checks the name and hands the making to
 * createAppraisal or to a creator set beforehand. Typed names pass through cleanName and checkName
 * twice, when the box is left and when the create button is pressed, both times against the
 * register names read in the constructor. The dialog is accepted after a successful creation and
 * stays open after a refused name or an error. The caller learns the outcome from created_, which
 * is empty unless an appraisal was made.
 */
#include "appraisals/forms/createform.h"

#include "platform/forms/fieldguard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace appraisals {

// The root and options are kept as own copies, but ui and clock are held by reference and must
// outlive the dialog.
CreateForm::CreateForm(std::filesystem::path root, CreateOptions options, platform::Ui &ui,
                       const platform::Clock &clock, QWidget *parent)
    : QDialog(parent), root_(std::move(root)), options_(std::move(options)), ui_(ui), clock_(clock)
{
    setWindowTitle(QStringLiteral("Create a new appraisal"));
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setMaxLength(30);
    description_ = new QLineEdit(this);
    description_->setMaxLength(40);
    platform::guardText(name_,
                        platform::catalogueLimit("database", "database", QStringLiteral("Short Name")));
    platform::guardText(description_,
                        platform::catalogueLimit("database", "descript", QStringLiteral("Description")));
    form->addRow(QStringLiteral("Short Name:"), name_);
    auto *hint = new QLabel(QStringLiteral("Up to 30 characters or numbers.  Spaces will be removed."), this);
    form->addRow(QString(), hint);
    form->addRow(QStringLiteral("Description:"), description_);
    layout->addLayout(form);

    layout->addWidget(new QLabel(QStringLiteral("Existing Appraisal List (reference only)"), this));
    existing_ = new QListWidget(this);
    existing_->setSelectionMode(QAbstractItemView::NoSelection);
    existing_->setFocusPolicy(Qt::NoFocus);
    // registered_ is a snapshot in register order and serves the name checks; the sorted copy is
    // for display. If the register cannot be read, both stay empty and the dialog still opens.
    if (auto reg = readRegister(root_)) {
        for (const auto &row : *reg) registered_ << row.name;
        QStringList sorted = registered_;
        sorted.sort(Qt::CaseInsensitive);
        existing_->addItems(sorted);
    }
    layout->addWidget(existing_);

    auto *buttons = new QHBoxLayout;
    create_ = new QPushButton(QStringLiteral("Create Appraisal"), this);
    cancel_ = new QPushButton(QStringLiteral("Don't Create Appraisal"), this);
    create_->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(create_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    connect(name_, &QLineEdit::editingFinished, this, &CreateForm::nameLeft);
    connect(create_, &QPushButton::clicked, this, &CreateForm::createPressed);
    connect(cancel_, &QPushButton::clicked, this, &CreateForm::reject);
    resize(460, 420);
}

void CreateForm::nameLeft()
{
    const QString clean = cleanName(name_->text());
    name_->setText(clean);
    // Leaving the box refuses a reserved or registered name at once; the rest is
    // said when "Create Appraisal" is pressed.
    auto problem = checkName(clean, registered_, root_);
    if (problem &&
        (problem->kind == NameProblem::Kind::Reserved || problem->kind == NameProblem::Kind::Exists)) {
        ui_.notice(problem->message, 2);
        name_->clear();
    }
}

void CreateForm::createPressed()
{
    const QString clean = cleanName(name_->text());
    name_->setText(clean);
    // The second check is needed because leaving the box lets an empty name, an unusable folder
    // name or an unregistered existing folder pass without a word.
    if (auto problem = checkName(clean, registered_, root_)) {
        ui_.notice(problem->message, 2);
        if (problem->kind != NameProblem::Kind::Empty) name_->clear();
        name_->setFocus();
        return;
    }
    // Every child widget is disabled while the creation runs, so a second press cannot start
    // another; the failure path enables them again for a retry.
    for (QWidget *w : findChildren<QWidget *>()) w->setEnabled(false);
    CreateOptions o = options_;
    o.description = description_->text();
    if (auto st = creator_ ? creator_(root_, clean, o, clock_) : createAppraisal(root_, clean, o, clock_);
        !st) {
        for (QWidget *w : findChildren<QWidget *>()) w->setEnabled(true);
        ui_.message({QStringLiteral("The appraisal %1 was not created.\n\n%2")
                         .arg(clean, QString::fromStdString(st.error().text())),
                     windowTitle(), platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return;
    }
    created_ = clean;
    ui_.notice(createdMessage(clean), 2);
    ui_.notice(openingMessage(clean), 2);
    accept();
}

// Call this before the dialog is shown. The title also heads the failure message, and an empty
// creator means createAppraisal.
void CreateForm::setCreator(const QString &title, Creator creator)
{
    setWindowTitle(title);
    creator_ = std::move(creator);
}

// Overridden so that Escape gives the same notice as the cancel button.
void CreateForm::reject()
{
    ui_.notice(QStringLiteral("Appraisal not created, please wait..."), 2);
    QDialog::reject();
}

}  // namespace appraisals
