// Backups: quick copies of an appraisal inside its own folder, and zip archives
// of one appraisal (with or without its pictures), of all appraisals, and of the
// shared files. Nothing here changes appraisal data but the last-backup date.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

#include "backup/zip.h"
#include "platform/ui.h"
#include "xbase/error.h"

namespace backup {

// "Backup Created " + yyyymmdd + "-" + seconds since midnight in five digits.
QString quickBackupName(const QDateTime &at);

enum class Kind { Appraisal, All, Shared };
// "2024-3-5-14-7-Smithappraisalbackup.zip", "...-allappraisalbackup.zip",
// "2024-3-5-14-7-Sharedfiles.zip".
QString archiveName(Kind kind, const QDateTime &at, const QString &appraisal = {});

inline const QString kLockMessage = QStringLiteral(
    "This appraisal is open by another user and cannot be backed up at this time. \nHave the other user "
    "close the "
    "appraisal or try later.");
inline const QString kNoSpace =
    QStringLiteral("Not enough space on this disk for a backup.  Try another disk");

// True when nobody holds the appraisal's object table open.
bool lockTest(const std::filesystem::path &appraisalFolder);

// The free-space check against the bytes a backup needs; the message when short.
std::optional<QString> spaceProblem(const std::filesystem::path &target, qint64 needed);
// The bytes of the files a backup copies (an upper bound of the archive's size).
qint64 folderBytes(const std::filesystem::path &folder, bool recursive = false);

// A folder's top-level files as archive entries below `prefix` ("" or "NAME/"),
// in name order; a folder that cannot be read is an error.
xbase::Status addTopLevelFiles(std::vector<Source> &into, const std::filesystem::path &from,
                               const std::string &prefix);
// Every file below a folder as entries named by their relative path.
void addTree(std::vector<Source> &into, const std::filesystem::path &folder);

// A quick backup: the appraisal's tables (or every top-level file) copied into
// backup/<name>. Refused when another program holds the appraisal (kLockMessage)
// or when a backup of the same second exists.
enum class QuickFiles { Tables, AllFiles };
xbase::Result<std::filesystem::path> quickBackup(const std::filesystem::path &appraisalFolder,
                                                 const QDateTime &at, QuickFiles files = QuickFiles::Tables);

struct LogLine {
    QString id;  // the object's id, or "n/a"
    QString msg;
    bool success = true;
};
struct BackupResult {
    std::filesystem::path archive;
    std::vector<LogLine> log;
    int failures() const;
};

struct AppraisalOptions {
    bool pictures = false;   // object, comparable, more and addendum pictures
    bool shared = false;     // the shared files too
    bool originals = false;  // the originals of reduced pictures (the appraisal's originals folder)
};
// The folder inside an appraisal's folder that keeps the originals of reduced
// pictures, and its entries' prefix in backups and transfer sets.
inline const char *const kOriginalsFolder = "originals";
struct RunContext {
    std::filesystem::path root;
    QDateTime now;
    QString version;  // of the program, written into the description table
    QString current;  // the appraisal current at the time
    platform::Ui *ui = nullptr;
};

// One appraisal into "<stamp><name>appraisalbackup.zip" in targetDir. A locked
// appraisal, a zip error or a missing folder is an error (nothing reports success).
xbase::Result<BackupResult> backupAppraisal(const RunContext &c, const QString &name,
                                            const std::filesystem::path &targetDir,
                                            const AppraisalOptions &options);
// Every registered appraisal (without pictures) and the shared files.
xbase::Result<BackupResult> backupAll(const RunContext &c, const std::filesystem::path &targetDir);
// The shared files.
xbase::Result<BackupResult> backupShared(const RunContext &c, const std::filesystem::path &targetDir);

// The picture folders of an appraisal archive, and the list in each of them that
// names the original file of every picture (two pictures with one file name
// from different folders are kept apart).
inline const char *const kPictureFolders[] = {"transfer_pictures", "comparable_pictures",
                                              "appraisal_pictures", "addendum_pictures"};
inline const char *const kPictureList = "picture_sources.txt";

// The pictures the appraisal links whose files are not here: a backup cannot
// carry them. Each as "file (Object 12)", "file (Comparable)", ….
QStringList missingPictures(const std::filesystem::path &appraisalFolder);

}  // namespace backup
