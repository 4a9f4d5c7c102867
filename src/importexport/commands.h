// The steps of the import and export commands, over the Ui: a quick backup
// first where objects or settings change, the work, what the user is told, the
// appraisal opened again. The dialogs that choose the file and the columns stay
// with the forms; what they chose comes here.
#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <optional>

#include "importexport/excelexport.h"
#include "importexport/objectimport.h"
#include "shell/appraisalhooks.h"

namespace importexport {

// A silent quick backup of the appraisal `name`, its tables closed meanwhile and opened again.
// False (the user told) when it could not be made: nothing may change then.
bool quickBackupFirst(const shell::AppraisalHooks &h, const QString &name);

// The bytes of the file chosen to import; nothing (the user told) when it cannot be read.
std::optional<QByteArray> readImportFile(const shell::AppraisalHooks &h, const QString &path);

// The previewed rows imported into the current appraisal (values calculated
// from quantity and value each when the user wants it), the rows passed over
// named, the appraisal opened again.
void importPreviewed(const shell::AppraisalHooks &h, const ImportFile &file);

// The current appraisal's last import, as the import log holds it; nothing
// (the user told) when there is none or the log cannot be read.
std::optional<ImportLogRow> lastImportToUndo(const shell::AppraisalHooks &h);
// The objects of the last import removed, the appraisal opened again.
void undoLastImport(const shell::AppraisalHooks &h, const ImportLogRow &row);

// The objects (and the comparables, when the user wants them) written to the
// workbook `path` (".xlsx" added when missing), which then opens.
void exportObjects(const shell::AppraisalHooks &h, QString path, ExportLayout layout);

// A previous version's appraisal in `folder` imported into the current one
// after a quick backup, its pictures into a folder the user chooses.
void importPriorVersion(const shell::AppraisalHooks &h, const std::filesystem::path &folder);

}  // namespace importexport
