// "Setup Logins": the single-user accounts (user ID, password, name, and
// whether the account may change settings and whole appraisals). Passwords are
// kept as salted hashes and never shown.
#pragma once

#include <QDialog>
#include <filesystem>
#include <memory>

#include "platform/ui.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace xbase {
class Table;
}

namespace admin {

class UserSetupForm : public QDialog {
    Q_OBJECT
public:
    UserSetupForm(const std::filesystem::path &sharedFolder, platform::Ui &ui, QWidget *parent = nullptr);
    ~UserSetupForm() override;
    QTableWidget *list() const { return list_; }
    QLineEdit *userId() const { return user_; }
    QLineEdit *password() const { return password_; }
    QLineEdit *name() const { return name_; }
    QCheckBox *admin() const { return admin_; }
    void addNew();
    void edit();
    bool save();  // false (and said) when refused
    void remove();

private:
    void reload(std::uint32_t select = 0);
    void showRow();
    void setEditing(bool on);
    std::uint32_t currentRecno() const;
    platform::Ui &ui_;
    std::unique_ptr<xbase::Table> t_;
    QTableWidget *list_;
    QLineEdit *user_, *password_, *name_;
    QCheckBox *admin_;
    std::vector<QPushButton *> browse_;
    QPushButton *save_;
    std::uint32_t editing_ = 0;  // the record being edited
    bool adding_ = false;
};

}  // namespace admin
