// "Appraiser Information" (administration): the practice's appraisers, one at a
// time, with their pictures, login and password.
#pragma once

#include <QDialog>
#include <map>
#include <vector>

#include "admin/appraisers.h"
#include "platform/ui.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace admin {

class AppraiserForm : public QDialog {
    Q_OBJECT
public:
    // objects: the open appraisal's object table (deletions reassign in it), or null.
    // pictureFolder: where the picture pickers start.
    AppraiserForm(Appraisers &appraisers, platform::Ui &ui, xbase::Table *objects, QString pictureFolder,
                  QWidget *parent = nullptr);

    QListWidget *list() const { return list_; }
    QLineEdit *box(const std::string &field) const { return boxes_.at(field); }
    void go(int row);
    bool saveCurrent();
    void deleteCurrent(bool confirmed, const std::optional<QString> &reassignTo);

private:
    void reload(std::uint32_t keepRecno = 0);
    void showPictures();
    void setEditing(bool editing);

    Appraisers &appraisers_;
    platform::Ui &ui_;
    xbase::Table *objects_;
    QString pictureFolder_;
    std::vector<Appraiser> rows_;
    int row_ = -1;
    QListWidget *list_;
    QLabel *id_;
    std::map<std::string, QLineEdit *> boxes_;
    QLineEdit *password_, *again_;
    QCheckBox *admin_;
    QLabel *photo_, *sig_;
    std::vector<QPushButton *> browse_;
    QPushButton *save_;
};

}  // namespace admin
