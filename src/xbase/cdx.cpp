/*
 * Reads and writes a compound index: one file of 512-byte pages with a directory tree of tag names
 * and, for each tag, a tree of keys and record numbers. Pages are cached, decoded into nodes and
 * copied into cursors; changes are made in nodes, which writeOut encodes into pages and writes. In
 * shared use a lock and a change counter tell when the caches are out of date. In exclusive use
 * plain inserts are held back and merged before the tag is read or flushed. Changes run between
 * beginUpdate and endUpdate, with a pending mark on disk until the pages are out.
 */
#include "xbase/cdx.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "xbase/bytes.h"
#include "xbase/keysort.h"

namespace xbase {

using namespace bytes;

namespace {

// Stands for no neighbour in the sibling links, and ends the free list just as 0 does.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// One byte at this offset is locked on behalf of the whole file. Processes sharing an index must
// agree on it.
constexpr std::uint64_t kUpdateLock = 0x7FFFFFFE;
constexpr std::size_t kPage = 512;
// The step mark in the file header (see staleFor): signature, pending byte,
// change counter, record count.
constexpr std::size_t kMarkAt = 476;
constexpr unsigned char kMarkSignature[4] = {'C', 'v', 'S', 't'};
constexpr std::size_t kMaxCachedPages = 1u << 16;  // 32 MB
// Decoded nodes kept, by the bytes their keys take (about 1 GB with overheads).
constexpr std::size_t kMaxNodeBytes = std::size_t(512) << 20;
// Memory the keys held back in exclusive use may take before they go to disk
// in sorted runs.
constexpr std::size_t kDeferBudget = std::size_t(64) << 20;
// Held-back keys of a tag searched for one record before the tag is merged.
constexpr std::size_t kSearchableHeld = 4096;

// The bits needed to write v: 0 for 0, 4 for 10, 8 for 240.
int bitsFor(std::uint32_t v)
{
    int b = 0;
    while (v) {
        ++b;
        v >>= 1;
    }
    return b;
}

// Equal keys are ordered by record number, so each pair of key and record has one definite place
// in a tree.
int compareEntry(std::string_view key, std::uint32_t recno, const CdxEntry &e, char pad)
{
    const int c = compareKeys(key, e.key, pad);
    if (c) return c;
    return recno == e.recno ? 0 : (recno < e.recno ? -1 : 1);
}

// A key of 20 bytes, "AB" and 18 blanks, is cut from 20 to 12 to 4 by whole words, then to 2 by
// single bytes.
std::string trimmed(std::string_view key, char pad)
{
    std::uint64_t padWord;
    std::memset(&padWord, static_cast<unsigned char>(pad), sizeof padWord);
    std::size_t end = key.size();
    while (end >= 8) {  // eight at a time: keys are often mostly padding
        std::uint64_t w;
        std::memcpy(&w, key.data() + end - 8, 8);
        if (w != padWord) break;
        end -= 8;
    }
    while (end > 0 && key[end - 1] == pad) --end;
    return std::string(key.substr(0, end));
}

// Leaf entry widths for a node whose largest record number is maxRecno.
struct Widths {
    int rb, db, tb, e;
};

// Both counts get the bits the key length needs, and the record number gets what remains. A
// 10-byte key takes 4 bits for each count, so 3 bytes leave 16 bits, enough up to record 65535;
// record 70000 needs 17 bits, which makes the entry 4 bytes long with 24 bits for the record.
Widths widthsFor(std::uint16_t keyLength, std::uint32_t maxRecno)
{
    const int bits = bitsFor(keyLength);
    const int need = std::max(1, bitsFor(maxRecno));
    int e = 3;
    while (8 * e - 2 * bits < need) ++e;
    return {8 * e - 2 * bits, bits, bits, e};
}

// A leaf's compression header (bytes 12-23): free space, record mask, the
// duplicate and trailing count masks and the bit widths.
void putLeafWidths(unsigned char *b, const Widths &w, int used)
{
    const unsigned mask = (1u << w.db) - 1;
    // A leaf has 512 - 24 = 488 bytes for entries and key text, and the unused rest is noted as
    // free. Below, a record width of 32 bits or more takes the full mask, because a 32-bit value
    // may not be shifted that far.
    putLe16(b + 12, static_cast<std::uint16_t>(488 - used));
    putLe32(b + 14, w.rb >= 32 ? 0xFFFFFFFFu : ((1u << w.rb) - 1));
    b[18] = static_cast<unsigned char>(mask);
    b[19] = static_cast<unsigned char>(mask);
    b[20] = static_cast<unsigned char>(w.rb);
    b[21] = static_cast<unsigned char>(w.db);
    b[22] = static_cast<unsigned char>(w.tb);
    b[23] = static_cast<unsigned char>(w.e);
}

// Entry i of a leaf: record number, shared prefix and trailing padding counts.
void putLeafEntry(unsigned char *b, std::size_t i, const Widths &w, std::uint32_t recno, int dup, int trail)
{
    const unsigned mask = (1u << w.db) - 1;
    // The record number lies in the low bits, the shared prefix above it and the trailing count on
    // top, stored lowest byte first. With 16 bits for the record and 4 for each count, record 5
    // with prefix 2 and trail 3 packs to 0x320005, the bytes 05 00 32.
    const std::uint64_t v = std::uint64_t(recno) | (std::uint64_t(unsigned(dup) & mask) << w.rb) |
                            (std::uint64_t(unsigned(trail) & mask) << (w.rb + w.db));
    unsigned char *at = b + 24 + i * std::size_t(w.e);
    for (int k = 0; k < w.e; ++k) at[k] = static_cast<unsigned char>(v >> (8 * k));
}

Error corrupt(const std::filesystem::path &p, const std::string &what)
{
    return makeError(Err::IndexMismatch, p.string() + ": " + what);
}

// The form in which the directory stores a name: ten characters, upper case, filled with blanks.
// Two names that agree in their first ten characters are therefore the same tag.
std::string tagKey(std::string_view name)
{
    std::string k(name.substr(0, 10));
    for (char &c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    k.resize(10, ' ');
    return k;
}

}  // namespace

// Keys are kept in memory without their trailing padding (a key of blanks is
// empty); these compare such keys as the full, padded keys would compare.
int compareKeys(std::string_view a, std::string_view b, char pad)
{
    const std::size_t n = std::min(a.size(), b.size());
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c) return c < 0 ? -1 : 1;
    if (a.size() == b.size()) return 0;
    const bool aLonger = a.size() > n;
    // The shorter key is taken to go on in padding, so the first byte of the rest that is not
    // padding decides. With blank padding, "AB" followed by byte 1 sorts before "AB", since 1 is
    // below a blank.
    for (unsigned char ch : (aLonger ? a : b).substr(n)) {
        if (ch == static_cast<unsigned char>(pad)) continue;
        const int sign = ch > static_cast<unsigned char>(pad) ? 1 : -1;
        return aLonger ? sign : -sign;
    }
    return 0;
}

// Keys still held back are merged and written here as well. A destructor cannot report a failure,
// so a caller that must know the outcome calls flush first.
CdxFile::~CdxFile()
{
    if (file_ && file_->writable()) (void)flush();
}

// ------------------------------------------------------------------ pages

Result<CdxFile::Page *> CdxFile::page(std::uint32_t offset)
{
    // The cache owns its pages through pointers, so loading further pages does not move this one.
    // The pointer ends when the caches are emptied, by dropCaches or at the end of writeOut.
    auto it = cache_.find(offset);
    if (it != cache_.end()) return it->second.get();
    if (offset % kPage)
        return corrupt(path(), "page offset " + std::to_string(offset) + " is not on a page boundary");
    auto p = std::make_unique<Page>();
    auto st = file_->readAt(offset, p->bytes, kPage);
    if (!st) return corrupt(path(), "page at " + std::to_string(offset) + " lies past the end of the file");
    Page *raw = p.get();
    cache_.emplace(offset, std::move(p));
    return raw;
}

Status CdxFile::writePage(std::uint32_t offset, const unsigned char *bytes)
{
    // Changes memory alone; the disk is reached in writeOut. Moving fileEnd_ up lets several new
    // pages be handed out before any of them is written. Callers pass a buffer of their own, not
    // the cached bytes, because the copy goes into the cached page.
    auto it = cache_.find(offset);
    if (it == cache_.end()) it = cache_.emplace(offset, std::make_unique<Page>()).first;
    std::memcpy(it->second->bytes, bytes, kPage);
    it->second->dirty = true;
    fileEnd_ = std::max<std::uint64_t>(fileEnd_, std::uint64_t(offset) + kPage);
    return {};
}

// Unsaved changes are dropped as well, so this belongs where nothing is dirty. The size is asked
// for again because another process may have grown the file, and it is rounded up to whole pages:
// 1,600 bytes count as 2,048.
void CdxFile::dropCaches()
{
    cache_.clear();
    nodes_.clear();
    nodeBytes_ = 0;
    auto size = file_->size();
    fileEnd_ = size ? (*size + kPage - 1) / kPage * kPage : 0;
}

Status CdxFile::flush()
{
    if (!file_ || !file_->writable()) return {};
    // Held-back keys become nodes first, as writeOut knows nothing of keys still in the sorter.
    XB_TRY(settle(-1));
    return writeOut();
}

Status CdxFile::writeOut()
{
    if (!file_ || !file_->writable()) return {};
    // Nodes changed since the last flush are encoded into their pages first.
    unsigned char b[kPage];
    // writePage adds to the page cache, not to the node map, so this loop's iteration stays valid.
    for (auto &[off, n] : nodes_) {
        if (!n->dirty) continue;
        encode(*n, b);
        XB_TRY(writePage(off, b));
        n->dirty = false;
    }
    std::vector<std::uint32_t> dirty;
    for (auto &[off, p] : cache_)
        if (p->dirty) dirty.push_back(off);
    std::sort(dirty.begin(), dirty.end());
    // Runs of neighbouring pages go out in one write.
    std::vector<unsigned char> run;
    for (std::size_t i = 0; i < dirty.size();) {
        std::size_t j = i;
        run.clear();
        // The expected offset rises by one page with each page taken in. Dirty pages 1024, 1536,
        // 2048 and 4096 thus go out as one write of 1,536 bytes and one of 512.
        while (j < dirty.size() && dirty[j] == dirty[i] + (j - i) * kPage) {
            Page *p = cache_[dirty[j]].get();
            run.insert(run.end(), p->bytes, p->bytes + kPage);
            p->dirty = false;
            ++j;
        }
        XB_TRY(file_->writeAt(dirty[i], run.data(), run.size()));
        i = j;
    }
    // Every page is out: the tags are in step with the table again.
    if (pendingOnDisk_ && !holdsBack() && updateDepth_ == 0) XB_TRY(writeMark(false));
    // Everything is on disk by now, so both caches can be emptied whole. Pointers to pages or
    // nodes taken before this call may no longer be used after it.
    if (cache_.size() > kMaxCachedPages || nodeBytes_ > kMaxNodeBytes) {
        cache_.clear();
        nodes_.clear();
        nodeBytes_ = 0;
    }
    return {};
}

void CdxFile::readMark()
{
    auto head = page(0);
    if (!head) return;
    const unsigned char *m = (*head)->bytes + kMarkAt;
    // Without the signature the mark says nothing about this file, and staleFor then answers
    // false.
    markOurs_ = std::memcmp(m, kMarkSignature, 4) == 0;
    markPending_ = markOurs_ && m[4] != 0;
    markCounter_ = markOurs_ ? le32(m + 8) : 0;
    // The count is raised and not lowered, so a larger one already known in memory survives an
    // older mark.
    if (markOurs_) records_ = std::max(records_, le32(m + 12));
}

// Written straight to the file (and into the cached header page), never as
// part of a page run: the pending byte must be on disk before the change it
// guards, and cleared only after every page of a flush.
Status CdxFile::writeMark(bool pending)
{
    // Bytes 0-3 hold the signature, 4 the pending flag, 8-11 the change counter and 12-15 the
    // record count.
    unsigned char m[16] = {};
    std::memcpy(m, kMarkSignature, 4);
    m[4] = pending ? 1 : 0;
    putLe32(m + 8, counter_);
    putLe32(m + 12, records_);
    XB_TRY(file_->writeAt(kMarkAt, m, sizeof m));
    // The cached header must carry the same mark, or a later write of page 0 would put the old one
    // back.
    if (auto it = cache_.find(0); it != cache_.end()) std::memcpy(it->second->bytes + kMarkAt, m, sizeof m);
    pendingOnDisk_ = pending;
    markOurs_ = true;
    markPending_ = pending;
    markCounter_ = counter_;
    return {};
}

bool CdxFile::staleFor(std::uint32_t tableRecords) const
{
    if (!markOurs_) return false;
    // A pending mark means a change did not get all its pages out. Otherwise the record count is
    // trusted as evidence only while the counters agree: with a marked count of 100 and a table of
    // 101 the index is stale, but if the file was changed after the mark was made, the count
    // proves nothing.
    return markPending_ || (markCounter_ == counter_ && records_ != tableRecords);
}

Result<std::uint32_t> CdxFile::allocate()
{
    auto head = page(0);
    if (!head) return head.error();
    unsigned char h[kPage];
    std::memcpy(h, (*head)->bytes, kPage);
    // The header's bytes 4-7 name the first free page, and a free page's first four bytes name the
    // next. If the header says 2048 and page 2048 begins with 4096, then 2048 is handed out and
    // the header goes on to 4096.
    const std::uint32_t free = le32(h + 4);
    if (free != 0 && free != kNone) {
        XB_TRY(checkFree(free));
        auto fp = page(free);
        if (!fp) return fp.error();
        const std::uint32_t next = le32((*fp)->bytes);
        putLe32(h + 4, next);
        XB_TRY(writePage(0, h));
        return free;
    }
    // The end of the file, counting pages not written yet.
    const std::uint64_t end = (fileEnd_ + kPage - 1) / kPage * kPage;
    // The highest page offset that still fits the 32-bit links between pages.
    if (end > 0xFFFFFE00ull)
        return makeError(Err::DiskFull, path().string() + ": index file would exceed 4 GB");
    unsigned char zero[kPage] = {};
    XB_TRY(writePage(static_cast<std::uint32_t>(end), zero));
    return static_cast<std::uint32_t>(end);
}

// A page the free list offers must be a page no tag uses: on a page
// boundary, inside the file, past the file header, no tag's header, root or
// cached node. Exclusive use also walks the whole list once (no circle, every
// entry sound) and every tag's tree, and refuses a list that shares a page
// with a tree. A damaged list is error 114: reindex makes the index anew.
Status CdxFile::checkFree(std::uint32_t free)
{
    auto bad = [&](std::uint32_t at, const char *why) {
        return corrupt(path(), "the free page list is damaged (page " + std::to_string(at) + " " + why + ")");
    };
    auto sound = [&](std::uint32_t at) -> Status {
        if (at % kPage || at < 2 * kPage || std::uint64_t(at) + kPage > fileEnd_)
            return bad(at, "lies outside the pages");
        if (nodes_.count(at) || at == directory_.root) return bad(at, "is in use");
        for (const Tag &t : tags_)
            if (at == t.header || at == t.header + kPage || at == t.root) return bad(at, "is in use");
        return {};
    };
    XB_TRY(sound(free));
    // Shared use stops after testing the page on offer, and it does so at each allocation, while
    // the long walk below is done once for an open file.
    if (shared_ || freeChecked_) return {};
    std::vector<std::uint32_t> listed;
    // Indexed by page number and used twice: a page met again while walking the list means a
    // circle, and one met later in a tree means the list and a tag share it.
    std::vector<bool> seen(std::size_t(fileEnd_ / kPage) + 1, false);
    for (std::uint32_t at = free; at != 0 && at != kNone;) {
        XB_TRY(sound(at));
        if (seen[at / kPage]) return bad(at, "comes round again");
        seen[at / kPage] = true;
        listed.push_back(at);
        auto pg = page(at);
        if (!pg) return pg.error();
        at = le32((*pg)->bytes);
    }
    // Every page a tree reaches, interior nodes read for their children.
    std::vector<const Tag *> trees{&directory_};
    for (const Tag &t : tags_) trees.push_back(&t);
    for (const Tag *t : trees) {
        std::vector<std::uint32_t> todo{t->root};
        std::size_t guard = 0;
        while (!todo.empty()) {
            const std::uint32_t at = todo.back();
            todo.pop_back();
            // Counting visits against the number of pages ends the walk even if damaged child
            // links lead round in a circle.
            if (at % kPage || std::uint64_t(at) + kPage > fileEnd_ || ++guard > seen.size())
                return corrupt(path(), "tag " + t->name + " reaches outside the file");
            if (seen[at / kPage]) return bad(at, "belongs to a tag");
            auto pg = page(at);
            if (!pg) return pg.error();
            const unsigned char *b = (*pg)->bytes;
            // Bit 2 marks a leaf, which has no children to follow.
            if (le16(b) & 2) continue;
            const std::size_t size = std::size_t(t->keyLength) + 8;
            const std::uint16_t count = le16(b + 2);
            // An interior node has 12 bytes of header, then entries of key, 4-byte record number
            // and 4-byte child offset. The count comes from the file, so it is held against the
            // page before any entry is read.
            if (12 + count * size > kPage)
                return corrupt(path(), "tag " + t->name + " has an impossible interior node");
            for (std::size_t i = 0; i < count; ++i)
                todo.push_back(be32(b + 12 + i * size + t->keyLength + 4));
        }
    }
    freeChecked_ = true;
    return {};
}

Status CdxFile::release(std::uint32_t offset)
{
    // The decoded node must go first; left dirty in the cache, it would be encoded over the free
    // page at the next writeOut.
    nodes_.erase(offset);
    auto head = page(0);
    if (!head) return head.error();
    unsigned char h[kPage];
    std::memcpy(h, (*head)->bytes, kPage);
    unsigned char freed[kPage] = {};
    // The old head of the list moves into the freed page and the header then names this page, so
    // the page freed last is handed out first.
    putLe32(freed, le32(h + 4) == kNone ? 0 : le32(h + 4));
    XB_TRY(writePage(offset, freed));
    putLe32(h + 4, offset);
    return writePage(0, h);
}

Status CdxFile::readTagHeader(Tag &t)
{
    // A tag header is two neighbouring pages, the first with numbers and offsets, the second with
    // the texts of the key and FOR expressions.
    auto p1 = page(t.header);
    if (!p1) return p1.error();
    unsigned char h[kPage];
    std::memcpy(h, (*p1)->bytes, kPage);
    auto p2 = page(t.header + kPage);
    if (!p2) return p2.error();
    const unsigned char *pool = (*p2)->bytes;
    t.root = le32(h);
    t.keyLength = le16(h + 12);
    t.options = h[14];
    // The directory must be read whole; one tag we cannot read is that tag's problem, not the file's.
    const bool directory = t.header == 0;
    if (h[15] != 1 && h[15] != 0) {
        if (directory) return corrupt(path(), "tag " + t.name + " has an unknown signature");
        t.problem =
            "its header has signature " + std::to_string(h[15]) + ", which this program does not read";
    } else if (t.keyLength == 0 || t.keyLength > 240) {
        if (directory) return corrupt(path(), "tag " + t.name + " has an impossible key length");
        t.problem = "its header gives the impossible key length " + std::to_string(t.keyLength);
    } else if (!directory && (t.options & (kWhile | kBitVector))) {
        // Kinds other drivers write: a tag over a WHILE range, a bit-vector (bitmap) tag.
        t.problem = (t.options & kBitVector)
                        ? "it is a bit-vector (bitmap) tag, which this program does not read"
                        : "it holds only a WHILE range of the records";
    }
    t.descending = le16(h + 502) != 0;
    const std::uint16_t forOff = le16(h + 504), forLen = le16(h + 506);
    const std::uint16_t keyOff = le16(h + 508), keyLen = le16(h + 510);
    // Offset and length come from the file, so the text is kept inside the pool page, and it ends
    // at the first zero byte if one comes sooner.
    auto text = [&](std::uint16_t off, std::uint16_t len) -> std::string {
        if (off >= kPage || len == 0) return {};
        const std::size_t n = std::min<std::size_t>(len, kPage - off);
        return std::string(reinterpret_cast<const char *>(pool + off),
                           strnlen(reinterpret_cast<const char *>(pool + off), n));
    };
    t.keyExpr = text(keyOff, keyLen);
    t.forExpr = text(forOff, forLen);
    return {};
}

Status CdxFile::writeTagHeader(const Tag &t)
{
    unsigned char h[kPage] = {};
    unsigned char pool[kPage] = {};
    putLe32(h, t.root);
    putLe16(h + 12, t.keyLength);
    h[14] = t.options;
    h[15] = 1;
    std::memcpy(h + 494, "MACHINE", 7);
    putLe16(h + 502, t.descending ? 1 : 0);
    // Both texts lie one after the other in the pool, each with a closing zero that its length
    // counts. The key NAME without a FOR gives key length 5, FOR offset 5 and FOR length 1. At 250
    // bytes apiece the two fit into one page.
    const std::size_t keyLen = std::min<std::size_t>(t.keyExpr.size(), 250);
    const std::size_t forLen = std::min<std::size_t>(t.forExpr.size(), 250);
    std::memcpy(pool, t.keyExpr.data(), keyLen);
    std::memcpy(pool + keyLen + 1, t.forExpr.data(), forLen);
    putLe16(h + 504, static_cast<std::uint16_t>(keyLen + 1));
    putLe16(h + 506, static_cast<std::uint16_t>(forLen + 1));
    putLe16(h + 508, 0);
    putLe16(h + 510, static_cast<std::uint16_t>(keyLen + 1));
    XB_TRY(writePage(t.header, h));
    return writePage(t.header + kPage, pool);
}

Status CdxFile::setRoot(Tag &t, std::uint32_t root)
{
    // The tag in memory and its header page change together. Just the first four bytes of the page
    // are replaced, so the rest of the header stays as it was.
    t.root = root;
    auto p = page(t.header);
    if (!p) return p.error();
    unsigned char h[kPage];
    std::memcpy(h, (*p)->bytes, kPage);
    putLe32(h, root);
    return writePage(t.header, h);
}

// ------------------------------------------------------------------ nodes

namespace {

// The prefix two neighbouring (trimmed) keys share, not reaching into either
// one's padding.
int dupBetween(std::string_view prev, std::string_view key)
{
    const int cap = static_cast<int>(std::min(prev.size(), key.size()));
    int d = 0;
    while (d + 8 <= cap) {
        std::uint64_t a, b;
        std::memcpy(&a, prev.data() + d, 8);
        std::memcpy(&b, key.data() + d, 8);
        // The exclusive-or leaves zero bits where the words agree. When "ABCDEFGH" meets
        // "ABCxEFGH" the lowest set bit lies between 24 and 31, and dividing by 8 gives 3 shared
        // bytes.
        if (a != b) return d + __builtin_ctzll(a ^ b) / 8;  // little-endian: the first differing byte
        d += 8;
    }
    while (d < cap && prev[std::size_t(d)] == key[std::size_t(d)]) ++d;
    return d;
}

}  // namespace

// An entry costs its fixed bytes plus the part of the key its predecessor does not share. With
// 3-byte entries, SMITH costs 3 + 5 and SMYTHE after it 3 + 6 - 2, together 15.
void CdxFile::sumUsed(Node &n)
{
    int total = 0;
    for (std::size_t i = 0; i < n.entries.size(); ++i)
        total += n.entryBytes + static_cast<int>(n.entries[i].key.size()) - n.dup[i];
    n.used = total;
}

// Works out shared prefixes, largest record number, entry width and used bytes from the entries
// alone. It must follow any change to a leaf's entries made outside insertEntry and eraseEntry,
// since fits and encode rely on these figures. Interior nodes are judged by their number of
// entries and need none.
void CdxFile::measure(Node &n)
{
    if (!n.leaf()) return;
    const std::size_t count = n.entries.size();
    n.dup.resize(count);
    n.maxRecno = 0;
    for (std::size_t i = 0; i < count; ++i) {
        n.dup[i] =
            i == 0 ? 0 : static_cast<std::uint16_t>(dupBetween(n.entries[i - 1].key, n.entries[i].key));
        n.maxRecno = std::max(n.maxRecno, n.entries[i].recno);
    }
    n.entryBytes = widthsFor(n.keyLength, n.maxRecno).e;
    sumUsed(n);
}

// Keeps a leaf's figures current without measuring it anew. For an interior node the entry goes in
// alone, so its child offset would be the caller's to add.
void CdxFile::insertEntry(Node &n, std::size_t pos, CdxEntry e)
{
    if (!n.leaf()) {
        n.entries.insert(n.entries.begin() + std::ptrdiff_t(pos), std::move(e));
        return;
    }
    const std::uint32_t recno = e.recno;
    const auto cost = [&](std::size_t i) {
        return n.entryBytes + static_cast<int>(n.entries[i].key.size()) - n.dup[i];
    };
    // The entry after the new one is the only other whose shared prefix changes.
    const int before = pos < n.entries.size() ? cost(pos) : 0;
    n.entries.insert(n.entries.begin() + std::ptrdiff_t(pos), std::move(e));
    n.dup.insert(n.dup.begin() + std::ptrdiff_t(pos), 0);
    for (std::size_t i = pos; i <= pos + 1 && i < n.entries.size(); ++i)
        n.dup[i] =
            i == 0 ? 0 : static_cast<std::uint16_t>(dupBetween(n.entries[i - 1].key, n.entries[i].key));
    if (recno > n.maxRecno) {
        n.maxRecno = recno;
        const int e2 = widthsFor(n.keyLength, n.maxRecno).e;
        // A larger record number can widen the entries of the whole leaf, and then the difference
        // worked out below would not be enough.
        if (e2 != n.entryBytes) {
            n.entryBytes = e2;
            sumUsed(n);
            return;
        }
    }
    // Adds the new entry's cost and the change in its successor's cost, whose shared prefix may
    // have grown or shrunk.
    n.used += cost(pos) - before + (pos + 1 < n.entries.size() ? cost(pos + 1) : 0);
}

void CdxFile::eraseEntry(Node &n, std::size_t pos)
{
    n.entries.erase(n.entries.begin() + std::ptrdiff_t(pos));
    if (!n.leaf()) {
        n.children.erase(n.children.begin() + std::ptrdiff_t(pos));
        return;
    }
    n.dup.erase(n.dup.begin() + std::ptrdiff_t(pos));
    if (pos < n.entries.size())
        n.dup[pos] =
            pos == 0 ? 0 : static_cast<std::uint16_t>(dupBetween(n.entries[pos - 1].key, n.entries[pos].key));
    // The erased entry may have held the largest record number, so the maximum is sought again and
    // the entries may become narrower.
    n.maxRecno = 0;
    for (const auto &en : n.entries) n.maxRecno = std::max(n.maxRecno, en.recno);
    n.entryBytes = widthsFor(n.keyLength, n.maxRecno).e;
    sumUsed(n);
}

bool CdxFile::fits(const Node &n)
{
    if (n.leaf()) return n.used <= 488;
    // 500 is the page less its 12-byte header. A 10-byte key allows 500 / 18 = 27 entries, the
    // longest key of 240 bytes allows 500 / 248 = 2.
    return n.entries.size() <= 500 / (std::size_t(n.keyLength) + 8);
}

Result<CdxFile::Node> CdxFile::decode(std::uint32_t offset, std::uint16_t keyLength, char pad)
{
    auto pg = page(offset);
    if (!pg) return pg.error();
    const unsigned char *b = (*pg)->bytes;
    Node n;
    n.offset = offset;
    n.keyLength = keyLength;
    n.pad = pad;
    n.attr = le16(b);
    const std::uint16_t count = le16(b + 2);
    n.left = le32(b + 4);
    n.right = le32(b + 8);
    const std::string where = "node at " + std::to_string(offset);
    // Bits above root (1) and leaf (2) are flags of the writer's own: read past
    // them, and keep them when the node is written back.
    if (!n.leaf()) {
        const std::size_t size = std::size_t(keyLength) + 8;
        if (12 + count * size > kPage) return corrupt(path(), where + " holds too many keys");
        n.entries.resize(count);
        n.children.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char *e = b + 12 + i * size;
            n.entries[i].key = trimmed(std::string_view(reinterpret_cast<const char *>(e), keyLength), pad);
            n.entries[i].recno = be32(e + keyLength);
            n.children[i] = be32(e + keyLength + 4);
        }
        return n;
    }
    const std::uint32_t recMask = le32(b + 14);
    const int db = b[21], tb = b[22], rb = b[20], eBytes = b[23];
    const unsigned dupMask = b[18], trailMask = b[19];
    // The widths come from the file and steer the shifts and offsets below, so they are tested
    // before any entry is unpacked.
    if (eBytes < 1 || eBytes > 8 || rb + db + tb > eBytes * 8 || 24 + std::size_t(count) * eBytes > kPage)
        return corrupt(path(), where + " has impossible leaf widths");
    n.entries.resize(count);
    std::size_t pos = kPage;
    std::string prev;  // trimmed
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        for (int k = eBytes - 1; k >= 0; --k) v = (v << 8) | b[24 + i * std::size_t(eBytes) + std::size_t(k)];
        const std::uint32_t recno = static_cast<std::uint32_t>(v & recMask);
        int dup = static_cast<int>((v >> rb) & dupMask);
        const int trail = static_cast<int>((v >> (rb + db)) & trailMask);
        // The first entry has no predecessor, so a shared count stored there has no meaning.
        if (i == 0) dup = 0;
        const int fresh = keyLength - dup - trail;
        if (fresh < 0 || pos < 24 + count * std::size_t(eBytes) + std::size_t(fresh))
            return corrupt(path(), where + " has a key that does not fit");
        // Key text is stored from the end of the page downwards, the first key last. The test
        // above keeps it from running into the entries.
        pos -= std::size_t(fresh);
        // The shared prefix may reach into the previous key's padding.
        std::string key = prev.substr(0, std::size_t(dup));
        // If the previous key was "AB" with blank padding and 4 bytes are shared, the prefix is
        // "AB" with two blanks, and fresh text "X" follows after them.
        if (key.size() < std::size_t(dup)) key.append(std::size_t(dup) - key.size(), pad);
        key.append(reinterpret_cast<const char *>(b + pos), std::size_t(fresh));
        key = trimmed(key, pad);  // some writers store trailing pad as data
        n.entries[i].key = key;
        n.entries[i].recno = recno;
        prev = std::move(key);
    }
    // Shared prefixes are worked out again, since the stored counts may reach into padding that
    // the trimmed keys no longer have.
    measure(n);
    return n;
}

// Nodes are owned through pointers, so decoding others does not move this one. insertIn and
// removeFrom count on that when they hold a leaf while loading its parents; the pointer ends when
// the node is released or the caches are emptied.
Result<CdxFile::Node *> CdxFile::node(std::uint32_t offset, const Tag &t)
{
    auto it = nodes_.find(offset);
    if (it != nodes_.end()) return it->second.get();
    auto n = decode(offset, t.keyLength, t.pad);
    if (!n) return n.error();
    auto owned = std::make_unique<Node>(std::move(*n));
    Node *raw = owned.get();
    nodeBytes_ += raw->entries.size() * (std::size_t(raw->keyLength) + 48) + 128;
    nodes_.emplace(offset, std::move(owned));
    return raw;
}

// Nothing is read from the page, and the node starts out dirty, so even one left empty is written.
// create makes the empty directory this way.
CdxFile::Node *CdxFile::newNode(std::uint32_t offset, std::uint16_t attr, const Tag &t)
{
    auto owned = std::make_unique<Node>();
    owned->offset = offset;
    owned->attr = attr;
    owned->keyLength = t.keyLength;
    owned->pad = t.pad;
    owned->dirty = true;
    Node *raw = owned.get();
    nodeBytes_ += std::size_t(t.keyLength) * 8 + 128;  // grows as it fills; a rough share
    nodes_[offset] = std::move(owned);
    return raw;
}

// The counterpart of decode: entries grow upwards from byte 24 and key text downwards from byte
// 512. Nothing here tests that they do not meet, so the node must satisfy fits.
void CdxFile::encode(const Node &n, unsigned char *b)
{
    const std::uint16_t keyLength = n.keyLength;
    std::memset(b, 0, kPage);
    putLe16(b, n.attr);
    putLe16(b + 2, static_cast<std::uint16_t>(n.entries.size()));
    putLe32(b + 4, n.left);
    putLe32(b + 8, n.right);
    if (!n.leaf()) {
        const std::size_t size = std::size_t(keyLength) + 8;
        for (std::size_t i = 0; i < n.entries.size(); ++i) {
            unsigned char *e = b + 12 + i * size;
            std::memset(e, static_cast<unsigned char>(n.pad), keyLength);
            std::memcpy(e, n.entries[i].key.data(),
                        std::min<std::size_t>(n.entries[i].key.size(), keyLength));
            putBe32(e + keyLength, n.entries[i].recno);
            putBe32(e + keyLength + 4, n.children[i]);
        }
        return;
    }
    // The same inputs as in measure, so the widths written agree with the used bytes counted
    // there.
    const Widths w = widthsFor(keyLength, n.maxRecno);
    std::size_t keyPos = kPage;
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
        const int len = static_cast<int>(n.entries[i].key.size());
        const int dup = n.dup[i], trail = keyLength - len;
        const int fresh = len - dup;
        putLeafEntry(b, i, w, n.entries[i].recno, dup, trail);
        keyPos -= std::size_t(fresh);
        std::memcpy(b + keyPos, n.entries[i].key.data() + dup, std::size_t(fresh));
    }
    putLeafWidths(b, w, n.used);
}

// ------------------------------------------------------------------ the trees

// How the entries of an overfull node are shared among nodes: the first part
// about half, the rest as full as they go. Leaves are measured in encoded bytes
// (keys compress very unevenly), interior nodes by count.
std::vector<std::size_t> CdxFile::splitPoints(const Node &n)
{
    std::vector<std::size_t> starts{0};
    if (!n.leaf()) {
        // With room for 27 entries, a node of 28 makes two parts of 14 rather than 27 and 1.
        const std::size_t cap = 500 / (std::size_t(n.keyLength) + 8);
        const std::size_t parts = (n.entries.size() + cap - 1) / cap;
        const std::size_t per = std::max<std::size_t>(1, (n.entries.size() + parts - 1) / parts);
        for (std::size_t i = per; i < n.entries.size(); i += per) starts.push_back(i);
        return starts;
    }
    const int e = n.entryBytes;
    // The first part closes once it has half of the used bytes: a leaf of 500 bytes is cut after
    // the entry that brings the sum to 250 or more.
    const int target = std::min(488, n.used / 2);
    int size = 0;
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
        const bool startOfPart = starts.back() == i;
        const int len = static_cast<int>(n.entries[i].key.size());
        const int first = e + len;
        // The first entry of a part has no neighbour to share a prefix with, so its key counts in
        // full. That is why the parts together can take more bytes than the node did.
        const int cost = startOfPart ? first : e + len - n.dup[i];
        if (!startOfPart && (size + cost > 488 || (starts.size() == 1 && size >= target))) {
            starts.push_back(i);
            size = first;
        } else {
            size += cost;
        }
    }
    return starts;
}

// Keeps a node that no longer fits to its first part; new nodes to its right
// take the rest (returned in order, linked).
Status CdxFile::split(Tag &t, Node &n, std::vector<Node *> &parts)
{
    parts.clear();
    n.dirty = true;
    // An empty list of parts tells the caller that nothing was split. The node is marked dirty
    // even so, which covers the change the caller has just made to it.
    if (fits(n)) return {};
    const std::vector<std::size_t> starts = splitPoints(n);
    if (starts.size() < 2) return corrupt(path(), "node at " + std::to_string(n.offset) + " cannot be split");
    const std::uint32_t oldRight = n.right;
    for (std::size_t k = 1; k < starts.size(); ++k) {
        auto at = allocate();
        if (!at) return at.error();
        // The new node has the kind of the old one, leaf or interior, without the root bit.
        Node *r = newNode(*at, static_cast<std::uint16_t>(n.attr & ~1), t);
        const std::size_t from = starts[k], to = k + 1 < starts.size() ? starts[k + 1] : n.entries.size();
        r->entries.assign(std::make_move_iterator(n.entries.begin() + std::ptrdiff_t(from)),
                          std::make_move_iterator(n.entries.begin() + std::ptrdiff_t(to)));
        if (!n.leaf())
            r->children.assign(n.children.begin() + std::ptrdiff_t(from),
                               n.children.begin() + std::ptrdiff_t(to));
        // The entries were moved in whole, so the shared prefixes must be found again for their
        // new neighbours.
        measure(*r);
        parts.push_back(r);
    }
    n.entries.resize(starts[1]);
    if (!n.leaf()) n.children.resize(starts[1]);
    measure(n);
    n.attr = static_cast<std::uint16_t>(n.attr & ~1);  // a split root is a root no more
    // Sibling links: n, the parts, then n's old right neighbour.
    std::uint32_t prev = n.offset;
    for (Node *p : parts) {
        p->left = prev;
        prev = p->offset;
    }
    for (std::size_t k = 0; k < parts.size(); ++k)
        parts[k]->right = k + 1 < parts.size() ? parts[k + 1]->offset : oldRight;
    n.right = parts.front()->offset;
    // Without this link back, a walk to the left would step from the old neighbour straight to n
    // and miss the parts.
    if (oldRight != kNone) {
        auto nb = node(oldRight, t);
        if (!nb) return nb.error();
        (*nb)->left = parts.back()->offset;
        (*nb)->dirty = true;
    }
    return {};
}

// From the root to the leaf that holds (or would hold) the probe; trail gets
// (node, entry) for each interior level.
Result<std::uint32_t> CdxFile::descend(const Tag &t, std::string_view probe, std::uint32_t recno,
                                       std::vector<std::pair<std::uint32_t, std::size_t>> *trail)
{
    // An interior entry repeats the last entry of its child, so the first one not below the probe
    // leads to the right child. With separators 10, 20 and 30, probe 15 goes to the second child;
    // 35 goes to the last one, which an insert then extends. The limit of 64 levels ends a descent
    // through links that run in a circle.
    std::uint32_t off = t.root;
    for (int depth = 0; depth < 64; ++depth) {
        auto n = node(off, t);
        if (!n) return n.error();
        const Node &nd = **n;
        if (nd.leaf()) return off;
        if (nd.entries.empty()) return corrupt(path(), "tag " + t.name + " has an empty interior node");
        // First entry >= probe, else the last.
        std::size_t lo = 0, hi = nd.entries.size() - 1;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (compareEntry(probe, recno, nd.entries[mid], t.pad) > 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (trail) trail->emplace_back(off, lo);
        off = nd.children[lo];
    }
    return corrupt(path(), "tag " + t.name + " is deeper than possible");
}

// Puts the entry in its leaf, splits what overflows and carries the outcome up the path. The
// caller must be inside beginUpdate and endUpdate.
Status CdxFile::insertIn(Tag &t, const std::string &fullKey, std::uint32_t recno)
{
    const std::string key = trimmed(fullKey, t.pad);
    // The path is kept in a member that lend reads as well and the next descent overwrites, so no
    // other insert or removal may start before this one ends.
    auto &trail = trail_;
    trail.clear();
    auto leafAt = descend(t, key, recno, &trail);
    if (!leafAt) return leafAt.error();
    auto leafNode = node(*leafAt, t);
    if (!leafNode) return leafNode.error();
    Node *leaf = *leafNode;
    auto pos = std::lower_bound(leaf->entries.begin(), leaf->entries.end(), 0, [&](const CdxEntry &e, int) {
        return compareEntry(key, recno, e, t.pad) > 0;
    });
    // The same key for the same record is already there, so a repeated insert changes nothing and
    // still succeeds.
    if (pos != leaf->entries.end() && pos->recno == recno && pos->key == key) return {};
    insertEntry(*leaf, std::size_t(pos - leaf->entries.begin()), CdxEntry{key, recno});

    std::vector<Node *> siblings;
    XB_TRY(split(t, *leaf, siblings));
    Node *child = leaf;
    // At each level the parent's entry takes over the child's last entry, and split-off siblings
    // go in right after it. The climb ends at the first parent that needs neither.
    for (std::size_t level = trail.size(); level-- > 0;) {
        auto parent = node(trail[level].first, t);
        if (!parent) return parent.error();
        Node &p = **parent;
        const std::size_t i = trail[level].second;
        if (i >= p.entries.size()) return corrupt(path(), "tag " + t.name + " changed under an update");
        const CdxEntry &last = child->entries.back();
        const bool same = p.entries[i].key == last.key && p.entries[i].recno == last.recno;
        if (same && siblings.empty()) return {};
        p.entries[i] = last;
        for (std::size_t k = 0; k < siblings.size(); ++k) {
            p.entries.insert(p.entries.begin() + std::ptrdiff_t(i + 1 + k), siblings[k]->entries.back());
            p.children.insert(p.children.begin() + std::ptrdiff_t(i + 1 + k), siblings[k]->offset);
        }
        // The top of the path has no neighbours to lend to, so it goes straight to the split.
        if (!fits(p) && level > 0) XB_TRY(lend(t, level));
        // Called even where p fits, because split also marks p as changed. Its parts become the
        // siblings for the next level up.
        XB_TRY(split(t, p, siblings));
        child = &p;
    }
    // The root split: new roots above the parts until one node holds them all.
    while (!siblings.empty()) {
        auto at = allocate();
        if (!at) return at.error();
        Node *root = newNode(*at, 1, t);
        root->entries.push_back(child->entries.back());
        root->children.push_back(child->offset);
        for (Node *sib : siblings) {
            root->entries.push_back(sib->entries.back());
            root->children.push_back(sib->offset);
        }
        XB_TRY(split(t, *root, siblings));
        child = root;
    }
    // The header is rewritten when the tree got a new root; an ordinary insert leaves the root
    // offset as it was.
    if (child->offset != t.root && child->root()) XB_TRY(setRoot(t, child->offset));
    return {};
}

// An interior node one entry over its capacity first hands an entry to a
// neighbour on its level that has room, under whatever parent: long keys leave
// room for only two entries a node, and splitting alone would then grow the
// tree a level for nearly every split when keys arrive in falling order. A
// node is split only when both neighbours are full, so no two neighbours are
// ever both part empty and every level holds at most two thirds of the nodes
// of the level below.
Status CdxFile::lend(Tag &t, std::size_t level)
{
    const auto &trail = trail_;
    auto at = node(trail[level].first, t);
    if (!at) return at.error();
    Node &p = **at;
    const std::size_t cap = 500 / (std::size_t(t.keyLength) + 8);
    // The path from the nearest ancestor the neighbour shares down to the
    // neighbour, as (node, child index) pairs; the neighbour itself last.
    std::vector<std::pair<Node *, std::size_t>> route;
    // Climbs until an ancestor has an entry on the wanted side, then comes down along the near
    // edge: the last children when looking left, the first ones when looking right. A null result
    // means the node is the outermost on that side.
    auto neighbour = [&](bool left) -> Result<Node *> {
        route.clear();
        std::size_t j = level;
        Node *a = nullptr;
        while (j-- > 0) {
            auto n = node(trail[j].first, t);
            if (!n) return n.error();
            a = *n;
            const std::size_t i = trail[j].second;
            if (left ? i > 0 : i + 1 < a->entries.size()) break;
            a = nullptr;
        }
        if (!a) return static_cast<Node *>(nullptr);
        std::size_t idx = left ? trail[j].second - 1 : trail[j].second + 1;
        for (std::size_t k = j; k < level; ++k) {
            route.emplace_back(a, idx);
            auto n = node(a->children[idx], t);
            if (!n) return n.error();
            a = *n;
            if (a->leaf() || a->entries.empty())
                return corrupt(this->path(), "tag " + t.name + " has levels of unequal depth");
            idx = left ? a->entries.size() - 1 : 0;
        }
        return a;
    };
    auto left = neighbour(true);
    if (!left) return left.error();
    if (Node *l = *left; l && l->entries.size() < cap) {
        // The left neighbour's entries all come before p's, so p's first entry fits at its end
        // without disturbing the order.
        l->entries.push_back(std::move(p.entries.front()));
        l->children.push_back(p.children.front());
        p.entries.erase(p.entries.begin());
        p.children.erase(p.children.begin());
        l->dirty = p.dirty = true;
        // The left branch's largest key grew: its separators up to the shared ancestor.
        const Node *child = l;
        for (std::size_t u = route.size(); u-- > 0;) {
            route[u].first->entries[route[u].second] = child->entries.back();
            route[u].first->dirty = true;
            child = route[u].first;
        }
        return {};
    }
    auto right = neighbour(false);
    if (!right) return right.error();
    // p's last entry goes to the front of the right neighbour. The neighbour's own last entry
    // stays the same, so no separator above it needs a change.
    if (Node *r = *right; r && r->entries.size() < cap) {
        // This node's largest key shrinks; the caller carries that upwards.
        r->entries.insert(r->entries.begin(), std::move(p.entries.back()));
        r->children.insert(r->children.begin(), p.children.back());
        p.entries.pop_back();
        p.children.pop_back();
        r->dirty = p.dirty = true;
    }
    return {};
}

// Counts the levels along the first children; a tree of a single leaf gives 1.
Result<int> CdxFile::depth(int tag)
{
    XB_TRY(settle(tag));
    XB_TRY(beginRead());
    const Tag &t = tagOf(tag);
    std::uint32_t off = t.root;
    // The error stands unless a leaf is met within 64 levels. The loop leaves by break and not by
    // return, so that endRead gives the lock back in each case.
    Result<int> out = corrupt(path(), "tag " + t.name + " is deeper than possible");
    for (int d = 1; d <= 64; ++d) {
        auto n = node(off, t);
        if (!n) {
            out = n.error();
            break;
        }
        if ((*n)->leaf()) {
            out = d;
            break;
        }
        if ((*n)->children.empty()) {
            out = corrupt(path(), "tag " + t.name + " has an empty interior node");
            break;
        }
        off = (*n)->children.front();
    }
    endRead();
    return out;
}

Status CdxFile::unlink(const Tag &t, Node &n)
{
    // The two neighbours are joined across n before its page is freed, which keeps the sideways
    // walks whole.
    if (n.left != kNone) {
        auto l = node(n.left, t);
        if (!l) return l.error();
        (*l)->right = n.right;
        (*l)->dirty = true;
    }
    if (n.right != kNone) {
        auto r = node(n.right, t);
        if (!r) return r.error();
        (*r)->left = n.left;
        (*r)->dirty = true;
    }
    return release(n.offset);  // n is gone after this
}

// Returns false when the tree does not hold this key for this record. Nodes that become part empty
// are not merged; a node goes when its last entry does.
Result<bool> CdxFile::removeFrom(Tag &t, const std::string &fullKey, std::uint32_t recno)
{
    const std::string key = trimmed(fullKey, t.pad);
    auto &trail = trail_;
    trail.clear();
    auto leafAt = descend(t, key, recno, &trail);
    if (!leafAt) return leafAt.error();
    auto leafNode = node(*leafAt, t);
    if (!leafNode) return leafNode.error();
    Node *leaf = *leafNode;
    auto pos = std::find_if(leaf->entries.begin(), leaf->entries.end(),
                            [&](const CdxEntry &e) { return e.recno == recno && e.key == key; });
    if (pos == leaf->entries.end()) return false;
    eraseEntry(*leaf, std::size_t(pos - leaf->entries.begin()));
    leaf->dirty = true;

    bool removed = false;
    CdxEntry last;
    // An empty leaf is taken out unless it is the root, which stays as an empty tree.
    if (leaf->entries.empty() && !trail.empty()) {
        XB_TRY(unlink(t, *leaf));
        removed = true;
    } else if (!leaf->entries.empty()) {
        last = leaf->entries.back();
    }
    // Going up, a parent learns one of two things: its child is gone, or the child's last entry is
    // another one. The climb ends where the parent's separator is already right.
    for (std::size_t level = trail.size(); level-- > 0;) {
        auto parent = node(trail[level].first, t);
        if (!parent) return parent.error();
        Node &p = **parent;
        const std::size_t i = trail[level].second;
        if (i >= p.entries.size()) return corrupt(path(), "tag " + t.name + " changed under an update");
        p.dirty = true;
        if (removed) {
            eraseEntry(p, i);
            if (p.entries.empty()) {
                if (level > 0) {
                    XB_TRY(unlink(t, p));
                    continue;  // removed stays true
                }
                // The whole tree is empty: the root becomes an empty leaf.
                p.attr = static_cast<std::uint16_t>(p.attr | 3);
                // The root keeps its page, now with both the root and the leaf bit, so the tag
                // header needs no change.
                p.left = p.right = kNone;
                measure(p);
                return true;
            }
            removed = false;
            // If the removed child was not p's last, p's last entry is unchanged, and the
            // comparison at the next level ends the climb.
            last = p.entries.back();
            continue;
        }
        if (p.entries[i].key == last.key && p.entries[i].recno == last.recno) return true;
        p.entries[i] = last;
        last = p.entries.back();
    }
    return true;
}

// The flag tells where the page came from. True means a fresh one past the end of the file, which
// the tree writer may write directly; false means one from the free list, which is in the page
// cache and must be changed there.
Result<std::pair<std::uint32_t, bool>> CdxFile::claim()
{
    auto head = page(0);
    if (!head) return head.error();
    const std::uint32_t free = le32((*head)->bytes + 4);
    if (free != 0 && free != kNone) {
        auto at = allocate();
        if (!at) return at.error();
        return std::make_pair(*at, false);
    }
    const std::uint64_t end = (fileEnd_ + kPage - 1) / kPage * kPage;
    if (end > 0xFFFFFE00ull)
        return makeError(Err::DiskFull, path().string() + ": index file would exceed 4 GB");
    fileEnd_ = end + kPage;
    return std::make_pair(static_cast<std::uint32_t>(end), true);
}

// Writes a tree bottom-up from entries in order: each leaf is filled as far as
// it goes and encoded straight into its page, fresh pages go out in large
// writes past the end of the file, and each level of interior nodes is made
// from the last entries of the level below. No node is decoded or cached.
class CdxFile::TreeWriter {
public:
    // The entry widths are fixed here for the whole tree, so maxRecno must be at least as large as
    // the largest record number to come; add refuses a larger one.
    TreeWriter(CdxFile &f, Tag &t, std::uint32_t maxRecno)
        : f_(f), t_(t), w_(widthsFor(t.keyLength, maxRecno))
    {
    }

    // Entries must arrive in ascending order of key and record number, which is not tested here. A
    // key is cut to the tag's length and trimmed.
    Status add(std::string_view key, std::uint32_t recno)
    {
        const std::size_t K = t_.keyLength;
        if (key.size() > K) key = key.substr(0, K);
        while (!key.empty() && key.back() == t_.pad) key.remove_suffix(1);
        if (recno > (w_.rb >= 32 ? 0xFFFFFFFFu : (1u << w_.rb) - 1))
            return makeError(Err::IndexMismatch,
                             "record " + std::to_string(recno) + " beyond the tag's record widths");
        if (!open_) XB_TRY(startLeaf(kNone));
        int dup = count_ ? dupBetween(prev_, key) : 0;
        int cost = w_.e + static_cast<int>(key.size()) - dup;
        if (count_ && used_ + cost > 488) {
            // The next page is claimed before this leaf is closed, because the leaf must name its
            // right neighbour. pending_ then hands the page to startLeaf.
            auto next = f_.claim();
            if (!next) return next.error();
            const std::uint32_t here = offset_;
            XB_TRY(endLeaf(next->first));
            pending_ = *next;
            XB_TRY(startLeaf(here));
            // The first key of a new leaf is stored whole.
            dup = 0;
            cost = w_.e + static_cast<int>(key.size());
        }
        const int fresh = static_cast<int>(key.size()) - dup;
        putLeafEntry(page_, std::size_t(count_), w_, recno, dup, static_cast<int>(K - key.size()));
        keyPos_ -= std::size_t(fresh);
        std::memcpy(page_ + keyPos_, key.data() + dup, std::size_t(fresh));
        used_ += cost;
        ++count_;
        prev_.assign(key);
        lastRecno_ = recno;
        return {};
    }

    Status finish()
    {
        // Without any entries the tree still gets one empty leaf as its root.
        if (!open_) XB_TRY(startLeaf(kNone));
        XB_TRY(endLeaf(kNone));
        // Interior levels until one node holds the level below.
        const std::size_t per = 500 / (std::size_t(t_.keyLength) + 8);
        // With 60 leaves and 27 entries to a node, the first round makes 3 nodes and the second
        // one root.
        while (level_.size() > 1) {
            std::vector<Sep> up;
            const std::size_t nodes = (level_.size() + per - 1) / per;
            // Pages for the whole level are claimed first, so that a node can name its right
            // neighbour before that one is written.
            std::vector<std::pair<std::uint32_t, bool>> at(nodes);
            for (auto &a : at) {
                auto c = f_.claim();
                if (!c) return c.error();
                a = *c;
            }
            for (std::size_t n = 0; n < nodes; ++n) {
                unsigned char b[kPage] = {};
                const std::size_t from = n * per, to = std::min(level_.size(), from + per);
                putLe16(b, nodes == 1 ? 1 : 0);
                putLe16(b + 2, static_cast<std::uint16_t>(to - from));
                putLe32(b + 4, n ? at[n - 1].first : kNone);
                putLe32(b + 8, n + 1 < nodes ? at[n + 1].first : kNone);
                const std::size_t size = std::size_t(t_.keyLength) + 8;
                for (std::size_t i = from; i < to; ++i) {
                    unsigned char *e = b + 12 + (i - from) * size;
                    std::memset(e, static_cast<unsigned char>(t_.pad), t_.keyLength);
                    std::memcpy(e, level_[i].key.data(), level_[i].key.size());
                    putBe32(e + t_.keyLength, level_[i].recno);
                    putBe32(e + t_.keyLength + 4, level_[i].child);
                }
                XB_TRY(emit(at[n], b));
                // The last entry of a node becomes its separator in the level above, the rule
                // descend depends on.
                up.push_back({std::move(level_[to - 1].key), level_[to - 1].recno, at[n].first});
            }
            level_ = std::move(up);
        }
        // The remaining fresh pages must reach the file before the root is set, because they are
        // not in the page cache and a reader would look for them on disk.
        XB_TRY(flushOut());
        return f_.setRoot(t_, level_.front().child);
    }

private:
    struct Sep {
        std::string key;
        std::uint32_t recno;
        std::uint32_t child;
    };

    Status startLeaf(std::uint32_t left)
    {
        // Offset 0 is the file header and can never be a leaf, so it serves as the sign for no
        // page claimed yet.
        if (!pending_.first) {
            auto c = f_.claim();
            if (!c) return c.error();
            pending_ = *c;
        }
        here_ = pending_;
        pending_ = {0, false};
        offset_ = here_.first;
        left_ = left;
        std::memset(page_, 0, kPage);
        count_ = 0;
        used_ = 0;
        keyPos_ = kPage;
        open_ = true;
        return {};
    }

    Status endLeaf(std::uint32_t right)
    {
        // A leaf with no right neighbour and none before it is the whole tree and gets the root
        // bit too.
        const bool root = right == kNone && level_.empty();
        putLe16(page_, root ? 3 : 2);
        putLe16(page_ + 2, static_cast<std::uint16_t>(count_));
        putLe32(page_ + 4, left_);
        putLe32(page_ + 8, right);
        putLeafWidths(page_, w_, used_);
        level_.push_back({prev_, count_ ? lastRecno_ : 0, offset_});
        open_ = false;
        return emit(here_, page_);
    }

    Status emit(std::pair<std::uint32_t, bool> at, const unsigned char *b)
    {
        // A decoded node left over from the page's earlier use would otherwise be returned by node
        // in place of the new contents.
        f_.nodes_.erase(at.first);
        if (!at.second) {
            XB_TRY(f_.writePage(at.first, b));
            return f_.trimCache();
        }
        // out_ holds one unbroken run of pages; a page that does not follow on directly starts a
        // new run.
        if (!out_.empty() && at.first != outAt_ + out_.size()) XB_TRY(flushOut());
        if (out_.empty()) outAt_ = at.first;
        out_.insert(out_.end(), b, b + kPage);
        if (out_.size() >= (std::size_t(1) << 20)) XB_TRY(flushOut());
        return {};
    }

    Status flushOut()
    {
        if (out_.empty()) return {};
        XB_TRY(f_.file_->writeAt(outAt_, out_.data(), out_.size()));
        out_.clear();
        return {};
    }

    CdxFile &f_;
    Tag &t_;
    const Widths w_;
    unsigned char page_[kPage];
    std::pair<std::uint32_t, bool> here_{0, false}, pending_{0, false};
    std::uint32_t offset_ = 0, left_ = kNone, lastRecno_ = 0;
    int count_ = 0, used_ = 0;
    std::size_t keyPos_ = kPage;
    bool open_ = false;
    std::string prev_;
    std::vector<Sep> level_;
    std::vector<unsigned char> out_;
    std::uint64_t outAt_ = 0;
};

// The source is handed a function and calls it once for each entry, in order. The tag's former
// tree is not freed here; settleTag does that afterwards.
Status CdxFile::build(Tag &t, std::uint32_t maxRecno, const EntrySource &source)
{
    TreeWriter w(*this, t, maxRecno);
    XB_TRY(source([&](std::string_view key, std::uint32_t recno) { return w.add(key, recno); }));
    return w.finish();
}

Status CdxFile::addTag(Tag def, std::uint32_t maxRecno, const EntrySource &source)
{
    def.name = tagKey(def.name);
    while (!def.name.empty() && def.name.back() == ' ') def.name.pop_back();
    if (def.name.empty()) return makeError(Err::InvalidArgument, "tag name is empty");
    if (findTag(def.name) >= 0) return makeError(Err::InvalidArgument, "tag " + def.name + " exists");
    // Real candidate tags carry the candidate bit alone (0x64, 0x6C with FOR).
    const std::uint8_t kind =
        (def.options & kCandidate) ? kCandidate : static_cast<std::uint8_t>(def.options & kUnique);
    def.options = static_cast<std::uint8_t>(0x60 | kind | (def.forExpr.empty() ? 0 : kHasFor));
    XB_TRY(settle(-1));  // tags are numbered anew
    deferred_.reset();
    XB_TRY(beginUpdate());
    // The body is a lambda so that endUpdate runs however it ends. If both fail, the body's error
    // is the one returned.
    Status st = [&]() -> Status {
        // The header takes two neighbouring pages, at the end of the file.
        const std::uint64_t end = (fileEnd_ + kPage - 1) / kPage * kPage;
        unsigned char zero[kPage] = {};
        XB_TRY(writePage(static_cast<std::uint32_t>(end), zero));
        XB_TRY(writePage(static_cast<std::uint32_t>(end + kPage), zero));
        def.header = static_cast<std::uint32_t>(end);
        // The header page must exist before build, which ends by writing the root offset into it.
        XB_TRY(writeTagHeader(def));
        XB_TRY(build(def, maxRecno, source));
        // In the directory the record number of an entry is the offset of the tag's header. The
        // entry goes in after the tree is complete, so a failed build leaves no directory entry to
        // a half-written tag.
        XB_TRY(insertIn(directory_, tagKey(def.name), def.header));
        tags_.push_back(def);
        // The same order as in readTags, so tag numbers agree with those found on opening the file
        // again.
        std::sort(tags_.begin(), tags_.end(), [](const Tag &a, const Tag &b) { return a.header < b.header; });
        return {};
    }();
    Status end = endUpdate();
    return st ? end : st;
}

Status CdxFile::addTag(Tag def, const std::vector<CdxEntry> &sorted)
{
    std::uint32_t maxRecno = 0;
    // The widths of the leaves depend on the largest record number, so it is sought before the
    // first entry is passed on.
    for (const auto &e : sorted) maxRecno = std::max(maxRecno, e.recno);
    return addTag(std::move(def), maxRecno, [&](const EntryFn &emit) -> Status {
        for (const auto &e : sorted) XB_TRY(emit(e.key, e.recno));
        return {};
    });
}

Status CdxFile::freeTree(std::uint32_t offset, const Tag &t)
{
    // Only interior nodes are read, for their children; leaves just go.
    std::vector<std::uint32_t> children;
    // A cached node is preferred because its page may not have the latest changes yet. The child
    // offsets are copied out, since the node is gone once deeper calls release pages or empty the
    // caches.
    auto cached = nodes_.find(offset);
    if (cached != nodes_.end()) {
        if (!cached->second->leaf()) children = cached->second->children;
    } else {
        auto pg = page(offset);
        if (!pg) return pg.error();
        const unsigned char *b = (*pg)->bytes;
        if (!(le16(b) & 2)) {
            const std::size_t size = std::size_t(t.keyLength) + 8;
            const std::uint16_t count = le16(b + 2);
            if (12 + count * size > kPage)
                return corrupt(path(), "tag " + t.name + " has an impossible interior node");
            for (std::size_t i = 0; i < count; ++i)
                children.push_back(be32(b + 12 + i * size + t.keyLength + 4));
        }
    }
    // Children go before their parent, and trimCache runs after each page so that a large tree
    // does not fill the memory.
    for (auto child : children) XB_TRY(freeTree(child, t));
    XB_TRY(release(offset));
    return trimCache();
}

// Later tags move down by one number, so tag numbers and cursors taken before the call no longer
// fit.
Status CdxFile::removeTag(std::string_view name)
{
    const int i = findTag(name);
    if (i < 0) return makeError(Err::TagNotFound, std::string(name));
    XB_TRY(settle(-1));  // tags are numbered anew
    deferred_.reset();
    XB_TRY(beginUpdate());
    Status st = [&]() -> Status {
        // A copy, because the root and header offsets are needed until the pages are freed.
        Tag t = tags_[std::size_t(i)];
        auto removed = removeFrom(directory_, tagKey(t.name), t.header);
        if (!removed) return removed.error();
        XB_TRY(freeTree(t.root, t));
        XB_TRY(release(t.header + kPage));
        XB_TRY(release(t.header));
        tags_.erase(tags_.begin() + i);
        return {};
    }();
    Status end = endUpdate();
    return st ? end : st;
}

Status CdxFile::insert(int tag, const std::string &key, std::uint32_t recno)
{
    Tag &t = tags_.at(std::size_t(tag));
    if (key.size() != t.keyLength) return makeError(Err::IndexMismatch, "key length for tag " + t.name);
    // Keys are held back in exclusive use for tags that allow duplicates. A unique or candidate
    // tag has to be searched at once, so its keys go straight into the tree.
    if (writable_ && !shared_ && !(t.options & (kUnique | kCandidate))) {
        if (!deferred_) {
            std::vector<char> pads;
            // The sorter knows tags by their number and has one padding character for each, which
            // is why addTag and removeTag discard it.
            for (const Tag &each : tags_) pads.push_back(each.pad);
            deferred_ = std::make_unique<KeySorter>(std::move(pads), path().parent_path(), kDeferBudget);
        }
        const std::string k = trimmed(key, t.pad);
        return deferred_->add(std::size_t(tag), k, recno);
    }
    // If the key is already present, the new record is left out of the tag and the call still
    // succeeds.
    if (t.unique()) {
        auto found = findKey(tag, key);
        if (!found) return found.error();
        if (*found) return {};
    }
    return insertIn(t, key, recno);
}

Result<bool> CdxFile::remove(int tag, const std::string &key, std::uint32_t recno)
{
    Tag &t = tags_.at(std::size_t(tag));
    if (key.size() != t.keyLength) return makeError(Err::IndexMismatch, "key length for tag " + t.name);
    if (deferred_ && !deferred_->empty(std::size_t(tag))) {
        // A key held back goes without touching the tree; when the held keys
        // cannot be searched cheaply, they are merged first.
        const std::size_t i = std::size_t(tag);
        // Once some keys have gone to disk, or more are held than may be searched, the tag is
        // merged and the entry is then removed from the tree.
        if (deferred_->spilled(i) || !deferred_->searchable(i, kSearchableHeld)) {
            XB_TRY(settle(tag));
        } else if (deferred_->cancel(i, trimmed(key, t.pad), recno)) {
            return true;
        }
    }
    return removeFrom(t, key, recno);
}

// Gives the lowest record number filed under the key, or 0 when there is none: seeking with record
// 0 lands before the key's first entry.
Result<std::uint32_t> CdxFile::findKey(int tag, const std::string &key)
{
    XB_TRY(settle(tag));
    Cursor c;
    XB_TRY(seek(tag, key, 0, c));
    if (c.valid() && c.entry().key == trimmed(key, tagOf(tag).pad)) return c.entry().recno;
    return std::uint32_t(0);
}

// ------------------------------------------------------------------ keys held back

// Exclusive use in the middle of a large change (a tree freed or written
// anew): pages go out once the cache is full, so memory stays bounded.
// Callers hold no node across it.
Status CdxFile::trimCache()
{
    if (shared_ || (cache_.size() <= kMaxCachedPages && nodeBytes_ <= kMaxNodeBytes)) return {};
    return writeOut();
}

// writeOut asks this before it clears the pending mark: while keys sit in the sorter, the file
// does not yet hold the whole index.
bool CdxFile::holdsBack() const
{
    if (!deferred_) return false;
    for (std::size_t i = 0; i < deferred_->tags(); ++i)
        if (!deferred_->empty(i)) return true;
    return false;
}

// A number of 0 or more settles that tag; -1 settles them all. The directory is read under -1 too,
// so reading it also settles the tags.
Status CdxFile::settle(int tag)
{
    if (!deferred_) return {};
    if (tag >= 0) return std::size_t(tag) < deferred_->tags() ? settleTag(tag) : Status();
    for (std::size_t i = 0; i < deferred_->tags(); ++i) XB_TRY(settleTag(static_cast<int>(i)));
    return {};
}

Status CdxFile::settleTag(int tag)
{
    const std::size_t i = std::size_t(tag);
    if (deferred_->empty(i)) return {};
    Tag &t = tags_.at(i);
    XB_TRY(beginUpdate());
    Status st = [&]() -> Status {
        const std::size_t held = deferred_->count(i);
        // With 16,000 records, up to 999 held keys are inserted singly, and from 1,000 on the tag
        // is written anew. Keys that have gone to disk lead to the rewrite whatever their number.
        if (!deferred_->spilled(i) && held * 16 < records_) {
            // A few keys into a large tag: one at a time.
            std::string full;
            return deferred_->drain(i, [&](std::string_view key, std::uint32_t recno) {
                full.assign(key);
                full.resize(t.keyLength, t.pad);
                return insertIn(t, full, recno);
            });
        }
        // The tag anew: its old entries and the held ones merged in one
        // ordered pass, written bottom-up; then the old tree's pages are free.
        const std::uint32_t oldRoot = t.root;
        auto leaf = edgeLeaf(t, true);
        if (!leaf) return leaf.error();
        std::uint32_t at = *leaf;
        std::vector<CdxEntry> old;  // the current old leaf
        std::size_t pos = 0;
        std::uint64_t hops = 0;
        auto loadNext = [&]() -> Status {
            old.clear();
            pos = 0;
            while (at != kNone && old.empty()) {
                if (++hops > fileEnd_ / kPage + 1)
                    return corrupt(path(), "the leaves of a tag link in a circle");
                // Decoded outside the node cache, so walking a large tag does not fill it. Where a
                // cached node exists it wins, because it may hold changes its page lacks.
                auto n = decode(at, t.keyLength, t.pad);
                if (!n) return n.error();
                auto cached = nodes_.find(at);
                const Node &nd = cached != nodes_.end() ? *cached->second : *n;
                if (!nd.leaf()) return corrupt(path(), "sibling of a leaf is not a leaf");
                // Copied, because writing the new tree can empty the caches while these entries
                // are still being merged.
                old = nd.entries;
                at = nd.right;
            }
            return {};
        };
        XB_TRY(loadNext());
        const std::uint32_t maxRecno = std::max(records_, deferred_->maxRecno(i));
        XB_TRY(build(t, maxRecno, [&](const EntryFn &emit) -> Status {
            XB_TRY(deferred_->drain(i, [&](std::string_view key, std::uint32_t recno) -> Status {
                // Old entries that belong before the held key go out first. With old A and C and a
                // held B, A is passed on, C stops the loop, B follows, and C comes with the rest
                // after the last held key.
                while (pos < old.size()) {
                    const CdxEntry &e = old[pos];
                    const int c = compareKeys(e.key, key, t.pad);
                    if (c > 0 || (c == 0 && e.recno > recno)) break;
                    XB_TRY(emit(e.key, e.recno));
                    if (++pos == old.size()) XB_TRY(loadNext());
                }
                return emit(key, recno);
            }));
            while (pos < old.size()) {
                XB_TRY(emit(old[pos].key, old[pos].recno));
                if (++pos == old.size()) XB_TRY(loadNext());
            }
            return {};
        }));
        // The old tree is the source of the merge, so its pages may be freed only after the new
        // one is finished. Until then the file holds both.
        return freeTree(oldRoot, t);
    }();
    Status end = endUpdate();
    return st ? end : st;
}

// A cursor placed before keys were merged into its tag is placed again on
// the entry it was on.
Status CdxFile::resync(Cursor &c)
{
    if (c.tag < 0 || !deferred_ || std::size_t(c.tag) >= deferred_->tags() ||
        deferred_->empty(std::size_t(c.tag)))
        return {};
    const bool was = c.valid();
    // The entry is copied before the merge, which may replace the leaf it came from.
    const CdxEntry here = was ? c.entry() : CdxEntry{};
    const int direction = c.direction;
    XB_TRY(settle(c.tag));
    if (!was) return {};
    const Tag &t = tagOf(c.tag);
    std::string probe = here.key;
    // Filled with the tag's own padding: seek would fill a short key with zero bytes and could
    // stop at an earlier entry.
    probe.resize(t.keyLength, t.pad);
    XB_TRY(seek(c.tag, probe, here.recno, c));
    // seek starts the cursor afresh, so the direction of the walk is put back.
    c.direction = direction;
    return {};
}

// ------------------------------------------------------------------ cursors

Status CdxFile::loadLeaf(Cursor &c, std::uint32_t leaf, const Tag &t)
{
    auto n = node(leaf, t);
    if (!n) return n.error();
    if (!(*n)->leaf()) return corrupt(path(), "sibling of a leaf is not a leaf");
    // A damaged sibling chain could run in a circle: no walk visits more leaves
    // than the file has pages.
    if (++c.hops > fileEnd_ / kPage + 1) return corrupt(path(), "the leaves of a tag link in a circle");
    c.leaf = leaf;
    // The cursor has its own copy of the entries and does not depend on the node staying cached.
    // The generation records which state of the index the copy shows.
    c.entries = (*n)->entries;
    c.left = (*n)->left;
    c.right = (*n)->right;
    c.generation = generation_;
    return {};
}

// The leftmost or rightmost leaf of a tag.
Result<std::uint32_t> CdxFile::edgeLeaf(const Tag &t, bool leftmost)
{
    // Follows the outermost child at each level down to a leaf, with the same limit on depth as
    // descend.
    std::uint32_t off = t.root;
    for (int depth = 0; depth < 64; ++depth) {
        auto n = node(off, t);
        if (!n) return n.error();
        if ((*n)->leaf()) return off;
        if ((*n)->children.empty()) return corrupt(path(), "tag " + t.name + " has an empty interior node");
        off = leftmost ? (*n)->children.front() : (*n)->children.back();
    }
    return corrupt(path(), "tag " + t.name + " is deeper than possible");
}

// Leaves the cursor on the first entry in file order, or with index -1 when the tag has none.
Status CdxFile::first(int tag, Cursor &c)
{
    XB_TRY(settle(tag));
    const Tag &t = tagOf(tag);
    c = Cursor{};
    c.tag = tag;
    auto leaf = edgeLeaf(t, true);
    if (!leaf) return leaf.error();
    XB_TRY(loadLeaf(c, *leaf, t));
    c.index = 0;
    while (c.entries.empty() && c.right != kNone) XB_TRY(loadLeaf(c, c.right, t));
    if (c.entries.empty()) c.index = -1;
    return {};
}

Status CdxFile::last(int tag, Cursor &c)
{
    XB_TRY(settle(tag));
    const Tag &t = tagOf(tag);
    c = Cursor{};
    c.tag = tag;
    auto leaf = edgeLeaf(t, false);
    if (!leaf) return leaf.error();
    XB_TRY(loadLeaf(c, *leaf, t));
    while (c.entries.empty() && c.left != kNone) XB_TRY(loadLeaf(c, c.left, t));
    // An empty tag gives 0 - 1 = -1, the sign for no entry.
    c.index = static_cast<int>(c.entries.size()) - 1;
    return {};
}

// Lands on the first entry not below the given key and record number, in the next leaf if need be,
// or has index -1 when there is none.
Status CdxFile::seek(int tag, std::string_view key, std::uint32_t recno, Cursor &c)
{
    XB_TRY(settle(tag));
    const Tag &t = tagOf(tag);
    std::string probe(key.substr(0, t.keyLength));
    probe.resize(t.keyLength, '\0');  // a short key: the smallest key beginning with it
    c = Cursor{};
    c.tag = tag;
    auto leaf = descend(t, probe, recno, nullptr);
    if (!leaf) return leaf.error();
    XB_TRY(loadLeaf(c, *leaf, t));
    auto it = std::lower_bound(c.entries.begin(), c.entries.end(), 0, [&](const CdxEntry &e, int) {
        return compareEntry(probe, recno, e, t.pad) > 0;
    });
    c.index = static_cast<int>(it - c.entries.begin());
    return forwardPastLeafEnd(c, t);
}

// From past the end of a leaf to the first entry of the next non-empty leaf, or
// off the end (index -1).
Status CdxFile::forwardPastLeafEnd(Cursor &c, const Tag &t)
{
    // A loop and not a single step, since a leaf met on the way may be empty.
    while (c.index >= static_cast<int>(c.entries.size())) {
        if (c.right == kNone) {
            c.index = -1;
            return {};
        }
        XB_TRY(loadLeaf(c, c.right, t));
        c.index = 0;
    }
    return {};
}

Status CdxFile::next(Cursor &c)
{
    XB_TRY(resync(c));
    const Tag &t = tagOf(c.tag);
    if (c.direction != 1) c.hops = 0;  // a walk in one direction visits each leaf once
    c.direction = 1;
    ++c.index;
    return forwardPastLeafEnd(c, t);
}

Status CdxFile::prev(Cursor &c)
{
    XB_TRY(resync(c));
    const Tag &t = tagOf(c.tag);
    if (c.direction != -1) c.hops = 0;
    c.direction = -1;
    --c.index;
    while (c.index < 0) {
        if (c.left == kNone) {
            c.index = -1;
            return {};
        }
        XB_TRY(loadLeaf(c, c.left, t));
        c.index = static_cast<int>(c.entries.size()) - 1;
    }
    return {};
}

Result<std::vector<CdxEntry>> CdxFile::all(int tag)
{
    XB_TRY(settle(tag));
    std::vector<CdxEntry> out;
    Cursor c;
    XB_TRY(first(tag, c));
    std::size_t guard = 0;
    const Tag &t = tagOf(tag);
    while (c.valid()) {
        out.push_back(c.entry());
        // Cursor entries are trimmed; here the keys are filled up again to the tag's full length.
        out.back().key.resize(t.keyLength, t.pad);
        if (++guard > 0x10000000) return corrupt(path(), "sibling chain loops");
        XB_TRY(next(c));
    }
    return out;
}

Result<std::unique_ptr<CdxFile>> CdxFile::open(const std::filesystem::path &path, bool writable, bool shared)
{
    auto f = File::open(path, writable ? File::Mode::ReadWrite : File::Mode::ReadOnly);
    if (!f) {
        // A missing index gets its own error code, which lets a caller tell it from another
        // missing file.
        if (f.error().code == Err::FileNotFound) return makeError(Err::CdxMissing, path.string());
        return f.error();
    }
    std::unique_ptr<CdxFile> c(new CdxFile());
    c->file_ = std::move(*f);
    c->shared_ = shared;
    c->writable_ = writable;
    auto size = c->file_->size();
    if (!size) return size.error();
    // The least a file can hold is the two header pages and the root of the directory, 1,536
    // bytes.
    if (*size < 1024 + kPage) return corrupt(path, "shorter than an empty compound index");
    c->fileEnd_ = (*size + kPage - 1) / kPage * kPage;
    // In shared use the lock keeps another process from changing the file while the tags are read;
    // it is given back before an error is passed on.
    XB_TRY(c->beginRead());
    Status st = c->readTags();
    if (st) c->readMark();
    c->endRead();
    if (!st) return st.error();
    return c;
}

Result<std::unique_ptr<CdxFile>> CdxFile::create(const std::filesystem::path &path)
{
    auto f = File::open(path, File::Mode::CreateOrTruncate);
    if (!f) return f.error();
    std::unique_ptr<CdxFile> c(new CdxFile());
    c->file_ = std::move(*f);
    c->writable_ = true;
    unsigned char h[kPage] = {};
    // The new file has its header in pages 0 and 512 and the directory's root at 1024, an empty
    // leaf with both the root and the leaf bit. Directory keys are 10 bytes, the length tagKey
    // produces, and the file ends at 0x600 = 1536.
    putLe32(h, 0x400);
    putLe16(h + 12, 10);
    h[14] = 0xE0;
    h[15] = 1;
    putLe16(h + 504, 1);
    putLe16(h + 506, 1);
    putLe16(h + 510, 1);
    unsigned char zero[kPage] = {};
    XB_TRY(c->writePage(0, h));
    XB_TRY(c->writePage(kPage, zero));
    c->directory_.keyLength = 10;
    c->directory_.pad = ' ';
    c->fileEnd_ = 0x600;
    c->newNode(0x400, 3, c->directory_);
    XB_TRY(c->flush());
    XB_TRY(c->readTags());
    XB_TRY(c->writeMark(false));
    return c;
}

Status CdxFile::readTags()
{
    std::vector<Tag> old = std::move(tags_);
    tags_.clear();
    auto head = page(0);
    if (!head) return head.error();
    // Later lock calls compare the file's counter with this value to find out whether the caches
    // still hold.
    counter_ = be32((*head)->bytes + 8);
    directory_ = Tag{};
    directory_.name = "(directory)";
    directory_.header = 0;
    directory_.pad = ' ';
    XB_TRY(readTagHeader(directory_));
    auto entries = all(-1);
    if (!entries) return entries.error();
    for (const auto &e : *entries) {
        Tag t;
        std::string name = e.key;
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        t.name = name;
        t.header = e.recno;
        XB_TRY(readTagHeader(t));
        // readTagHeader does not supply a padding character, so the one set earlier is carried
        // over by tag name; otherwise a refresh would lose it.
        for (const auto &o : old)
            if (o.name == t.name) t.pad = o.pad;
        tags_.push_back(std::move(t));
    }
    // Tags count in creation order, which is the order of their headers.
    std::sort(tags_.begin(), tags_.end(), [](const Tag &a, const Tag &b) { return a.header < b.header; });
    ++generation_;
    return {};
}

int CdxFile::findTag(std::string_view name) const
{
    const std::string want = tagKey(name);
    for (std::size_t i = 0; i < tags_.size(); ++i)
        if (tagKey(tags_[i].name) == want) return static_cast<int>(i);
    return -1;
}

// ------------------------------------------------------------------ locking

// Takes the update lock (shared for reading, exclusive for changes) and drops
// what is cached when another process has changed the file since.
Status CdxFile::lockAndRefresh(File::LockKind kind)
{
    XB_TRY(file_->lockWait(kUpdateLock, 1, kind));
    unsigned char c[4];
    // Read directly from the file, since the cached header would just show the counter already
    // known.
    Status st = file_->readAt(8, c, 4);
    if (st && be32(c) != counter_) {
        dropCaches();
        st = readTags();
        if (st) readMark();
    }
    // On failure the lock is given back, so a caller holds it exactly when the call succeeded.
    if (!st) (void)file_->unlock(kUpdateLock, 1);
    return st;
}

Status CdxFile::beginRead()
{
    if (!shared_) return {};
    // An outer read or update already holds the lock, so the nesting is merely counted.
    if (readDepth_ > 0 || updateDepth_ > 0) {
        ++readDepth_;
        return {};
    }
    XB_TRY(lockAndRefresh(File::LockKind::Shared));
    ++readDepth_;
    return {};
}

void CdxFile::endRead()
{
    if (!shared_) return;
    // The lock stays while an outer read or an update still needs it.
    if (--readDepth_ > 0 || updateDepth_ > 0) return;
    (void)file_->unlock(kUpdateLock, 1);
}

Status CdxFile::beginUpdate()
{
    if (!writable_) return makeError(Err::ReadOnly, path().string());
    // The lock comes before the mark, because the refresh may bring in a new counter and the mark
    // records it.
    if (updateDepth_ == 0 && shared_) XB_TRY(lockAndRefresh(File::LockKind::Exclusive));
    // In a long exclusive run the mark is still set from an earlier update, and it is not written
    // again.
    if (!pendingOnDisk_) {
        Status st = writeMark(true);
        if (!st) {
            if (updateDepth_ == 0 && shared_) (void)file_->unlock(kUpdateLock, 1);
            return st;
        }
    }
    ++updateDepth_;
    return {};
}

Status CdxFile::bumpCounter()
{
    auto head = page(0);
    if (!head) return head.error();
    unsigned char h[kPage];
    std::memcpy(h, (*head)->bytes, kPage);
    // This is the number other processes compare in lockAndRefresh; without the step they would go
    // on using old pages.
    putBe32(h + 8, ++counter_);
    return writePage(0, h);
}

Status CdxFile::endUpdate()
{
    if (updateDepth_ == 0) return {};
    // Nested updates end here. The depth must be back at 0 before the flush below, or writeOut
    // would leave the pending mark set.
    if (--updateDepth_ > 0) return {};
    ++generation_;
    Status st = bumpCounter();
    if (shared_) {
        // Pages go out while the lock is still held, so the next process to take it finds the
        // change complete. In exclusive use they stay in memory until a flush or until the caches
        // grow too large.
        if (st) st = flush();
        (void)file_->unlock(kUpdateLock, 1);
    } else if (st && (nodeBytes_ > kMaxNodeBytes || cache_.size() > kMaxCachedPages)) {
        st = writeOut();  // bounded memory in a long run of changes
    }
    return st;
}

}  // namespace xbase
