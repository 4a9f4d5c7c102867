// The steps of the backup and restore commands, over the Ui: the order they
// run in (close the appraisal, run, tell, reopen) and what the user is told.
// The dialogs that choose a backup stay with the forms; what they chose comes here.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

#include "backup/restore.h"
#include "shell/appraisalhooks.h"
#include "xbase/error.h"

namespace backup {

// In multi-user mode every other user must be out first: asks, true to go on.
// Single-user mode always goes on.
bool confirmOthersOut(const shell::AppraisalHooks &h, const QString &warning);
inline const QString kAppraisalOutWarning = QStringLiteral(
    "Backing up this appraisal will require all users to be logged out of this appraisal or the backup may "
    "fail.  Do you want to continue?");

// A failure shown with its title, and written to the error log.
void showFailure(const shell::AppraisalHooks &h, const xbase::Error &e, const QString &title);

// The quick backup of the current appraisal: the one at shutdown keeps every
// file and leaves the appraisal closed; the others (the dashboard, the
// reminder, before opening another) keep the tables and reopen it.
void quickBackupCurrent(const shell::AppraisalHooks &h, bool atShutdown);

// What a restore needs from the program: the data folder, the Ui, the login; now.
RestoreContext restoreContextOf(const shell::AppraisalHooks &h);

// Restores the quick backup `entry` of the appraisal `name` (the current one
// or another): closes the current appraisal, restores, tells the outcome and
// opens `name`. `done` is the words of success.
void restoreQuickBackupOf(const shell::AppraisalHooks &h, const QString &name, const QString &entry,
                          const QString &done);

// The user's backup archive, asked for; nothing (and a notice) when none was chosen.
std::optional<std::filesystem::path> locateBackupArchive(platform::Ui &ui);

// Restores a single appraisal's archive, then opens it (or the current one again when it failed).
void restoreAppraisalArchive(const shell::AppraisalHooks &h, const std::filesystem::path &file);
// Restores the appraisal `name` from an archive of all appraisals, then opens it.
void restoreOneOfAll(const shell::AppraisalHooks &h, const std::filesystem::path &file, const QString &name);
// Replaces the shared files from their archive; the current appraisal is opened again.
void restoreSharedArchive(const shell::AppraisalHooks &h, const std::filesystem::path &file);
// The Sample appraisal rebuilt as it was installed (closed and reopened when it is the current one).
void recoverSample(const shell::AppraisalHooks &h);

}  // namespace backup
