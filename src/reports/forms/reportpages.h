// The workspace's report pages: the report settings (sections, format, font)
// and the report run with its dialog.
#pragma once

#include <QWidget>
#include <filesystem>
#include <map>
#include <string>

#include "platform/ui.h"

namespace appraisals {
class OpenAppraisal;
}

class QCheckBox;
class QLabel;

namespace reports {

class ReportSettingsPage : public QWidget {
    Q_OBJECT
public:
    ReportSettingsPage(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    QCheckBox *box(const char *field) const;
    // A section switch ticked or cleared by the user.
    void ticked(const char *field, bool on);

signals:
    // The draft-mode note was double-clicked: the appraisal setup page is wanted.
    void setupRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFlag(const char *field, bool on);
    void enableDependents();
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    std::map<std::string, QCheckBox *> boxes_;
    QLabel *draft_ = nullptr;
};

class CreateReportPage : public QWidget {
    Q_OBJECT
public:
    CreateReportPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root, platform::Ui &ui,
                     QWidget *parent = nullptr);
    void run(bool images);

signals:
    // A report with nothing to print: the settings page is wanted.
    void settingsRequested();
    // A report was run: the backup reminder's two hours start afresh.
    void reportRan();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLabel *current_ = nullptr;
    appraisals::OpenAppraisal &open_;
    std::filesystem::path root_;
    platform::Ui &ui_;
};

}  // namespace reports
