#include "admin/forms/loginform.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

LoginForm::LoginForm(std::filesystem::path sharedFolder, bool multiUser, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), shared_(std::move(sharedFolder)), multi_(multiUser), ui_(ui)
{
    setWindowTitle(QStringLiteral("Enter User ID and Password"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter your user id and password "), this));
    auto *form = new QFormLayout;
    user_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&User ID:"), user_);
    form->addRow(QStringLiteral("&Password:"), password_);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *login = new QPushButton(QStringLiteral("Login"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    login->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(login);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(login, &QPushButton::clicked, this, &LoginForm::tryLogin);
    connect(password_, &QLineEdit::returnPressed, this, &LoginForm::tryLogin);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LoginForm::tryLogin()
{
    auto who = checkLogin(shared_, multi_, user_->text(), password_->text());
    if (who && *who) {
        result_ = *who;
        accept();
        return;
    }
    ui_.notice(who ? kLoginFailed : QString::fromStdString(who.error().text()), 1.5);
    user_->clear();
    password_->clear();
    activateWindow();
    user_->setFocus();
}

void LoginForm::closeEvent(QCloseEvent *event)
{
    // Only "Login" or "Cancel" leave the form.
    event->ignore();
}

}  // namespace admin
