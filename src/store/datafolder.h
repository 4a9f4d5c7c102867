// Where the data live: the root data folder, local or at the network location
// named by the configuration table.
#pragma once

#include <QString>
#include <filesystem>

namespace store {

struct DataFolderResult {
    enum class Outcome {
        Local,            // the Documents folder's data folder
        Network,          // the location of the configuration table
        NoLocation,       // configuration table present, location empty: end the program
        LocationMissing,  // configuration table names a folder that cannot be reached: end the program
    };
    Outcome outcome = Outcome::Local;
    std::filesystem::path folder;  // the root data folder (Local, Network)
    QString location;              // the configured location, trimmed
    bool ok() const { return outcome == Outcome::Local || outcome == Outcome::Network; }
    // The words the program shows before it ends (empty when ok).
    QString message() const;
    QString title() const;
    int seconds() const;  // how long the message stays
};

// The configuration folder: $CURAVEL_CONFIG_DIR, else "curavel" in the user's
// configuration folder ($XDG_CONFIG_HOME, by default ~/.config).
std::filesystem::path configurationFolder();

// configFolder holds network.dbf when a network location is set; documents is the
// user's Documents folder. Nothing is written.
DataFolderResult resolveDataFolder(const std::filesystem::path &configFolder,
                                   const std::filesystem::path &documents);

// The same, from the environment (the desktop program and the CLI without --data).
DataFolderResult resolveDataFolder();

// The folder a stored location names: trimmed, its trailing separators (a
// Windows installation's backslash) left off.
std::filesystem::path locationFolder(const QString &location);

// An appraisal's folder below the root: the folder whose name matches without
// regard to case (as names did where the data came from), else root/name in
// lower case.
std::filesystem::path appraisalFolder(const std::filesystem::path &root, const QString &name);

}  // namespace store
