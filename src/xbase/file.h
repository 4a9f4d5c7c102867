// A file opened for positioned reads and writes, with byte-range locks.
//
// Locks are open-file-description locks: they belong to this open file, not to
// the process, so two aliases of one table in one process exclude each other
// like two users, and closing one alias never drops the other's locks. A File
// shared by several aliases (the same table opened again) shares one set of locks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "xbase/error.h"

namespace xbase {

class File {
public:
    enum class Mode { ReadOnly, ReadWrite, CreateNew, CreateOrTruncate };

    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    static Result<std::shared_ptr<File>> open(const std::filesystem::path &path, Mode mode);

    const std::filesystem::path &path() const { return path_; }
    bool writable() const { return writable_; }

    // Reads exactly n bytes at offset; a short read is an error (EndOfFile).
    Status readAt(std::uint64_t offset, void *buf, std::size_t n) const;
    // Reads up to n bytes; returns how many were read.
    Result<std::size_t> readSomeAt(std::uint64_t offset, void *buf, std::size_t n) const;
    Status writeAt(std::uint64_t offset, const void *buf, std::size_t n);
    Result<std::uint64_t> size() const;
    Status truncate(std::uint64_t size);
    Status sync();

    enum class LockKind { Shared, Exclusive };
    // Non-blocking; false when another open file holds a conflicting lock.
    Result<bool> tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind);
    // Waits for the lock; only for short internal critical sections.
    Status lockWait(std::uint64_t offset, std::uint64_t length, LockKind kind);
    Status unlock(std::uint64_t offset, std::uint64_t length);

private:
    File() = default;
    int fd_ = -1;
    bool writable_ = false;
    std::filesystem::path path_;
};

// Maps errno of a failed file operation to an engine error.
Error errnoError(int err, Err fallback, const std::string &detail);

// Writes a whole file under a temporary name beside it and renames it into place.
Status writeFileAtomically(const std::filesystem::path &path, const std::string &bytes);

}  // namespace xbase
