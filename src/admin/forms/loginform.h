// "Enter User ID and Password": asked at start when logins are on.
#pragma once

#include <QDialog>
#include <filesystem>

#include "admin/login.h"
#include "platform/ui.h"

class QLineEdit;
class QPushButton;

namespace admin {

class LoginForm : public QDialog {
    Q_OBJECT
public:
    // Every attempt, kept or refused, goes into the sign-in log (with the clock's time).
    LoginForm(std::filesystem::path sharedFolder, bool multiUser, platform::Ui &ui,
              const platform::Clock &clock, QWidget *parent = nullptr);
    // After five refused attempts in a row the form waits this long (30 s) before the next.
    static constexpr int kAttempts = 5;
    void setWait(int milliseconds) { waitMs_ = milliseconds; }
    bool waiting() const { return waiting_; }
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
    QPushButton *login_;
    const platform::Clock &clock_;
    int failures_ = 0;
    int waitMs_ = 30000;
    bool waiting_ = false;
};

}  // namespace admin
