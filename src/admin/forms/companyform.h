// "Appraiser Information": the company record — who the practice is, the
// program-wide switches, the picture folders and the report header picture.
#pragma once

#include <QDialog>
#include <filesystem>
#include <map>
#include <string>

#include "platform/ui.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace xbase {
class Table;
}

namespace admin {

class CompanyForm : public QDialog {
    Q_OBJECT
public:
    // preferences: the current appraisal's preferences table (for "print the
    // company graphic"), or nullptr.
    CompanyForm(const std::filesystem::path &dataFolder, bool multiUser, platform::Ui &ui,
                QString picturesFolder, xbase::Table *preferences, QWidget *parent = nullptr);

    QLineEdit *box(const std::string &field) const { return boxes_.at(field); }
    QCheckBox *check(const std::string &field) const { return checks_.at(field); }
    // Writes the record; false (after saying why) when it could not be written.
    bool save();
    // The report header picture: refused unless 468 pixels wide.
    bool setBanner(const QString &file);

private:
    void chooseFolder(const char *field, const QString &title);
    void showBanner();

    std::filesystem::path shared_;
    platform::Ui &ui_;
    QString pictures_;
    xbase::Table *preferences_;
    std::map<std::string, QLineEdit *> boxes_;
    std::map<std::string, QCheckBox *> checks_;
    QPlainTextEdit *sigd_;
    QComboBox *search_;
    QCheckBox *printBanner_;
    QLabel *bannerView_;
    QString banner_, makerFolder_, topFolder_;
    QString signature_;  // company.sig: the signature picture under the transmittal and certification
    QLabel *signatureView_ = nullptr;
    void showSignature();
};

}  // namespace admin
