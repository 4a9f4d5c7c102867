// The .cdx compound index file: a tag directory and one B-tree per tag, in
// 512-byte pages, with compact (compressed) leaf nodes.
//
// This class knows pages, nodes and keys; what a key means (its expression, its
// type) is the table's business. Keys are fixed-length byte strings compared
// with memcmp, ties broken by record number.
//
// Exclusive use caches pages and writes them back on flush(); shared use writes
// through at the end of each update, under the file's update lock, and drops its
// cache when another process has changed the file (the change counter).
//
// Exclusive use also holds new keys of ordinary tags back, sorted in memory
// (in runs on disk past a budget), and merges them into a tag when it is next
// read or at flush: a few one at a time, many by writing the tag anew from its
// old entries and the new ones in one ordered pass.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xbase/error.h"
#include "xbase/file.h"

namespace xbase {

class KeySorter;

// A key and its record. Keys read through a cursor lack their trailing padding
// (blanks for texts, zero bytes otherwise); all() gives them whole.
struct CdxEntry {
    std::string key;
    std::uint32_t recno = 0;
};

// Compares keys that may lack their trailing padding as the padded keys compare.
int compareKeys(std::string_view a, std::string_view b, char pad);

class CdxFile {
public:
    static constexpr std::uint8_t kUnique = 0x01;
    // Candidate (and primary) tags: no two records share a key. Real files
    // carry this bit without kUnique; files of our older versions had both.
    static constexpr std::uint8_t kCandidate = 0x04;
    static constexpr std::uint8_t kHasFor = 0x08;
    // Kinds of tag other drivers write, which this engine does not read.
    static constexpr std::uint8_t kWhile = 0x02;
    static constexpr std::uint8_t kBitVector = 0x10;

    struct Tag {
        std::string name;  // upper case, at most 10 characters
        std::uint32_t header = 0;
        std::uint32_t root = 0;
        std::uint16_t keyLength = 0;
        std::uint8_t options = 0;
        bool descending = false;
        std::string keyExpr;
        std::string forExpr;
        char pad = ' ';  // 0x20 for character keys, 0 otherwise; set by the table
        // A header this engine cannot read (an unknown signature, an impossible
        // key length): why. The tag is listed but never walked or kept up to date.
        std::string problem;
        bool candidate() const { return options & kCandidate; }
        bool unique() const { return (options & kUnique) && !candidate(); }
    };

    // A position in a tag: a leaf and an entry in it, with the decoded leaf.
    struct Cursor {
        int tag = -1;
        std::uint32_t leaf = 0;
        int index = -1;  // -1: not positioned
        std::vector<CdxEntry> entries;
        std::uint32_t left = 0xFFFFFFFF, right = 0xFFFFFFFF;
        std::uint64_t generation = 0;
        std::uint64_t hops = 0;  // leaves visited in the current direction
        int direction = 0;
        bool valid() const { return index >= 0 && index < static_cast<int>(entries.size()); }
        const CdxEntry &entry() const { return entries[std::size_t(index)]; }
    };

    ~CdxFile();
    static Result<std::unique_ptr<CdxFile>> open(const std::filesystem::path &path, bool writable,
                                                 bool shared);
    // A new, empty compound index (overwrites).
    static Result<std::unique_ptr<CdxFile>> create(const std::filesystem::path &path);

    const std::filesystem::path &path() const { return file_->path(); }
    const std::vector<Tag> &tags() const { return tags_; }
    int findTag(std::string_view name) const;
    void setPad(int tag, char pad) { tags_[std::size_t(tag)].pad = pad; }

    // Entries in (key, record) order, keys without their trailing padding, for
    // a tag built in one go: the source calls the function with each.
    using EntryFn = std::function<Status(std::string_view key, std::uint32_t recno)>;
    using EntrySource = std::function<Status(const EntryFn &)>;
    // Adds a tag built from entries sorted by (key, recno); maxRecno is at
    // least the largest record number among them.
    Status addTag(Tag def, std::uint32_t maxRecno, const EntrySource &source);
    Status addTag(Tag def, const std::vector<CdxEntry> &sorted);
    Status removeTag(std::string_view name);

    // Key maintenance. insert() of a unique tag skips a key already present.
    Status insert(int tag, const std::string &key, std::uint32_t recno);
    // Removes the entry; absent entries are ignored (returns false).
    Result<bool> remove(int tag, const std::string &key, std::uint32_t recno);
    // Whether a key is present (any record), and which record holds it first.
    Result<std::uint32_t> findKey(int tag, const std::string &key);

    // Reading in key order (ascending; a descending tag is walked backwards by the table).
    Status first(int tag, Cursor &c);
    Status last(int tag, Cursor &c);
    // First entry >= (key, recno); not valid when there is none.
    Status seek(int tag, std::string_view key, std::uint32_t recno, Cursor &c);
    Status next(Cursor &c);
    Status prev(Cursor &c);
    // Whether the cursor still matches the file (no change since it was placed).
    bool current(const Cursor &c) const { return c.generation == generation_; }

    // Every entry of a tag in order; for checks.
    Result<std::vector<CdxEntry>> all(int tag);
    // Levels from the root to the leaves (1: the root is a leaf).
    Result<int> depth(int tag);

    // Whether the tags are in step with the table. The file header keeps a mark
    // in bytes the format leaves free (476-491 of the first page): our
    // signature, an "unwritten changes" byte set on disk before the first change
    // that is not yet written and cleared after a flush, and the change counter
    // and table record count of that flush. A file whose mark says changes were
    // pending, or whose count differs while nobody else has changed the file
    // since (the counter still ours), holds stale tags. Files without our mark
    // (written by other programs) are taken as they are.
    bool staleFor(std::uint32_t tableRecords) const;
    // The table's record count the tags now cover (kept as the largest seen).
    void noteRecords(std::uint32_t count) { records_ = std::max(records_, count); }

    // Update brackets: in shared use they take the file's update lock and check
    // the change counter; end() writes, counts the change and unlocks. A failed
    // begin leaves nothing to end.
    Status beginRead();
    void endRead();
    Status beginUpdate();
    Status endUpdate();
    Status flush();
    // Merges the keys held back for a tag (all tags: -1) into its tree.
    Status settle(int tag);

    // Holds an update bracket for one change; nothing when there is no index.
    class Update {
    public:
        explicit Update(CdxFile *cdx) : cdx_(cdx) {}
        Update(const Update &) = delete;
        Update &operator=(const Update &) = delete;
        ~Update()
        {
            if (active_) (void)cdx_->endUpdate();
        }
        Status begin()
        {
            if (!cdx_) return {};
            XB_TRY(cdx_->beginUpdate());
            active_ = true;
            return {};
        }

    private:
        CdxFile *cdx_;
        bool active_ = false;
    };

private:
    struct Page {
        unsigned char bytes[512];
        bool dirty = false;
    };
    // A node decoded; leaves also keep their compression counts so that an
    // insert can tell whether the node still fits without encoding it.
    struct Node {
        std::uint32_t offset = 0;
        std::uint16_t attr = 0;
        std::uint32_t left = 0xFFFFFFFF, right = 0xFFFFFFFF;
        std::vector<CdxEntry> entries;
        std::vector<std::uint32_t> children;  // interior nodes
        std::vector<std::uint16_t> dup;       // leaves: prefix shared with the entry before
        std::uint16_t keyLength = 0;
        char pad = ' ';
        std::uint32_t maxRecno = 0;
        int entryBytes = 3;  // E
        int used = 0;        // bytes the entries take in a leaf
        bool dirty = false;
        bool leaf() const { return attr & 2; }  // higher bits: writers' flags, kept as read
        bool root() const { return attr & 1; }
    };

    CdxFile() = default;
    Result<Page *> page(std::uint32_t offset);
    Status writePage(std::uint32_t offset, const unsigned char *bytes);
    Result<std::uint32_t> allocate();
    Status release(std::uint32_t offset);
    Status checkFree(std::uint32_t free);
    bool freeChecked_ = false;  // exclusive use: the free list walked once
    Status readTags();
    Status readTagHeader(Tag &t);
    Status writeTagHeader(const Tag &t);
    Status setRoot(Tag &t, std::uint32_t root);

    // nodes, through the decoded-node cache
    Result<Node *> node(std::uint32_t offset, const Tag &t);
    Node *newNode(std::uint32_t offset, std::uint16_t attr, const Tag &t);
    Result<Node> decode(std::uint32_t offset, std::uint16_t keyLength, char pad);
    static void measure(Node &n);
    static void sumUsed(Node &n);
    static void insertEntry(Node &n, std::size_t pos, CdxEntry e);
    static void eraseEntry(Node &n, std::size_t pos);
    static bool fits(const Node &n);
    static void encode(const Node &n, unsigned char *out);
    static std::vector<std::size_t> splitPoints(const Node &n);
    Status split(Tag &t, Node &n, std::vector<Node *> &parts);
    Result<std::uint32_t> descend(const Tag &t, std::string_view probe, std::uint32_t recno,
                                  std::vector<std::pair<std::uint32_t, std::size_t>> *trail);
    Status insertIn(Tag &t, const std::string &key, std::uint32_t recno);
    Status lend(Tag &t, std::size_t level);
    Result<bool> removeFrom(Tag &t, const std::string &key, std::uint32_t recno);
    Status unlink(const Tag &t, Node &n);
    class TreeWriter;
    friend class TreeWriter;
    Status build(Tag &t, std::uint32_t maxRecno, const EntrySource &source);
    // A page for a tree written in one go: from the free list, else past the
    // end (fresh: not in the file yet, so written without the page cache).
    Result<std::pair<std::uint32_t, bool>> claim();
    Status freeTree(std::uint32_t offset, const Tag &t);
    Status bumpCounter();
    Status lockAndRefresh(File::LockKind kind);
    Status loadLeaf(Cursor &c, std::uint32_t leaf, const Tag &t);
    Status forwardPastLeafEnd(Cursor &c, const Tag &t);
    Result<std::uint32_t> edgeLeaf(const Tag &t, bool leftmost);
    const Tag &tagOf(int tag) const { return tag < 0 ? directory_ : tags_.at(std::size_t(tag)); }
    void dropCaches();
    void readMark();
    Status writeMark(bool pending);

    std::shared_ptr<File> file_;
    bool shared_ = false;
    bool writable_ = false;
    std::unordered_map<std::uint32_t, std::unique_ptr<Page>> cache_;
    std::unordered_map<std::uint32_t, std::unique_ptr<Node>> nodes_;
    std::size_t nodeBytes_ = 0;                                 // rough size of the decoded nodes
    std::vector<std::pair<std::uint32_t, std::size_t>> trail_;  // scratch: the path of a descent
    std::uint64_t fileEnd_ = 0;  // end of the file, pages not yet written included
    std::vector<Tag> tags_;
    Tag directory_;
    std::uint32_t counter_ = 0;
    // The step mark as read at open, and as this process keeps it.
    bool markOurs_ = false;
    bool markPending_ = false;
    std::uint32_t markCounter_ = 0;
    std::uint32_t records_ = 0;
    bool pendingOnDisk_ = false;
    std::uint64_t generation_ = 1;
    std::unique_ptr<KeySorter> deferred_;  // keys held back, exclusive use
    Status writeOut();
    Status trimCache();
    Status settleTag(int tag);
    bool holdsBack() const;
    Status resync(Cursor &c);
    int updateDepth_ = 0;
    int readDepth_ = 0;
};

}  // namespace xbase
