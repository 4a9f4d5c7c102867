// Restores: a quick backup, an appraisal archive, one appraisal out of an
// all-appraisals archive, the shared files; deleting old quick backups and
// rebuilding the Sample appraisal. A restore never half-replaces an appraisal:
// the new files are checked first, the appraisal as it was is kept in a quick
// backup, and only then are the files swapped in.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/ui.h"
#include "xbase/error.h"

namespace backup {

struct QuickBackupEntry {
    QString name;  // the folder (or stray file) name
    QString date;  // mm/dd/yyyy from the name
    QString time;  // hh:mm:ss from the name
};
// The entries of an appraisal's backup folder, newest first.
std::vector<QuickBackupEntry> listQuickBackups(const std::filesystem::path &appraisalFolder);

inline const QString kNotValid =
    QStringLiteral("This is not a valid backup file.  Please select another backup.");
inline const QString kNotAllBackup =
    QStringLiteral("This is not an all appraisals backup file.  Please select another backup.");
inline const QString kNoBackupFiles = QStringLiteral("Cannot find any backup files..");

struct RestoreContext {
    std::filesystem::path root;
    QDateTime now;
    platform::Ui *ui = nullptr;
    bool multi = false;
    QString login;  // the signed-in account in multi-user mode, for its last appraisal
    bool rememberAsLast = true;
    // Without questions (the command line): the restore goes ahead and the
    // pictures go to picturesTo, or to the appraisal's own pictures folder.
    // A folder an archive records is never used unless the user chose it.
    bool ask = true;
    QString picturesTo;
    // Files of the archive that were not restored because they are no
    // pictures (or no tables where tables belong): their names, when given.
    QStringList *skipped = nullptr;
    // What could not be done once the files were in place (the restore stands):
    // collected here when given, else shown as one warning through ui.
    QStringList *problems = nullptr;
};

// "Restored; the check of the shared tables could not run: …": the message of
// a restore that stands but could not do everything after its files were in.
platform::Message lateProblemsMessage(const QString &done, const QStringList &problems);

// The folder an appraisal's pictures are restored to when no other was chosen.
std::filesystem::path ownPicturesFolder(const std::filesystem::path &appraisalFolder);
// Whether a file taken from an archive may be written as a picture: a picture
// extension, and content that reads as that kind of picture.
bool isRestorablePicture(const std::filesystem::path &file);

// A quick backup of `appraisal` (its backup/<entry> folder) copied back over it.
xbase::Status restoreQuickBackup(const RestoreContext &c, const QString &appraisal, const QString &entry);
// Removes one quick backup ("Backup not found..." when it is gone).
xbase::Status deleteQuickBackup(const std::filesystem::path &appraisalFolder, const QString &entry);

// What an appraisal archive says about itself.
struct ArchiveInfo {
    QString appraisal;
    QString description;
    QDate date;
    QString pictures;  // the image folder it recorded
    bool includesPictures = true;
};
// An appraisal archive restored: asks before overwriting, offers a folder for the
// pictures when the archive holds any. Returns the restored appraisal's name
// (empty when the user said no).
xbase::Result<QString> restoreArchive(const RestoreContext &c, const std::filesystem::path &archive);
// The appraisals inside an all-appraisals archive (its folder names).
xbase::Result<QStringList> appraisalsInAllArchive(const std::filesystem::path &archive);
// One of them restored; only its folder is extracted.
xbase::Result<QString> restoreFromAll(const RestoreContext &c, const std::filesystem::path &archive,
                                      const QString &name);
// A shared-files archive (or the shared files of an appraisal or all-appraisals
// archive) put back in place of the shared files; the old ones are kept aside.
xbase::Status restoreShared(const RestoreContext &c, const std::filesystem::path &archive);

// The appraisal's tables (with the template and shared ones) brought to the
// current structure, then packed and their tags rebuilt; every step runs even
// when one before it could not. What could not be done, each as the end of a
// sentence ("the check of the shared tables could not run: …"); empty when all went well.
QStringList mendAppraisal(const std::filesystem::path &folder, const QDate &today, bool multi);

// ---- pieces the retrieval of transfer sets shares with the restores

// Every table in the folder opens and its records verify; the first problem otherwise.
xbase::Status verifyTables(const std::filesystem::path &folder);
// Copies each file next to its destination under a temporary name, then renames
// them all into place: a failure while copying leaves every destination as it was.
xbase::Status swapIn(const std::vector<std::pair<std::filesystem::path, std::filesystem::path>> &files);
// The appraisal as it is kept in a quick backup (every top-level file) before
// anything replaces it; nothing to keep when it has no object table. The backup's folder.
xbase::Result<std::filesystem::path> keepAsItIs(const std::filesystem::path &folder, const QDateTime &now);
// The register row of an appraisal, added when the register lacks it.
xbase::Status addRegisterRow(const std::filesystem::path &root, const QString &name,
                             const QString &description, const QDateTime &now);

// The pictures of one folder of an extracted archive copied into another, and
// where each went: by the original path (the folder's picture list) or by name.
struct Relink {
    std::map<QString, QString> byOriginal;
    std::map<QString, QString> byName;  // lower-case file name
    QStringList skipped;                // entries that are no pictures
    int copied = 0;
    QString find(const QString &stored) const;
};
xbase::Result<Relink> copyPictures(const std::filesystem::path &from, const std::filesystem::path &into);
// The listed picture fields of a table in `folder` pointed at the copies.
xbase::Status relinkField(const std::filesystem::path &folder, const char *table,
                          const std::vector<std::string> &fields, const Relink &r);
// Every preferences row of the appraisal in `folder` told where its pictures
// now are; an appraisal without a preferences table is left as it is.
xbase::Status setPictureFolder(const std::filesystem::path &folder, const QString &pictures);

// A new Sample appraisal; the old folder is kept aside, never deleted.
xbase::Status rebuildSample(const std::filesystem::path &root, const QDateTime &now);

}  // namespace backup
