// The working papers: label sheets, the category lists and the appraisal
// history report, with their dialogs and commands.
#pragma once

#include <QDialog>

#include "platform/ui.h"
#include "reports/kinds.h"
#include "shell/appraisalhooks.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

namespace shell {
class CommandRegistry;
}

namespace reports {

// "Print Labels-Avery 8167" / "Print Labels-Avery 5160".
class LabelsDialog : public QDialog {
    Q_OBJECT
public:
    LabelsDialog(appraisals::OpenAppraisal &open, const LabelSheet &sheet, platform::Ui &ui,
                 QWidget *parent = nullptr);
    KindOptions options() const;
    void preview();
    QCheckBox *valuesBox() const { return values_; }
    QCheckBox *codeBox() const { return code_; }
    QLineEdit *fromBox() const { return from_; }
    QLineEdit *toBox() const { return to_; }
    QSpinBox *usedBox() const { return used_; }
    QLineEdit *monthBox() const { return month_; }

private:
    appraisals::OpenAppraisal &open_;
    const LabelSheet &sheet_;
    platform::Ui &ui_;
    QLineEdit *from_ = nullptr, *to_ = nullptr, *month_ = nullptr;
    QSpinBox *used_ = nullptr;
    QCheckBox *values_ = nullptr, *code_ = nullptr, *thumbnails_ = nullptr;
};

// The working copy, the object summary and the single category or
// subcategory detail, each with its dialog (report date; the grouping).
enum class SmallRun { WorkingCopy, Summary, Category, CategoryImages, Subcategory, SubcategoryImages };
void runSmallReport(SmallRun which, appraisals::OpenAppraisal &open, const std::filesystem::path &root,
                    platform::Ui &ui, QWidget *parent);

// categorylist, scategorylist, selectcertreport, labels-print, labels-print-5160.
using ReportHooks = shell::AppraisalHooks;
void addReportCommands(shell::CommandRegistry &commands, const ReportHooks &hooks);

}  // namespace reports
