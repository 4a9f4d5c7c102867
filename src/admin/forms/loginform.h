// "Enter User ID and Password": asked at start when logins are on.
#pragma once

#include <QDialog>
#include <filesystem>

#include "admin/login.h"
#include "platform/ui.h"

class QLineEdit;

namespace admin {

class LoginForm : public QDialog {
    Q_OBJECT
public:
    LoginForm(std::filesystem::path sharedFolder, bool multiUser, platform::Ui &ui, QWidget *parent = nullptr);
    // The account logged in to; nothing when the form was cancelled.
    const std::optional<LoginResult> &result() const { return result_; }
    QLineEdit *userBox() const { return user_; }
    QLineEdit *passwordBox() const { return password_; }
    void tryLogin();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::filesystem::path shared_;
    bool multi_;
    platform::Ui &ui_;
    std::optional<LoginResult> result_;
    QLineEdit *user_;
    QLineEdit *password_;
};

}  // namespace admin
