// The .fpt memo file: a 512-byte header, then blocks of a fixed size.
//
// A value occupies consecutive blocks starting with an 8-byte block header
// (type, length; both big-endian). dBase's .dbt memo files (tables 0x83, 0x8B)
// are read and appended to as well: dBase III values run to a 0x1A 0x1A mark in
// 512-byte blocks, dBase IV values start with FF FF 08 00 and a little-endian
// length that counts those 8 bytes. A replaced value that still fits its old
// blocks is rewritten in place; otherwise it goes to the end of the file and the
// old blocks are left for pack to drop. In shared use the next-free pointer is
// read and advanced under a lock, so concurrent writers never overlap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/error.h"
#include "xbase/file.h"

namespace xbase {

class MemoFile {
public:
    enum class Format { Fpt, Dbt3, Dbt4 };

    static constexpr std::uint32_t kTypePicture = 0;
    static constexpr std::uint32_t kTypeText = 1;
    static constexpr std::uint16_t kDefaultBlockSize = 64;

    // Creates an empty memo file (fails when it exists and overwrite is false).
    static Status create(const std::filesystem::path &path, std::uint16_t blockSize, bool overwrite,
                         Format format = Format::Fpt);
    // An empty memo file with the header of this one (format, block size and
    // whatever else the writer kept there), for a rewrite of its table.
    Status createLike(const std::filesystem::path &path) const;
    // Opens and checks the header; a missing or damaged file gives error 41.
    static Result<std::unique_ptr<MemoFile>> open(const std::filesystem::path &path, bool writable,
                                                  bool shared, Format format = Format::Fpt);
    Format format() const { return format_; }

    const std::filesystem::path &path() const { return file_->path(); }
    std::uint16_t blockSize() const { return blockSize_; }
    std::uint32_t firstBlock() const { return (512 + blockSize_ - 1) / blockSize_; }

    // The value stored at a block; error 41 when the block lies outside the file.
    Result<std::string> read(std::uint32_t block, std::uint32_t *type = nullptr) const;
    // Stores data and returns its block number (0 for empty data, which takes no block).
    // oldBlock, when not 0, is the value being replaced: reused when the new one fits.
    Result<std::uint32_t> write(std::uint32_t oldBlock, std::string_view data, std::uint32_t type);
    // How often this file was written or emptied through this object: a value
    // read at a block stays what the block holds while this does not change.
    std::uint64_t changes() const { return changes_; }
    // Empties the file (zap): header only.
    Status reset();
    // Writes what exclusive use holds back (new values, the next-free
    // pointer) and forces the file to disk.
    Status sync();
    Status flush();
    // New values wait in memory and go out in large writes (exclusive use of
    // a file nobody reads yet: the copy a pack or structure change builds).
    void setBuffered(bool on) { buffered_ = on && !shared_; }
    // Writes the values held in memory (not the header).
    Status writeHeld() { return flushTail(); }
    ~MemoFile();

    // Where each value stored one after another from the first block to the
    // next free one begins (.fpt only); nullopt when the file is not such an
    // unbroken run (a value whose length runs past the end, another format).
    Result<std::optional<std::vector<std::uint32_t>>> valueStarts() const;
    // Checks that a block reference is readable; used by verify.
    Status check(std::uint32_t block) const;
    Result<std::uint32_t> nextFree() const;

private:
    MemoFile() = default;
    Status lockHeader();
    void unlockHeader();
    Status writeHeader(std::uint32_t nextFree);
    Result<std::string> readDbt(std::uint32_t block) const;
    std::uint32_t headerNext(const unsigned char *h) const;

    std::shared_ptr<File> file_;
    std::uint16_t blockSize_ = kDefaultBlockSize;
    Format format_ = Format::Fpt;
    bool shared_ = false;
    mutable std::uint32_t cachedNextFree_ = 0;  // exclusive use only
    // Exclusive use writes the header's next-free pointer when it flushes; a
    // file whose header lags behind its end (a writer killed before that)
    // appends at its end. Buffered, new values wait in tail_, which holds the
    // blocks from tailBlock_ on.
    Status flushTail() const;
    bool inTail(std::uint32_t block) const { return !tail_.empty() && block >= tailBlock_; }
    mutable std::string tail_;
    mutable std::uint32_t tailBlock_ = 0;
    mutable bool headerDirty_ = false;
    bool buffered_ = false;
    std::uint64_t changes_ = 0;
    // Exclusive use: a stretch of the file values are read from (see read()).
    mutable std::string window_;
    mutable std::uint64_t windowAt_ = 0, windowChanges_ = ~std::uint64_t(0);
};

}  // namespace xbase
