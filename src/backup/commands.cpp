/*
 * Wraps backups and restores in the closing and reopening of the current appraisal, and turns
 * their results into messages for the user. The name of the current appraisal is read before it is
 * closed, because the reopening at the end needs it. A failure goes through showFailure, except
 * that files held elsewhere and missing backup files get a message of their own. Problems met
 * after a restore has taken effect travel back through a string list that the caller lends to the
 * restore context. Apart from the backup at shutdown, a command that closed an appraisal opens one
 * again on success and on failure alike.
 */
#include "backup/commands.h"

#include <QDateTime>
#include <QStandardPaths>

#include "backup/backup.h"
#include "platform/ui.h"
#include "store/datafolder.h"

namespace fs = std::filesystem;

namespace backup {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

QString errorText(const xbase::Error &e)
{
    return QString::fromStdString(e.message);
}

fs::path folderOf(const shell::AppraisalHooks &h, const QString &name)
{
    return store::appraisalFolder(h.root, name);
}

// Another program (or user) holds the appraisal's files.
bool heldElsewhere(const xbase::Error &e)
{
    // Both codes mean that the files are in use, which the user can cure by getting the other one
    // out, so callers show the lock message for them instead of a plain failure.
    return e.code == xbase::Err::AccessDenied || e.code == xbase::Err::InUseByAnother;
}

void tellHeld(platform::Ui &ui)
{
    ui.message({kLockMessage, QStringLiteral("Appraisal is open"), Icon::Stop, Buttons::Ok, 0, 0});
}

// A restore that stands but met a problem afterwards says so, and the problem
// goes to the error log. False when there was none.
bool tellLateProblems(const shell::AppraisalHooks &h, const QString &done, const QStringList &problems)
{
    if (problems.isEmpty()) return false;
    // The problems arrive as plain texts without an error number, so they are logged with 0, one
    // entry for each, while the user gets them together in one message.
    for (const QString &p : problems) h.log(done, 0, p);
    h.ui->message(lateProblemsMessage(done, problems));
    return true;
}

}  // namespace

bool confirmOthersOut(const shell::AppraisalHooks &h, const QString &warning)
{
    if (!h.multi) return true;
    // An answer other than Yes counts as a refusal. Callers ask this before they close or change
    // anything, so a refusal leaves the appraisal open as it was.
    return h.ui->message({warning, QStringLiteral("Warning"), Icon::Exclamation, Buttons::YesNo, 1, 0}) ==
           Answer::Yes;
}

void showFailure(const shell::AppraisalHooks &h, const xbase::Error &e, const QString &title)
{
    // Logged before the message is shown, so the record is already made while the box waits for
    // the user.
    h.log(title, e.number(), errorText(e));
    h.ui->message({errorText(e), title, Icon::Stop, Buttons::Ok, 0, 0});
}

void quickBackupCurrent(const shell::AppraisalHooks &h, bool atShutdown)
{
    if (!confirmOthersOut(h, kAppraisalOutWarning)) return;
    // Read before the close, so that the reopening at the end names the appraisal that was current
    // here.
    const QString name = h.current();
    // Closed first because quickBackup refuses an appraisal whose object table is open.
    h.closeAppraisal();
    auto made = quickBackup(folderOf(h, name), QDateTime::currentDateTime(),
                            atShutdown ? QuickFiles::AllFiles : QuickFiles::Tables);
    if (!made) {
        if (heldElsewhere(made.error()))
            tellHeld(*h.ui);
        else
            showFailure(h, made.error(), QStringLiteral("Backup not made"));
    } else {
        h.ui->message({atShutdown ? QStringLiteral("Quick backup complete...Click OK to close Curavel")
                                  : QStringLiteral("Quick backup complete...Click OK to continue"),
                       QStringLiteral("Backup complete"), Icon::Information, Buttons::Ok, 0, 0});
    }
    // Reached after a failed backup too, so the user gets the appraisal back either way.
    if (!atShutdown) h.openAppraisal(name);
}

RestoreContext restoreContextOf(const shell::AppraisalHooks &h)
{
    // The problems list is not set here. A caller that wants to hear of late problems points it at
    // a list of its own, which must live until the restore has returned.
    RestoreContext c;
    c.root = h.root;
    c.now = QDateTime::currentDateTime();
    c.ui = h.ui;
    c.multi = h.multi;
    c.login = h.login;
    return c;
}

void restoreQuickBackupOf(const shell::AppraisalHooks &h, const QString &name, const QString &entry,
                          const QString &done)
{
    platform::Ui &ui = *h.ui;
    h.closeAppraisal();
    QStringList problems;
    RestoreContext c = restoreContextOf(h);
    c.problems = &problems;
    // A failed status means the restore did not go through. Problems that came up after it took
    // effect are in the list instead, and then replace the words of success.
    const xbase::Status st = restoreQuickBackup(c, name, entry);
    if (!st) {
        // Told apart by their codes: the appraisal held elsewhere, the backup's files gone, anything else.
        if (heldElsewhere(st.error()))
            tellHeld(ui);
        else if (st.error().code == xbase::Err::FileNotFound)
            ui.message({errorText(st.error()), QStringLiteral("Cannot Find Backup"), Icon::Exclamation,
                        Buttons::Ok, 0, 0});
        else
            showFailure(h, st.error(), QStringLiteral("Restore not made"));
    } else if (!tellLateProblems(h, QStringLiteral("Restored"), problems)) {
        ui.message({done, QStringLiteral("Restore complete"), Icon::Information, Buttons::Ok, 0, 0});
    }
    ui.notice(QStringLiteral("Checking restored appraisal integrity......"), 0.5);
    // Opens the appraisal that was asked for, which need not be the one closed above, and does so
    // after a failure as well.
    h.openAppraisal(name);
    ui.notice(QStringLiteral("Finished checking restore appraisal integrity......"), 0.5);
}

std::optional<fs::path> locateBackupArchive(platform::Ui &ui)
{
    auto file = ui.openFile(QStringLiteral("Locate the folder containing the backup zip file"),
                            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                            {QStringLiteral("Backup files (*.zip *.ZIP)")});
    // A cancelled dialog and an empty file name are treated alike.
    if (!file || file->isEmpty()) {
        ui.notice(QStringLiteral("No Backup Set Zip File Selected.... try again"), 3);
        return std::nullopt;
    }
    return fs::path(file->toStdString());
}

void restoreAppraisalArchive(const shell::AppraisalHooks &h, const fs::path &file)
{
    const QString was = h.current();
    h.closeAppraisal();
    QStringList problems;
    RestoreContext c = restoreContextOf(h);
    c.problems = &problems;
    auto r = restoreArchive(c, file);
    if (!r) {
        // An archive that is no appraisal backup at all says so in its title.
        showFailure(h, r.error(),
                    r.error().code == xbase::Err::NotATable ? QStringLiteral("Not a valid backup")
                                                            : QStringLiteral("Restore not made"));
        h.openAppraisal(was);
        return;
    }
    // The return value is left unused: when there were no problems no message follows here, and
    // the opening of the restored appraisal is the sign of success.
    tellLateProblems(h, QStringLiteral("Restored"), problems);
    // The restore returns the name of the appraisal it restored; when that is empty, the one that
    // was open before comes back.
    h.openAppraisal(r->isEmpty() ? was : *r);
}

void restoreOneOfAll(const shell::AppraisalHooks &h, const fs::path &file, const QString &name)
{
    const QString was = h.current();
    h.closeAppraisal();
    QStringList problems;
    RestoreContext c = restoreContextOf(h);
    c.problems = &problems;
    auto r = restoreFromAll(c, file, name);
    if (!r) {
        showFailure(h, r.error(), QStringLiteral("Restore not made"));
        h.openAppraisal(was);
        return;
    }
    if (!tellLateProblems(h, QStringLiteral("Restored"), problems))
        h.ui->message({QStringLiteral("Restore complete...Click OK to close this window"),
                       QStringLiteral("Restore complete"), Icon::Information, Buttons::Ok, 0, 0});
    // Uses the name the restore returned, not the name asked for, so the two may differ without
    // the wrong appraisal being opened.
    h.openAppraisal(*r);
}

void restoreSharedArchive(const shell::AppraisalHooks &h, const fs::path &file)
{
    const QString was = h.current();
    h.closeAppraisal();
    // No problems list is lent here, so the status alone decides between the failure and the words
    // of success.
    const auto st = restoreShared(restoreContextOf(h), file);
    if (!st)
        showFailure(h, st.error(), QStringLiteral("Restore not made"));
    else
        h.ui->message({QStringLiteral("Shared files restored."), QStringLiteral("Restore complete"),
                       Icon::Information, Buttons::Ok, 0, 0});
    h.openAppraisal(was);
}

void recoverSample(const shell::AppraisalHooks &h)
{
    const QString was = h.current();
    // The case of the name does not matter: "Sample" and "SAMPLE" both count as the current one.
    // With another appraisal open, nothing is closed or reopened, since its files are not touched.
    const bool sampleCurrent = was.compare(QStringLiteral("sample"), Qt::CaseInsensitive) == 0;
    if (sampleCurrent) h.closeAppraisal();
    if (auto st = rebuildSample(h.root, QDateTime::currentDateTime()); !st)
        showFailure(h, st.error(), QStringLiteral("Sample appraisal"));
    if (sampleCurrent) h.openAppraisal(was);
}

}  // namespace backup
