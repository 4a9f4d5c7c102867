// The workspace: the window in which the current appraisal is worked on, its
// pages chosen from a row of buttons.
#pragma once

#include <QWidget>
#include <filesystem>

#include <vector>
#include "platform/clock.h"
#include "platform/ui.h"

class QPushButton;
class QStackedWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace objects {
class GroupingsPage;
class ObjectsPage;
}  // namespace objects
namespace reports {
class DocumentsPage;
}

namespace workspace {

class WorkspaceForm : public QWidget {
    Q_OBJECT
public:
    WorkspaceForm(appraisals::OpenAppraisal &open, const QString &appraiser,
                  const std::filesystem::path &root, platform::Ui &ui, QWidget *parent = nullptr);
    void showPage(int index);
    int currentPage() const;
    QPushButton *pageButton(int index) const { return buttons_.at(std::size_t(index)); }
    objects::ObjectsPage *objectsPage() const { return objects_; }
    objects::GroupingsPage *groupingsPage() const { return groupings_; }

signals:
    // A command a page asked for; the program runs it after the page's own event.
    void commandRequested(const QString &command);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    platform::SystemClock clock_;
    QStackedWidget *stack_;
    std::vector<QPushButton *> buttons_;
    objects::GroupingsPage *groupings_ = nullptr;
    objects::ObjectsPage *objects_ = nullptr;
    reports::DocumentsPage *coverDocs_ = nullptr;
    reports::DocumentsPage *addendumDocs_ = nullptr;
};

}  // namespace workspace
