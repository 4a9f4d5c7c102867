// The workspace's report pages: the report settings (sections, format, font)
// and the report run with its dialog.
#pragma once

#include <QWidget>
#include <filesystem>

#include "platform/ui.h"

namespace appraisals {
class OpenAppraisal;
}

namespace reports {

class ReportSettingsPage : public QWidget {
    Q_OBJECT
public:
    ReportSettingsPage(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
};

class CreateReportPage : public QWidget {
    Q_OBJECT
public:
    CreateReportPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root, platform::Ui &ui,
                     QWidget *parent = nullptr);
    void run(bool images);

private:
    appraisals::OpenAppraisal &open_;
    std::filesystem::path root_;
    platform::Ui &ui_;
};

}  // namespace reports
