// Transfer sets: one appraisal carried from one installation to another (the
// office and the laptop) in a zip archive, and brought home again whole.
//
// A set holds the appraisal's tables under "tr_" names, a one-row description
// (transfer.dbf), optionally the pictures of the appraisal's image folder, the
// pictures of the artist/maker folder and the shared lists and libraries.
// Retrieval checks every entry before extracting, verifies and conforms the
// incoming tables in the staging folder, keeps the appraisal as it was in a
// quick backup, and only then swaps the new files in.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <utility>
#include <vector>

#include "xbase/error.h"

namespace platform {
class Ui;
}
namespace appraisals {
class OpenAppraisal;
}

namespace transfer {

inline const QString kInvalidSet = QStringLiteral(
    "The zip file selected does not appear to be a valid transfer set.  Recreate or select another zip "
    "file.");
inline const QString kLocked = QStringLiteral(
    "This appraisal is open by another user and cannot be transferred at this time. \nHave the other user "
    "close the "
    "appraisal or try later.");

// "Smith-Appraisal-Transfer-Set-3-5-2024-14.07.09.zip": month and day without
// leading zeros; the time with dots, since removable media refuse ":".
QString setName(const QString &appraisal, const QDateTime &at);

// The data folder's own staging folder (root/transfer), emptied and made again.
// It is cleared only when it is exactly that folder below a data folder (the
// root holds sharedfiles), a real folder and no link; anything else is refused.
xbase::Result<std::filesystem::path> freshStaging(const std::filesystem::path &root);

// The picture extensions a set carries from an image folder.
bool isSetPicture(const std::filesystem::path &file);

// "host user": the computer and the account, as the transfer log keeps them.
QString computerAndUser();

struct Context {
    std::filesystem::path root;
    QDateTime now;
    QString version;  // the program's, written into the description
    platform::Ui *ui = nullptr;
};

// ---- creating a set

struct CreateOptions {
    bool pictures = false;          // object, comparable, more and addendum pictures of the image folder
    bool makerPictures = false;     // the artist/maker image folder
    bool shared = false;            // the shared lists and libraries
    bool originals = false;         // the originals of reduced pictures (the appraisal's originals folder)
    std::filesystem::path archive;  // the file to write; empty: the set's own name in targetDir
};

// A picture of the appraisal that is stored outside its image folder (it does
// not travel with the set).
struct OutsideImage {
    qint64 id = 0;
    QString idOwn;
    QString entity;        // "Object", "Object Comparable", "More Image", "Addendum Image"
    QString actualPath;    // the folder part
    QString image;         // the file name
    bool missing = false;  // in the image folder, but the file is gone
};
// The image check: every stored picture path a set cannot carry: its folder is
// not the appraisal's image folder, or its file is gone.
xbase::Result<std::vector<OutsideImage>> imageCheck(const std::filesystem::path &appraisalFolder);
// What the user is told of them before a set is made: each picture by name and
// whose it is (twelve at most, then how many more), and what to do about them.
QString unreachableText(const std::vector<OutsideImage> &rows, const QString &imageFolder);

struct Created {
    std::filesystem::path archive;
    int objects = 0;  // records of the object table, deleted ones included
    int tables = 0;   // tables of the appraisal in the set
    int records = 0;  // their records
    int pictures = 0, makerPictures = 0, sharedTables = 0;
    QStringList notes;  // what was left out and why (no image folder, an empty folder)
};

// The set of one appraisal written into targetDir (an older set of the same
// name is replaced). The appraisal's tables must not be held by anyone.
// The creation row of the transfer log is written.
xbase::Result<Created> createSet(const Context &c, const QString &appraisal,
                                 const std::filesystem::path &targetDir, const CreateOptions &options);

// ---- retrieving a set

// What a set says about itself (transfer.dbf).
struct SetInfo {
    QString appraisal, description, version;
    QDateTime created;
    double objects = 0;
    QString pictures, makerPictures;  // the folders on the computer that made it
    bool includesPictures = false, includesMakerPictures = false;
};

struct RetrieveOptions {
    bool mergeLists = false;
    // The company and appraiser settings replaced by the set's (only when both
    // installations are single-user). Off unless asked: an installation's own
    // settings are not overwritten by a laptop's.
    bool replaceSettings = false;
    bool multi = false;  // this installation is multi-user
    QString appraiser;   // the working appraiser (multi-user)
    QString login;       // the signed-in account (multi-user), for its last appraisal
    // Without questions (the command line): an existing appraisal is replaced,
    // pictures go to `pictures` (else the appraisal's own pictures folder),
    // maker pictures to `makerPictures` (else the installation's maker folder,
    // else the user's Pictures folder).
    bool ask = true;
    QString pictures, makerPictures;
};

struct Merged {
    QString list;  // "categories", "subcategories", ...
    int added = 0;
};

struct Retrieved {
    QString appraisal;
    bool existed = false;
    bool declined = false;  // the user said no to replacing it
    SetInfo info;
    std::filesystem::path backup;  // the quick backup of the appraisal as it was
    int tables = 0, records = 0, pictures = 0, makerPictures = 0;
    QString picturesFolder, makerPicturesFolder;
    bool settingsReplaced = false;
    std::vector<Merged> merged;
    QStringList skipped;  // files of the set that were not taken (no pictures)
    // What could not be done once the set's tables were in place (the
    // retrieval stands), each the end of a sentence: "the check of the shared
    // tables could not run: …".
    QStringList problems;
};

xbase::Result<Retrieved> retrieveSet(const Context &c, const std::filesystem::path &archive,
                                     const RetrieveOptions &options);

// The merges of the shared lists from an extracted set (each only when the set
// holds its source): rows whose key is missing are added, nothing is changed.
xbase::Result<std::vector<Merged>> mergeLists(const std::filesystem::path &staging,
                                              const std::filesystem::path &root, platform::Ui *ui);

// ---- client data sets

struct ClientSet {
    int objects = 0, sets = 0, pictures = 0;
    QString picturesFolder;
};
// The objects of a set appended to the open appraisal: new numbers, serial
// numbers and GUIDs for them, their set lines and more pictures following;
// the appraisal's own objects are not touched. `pictures`: where the set's
// pictures go (empty: the appraisal's own pictures folder); with `ask` the
// user chooses the folder (cancelling leaves the pictures out).
xbase::Result<ClientSet> appendClientSet(const Context &c, const std::filesystem::path &archive,
                                         appraisals::OpenAppraisal &open, const QString &pictures,
                                         bool ask = false);

}  // namespace transfer
