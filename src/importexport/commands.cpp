/*
 * Runs the import, undo and export commands: asks the user what is still open, calls the function
 * that does the work, tells the outcome and opens the appraisal again after a change. A step that
 * fails shows its error and returns early. quickBackupFirst closes and reopens the appraisal
 * around the backup, so importPriorVersion notes the name first and goes on only when it returns
 * true.
 */
#include "importexport/commands.h"

#include <QFile>

#include "appraisals/open.h"
#include "backup/backup.h"
#include "importexport/priorversion.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/ui.h"
#include "store/datafolder.h"

namespace fs = std::filesystem;

namespace importexport {

namespace {

void failed(platform::Ui &ui, const xbase::Error &e, const QString &title)
{
    ui.failure(e, title);
}

}  // namespace

bool quickBackupFirst(const shell::AppraisalHooks &h, const QString &name)
{
    // The tables are closed before the backup reads their folder, and the appraisal is opened
    // again whether or not the backup worked, so a failure does not leave the user without it.
    h.closeAppraisal();
    auto kept = backup::quickBackup(store::appraisalFolder(h.root, name), h.clock->now());
    if (!kept) failed(*h.ui, kept.error(), QStringLiteral("Quick Backup"));
    h.openAppraisal(name);
    return kept.ok();
}

std::optional<QByteArray> readImportFile(const shell::AppraisalHooks &h, const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        h.ui->message({QStringLiteral("The file %1 cannot be read").arg(path),
                       QStringLiteral("Import Objects"), platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return std::nullopt;
    }
    return in.readAll();
}

void importPreviewed(const shell::AppraisalHooks &h, const ImportFile &file)
{
    const QString name = h.current();
    h.ui->notice(QStringLiteral("Importing the objects, this may take a few minutes...."), 0.5);
    bool calculate = false;
    // The question comes only when calculatesValues says it applies to this appraisal; otherwise
    // calculate stays false.
    if (calculatesValues(*h.open))
        calculate =
            h.ui->ask(QStringLiteral("Do you want to calculate the values from quantity * value each?"),
                      QStringLiteral("Calculate Values"));
    auto done = importRows(*h.open, file.rows, file.rowsRead, *h.clock, calculate);
    if (!done) {
        failed(*h.ui, done.error(), QStringLiteral("Import Objects"));
        return;
    }
    if (done->newGroupings)
        h.ui->notice(
            QStringLiteral(
                "Added %1 new chapters, categories and subcategories from the import file to the lists....")
                .arg(done->newGroupings),
            1);
    if (file.problems.empty()) {
        h.ui->notice(QStringLiteral("Import of objects is complete...."), 1);
    } else {
        // Never "complete" over rows that were passed over: they are named.
        QStringList lines;
        // One line for each problem, giving its reason; the count in the message is of the objects
        // that did go in.
        for (const auto &p : file.problems) lines << p.reason;
        h.ui->message({QStringLiteral("%1 objects were imported. These rows were not imported:\n\n%2")
                           .arg(done->imported)
                           .arg(lines.join(QLatin1Char('\n'))),
                       QStringLiteral("Import Objects"), platform::Icon::Exclamation, platform::Buttons::Ok,
                       0, 0});
    }
    // Reached only after importRows succeeded, with or without rows passed over.
    h.openAppraisal(name);
}

// A log that cannot be read and a log without imports both give nothing, each after its own
// message. `last` holds an optional inside a Result, so the two cases are tested one after the
// other.
std::optional<ImportLogRow> lastImportToUndo(const shell::AppraisalHooks &h)
{
    auto last = lastImport(h.root / "sharedfiles", h.open->global);
    if (!last) {
        failed(*h.ui, last.error(), QStringLiteral("Undo Last Object Import"));
        return std::nullopt;
    }
    if (!last->has_value())
        h.ui->message({QStringLiteral("No imports in import log to undo..."),
                       QStringLiteral("No imports in the log"), platform::Icon::Exclamation,
                       platform::Buttons::Ok, 0, 0});
    return *last;
}

void undoLastImport(const shell::AppraisalHooks &h, const ImportLogRow &row)
{
    const QString name = h.current();
    auto removed = undoImport(*h.open, h.root / "sharedfiles", row);
    if (!removed) {
        failed(*h.ui, removed.error(), QStringLiteral("Undo Last Object Import"));
        return;
    }
    h.ui->notice(QStringLiteral("Last imported objects deleted....."), 2);
    h.openAppraisal(name);
}

void exportObjects(const shell::AppraisalHooks &h, QString path, ExportLayout layout)
{
    // "list" becomes "list.xlsx", while "LIST.XLSX" stays as typed.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
    // Asked before the work starts, so the export itself runs without stopping for an answer.
    const bool comparables = h.ui->ask(QStringLiteral("Would you like to export comparables also?"),
                                       QStringLiteral("Comparables Export"));
    auto done = exportWorkbook(*h.open, fs::path(path.toStdString()), layout, comparables);
    if (!done) {
        failed(*h.ui, done.error(), QStringLiteral("Export to Excel"));
        return;
    }
    QString text = QStringLiteral("Export Objects to Excel Complete");
    if (comparables) text += QStringLiteral("\nComparable Export to Excel Complete");
    // The notes name texts that were cut to fit a cell, so the success message also says what is
    // not whole.
    if (!done->notes.isEmpty()) text += QStringLiteral("\n\n") + done->notes.join(QLatin1Char('\n'));
    h.ui->message(
        {text, QStringLiteral("Export Complete"), platform::Icon::Information, platform::Buttons::Ok, 0, 0});
    (void)platform::openFile(path);
}

void importPriorVersion(const shell::AppraisalHooks &h, const fs::path &folder)
{
    // Taken before the backup closes the appraisal; the reopening at the end needs it too.
    const QString name = h.current();
    // The client, labels and preferences may be replaced: a quick backup first.
    if (!quickBackupFirst(h, name)) return;
    h.ui->message({QStringLiteral("Next you can select the folder where the images for this appraisal are"),
                   QStringLiteral("Select Folder for Images"), platform::Icon::Information,
                   platform::Buttons::Ok, 0, 0});
    // Choosing no folder does not stop the import: it goes on with an empty picture path.
    const auto pictures = h.ui->folder(
        QStringLiteral("Locate or create the folder where you wish to place the images..."), QString());
    auto done =
        importPriorAppraisal(*h.open, folder, pictures ? fs::path(pictures->toStdString()) : fs::path());
    if (!done) {
        failed(*h.ui, done.error(), QStringLiteral("Import a Prior Version Appraisal"));
        return;
    }
    h.ui->notice(QStringLiteral("Import of previous appraisal complete...."), 2);
    h.ui->notice(QStringLiteral("Pictures relinked to the objects..."), 2);
    // Opening it again rebuilds its indexes.
    h.openAppraisal(name);
}

}  // namespace importexport
