// Creating an appraisal: a new folder below the root data folder with empty
// copies of the template tables, registered and made the last appraisal used.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "xbase/error.h"

namespace appraisals {

// Blanks and the characters <>:"/\|?*' are removed from a typed name.
QString cleanName(const QString &typed);

// The register: one row per appraisal (sharedfiles/database.dbf).
struct RegisterRow {
    QString name, description;
    bool show = false, noadd = false, include = false;
    QDateTime lastOpen;
};
xbase::Result<std::vector<RegisterRow>> readRegister(const std::filesystem::path &root);
// The register row of an appraisal (names compared trimmed, in any case);
// nothing when the register lacks it or cannot be read.
std::optional<RegisterRow> findRegistered(const std::filesystem::path &root, const QString &name);

// Why a (cleaned) name cannot be used; the text is what the user is shown.
// A name that can be an appraisal's folder directly below the root: cleaned
// already, not "." or "..", not one of the tree's own folders, at most 30 characters.
bool isFolderName(const QString &name);

struct NameProblem {
    enum class Kind { Empty, Reserved, Exists, NotAFolderName, FolderExists } kind;
    QString message;
};

inline const QString kReservedMessage =
    QStringLiteral("Appraisal name Sample is reserved for the sample appraisal");
inline const QString kExistsMessage = QStringLiteral("Appraisal already exists, try another name...");
inline const QString kEmptyMessage = QStringLiteral("Appraisal must have a name, try again...");

// The test made when the name box is left and again on "Create Appraisal".
// registered are the register's names. A name must also be a plain folder name
// directly below the root that is not one of the tree's own folders, and not an
// existing folder the register does not know.
std::optional<NameProblem> checkName(const QString &name, const QStringList &registered,
                                     const std::filesystem::path &root);

struct CreateOptions {
    QString description;
    // Where the new appraisal keeps its pictures; empty: its own "pictures" folder.
    std::filesystem::path picturesFolder;
    bool multiUser = false;
    QString appraiserName;   // the signed-in appraiser in multi-user mode
    QString appraiserLogin;  // their login name: their appraiserinfo row records the new appraisal
};

// Makes the appraisal: folder, template copies, emptied client and object
// tables, preferences, the client record, the register row (lastopen now,
// every appraisal included in research), and the last appraisal used. Any
// failure removes what was made and returns the error; nothing is half-created.
xbase::Status createAppraisal(const std::filesystem::path &root, const QString &name,
                              const CreateOptions &options, const platform::Clock &clock);

// Texts shown after creation.
QString createdMessage(const QString &name);
QString openingMessage(const QString &name);

}  // namespace appraisals
