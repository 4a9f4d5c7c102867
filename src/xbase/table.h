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

#include "xbase/cdx.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/field.h"
#include "xbase/file.h"
#include "xbase/key.h"
#include "xbase/memofile.h"
#include "xbase/value.h"

namespace xbase {

struct FieldInfo {
    FieldSpec spec;
    std::uint32_t offset = 0;      // inside the record (the delete flag is byte 0)
    int nullBit = -1;              // bit in _NullFlags, or -1
    int varBit = -1;               // varlength bit for V/Q, or -1
    bool memo10 = false;           // older layouts: 10-digit ASCII memo pointer
    std::uint8_t storedFlags = 0;  // the descriptor's flag byte as the file has it
    // Fields other writers define, read as their writers mean where that is
    // known and as raw bytes where not; a table holding one is never written.
    enum class Foreign {
        None,
        Raw,       // a type or width we do not know: its bytes as they are (spec.type Varbinary)
        DateText,  // D of width 10: "YYYY-MM-DD" or "DD.MM.YYYY"
        SmallInt,  // I of width 1 to 3: a little-endian signed integer
        Known,     // '+' (a 4-byte integer), '@' (Julian day and milliseconds), 'O' (an 8-byte double)
        // dBase level 7: big-endian with the sign bit turned so that the bytes sort as the values
        Level7Integer,    // I and '+'
        Level7Double,     // O
        Level7Timestamp,  // '@': that double holds milliseconds since day 0 of the Julian count
    };
    Foreign foreign = Foreign::None;
    char storedType = 0;  // the descriptor's type letter as the file has it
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
    // For rewrites of an existing table: its type byte (0: chosen from the
    // fields), and the descriptors of fields that carry over (matched by name,
    // any case), whose letter case and flags are kept.
    std::uint8_t version = 0;
    std::vector<FieldInfo> keep;
};

// One assignment of a replace or append: field index and new value.
using Assignment = std::pair<int, Value>;

// An index tag as the program asks for it.
struct TagDef {
    std::string name;     // at most 10 characters
    std::string keyExpr;  // e.g. "UPPER(id_own)"
    std::string forExpr;  // empty: every record
    bool descending = false;
    bool unique = false;     // only the first record of each key
    bool candidate = false;  // no two records may share a key (error 1884)
    friend bool operator==(const TagDef &, const TagDef &) = default;
};

class Table {
public:
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Creates an empty table (and its memo file when a field needs one).
    static Status create(const std::filesystem::path &path, std::vector<FieldSpec> fields,
                         const CreateOptions &options = {});
    // withIndex false leaves the structural index closed (to rebuild a damaged one).
    static Result<std::unique_ptr<Table>> open(const std::filesystem::path &path,
                                               OpenMode mode = OpenMode::Exclusive, bool withIndex = true);
    // A look at what is on disk, for lists that name a client while another
    // program holds the table (even exclusively): read-only, no index, and
    // without the open marker when another holds it. What another is
    // writing that moment may not show yet; nothing is ever written.
    static Result<std::unique_ptr<Table>> glance(const std::filesystem::path &path);
    // The same file once more, under another alias: shares the open file (and its
    // locks) with this one, with its own record pointer.
    Result<std::unique_ptr<Table>> openAgain() const;
    // Closes the files (also done by the destructor); releases every lock.
    void close();

    // ---- structure
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path memoPath() const;
    std::uint8_t version() const { return version_; }
    // The code page of the table's text: the header's mark, or where the header
    // has none, the one a .cpg file beside the table names (the GIS
    // convention: "UTF-8", "1251", "CP866"…; kCodePageUtf8 for UTF-8).
    std::uint8_t codePage() const { return textCodePage_; }
    std::uint8_t headerCodePage() const { return codePage_; }
    // Where codePage() came from: "header", ".cpg file" or "default".
    const char *codePageSource() const { return codePageSource_; }
    // The code page of the field names: UTF-8 when an unmarked table's names
    // are valid UTF-8 with bytes above 0x7F (whatever its text's), else the text's.
    std::uint8_t nameCodePage() const { return nameCodePage_; }
    // No DBF header carries this mark: it stands for UTF-8 named by a .cpg file or names.
    static constexpr std::uint8_t kCodePageUtf8 = 0xFF;
    std::uint8_t tableFlags() const { return flags_; }
    bool isVfp() const { return isVfpVersion(version_); }
    static bool isVfpVersion(std::uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32; }
    bool hasMemo() const { return memo_ != nullptr; }
    std::uint16_t memoBlockSize() const;
    OpenMode mode() const { return mode_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldInfo &field(int index) const { return fields_.at(std::size_t(index)); }
    const std::vector<FieldInfo> &fields() const { return fields_; }
    std::vector<FieldSpec> fieldSpecs() const;
    // Case-insensitive; -1 when absent.
    int fieldIndex(std::string_view name) const;
    // A field as expressions name it: by its own name or, for a name over ten
    // characters, the field named by its first ten (tables of a database
    // container are indexed by the container's long names: "contact_type_id"
    // for CONTACT_TY).
    int fieldIndexInExpression(std::string_view name) const;
    // Whether an expression's alias names this table: its file name without the extension, any case.
    bool isOwnAlias(std::string_view alias) const;
    std::uint16_t headerLength() const { return headerLen_; }
    std::uint16_t recordLength() const { return recordLen_; }

    // ---- the structural index (.cdx beside the table)
    std::filesystem::path indexPath() const;
    bool hasIndex() const { return cdx_ != nullptr; }
    // The header says there is a structural index but its file is not there:
    // the table reads in record order, and refuses changes until reindex.
    bool indexMissing() const { return indexMissing_; }
    // Opened read-only (with setLostMemoReadable) while its memo file is missing or unreadable: why
    // (empty otherwise). The other fields read, memo values read as null, and
    // every change is refused with error 41 until the memo file is back.
    const std::string &memoProblem() const { return memoProblem_; }
    // A memo pointer a record held into a memo file that was lost.
    struct LostMemo {
        std::uint32_t recno;
        std::string field;
        std::uint32_t block;
    };
    // Makes an empty memo file for a table whose memo file is missing or no
    // memo file, and empties every memo pointer of its records, which are
    // returned (kept aside by the caller, should the old file turn up). The
    // unreadable file, when there is one, is renamed aside first, never removed.
    static Result<std::vector<LostMemo>> recreateLostMemo(const std::filesystem::path &path);
    // A table of a database container: its fields' long names from the
    // container, in the table's field order (empty when the table has no
    // container or it cannot be read); and the container's path.
    const std::vector<std::string> &longFieldNames() const { return longNames_; }
    const std::filesystem::path &containerPath() const { return container_; }
    // Fields of width 0, which hold nothing and are passed over: their names.
    const std::vector<std::string> &skippedFields() const { return skippedFields_; }
    std::vector<TagDef> tagDefs() const;
    // Tags that cannot be kept up to date (an expression this engine cannot
    // evaluate, a key length other than its expression gives): name and why.
    // The table reads, but refuses changes until reindex rebuilds or drops them.
    std::vector<std::pair<std::string, std::string>> unusableTags() const;
    // Builds a tag over every record (exclusive use only).
    Status createTag(const TagDef &def);
    Status createTags(const std::vector<TagDef> &defs);
    Status deleteTag(std::string_view name);
    // Drops the index and packs the table, then builds the given tags (the
    // current ones when none are given) afresh; all in staging files. A current
    // tag whose expression cannot be evaluated fails it, unless dropUnusable.
    Status reindex(std::vector<TagDef> tags = {}, bool dropUnusable = false);

    // ---- order and search
    // Navigation follows the tag; "" returns to record order. descending overrides the tag's own direction.
    Status setOrder(std::string_view tag, std::optional<bool> descending = {});
    std::string order() const;
    // Finds the first visible record whose key begins with the value (a text
    // shorter than the key matches every key it begins); found() tells. Without
    // soft, a miss goes to end of file; with soft, to the next greater key.
    Result<bool> seek(const Value &key, bool soft = false);
    bool found() const { return found_; }
    // The first visible record from the top meeting the condition; continueLocate() the next.
    Result<bool> locate(Expr condition);
    Result<bool> continueLocate();
    // A filter written as an expression (bound values go in as parameters).
    void setFilter(Expr condition);
    // One-to-many: whenever this table moves, child seeks key (evaluated here) in its order.
    Status setRelation(Expr key, Table *child);
    void clearRelations();
    // In a child: whether the record matches the parent's key, and the next one that does.
    bool inRelation();
    Status skipInRelation();
    // The records a tag narrows a condition to, in record order: a part of the
    // condition joined by .AND. that compares a tag's own expression with a
    // constant (=, ==, <, <=, >, >=, BETWEEN), or an UPPER() tag's text with
    // = and ==, is answered by walking that tag's range. Every record that can
    // meet the condition is among them (deleted ones too: callers test each);
    // nothing when no tag answers (a tag with a FOR condition or a unique one
    // holds only some records and never does).
    Result<std::optional<std::vector<std::uint32_t>>> planRecords(const Expr &condition);
    // Whether scans use index plans (the family's SET OPTIMIZE); on by default.
    void setOptimize(bool on) { optimize_ = on; }
    bool optimize() const { return optimize_; }
    // Over the visible records meeting the condition (all when null), through a
    // tag's range when one answers it; the position is kept.
    Result<std::uint64_t> count(const Expr *condition = nullptr);
    Result<Value> sum(const Expr &value, const Expr *condition = nullptr);
    Result<Value> max(const Expr &value, const Expr *condition = nullptr);

    // ---- the record pointer
    // Number of records in the file, deleted ones included (refreshed in shared use).
    std::uint32_t recordCount();
    std::uint32_t recno() const { return recno_; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    Status goTop();
    Status goBottom();
    Status go(std::uint32_t recno);  // any record, also a hidden one; error 5 outside 1..count
    // The same for one of many scattered records visited in turn (an index
    // plan's): that record alone is read, never a stretch of its neighbours,
    // against the record count as it was last read (the plan reads it).
    Status goScattered(std::uint32_t recno);
    // The same, reading only the first `bytes` of the record: until the next
    // move only the fields within them (and the deleted flag) may be read.
    // For scans that test a condition and count (see scan in table_index.cpp).
    Status goScatteredPrefix(std::uint32_t recno, std::size_t bytes);
    // The bytes a record must have read for these fields to be read from it
    // (the whole record when one of them needs the null flags at its end).
    std::size_t prefixFor(const std::vector<int> &fields) const;
    bool hasFilter() const { return bool(filter_); }
    bool hasRelations() const { return !relations_.empty(); }
    // The same for a walk that visits records in ascending order (hits of a
    // search): a record in the block read for the one before comes from it,
    // one past it reads the next block from there, as a walk by skip() does.
    Status goAscending(std::uint32_t recno);
    Status skip(long n = 1);

    // Records flagged deleted are passed over by navigation and scans when this is on.
    void setDeletedHidden(bool hidden) { deletedHidden_ = hidden; }
    bool deletedHidden() const { return deletedHidden_; }
    // Program-wide default for tables opened later.
    static void setDefaultDeletedHidden(bool hidden);
    // Whether a read-only open goes ahead without a lost memo file (see
    // memoProblem()). Off by default: the program's readers report the lost
    // file instead of reading on without its texts; the table commands turn it on.
    static void setLostMemoReadable(bool readable);
    // An extra condition records must meet to be visible; empty clears it.
    void setFilter(std::function<bool(Table &)> filter)
    {
        filter_ = std::move(filter);
        candidates_.clear();
    }
    void clearFilter()
    {
        filter_ = nullptr;
        candidates_.clear();
    }
    // The records the filter can admit, known from an index (recordsByKey):
    // moves pass over the others without reading them. Exclusive use only,
    // and only until this table writes a record (a changed record may come to
    // meet the filter); records appended since are tested as usual.
    void setCandidates(const std::vector<std::uint32_t> &recnos);
    // The records of a tag whose (padded) key passes `keep`, in record order,
    // from the keys alone; nothing when the tag does not hold every record (a
    // FOR condition, unique keys) or there is no such tag.
    Result<std::optional<std::vector<std::uint32_t>>> recordsByKey(
        std::string_view tag, const std::function<bool(std::string_view key)> &keep);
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
    // Holds off other writers' appends (waits for the lock): a caller that
    // computes the next free number and appends under one hold never shares the
    // number with another process. Holds nest; every hold needs its release.
    Status holdAppends() { return lockHeader(); }
    void releaseAppends() { unlockHeader(); }

    // ---- checking
    // Problems of header, record count and memo references; empty when sound.
    std::vector<std::string> verify();
    // Levels of a tag's tree, root to leaves.
    Result<int> tagDepth(std::string_view tag);
    // Forces written data to disk.
    Status sync();

private:
    Table() = default;
    struct Shared;  // state shared by the aliases of one open file

    Status readHeader();
    // Where the descriptors start, how long each is, how long its name may be.
    struct DescriptorLayout {
        std::size_t start, size, nameLength;
    };
    Status readDescriptors(const std::string &hdr, bool wideC, std::uint32_t &offset, bool &terminated,
                           DescriptorLayout layout);
    bool level7_ = false;       // a dBase level 7 table: read, never written
    std::string writeRefusal_;  // why a table of other writers' fields is never written; empty: it may be
    static Result<std::unique_ptr<Table>> openAs(const std::filesystem::path &path, OpenMode mode,
                                                 bool withIndex, bool glance);
    Status readCountFromHeader();
    Status loadRecord(std::uint32_t recno);
    void dropReadAhead();
    Status seekVisible(std::uint32_t from, int direction);
    Status refreshCount();
    std::string blankRecord() const;
    Status encode(const FieldInfo &f, const Value &v, std::string &record, bool isAppend);
    Result<Value> decode(const FieldInfo &f, const std::string &record) const;
    std::uint32_t memoBlockOf(const FieldInfo &f, const std::string &record) const;
    // Whether a pack would leave the files as they are: no record marked
    // deleted, nothing after the last record, every memo value referred to once.
    Result<bool> packChangesNothing();
    void setMemoBlock(const FieldInfo &f, std::string &record, std::uint32_t block) const;
    Status writeRecord(std::uint32_t recno, const std::string &record);
    Status writeRecordBytes(std::uint64_t at, const char *data, std::size_t n);
    Status withRecordLock(const std::function<Status()> &change);
    Status setDeletedFlag(bool deleted);
    Status retryLock(std::uint64_t offset, std::uint64_t length);
    Status lockHeader();
    void unlockHeader();
    // Puts the table on a record against the count as last read (go, goScattered, goAscending).
    enum class Landing { Fresh, Alone, Walk };
    // prefix: only that many of the record's first bytes are read (0: the whole record).
    Status land(std::uint32_t recno, Landing how, std::size_t prefix = 0);
    Status writeHeaderCount(std::uint32_t count);
    Status requireExclusive(const char *what) const;
    Status requireWritable() const;
    Status requireOpenForWriting() const;
    Status rewrite(std::vector<FieldSpec> newFields, bool dropDeleted, const std::vector<TagDef> &tags);

    // index internals (table_index.cpp)
    struct TagRuntime {
        Expr key;
        Expr forCond;
        bool hasFor = false;
        bool bareInteger = false;
        KeySpec spec;
        std::string problem;  // not empty: the tag cannot be kept up to date
    };
    Status openIndex(const std::filesystem::path &path);
    Status compileTags();
    Result<TagRuntime> compileTag(const std::string &keyExpr, const std::string &forExpr);
    Result<Value> evalOn(const Expr &e, const std::string &record, std::uint32_t recno);
    // The tag's key for a record, or nothing when its FOR condition excludes it.
    Result<std::optional<std::string>> keyOf(int tag, const std::string &record, std::uint32_t recno);
    Result<std::optional<std::string>> currentKey(const TagRuntime &rt);
    Status keysOf(const std::vector<int> &tags, const std::string &record, std::uint32_t recno,
                  std::vector<std::optional<std::string>> &out);
    struct KeyChange {
        int tag;
        std::optional<std::string> before, after;
    };
    // The tags whose key or FOR condition may change when these fields change
    // (all fields when null) or when the deleted flag changes.
    std::vector<int> affectedTags(const std::vector<int> *changedFields, bool deletedChanged) const;
    Status checkCandidates(const std::vector<KeyChange> &changes, std::uint32_t recno);
    Status applyKeyChanges(const std::vector<KeyChange> &changes, std::uint32_t recno);
    Status refillUniqueKey(int tag, const std::string &key, std::uint32_t except);
    bool orderAscending() const;
    Status cursorStart(bool top);
    Status cursorStep(int direction);
    Status landOnVisible(int direction);
    Status orderedSkip(long n);
    Status syncRelations();
    Status resetIndex(const std::vector<TagDef> &tags);
    // Whether a tag holds a key for every record (no FOR condition, keys not unique, sound).
    bool holdsEveryRecord(int tag) const;
    // The records of a tag's keys from `from` on (its first key when null), in
    // record order: `visit` gets each key, padded, and says whether its record
    // is kept, or ends the walk (nothing).
    Result<std::vector<std::uint32_t>> recordsOfKeys(
        int tag, const std::string *from,
        const std::function<std::optional<bool>(const std::string &key)> &visit);
    void verifyIndex(std::vector<std::string> &problems);

    std::filesystem::path path_;
    std::shared_ptr<File> dbf_;
    std::shared_ptr<MemoFile> memo_;
    std::shared_ptr<Shared> shared_;
    OpenMode mode_ = OpenMode::Exclusive;

    std::uint8_t version_ = 0x30;
    std::uint8_t flags_ = 0;
    std::uint8_t codePage_ = 0x03;
    std::uint8_t textCodePage_ = 0x03;
    std::uint8_t nameCodePage_ = 0x03;
    const char *codePageSource_ = "header";
    void resolveCodePages();
    std::uint16_t headerLen_ = 0;
    std::uint16_t recordLen_ = 1;
    std::vector<FieldInfo> fields_;
    std::uint32_t nullFlagsOffset_ = 0;
    std::uint32_t nullFlagsLength_ = 0;
    std::string nullFlagsProblem_;        // the null flags cover fewer fields than the descriptors name
    int nullFlagsDescriptor_ = -1;        // index among the stored descriptors
    std::vector<int> descriptorOfField_;  // field index -> descriptor index (autoinc updates)

    std::uint32_t count_ = 0;
    std::uint32_t recno_ = 0;
    bool bof_ = true;
    bool eof_ = true;
    std::string buffer_;
    // The last memo values read, by block: a band of a report reads the same
    // memo several times. Kept while the record is not read afresh and the
    // memo file not written.
    struct MemoSlot {
        const MemoFile *file = nullptr;
        std::uint64_t changes = 0, loads = 0;
        std::uint32_t block = 0;
        std::string data;
    };
    mutable std::vector<MemoSlot> memoSlots_;
    std::uint64_t loads_ = 0;  // records read afresh

    bool deletedHidden_ = false;
    std::function<bool(Table &)> filter_;
    std::vector<bool> candidates_;  // by recno; empty: none known
    bool passedOver(std::uint32_t recno) const
    {
        return !candidates_.empty() && recno < candidates_.size() && !candidates_[recno];
    }
    int lockRetries_ = 50;

    std::shared_ptr<CdxFile> cdx_;
    bool indexMissing_ = false;
    std::string memoProblem_;
    std::vector<std::string> skippedFields_;
    std::vector<std::string> longNames_;
    std::string backlink_;
    std::filesystem::path container_;
    void readContainerNames(const std::string &backlink);
    int order_ = -1;  // tag index, -1: record order
    std::string orderName_;
    std::optional<bool> orderDescending_;
    CdxFile::Cursor cursor_;
    bool optimize_ = true;
    bool found_ = false;
    std::optional<Expr> locate_;
    struct Relation {
        Expr key;
        Table *child;
    };
    std::vector<Relation> relations_;
    std::optional<std::string> relationKey_;  // set in a child by its parent
};

// Where a table's companion files are: beside it, with the same name in any
// letter case (tables copied from Windows: calls.dbf beside calls.FPT); the
// exact name in the letter case of the table's extension when none is there.
// The memo file: .fpt, or .dbt for dBase tables (type bytes 0x83, 0x8B, 0xCB).
std::filesystem::path memoPathFor(const std::filesystem::path &dbfPath, std::uint8_t version = 0x30);
std::filesystem::path indexPathFor(const std::filesystem::path &dbfPath);
// The memo file form of a table type byte.
MemoFile::Format memoFormatFor(std::uint8_t version);

}  // namespace xbase
