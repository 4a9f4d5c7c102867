// The backup and restore windows: the dashboard, the three archive backup
// forms, the quick-backup lists, and the commands that run them.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>

#include "backup/backup.h"
#include "platform/ui.h"
#include "shell/appraisalhooks.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {
class CommandRegistry;
}

namespace backup {

// What the commands need from the program around them.
using Hooks = shell::AppraisalHooks;

// backup, backup1, backup2, quickbackup, quickbackup1, backupappraisal,
// backupallappraisals, backupsharedfiles, restorequickbackup,
// quick_restore_other_appraisal, deletebackup, restoreappraisal,
// restoreappraisalfromall, restoresharedfiles, recover_sample_appraisal,
// backup_dashboard.
void addBackupCommands(shell::CommandRegistry &commands, const Hooks &hooks);

// A backup form: a target folder chosen by the user, then the run.
class BackupForm : public QDialog {
    Q_OBJECT
public:
    using Runner = std::function<xbase::Result<BackupResult>(const std::filesystem::path &target,
                                                             const AppraisalOptions &)>;
    BackupForm(Kind kind, bool multi, platform::Ui &ui, Runner run, QWidget *parent = nullptr);
    // The linked pictures a backup with pictures cannot carry: named before it is made.
    void setPictureCheck(std::function<QStringList()> check) { pictureCheck_ = std::move(check); }
    // For tests: the target as if chosen in the folder dialog.
    void chooseTarget(const QString &folder);
    QPushButton *startButton() const { return start_; }
    QCheckBox *picturesBox() const { return pictures_; }
    void startBackup();

private:
    Kind kind_;
    platform::Ui &ui_;
    Runner run_;
    std::function<QStringList()> pictureCheck_;
    QLineEdit *target_ = nullptr;
    QCheckBox *pictures_ = nullptr;
    QCheckBox *shared_ = nullptr;
    QCheckBox *originals_ = nullptr;
    QPushButton *start_ = nullptr;
    QPushButton *close_ = nullptr;
    QLabel *progress_ = nullptr;
};

// The dashboard: every backup and restore command behind one window.
class DashboardForm : public QDialog {
    Q_OBJECT
public:
    DashboardForm(const shell::CommandRegistry &commands, QWidget *parent = nullptr);
};

}  // namespace backup
