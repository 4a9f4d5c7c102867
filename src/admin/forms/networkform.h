// "Setup Location of Appraisals": where the office keeps its data (the
// configuration table's location), with the offer to copy the data folder
// there; and the first administrator's login asked for before multi-user mode.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>

#include "platform/ui.h"

class QLineEdit;
class QPushButton;

namespace admin {

class NetworkForm : public QDialog {
    Q_OBJECT
public:
    // release closes what this program holds of the data folder (the open
    // appraisal) before a copy; reopen opens it again afterwards.
    struct Hooks {
        std::function<void()> release;
        std::function<void()> reopen;
    };
    NetworkForm(std::filesystem::path configFolder, std::filesystem::path dataFolder, platform::Ui &ui,
                Hooks hooks, QWidget *parent = nullptr);
    QLineEdit *location() const { return location_; }
    QPushButton *copyButton() const { return copy_; }
    // "Set Location": the folder picker, then the offer to copy.
    void chooseLocation();
    // "Copy my appraisals there now": true when the copy is made and verified.
    bool copyNow();
    // Whether the location changed while the form was open.
    bool changed() const { return changed_; }

private:
    void refresh();
    std::filesystem::path configFolder_, dataFolder_;
    platform::Ui &ui_;
    Hooks hooks_;
    QLineEdit *location_;
    QPushButton *copy_;
    bool changed_ = false;
};

inline const QString kShutdownAfterLocation =
    QStringLiteral("Curavel will now shutdown, click OK and please restart Curavel");

// The first administrator's login of multi-user mode: user ID, name and a
// password typed twice. OK makes the appraiser's account (with the
// administrator's right) in the shared folder; it is refused, and the dialog
// stays, until all three are given and the two passwords are the same.
class AdministratorDialog : public QDialog {
    Q_OBJECT
public:
    AdministratorDialog(std::filesystem::path sharedFolder, platform::Ui &ui, QWidget *parent = nullptr);
    QLineEdit *userId() const { return user_; }
    QLineEdit *name() const { return name_; }
    QLineEdit *password() const { return password_; }
    QLineEdit *again() const { return again_; }
    void done(int r) override;

private:
    std::filesystem::path shared_;
    platform::Ui &ui_;
    QLineEdit *user_, *name_, *password_, *again_;
};

}  // namespace admin
