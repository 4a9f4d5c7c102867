// Whether the data folder's file system keeps record locks between programs:
// two copies of the program on one folder rely on byte-range locks, which some
// network mounts keep only on the computer that takes them.
#pragma once

#include <QString>
#include <filesystem>

namespace store {

struct ShareCheck {
    bool honoured = true;
    QString fileSystem;  // the mount's type ("ext4", "cifs", "nfs4", …)
    QString mountPoint;
    QString problem;  // why locks do not hold there (empty when they do)
    QString fix;      // what the office's administrator changes
    // The warning the program shows before anyone edits (empty when honoured).
    QString message(const std::filesystem::path &folder) const;
};

// What the mount table says about folder (mounts: a file in the format of
// /proc/self/mounts). Only options known to keep locks on one computer count.
ShareCheck judgeMount(const std::filesystem::path &folder, const std::filesystem::path &mounts);

// The mount's judgement, then the live test: this program takes a record lock
// on a scratch file in folder and a child process, opening the file on its own,
// must be refused it.
ShareCheck checkShare(const std::filesystem::path &folder,
                      const std::filesystem::path &mounts = "/proc/self/mounts");

}  // namespace store
