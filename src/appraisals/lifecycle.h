// Deleting and cloning whole appraisals, and the list of every appraisal's client.
#pragma once

#include <QDateTime>
#include <QString>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/clock.h"
#include "xbase/error.h"

namespace appraisals {

// ---- deleting
// Why a name cannot be deleted (nothing has been touched then), or nothing.
// The name must be a registered appraisal other than Sample whose folder lies
// directly below the data folder and is not one of the tree's own folders.
std::optional<QString> deleteRefusal(const std::filesystem::path &root, const QString &name);

struct DeleteOptions {
    bool deleteBackups = false;  // else its quick backups are moved to archive/ first
};
struct DeleteResult {
    std::filesystem::path backupsKeptIn;  // empty when there were none or they were deleted
    std::filesystem::path folderKeptAs;   // the folder renamed because something in it resisted deletion
    int objects = 0;
};
// The number of objects of an appraisal (for the question before deleting); -1 when unknown.
int objectCount(const std::filesystem::path &root, const QString &name);
// Removes the appraisal's folder and its register row. The appraisal must not
// be open in this program (its tables are closed by the caller).
xbase::Result<DeleteResult> deleteAppraisal(const std::filesystem::path &root, const QString &name,
                                            const DeleteOptions &options, const platform::Clock &clock);

// ---- cloning
inline const QString kCloneInUse = QStringLiteral(
    "Other users have this appraisal open so cannot proceed.\nHave them log off and try again.");
struct CloneOptions {
    QString description;
    bool show = true;  // in the open list
};
// A new appraisal from an existing one: its top-level files (not its backups)
// copied into a new folder made beside it and renamed into place, a register
// row, and in the copy: the client's id, the objects' app_id and new GUIDs,
// every child row's app_id and research keys. The source must not be open in
// this program; another program holding it refuses the clone (kCloneInUse).
xbase::Status cloneAppraisal(const std::filesystem::path &root, const QString &source, const QString &newName,
                             const CloneOptions &options, const platform::Clock &clock);

// ---- the clients of every appraisal
struct ClientRow {
    QString appraisal;  // the register name (its folder)
    std::map<std::string, QString>
        text;  // the customer fields as text (dates ISO, amounts with two decimals)
};
// Every registered appraisal whose folder holds a client table, but the Sample
// appraisal itself, ordered by client id. Folders that cannot be read are passed over.
std::vector<ClientRow> clientList(const std::filesystem::path &root);
// The client fields of the list, in the panel's order, with their captions.
const std::vector<std::pair<const char *, const char *>> &clientFields();

}  // namespace appraisals
