// A DBF table (Visual FoxPro layout, type bytes 0x30/0x31/0x32) with its .fpt memo file.
//
// Reads also the older FoxPro/dBASE layouts (0x03, 0x83, 0xF5, ...) found in the wild.
//
// Every change is written through at once: replace() and append() write the record
// before they return. Writes are ordered so that a process killed at any moment
// leaves a readable table: an appended record's bytes are written before the
// header count that claims it, memo blocks before the record pointing at them,
// and whole-table rewrites (pack, structure changes) go to temporary files that
// are renamed into place, with a roll-forward on the next open if the process
// died between the two renames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/error.h"
#include "xbase/field.h"
#include "xbase/file.h"
#include "xbase/memofile.h"
#include "xbase/value.h"

namespace xbase {

struct FieldInfo {
    FieldSpec spec;
    std::uint32_t offset = 0;  // inside the record (the delete flag is byte 0)
    int nullBit = -1;          // bit in _NullFlags, or -1
    int varBit = -1;           // varlength bit for V/Q, or -1
    bool memo10 = false;       // older layouts: 10-digit ASCII memo pointer
};

enum class OpenMode {
    Exclusive,  // nobody else may open the file
    Shared,     // others may open it shared; changes take record locks
    ReadOnly,   // shared, and no changes
};

struct CreateOptions {
    std::uint8_t codePage = 0x03;  // Windows-1252
    std::uint16_t memoBlockSize = MemoFile::kDefaultBlockSize;
    bool overwrite = false;
};

// One assignment of a replace or append: field index and new value.
using Assignment = std::pair<int, Value>;

class Table {
public:
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Creates an empty table (and its memo file when a field needs one).
    static Status create(const std::filesystem::path &path, std::vector<FieldSpec> fields,
                         const CreateOptions &options = {});
    static Result<std::unique_ptr<Table>> open(const std::filesystem::path &path,
                                               OpenMode mode = OpenMode::Exclusive);
    // The same file once more, under another alias: shares the open file (and its
    // locks) with this one, with its own record pointer.
    Result<std::unique_ptr<Table>> openAgain() const;
    // Closes the files (also done by the destructor); releases every lock.
    void close();

    // ---- structure
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path memoPath() const;
    std::uint8_t version() const { return version_; }
    std::uint8_t codePage() const { return codePage_; }
    std::uint8_t tableFlags() const { return flags_; }
    bool isVfp() const { return version_ == 0x30 || version_ == 0x31 || version_ == 0x32; }
    bool hasMemo() const { return memo_ != nullptr; }
    std::uint16_t memoBlockSize() const;
    OpenMode mode() const { return mode_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldInfo &field(int index) const { return fields_.at(std::size_t(index)); }
    const std::vector<FieldInfo> &fields() const { return fields_; }
    std::vector<FieldSpec> fieldSpecs() const;
    // Case-insensitive; -1 when absent.
    int fieldIndex(std::string_view name) const;
    std::uint16_t headerLength() const { return headerLen_; }
    std::uint16_t recordLength() const { return recordLen_; }

    // ---- the record pointer
    // Number of records in the file, deleted ones included (refreshed in shared use).
    std::uint32_t recordCount();
    std::uint32_t recno() const { return recno_; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    Status goTop();
    Status goBottom();
    Status go(std::uint32_t recno);  // any record, also a hidden one; error 5 outside 1..count
    Status skip(long n = 1);

    // Records flagged deleted are passed over by navigation and scans when this is on.
    void setDeletedHidden(bool hidden) { deletedHidden_ = hidden; }
    bool deletedHidden() const { return deletedHidden_; }
    // Program-wide default for tables opened later.
    static void setDefaultDeletedHidden(bool hidden);
    // An extra condition records must meet to be visible; empty clears it.
    void setFilter(std::function<bool(Table &)> filter) { filter_ = std::move(filter); }
    bool visible();  // the current record passes the deleted switch and the filter

    // ---- reading the current record (error 4 at end of file)
    Result<Value> get(int field);
    Result<Value> get(std::string_view name);
    bool deleted() const;  // false at end of file
    // The stored bytes of the current record (delete flag first).
    const std::string &rawRecord() const { return buffer_; }

    // ---- changing
    Status replace(int field, Value value);
    Status replace(std::string_view name, Value value);
    Status replace(const std::vector<Assignment> &assignments);
    // Appends a record with the given values (blank elsewhere) and makes it current.
    // Auto-increment fields take their next value unless a value is given.
    Status append(const std::vector<Assignment> &assignments = {}, bool deleted = false);
    Status appendBlank() { return append({}); }
    Status markDeleted();
    Status recall();
    // Drops deleted records and unreferenced memo blocks (exclusive use only).
    Status pack();
    // Removes every record (exclusive use only).
    Status zap();
    // Structure changes keep every record and value (exclusive use only).
    Status addField(FieldSpec spec);
    Status alterField(std::string_view name, FieldSpec spec);
    Status changeStructure(std::vector<FieldSpec> fields);

    // Appends the visible records of src; fields are matched by name (only those
    // listed, when a list is given). Auto-increment values are kept.
    Status appendFrom(Table &src, const std::vector<std::string> &fieldNames = {});
    // Creates a new table with this structure (or the listed fields) and copies the
    // visible records into it.
    Status copyTo(const std::filesystem::path &dest, const std::vector<std::string> &fieldNames = {},
                  const CreateOptions &options = {});

    // ---- locks (shared use; in exclusive use they always succeed)
    void setLockRetries(int retries) { lockRetries_ = retries; }
    Status lockRecord(std::uint32_t recno);
    Status unlockRecord(std::uint32_t recno);
    Status lockTable();
    void unlockAll();
    bool isRecordLocked(std::uint32_t recno) const;

    // ---- checking
    // Problems of header, record count and memo references; empty when sound.
    std::vector<std::string> verify();
    // Forces written data to disk.
    Status sync();

private:
    Table() = default;
    struct Shared;  // state shared by the aliases of one open file

    Status readHeader();
    Status readCountFromHeader();
    Status loadRecord(std::uint32_t recno);
    Status seekVisible(std::uint32_t from, int direction);
    Status refreshCount();
    std::string blankRecord() const;
    Status encode(const FieldInfo &f, const Value &v, std::string &record, bool isAppend);
    Result<Value> decode(const FieldInfo &f, const std::string &record) const;
    std::uint32_t memoBlockOf(const FieldInfo &f, const std::string &record) const;
    void setMemoBlock(const FieldInfo &f, std::string &record, std::uint32_t block) const;
    Status writeRecord(std::uint32_t recno, const std::string &record);
    Status withRecordLock(const std::function<Status()> &change);
    Status retryLock(std::uint64_t offset, std::uint64_t length);
    Status lockHeader();
    void unlockHeader();
    Status writeHeaderCount(std::uint32_t count);
    Status requireExclusive(const char *what) const;
    Status requireWritable() const;
    Status rewrite(std::vector<FieldSpec> newFields, bool dropDeleted);

    std::filesystem::path path_;
    std::shared_ptr<File> dbf_;
    std::shared_ptr<MemoFile> memo_;
    std::shared_ptr<Shared> shared_;
    OpenMode mode_ = OpenMode::Exclusive;

    std::uint8_t version_ = 0x30;
    std::uint8_t flags_ = 0;
    std::uint8_t codePage_ = 0x03;
    std::uint16_t headerLen_ = 0;
    std::uint16_t recordLen_ = 1;
    std::vector<FieldInfo> fields_;
    std::uint32_t nullFlagsOffset_ = 0;
    std::uint32_t nullFlagsLength_ = 0;
    int nullFlagsDescriptor_ = -1;  // index among the stored descriptors
    std::vector<int> descriptorOfField_;  // field index -> descriptor index (autoinc updates)

    std::uint32_t count_ = 0;
    std::uint32_t recno_ = 0;
    bool bof_ = true;
    bool eof_ = true;
    std::string buffer_;

    bool deletedHidden_ = false;
    std::function<bool(Table &)> filter_;
    int lockRetries_ = 50;
};

// Where a table's memo file is: beside it, extension .fpt in the same letter case.
std::filesystem::path memoPathFor(const std::filesystem::path &dbfPath);

}  // namespace xbase
