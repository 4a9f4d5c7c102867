// The viewers of the system logs: a grid of the log with Print (where the log
// has a printout), Email Log, Clear Log (where offered) and Close.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>

#include "admin/logs.h"
#include "platform/ui.h"
#include "shell/appraisalhooks.h"

class QPushButton;
class QTableWidget;

namespace shell {
class CommandRegistry;
}
namespace xbase {
class Table;
}

namespace admin {

class LogViewerForm : public QDialog {
    Q_OBJECT
public:
    // email: mails the given files (empty: no mail button action).
    LogViewerForm(const LogKind &kind, std::unique_ptr<xbase::Table> log, platform::Ui &ui,
                  std::function<void(const LogKind &)> email, QWidget *parent = nullptr);
    ~LogViewerForm() override;
    QTableWidget *grid() const { return grid_; }
    void reload();
    void clear();
    void print();
    // The object log to a spreadsheet (the object log's viewer only).
    void exportLog();

private:
    const LogKind &kind_;
    std::unique_ptr<xbase::Table> log_;
    platform::Ui &ui_;
    QTableWidget *grid_;
};

// The program's appraisal hooks (root, ui, parent, clock, the current
// appraisal) and this subsystem's own.
struct LogHooks : shell::AppraisalHooks {
    std::function<QString()> mailFrom;  // company first and last name - company name
};
// updatelog, sqllog, transferlog, objectlog, signin_log.
void addLogCommands(shell::CommandRegistry &commands, const LogHooks &hooks);

}  // namespace admin
