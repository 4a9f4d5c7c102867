/*
 * Asks for a user id and password and keeps the matching account in result_. tryLogin() does the
 * work: it checks the entry, logs the attempt, and either accepts the dialog or counts a failure.
 * After kAttempts failures it blocks further tries until a timer lifts the wait. Cancelling leaves
 * result_ empty.
 */
#include "admin/forms/loginform.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "admin/logs.h"

namespace admin {

LoginForm::LoginForm(std::filesystem::path sharedFolder, bool multiUser, platform::Ui &ui,
                     const platform::Clock &clock, QWidget *parent)
    : QDialog(parent), shared_(std::move(sharedFolder)), multi_(multiUser), ui_(ui), clock_(clock)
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
    login_ = login;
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
    // Needed besides the disabled widgets, because tryLogin() is public and can be called
    // directly.
    if (waiting_) return;
    auto who = checkLogin(shared_, multi_, user_->text(), password_->text());
    const bool ok = who && *who;
    // Every attempt is logged, the refused ones too.
    (void)recordSignIn(shared_, clock_.now(), user_->text().trimmed(),
                       ok ? (*who)->name : QStringLiteral("Failed sign-in attempt"));
    // True only when the check ran without error and also found an account.
    if (ok) {
        result_ = *who;
        accept();
        return;
    }
    // A check that ran but matched nobody gives the general refusal; one that could not run shows
    // its own error. Both count as failures.
    ui_.notice(who ? kLoginFailed : QString::fromStdString(who.error().text()), 1.5);
    user_->clear();
    password_->clear();
    if (++failures_ >= kAttempts) {
        // Five refused in a row: the next attempt waits.
        waiting_ = true;
        login_->setEnabled(false);
        password_->setEnabled(false);
        // With the default 30000 ms this reads "5 attempts failed. Please wait 30 seconds". The
        // timer below starts only after this call returns.
        ui_.message({QStringLiteral("%1 attempts failed. Please wait %2 seconds before trying again.")
                         .arg(failures_)
                         .arg(waitMs_ / 1000),
                     windowTitle(), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 3});
        // Tied to this form, so the callback is dropped if the form is destroyed first. Resetting
        // the count grants five new attempts.
        QTimer::singleShot(waitMs_, this, [this] {
            waiting_ = false;
            failures_ = 0;
            login_->setEnabled(true);
            password_->setEnabled(true);
            user_->setFocus();
        });
    }
    activateWindow();
    user_->setFocus();
}

// Ignoring the event keeps the window's close button from dismissing the form.
void LoginForm::closeEvent(QCloseEvent *event)
{
    // Only "Login" or "Cancel" leave the form.
    event->ignore();
}

}  // namespace admin
