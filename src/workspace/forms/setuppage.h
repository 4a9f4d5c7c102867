// The Appraisal Setup page: appraisal information, other appraisers, field
// labels and the to-do list of the current appraisal.
#pragma once

#include <QTabWidget>
#include <filesystem>

#include "platform/ui.h"
#include "xbase/error.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace appraisals {
class OpenAppraisal;
}
namespace xbase {
class Table;
}

namespace workspace {

class SetupPage : public QTabWidget {
    Q_OBJECT
public:
    SetupPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root, platform::Ui &ui,
              QWidget *parent = nullptr);

    QCheckBox *ownNumbering() const { return ownNumbering_; }
    QCheckBox *draftMode() const { return draftMode_; }

private:
    QWidget *informationTab();
    QWidget *appraisersTab();
    QWidget *labelsTab();
    QWidget *todoTab();
    // Boxes written back to their record when changed.
    QLineEdit *text(xbase::Table *t, const char *field, int maxLength = 0, const QString &caption = {});
    QCheckBox *check(xbase::Table *t, const char *field, const QString &caption);
    void failed(const xbase::Error &e);

    appraisals::OpenAppraisal &open_;
    std::filesystem::path root_;
    platform::Ui &ui_;
    QCheckBox *ownNumbering_ = nullptr;
    QCheckBox *draftMode_ = nullptr;
};

}  // namespace workspace
