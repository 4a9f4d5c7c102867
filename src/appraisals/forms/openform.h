// "Select appraisal to open": the shown appraisals by name, and the ten opened
// most recently (a double click opens at once).
#pragma once

#include <QDialog>
#include <filesystem>

class QComboBox;
class QListWidget;
class QPushButton;

namespace appraisals {

class OpenForm : public QDialog {
    Q_OBJECT
public:
    OpenForm(const std::filesystem::path &root, const QString &current, QWidget *parent = nullptr);

    // The appraisal chosen; the current one when the form was cancelled.
    QString chosen() const { return chosen_; }

    QComboBox *appraisalBox() const { return box_; }
    QListWidget *recentList() const { return recent_; }
    QPushButton *openButton() const { return open_; }

private:
    QString chosen_;
    QComboBox *box_;
    QListWidget *recent_;
    QPushButton *open_;
};

}  // namespace appraisals
