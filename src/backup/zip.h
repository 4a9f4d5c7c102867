// Zip archives of backups: a staging folder written into one archive (pictures
// stored as they are, tables deflated), and archives read back safely: every
// entry is checked before anything is written, and nothing lands outside the
// folder it is extracted into.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>

#include "xbase/error.h"

namespace backup {

// Progress of long work: done out of total (bytes or files).
using Progress = std::function<void(qint64 done, qint64 total)>;

// Writes every file below `folder` into `archive`, with paths relative to the
// folder ("/" separators). The archive is written under a temporary name and
// renamed when complete: a failure leaves no half-written archive behind.
xbase::Status writeArchive(const std::filesystem::path &archive, const std::filesystem::path &folder,
                           const Progress &progress = {});
// The same from a list of files and the names they take in the archive: the
// files are read where they are, without copying them anywhere first.
struct Source {
    std::filesystem::path file;
    std::string name;  // "/" separators, relative
};
xbase::Status writeArchive(const std::filesystem::path &archive, const std::vector<Source> &files,
                           const Progress &progress = {});

struct Entry {
    QString name;  // as stored, "/" separators
    qint64 size = 0;
    bool directory = false;
};
xbase::Result<std::vector<Entry>> listArchive(const std::filesystem::path &archive);

// Why an entry name may not be extracted: absolute, a drive letter, "..", a
// link, or a path leaving the folder. Empty when it is safe.
QString unsafeEntry(const QString &name, bool isLink = false);

// The most an archive may expand to: backups of an office's pictures run to
// tens of gigabytes; an archive claiming more than this (or more than the free
// space where it is extracted) is refused before anything is written.
constexpr qint64 kMaxExtractedBytes = qint64(256) << 30;

// Extracts the entries (all, or those below `onlyBelow`, a folder name inside the
// archive) into `into`. Every entry is checked first; one unsafe entry refuses
// the whole archive and nothing is written, and so does an archive whose
// entries expand to more than the free space or kMaxExtractedBytes (a "bomb").
// No entry may yield more bytes than it declares. A failed extraction removes
// what it wrote.
xbase::Status extractArchive(const std::filesystem::path &archive, const std::filesystem::path &into,
                             const QString &onlyBelow = {}, const Progress &progress = {},
                             qint64 maxBytes = kMaxExtractedBytes);

}  // namespace backup
