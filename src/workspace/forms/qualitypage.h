// The Quality/Stats page: the quality check with its four checks and the
// statistics of the appraisal.
#pragma once

#include <QWidget>

#include "platform/clock.h"
#include "platform/ui.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace appraisals {
class OpenAppraisal;
}

namespace workspace {

class QualityPage : public QWidget {
    Q_OBJECT
public:
    QualityPage(appraisals::OpenAppraisal &open, QString appraiser, platform::Ui &ui,
                const platform::Clock &clock, QWidget *parent = nullptr);
    // Also runs whenever the page is shown and after a successful check.
    void refreshStatistics();
    QPushButton *checkButton() const { return check_; }
    QTableWidget *issues() const { return issues_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void runCheck();
    void showLastChecked();

    // Held by reference, as are ui_ and clock_, so these three must outlive the page.
    appraisals::OpenAppraisal &open_;
    QString appraiser_;
    platform::Ui &ui_;
    const platform::Clock &clock_;
    // runCheck passes the ticks on in this order; keep it in step with the flags of QualityChecks.
    QCheckBox *groupings_, *zero_, *images_, *blank_, *documents_;
    QPushButton *check_;
    QLabel *lastChecked_;
    QLabel *stats_;
    QTableWidget *issues_;
};

}  // namespace workspace
