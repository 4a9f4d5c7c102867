#include "xbase/cdx.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "xbase/bytes.h"

namespace xbase {

using namespace bytes;

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::uint64_t kUpdateLock = 0x7FFFFFFE;
constexpr std::size_t kPage = 512;
constexpr std::size_t kMaxCachedPages = 1u << 18;  // 128 MB

std::uint32_t be32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void putBe32(unsigned char *p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

int bitsFor(std::uint32_t v)
{
    int b = 0;
    while (v) {
        ++b;
        v >>= 1;
    }
    return b;
}

int compareEntry(std::string_view key, std::uint32_t recno, const CdxEntry &e)
{
    const int c = std::memcmp(key.data(), e.key.data(), std::min(key.size(), e.key.size()));
    if (c) return c;
    if (key.size() != e.key.size()) return key.size() < e.key.size() ? -1 : 1;
    return recno == e.recno ? 0 : (recno < e.recno ? -1 : 1);
}

int trailCount(const std::string &key, char pad)
{
    int n = 0;
    for (auto it = key.rbegin(); it != key.rend() && *it == pad; ++it) ++n;
    return n;
}

// Leaf entry widths for a node whose largest record number is maxRecno.
struct Widths {
    int rb, db, tb, e;
};

Widths widthsFor(std::uint16_t keyLength, std::uint32_t maxRecno)
{
    const int bits = bitsFor(keyLength);
    const int need = std::max(1, bitsFor(maxRecno));
    int e = 3;
    while (8 * e - 2 * bits < need) ++e;
    return {8 * e - 2 * bits, bits, bits, e};
}

Error corrupt(const std::filesystem::path &p, const std::string &what)
{
    return makeError(Err::IndexMismatch, p.string() + ": " + what);
}

std::string tagKey(std::string_view name)
{
    std::string k(name.substr(0, 10));
    for (char &c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    k.resize(10, ' ');
    return k;
}

}  // namespace

CdxFile::~CdxFile()
{
    if (file_ && file_->writable()) (void)flush();
}

// ------------------------------------------------------------------ pages

Result<CdxFile::Page *> CdxFile::page(std::uint32_t offset)
{
    auto it = cache_.find(offset);
    if (it != cache_.end()) return it->second.get();
    if (offset % kPage) return corrupt(path(), "page offset " + std::to_string(offset) + " is not on a page boundary");
    auto p = std::make_unique<Page>();
    auto st = file_->readAt(offset, p->bytes, kPage);
    if (!st) return corrupt(path(), "page at " + std::to_string(offset) + " lies past the end of the file");
    Page *raw = p.get();
    cache_.emplace(offset, std::move(p));
    return raw;
}

Status CdxFile::writePage(std::uint32_t offset, const unsigned char *bytes)
{
    auto it = cache_.find(offset);
    if (it == cache_.end()) it = cache_.emplace(offset, std::make_unique<Page>()).first;
    std::memcpy(it->second->bytes, bytes, kPage);
    it->second->dirty = true;
    return {};
}

Status CdxFile::flush()
{
    if (!file_ || !file_->writable()) return {};
    std::vector<std::uint32_t> dirty;
    for (auto &[off, p] : cache_)
        if (p->dirty) dirty.push_back(off);
    std::sort(dirty.begin(), dirty.end());
    // Runs of neighbouring pages go out in one write.
    std::vector<unsigned char> run;
    for (std::size_t i = 0; i < dirty.size();) {
        std::size_t j = i;
        run.clear();
        while (j < dirty.size() && dirty[j] == dirty[i] + (j - i) * kPage) {
            Page *p = cache_[dirty[j]].get();
            run.insert(run.end(), p->bytes, p->bytes + kPage);
            p->dirty = false;
            ++j;
        }
        XB_TRY(file_->writeAt(dirty[i], run.data(), run.size()));
        i = j;
    }
    if (cache_.size() > kMaxCachedPages) cache_.clear();
    return {};
}

Result<std::uint32_t> CdxFile::allocate()
{
    auto head = page(0);
    if (!head) return head.error();
    unsigned char h[kPage];
    std::memcpy(h, (*head)->bytes, kPage);
    const std::uint32_t free = le32(h + 4);
    if (free != 0 && free != kNone) {
        auto fp = page(free);
        if (!fp) return fp.error();
        const std::uint32_t next = le32((*fp)->bytes);
        putLe32(h + 4, next);
        XB_TRY(writePage(0, h));
        return free;
    }
    // The end of the file, counting pages not written yet.
    auto size = file_->size();
    if (!size) return size.error();
    std::uint64_t end = (*size + kPage - 1) / kPage * kPage;
    for (const auto &[off, p] : cache_) end = std::max<std::uint64_t>(end, std::uint64_t(off) + kPage);
    if (end > 0xFFFFFE00ull) return makeError(Err::DiskFull, path().string() + ": index file would exceed 4 GB");
    unsigned char zero[kPage] = {};
    XB_TRY(writePage(static_cast<std::uint32_t>(end), zero));
    return static_cast<std::uint32_t>(end);
}

Status CdxFile::release(std::uint32_t offset)
{
    auto head = page(0);
    if (!head) return head.error();
    unsigned char h[kPage];
    std::memcpy(h, (*head)->bytes, kPage);
    unsigned char freed[kPage] = {};
    putLe32(freed, le32(h + 4) == kNone ? 0 : le32(h + 4));
    XB_TRY(writePage(offset, freed));
    putLe32(h + 4, offset);
    return writePage(0, h);
}

// ------------------------------------------------------------------ headers

Status CdxFile::readTagHeader(Tag &t)
{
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
    if (h[15] != 1 && h[15] != 0) return corrupt(path(), "tag " + t.name + " has an unknown signature");
    if (t.keyLength == 0 || t.keyLength > 240) return corrupt(path(), "tag " + t.name + " has an impossible key length");
    t.descending = le16(h + 502) != 0;
    const std::uint16_t forOff = le16(h + 504), forLen = le16(h + 506);
    const std::uint16_t keyOff = le16(h + 508), keyLen = le16(h + 510);
    auto text = [&](std::uint16_t off, std::uint16_t len) -> std::string {
        if (off >= kPage || len == 0) return {};
        const std::size_t n = std::min<std::size_t>(len, kPage - off);
        return std::string(reinterpret_cast<const char *>(pool + off), strnlen(reinterpret_cast<const char *>(pool + off), n));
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
    t.root = root;
    auto p = page(t.header);
    if (!p) return p.error();
    unsigned char h[kPage];
    std::memcpy(h, (*p)->bytes, kPage);
    putLe32(h, root);
    return writePage(t.header, h);
}

// ------------------------------------------------------------------ nodes

Result<CdxFile::Node> CdxFile::loadNode(std::uint32_t offset, std::uint16_t keyLength, char pad)
{
    auto pg = page(offset);
    if (!pg) return pg.error();
    const unsigned char *b = (*pg)->bytes;
    Node n;
    n.offset = offset;
    n.attr = le16(b);
    const std::uint16_t count = le16(b + 2);
    n.left = le32(b + 4);
    n.right = le32(b + 8);
    const std::string where = "node at " + std::to_string(offset);
    if (n.attr > 3) return corrupt(path(), where + " has unknown attributes");
    if (!n.leaf()) {
        const std::size_t size = std::size_t(keyLength) + 8;
        if (12 + count * size > kPage) return corrupt(path(), where + " holds too many keys");
        n.entries.resize(count);
        n.children.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char *e = b + 12 + i * size;
            n.entries[i].key.assign(reinterpret_cast<const char *>(e), keyLength);
            n.entries[i].recno = be32(e + keyLength);
            n.children[i] = be32(e + keyLength + 4);
        }
        return n;
    }
    const std::uint32_t recMask = le32(b + 14);
    const int db = b[21], tb = b[22], rb = b[20], eBytes = b[23];
    const unsigned dupMask = b[18], trailMask = b[19];
    if (eBytes < 1 || eBytes > 8 || rb + db + tb > eBytes * 8 || 24 + std::size_t(count) * eBytes > kPage)
        return corrupt(path(), where + " has impossible leaf widths");
    n.entries.resize(count);
    std::size_t pos = kPage;
    std::string prev(keyLength, pad);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        for (int k = eBytes - 1; k >= 0; --k) v = (v << 8) | b[24 + i * std::size_t(eBytes) + std::size_t(k)];
        const std::uint32_t recno = static_cast<std::uint32_t>(v & recMask);
        int dup = static_cast<int>((v >> rb) & dupMask);
        const int trail = static_cast<int>((v >> (rb + db)) & trailMask);
        if (i == 0) dup = 0;
        const int fresh = keyLength - dup - trail;
        if (fresh < 0 || pos < 24 + count * std::size_t(eBytes) + std::size_t(fresh))
            return corrupt(path(), where + " has a key that does not fit");
        pos -= std::size_t(fresh);
        std::string key = prev.substr(0, std::size_t(dup));
        key.append(reinterpret_cast<const char *>(b + pos), std::size_t(fresh));
        key.append(std::size_t(trail), pad);
        n.entries[i].key = key;
        n.entries[i].recno = recno;
        prev = std::move(key);
    }
    return n;
}

bool CdxFile::encode(const Node &n, std::uint16_t keyLength, char pad, unsigned char *b) const
{
    std::memset(b, 0, kPage);
    putLe16(b, n.attr);
    putLe16(b + 2, static_cast<std::uint16_t>(n.entries.size()));
    putLe32(b + 4, n.left);
    putLe32(b + 8, n.right);
    if (!n.leaf()) {
        const std::size_t size = std::size_t(keyLength) + 8;
        if (n.entries.size() > (kPage - 12) / size || n.entries.size() > 500 / size) return false;
        for (std::size_t i = 0; i < n.entries.size(); ++i) {
            unsigned char *e = b + 12 + i * size;
            std::memcpy(e, n.entries[i].key.data(), keyLength);
            putBe32(e + keyLength, n.entries[i].recno);
            putBe32(e + keyLength + 4, n.children[i]);
        }
        return true;
    }
    std::uint32_t maxRecno = 0;
    for (const auto &e : n.entries) maxRecno = std::max(maxRecno, e.recno);
    const Widths w = widthsFor(keyLength, maxRecno);
    int free = 488;
    std::size_t keyPos = kPage;
    int prevTrail = 0;
    const unsigned mask = (1u << w.db) - 1;
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
        const std::string &key = n.entries[i].key;
        const int trail = trailCount(key, pad);
        int dup = 0;
        if (i > 0) {
            const std::string &prev = n.entries[i - 1].key;
            const int cap = keyLength - std::max(prevTrail, trail);
            while (dup < cap && prev[std::size_t(dup)] == key[std::size_t(dup)]) ++dup;
        }
        const int fresh = keyLength - dup - trail;
        free -= w.e + fresh;
        if (free < 0) return false;
        const std::uint64_t v = std::uint64_t(n.entries[i].recno) | (std::uint64_t(unsigned(dup) & mask) << w.rb) |
                                (std::uint64_t(unsigned(trail) & mask) << (w.rb + w.db));
        for (int k = 0; k < w.e; ++k) b[24 + i * std::size_t(w.e) + std::size_t(k)] = static_cast<unsigned char>(v >> (8 * k));
        keyPos -= std::size_t(fresh);
        std::memcpy(b + keyPos, key.data() + dup, std::size_t(fresh));
        prevTrail = trail;
    }
    putLe16(b + 12, static_cast<std::uint16_t>(free));
    putLe32(b + 14, w.rb >= 32 ? 0xFFFFFFFFu : ((1u << w.rb) - 1));
    b[18] = static_cast<unsigned char>(mask);
    b[19] = static_cast<unsigned char>(mask);
    b[20] = static_cast<unsigned char>(w.rb);
    b[21] = static_cast<unsigned char>(w.db);
    b[22] = static_cast<unsigned char>(w.tb);
    b[23] = static_cast<unsigned char>(w.e);
    return true;
}

Status CdxFile::storeNode(const Node &n, std::uint16_t keyLength, char pad)
{
    unsigned char b[kPage];
    if (!encode(n, keyLength, pad, b)) return corrupt(path(), "node at " + std::to_string(n.offset) + " overflows");
    return writePage(n.offset, b);
}

// ------------------------------------------------------------------ opening

Result<std::unique_ptr<CdxFile>> CdxFile::open(const std::filesystem::path &path, bool writable, bool shared)
{
    auto f = File::open(path, writable ? File::Mode::ReadWrite : File::Mode::ReadOnly);
    if (!f) {
        if (f.error().code == Err::FileNotFound) return makeError(Err::CdxMissing, path.string());
        return f.error();
    }
    std::unique_ptr<CdxFile> c(new CdxFile());
    c->file_ = std::move(*f);
    c->shared_ = shared;
    c->writable_ = writable;
    auto size = c->file_->size();
    if (!size) return size.error();
    if (*size < 1024 + kPage) return corrupt(path, "shorter than an empty compound index");
    XB_TRY(c->beginRead());
    Status st = c->readTags();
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
    Node root;
    root.offset = 0x400;
    root.attr = 3;
    XB_TRY(c->storeNode(root, 10, ' '));
    XB_TRY(c->flush());
    XB_TRY(c->readTags());
    return c;
}

Status CdxFile::readTags()
{
    std::vector<Tag> old = std::move(tags_);
    tags_.clear();
    auto head = page(0);
    if (!head) return head.error();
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

Status CdxFile::beginRead()
{
    if (!shared_) return {};
    if (readDepth_++ > 0 || updateDepth_ > 0) return {};
    XB_TRY(file_->lockWait(kUpdateLock, 1, File::LockKind::Shared));
    unsigned char c[4];
    XB_TRY(file_->readAt(8, c, 4));
    if (be32(c) != counter_) {
        cache_.clear();
        return readTags();
    }
    return {};
}

void CdxFile::endRead()
{
    if (!shared_) return;
    if (--readDepth_ > 0 || updateDepth_ > 0) return;
    (void)file_->unlock(kUpdateLock, 1);
}

Status CdxFile::beginUpdate()
{
    if (!writable_) return makeError(Err::ReadOnly, path().string());
    if (updateDepth_++ > 0) return {};
    if (!shared_) return {};
    XB_TRY(file_->lockWait(kUpdateLock, 1, File::LockKind::Exclusive));
    unsigned char c[4];
    XB_TRY(file_->readAt(8, c, 4));
    if (be32(c) != counter_) {
        cache_.clear();
        return readTags();
    }
    return {};
}

Status CdxFile::bumpCounter()
{
    auto head = page(0);
    if (!head) return head.error();
    unsigned char h[kPage];
    std::memcpy(h, (*head)->bytes, kPage);
    putBe32(h + 8, ++counter_);
    return writePage(0, h);
}

Status CdxFile::endUpdate()
{
    if (updateDepth_ == 0) return {};
    if (--updateDepth_ > 0) return {};
    ++generation_;
    Status st = bumpCounter();
    if (shared_) {
        if (st) st = flush();
        (void)file_->unlock(kUpdateLock, 1);
    }
    return st;
}

// ------------------------------------------------------------------ the trees

Status CdxFile::insert(int tag, const std::string &key, std::uint32_t recno)
{
    Tag &t = tags_.at(std::size_t(tag));
    if (key.size() != t.keyLength) return makeError(Err::IndexMismatch, "key length for tag " + t.name);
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
    return removeFrom(t, key, recno);
}

Result<std::uint32_t> CdxFile::findKey(int tag, const std::string &key)
{
    Cursor c;
    XB_TRY(seek(tag, key, 0, c));
    if (c.valid() && c.entry().key == key) return c.entry().recno;
    return std::uint32_t(0);
}

// From the root to the leaf that holds (or would hold) the probe, reading the
// interior nodes straight from their pages. path gets (node, entry) per level.
Result<std::uint32_t> CdxFile::descend(const Tag &t, std::string_view probe, std::uint32_t recno,
                                       std::vector<std::pair<std::uint32_t, std::size_t>> *trail)
{
    const std::size_t size = std::size_t(t.keyLength) + 8;
    std::uint32_t off = t.root;
    for (int depth = 0; depth < 64; ++depth) {
        auto pg = page(off);
        if (!pg) return pg.error();
        const unsigned char *b = (*pg)->bytes;
        const std::uint16_t attr = le16(b);
        if (attr > 3) return corrupt(path(), "node at " + std::to_string(off) + " has unknown attributes");
        if (attr & 2) return off;
        const std::uint16_t count = le16(b + 2);
        if (count == 0 || 12 + count * size > kPage)
            return corrupt(path(), "tag " + t.name + " has an impossible interior node");
        // First entry >= probe, else the last.
        std::size_t lo = 0, hi = count - 1;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            const unsigned char *e = b + 12 + mid * size;
            int c = std::memcmp(probe.data(), e, t.keyLength);
            if (c == 0) {
                const std::uint32_t r = be32(e + t.keyLength);
                c = recno == r ? 0 : (recno < r ? -1 : 1);
            }
            if (c > 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (trail) trail->emplace_back(off, lo);
        off = be32(b + 12 + lo * size + t.keyLength + 4);
    }
    return corrupt(path(), "tag " + t.name + " is deeper than possible");
}

Status CdxFile::insertIn(Tag &t, const std::string &key, std::uint32_t recno)
{
    std::vector<std::pair<std::uint32_t, std::size_t>> path;
    auto leafAt = descend(t, key, recno, &path);
    if (!leafAt) return leafAt.error();
    auto loaded = loadNode(*leafAt, t.keyLength, t.pad);
    if (!loaded) return loaded.error();
    Node leaf = std::move(*loaded);
    auto pos = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), 0, [&](const CdxEntry &e, int) {
        return compareEntry(key, recno, e) > 0;
    });
    if (pos != leaf.entries.end() && pos->recno == recno && pos->key == key) return {};
    leaf.entries.insert(pos, CdxEntry{key, recno});

    // Writes a node, splitting it in two when it no longer fits; returns the new right half.
    auto writeSplit = [&](Node &n, std::optional<Node> &right) -> Status {
        unsigned char b[kPage];
        right.reset();
        if (encode(n, t.keyLength, t.pad, b)) return writePage(n.offset, b);
        Node r;
        r.attr = n.leaf() ? 2 : 0;
        n.attr = static_cast<std::uint16_t>(n.attr & ~1);
        auto at = allocate();
        if (!at) return at.error();
        r.offset = *at;
        const std::size_t mid = n.entries.size() / 2;
        r.entries.assign(n.entries.begin() + std::ptrdiff_t(mid), n.entries.end());
        n.entries.resize(mid);
        if (!n.leaf()) {
            r.children.assign(n.children.begin() + std::ptrdiff_t(mid), n.children.end());
            n.children.resize(mid);
        }
        r.left = n.offset;
        r.right = n.right;
        if (n.right != kNone) {
            auto nb = loadNode(n.right, t.keyLength, t.pad);
            if (!nb) return nb.error();
            nb->left = r.offset;
            XB_TRY(storeNode(*nb, t.keyLength, t.pad));
        }
        n.right = r.offset;
        XB_TRY(storeNode(n, t.keyLength, t.pad));
        XB_TRY(storeNode(r, t.keyLength, t.pad));
        right = std::move(r);
        return {};
    };

    std::optional<Node> sibling;
    XB_TRY(writeSplit(leaf, sibling));
    Node child = std::move(leaf);
    for (std::size_t level = path.size(); level-- > 0;) {
        auto parent = loadNode(path[level].first, t.keyLength, t.pad);
        if (!parent) return parent.error();
        Node &p = *parent;
        const std::size_t i = path[level].second;
        if (i >= p.entries.size()) return corrupt(this->path(), "tag " + t.name + " changed under an update");
        const CdxEntry &last = child.entries.back();
        const bool same = p.entries[i].key == last.key && p.entries[i].recno == last.recno && p.children[i] == child.offset;
        if (same && !sibling) return {};
        p.entries[i] = last;
        p.children[i] = child.offset;
        if (sibling) {
            p.entries.insert(p.entries.begin() + std::ptrdiff_t(i + 1), sibling->entries.back());
            p.children.insert(p.children.begin() + std::ptrdiff_t(i + 1), sibling->offset);
        }
        std::optional<Node> up;
        XB_TRY(writeSplit(p, up));
        sibling = std::move(up);
        child = std::move(p);
    }
    if (sibling) {
        // The root split: a new root above the two halves.
        Node root;
        root.attr = 1;
        auto at = allocate();
        if (!at) return at.error();
        root.offset = *at;
        root.entries = {child.entries.back(), sibling->entries.back()};
        root.children = {child.offset, sibling->offset};
        XB_TRY(storeNode(root, t.keyLength, t.pad));
        XB_TRY(setRoot(t, root.offset));
    }
    return {};
}

Result<bool> CdxFile::removeFrom(Tag &t, const std::string &key, std::uint32_t recno)
{
    std::vector<std::pair<std::uint32_t, std::size_t>> path;
    auto leafAt = descend(t, key, recno, &path);
    if (!leafAt) return leafAt.error();
    auto loaded = loadNode(*leafAt, t.keyLength, t.pad);
    if (!loaded) return loaded.error();
    Node leaf = std::move(*loaded);
    auto pos = std::find_if(leaf.entries.begin(), leaf.entries.end(),
                            [&](const CdxEntry &e) { return e.recno == recno && e.key == key; });
    if (pos == leaf.entries.end()) return false;
    leaf.entries.erase(pos);

    auto unlink = [&](const Node &n) -> Status {
        if (n.left != kNone) {
            auto l = loadNode(n.left, t.keyLength, t.pad);
            if (!l) return l.error();
            l->right = n.right;
            XB_TRY(storeNode(*l, t.keyLength, t.pad));
        }
        if (n.right != kNone) {
            auto r = loadNode(n.right, t.keyLength, t.pad);
            if (!r) return r.error();
            r->left = n.left;
            XB_TRY(storeNode(*r, t.keyLength, t.pad));
        }
        return release(n.offset);
    };

    bool removed = false;
    if (leaf.entries.empty() && !path.empty()) {
        XB_TRY(unlink(leaf));
        removed = true;
    } else {
        XB_TRY(storeNode(leaf, t.keyLength, t.pad));
    }
    Node child = std::move(leaf);
    for (std::size_t level = path.size(); level-- > 0;) {
        auto parent = loadNode(path[level].first, t.keyLength, t.pad);
        if (!parent) return parent.error();
        Node &p = *parent;
        const std::size_t i = path[level].second;
        if (i >= p.entries.size()) return corrupt(this->path(), "tag " + t.name + " changed under an update");
        if (removed) {
            p.entries.erase(p.entries.begin() + std::ptrdiff_t(i));
            p.children.erase(p.children.begin() + std::ptrdiff_t(i));
            if (p.entries.empty()) {
                if (level > 0) {
                    XB_TRY(unlink(p));
                    child = std::move(p);
                    continue;  // removed stays true
                }
                // The whole tree is empty: the root becomes an empty leaf.
                p.attr = 3;
                p.left = p.right = kNone;
                XB_TRY(storeNode(p, t.keyLength, t.pad));
                return true;
            }
            removed = false;
            XB_TRY(storeNode(p, t.keyLength, t.pad));
            child = std::move(p);
            continue;
        }
        const CdxEntry &last = child.entries.back();
        if (p.entries[i].key == last.key && p.entries[i].recno == last.recno) return true;
        p.entries[i] = last;
        XB_TRY(storeNode(p, t.keyLength, t.pad));
        child = std::move(p);
    }
    return true;
}

Status CdxFile::build(Tag &t, const std::vector<CdxEntry> &sorted)
{
    std::uint32_t maxRecno = 0;
    for (const auto &e : sorted) maxRecno = std::max(maxRecno, e.recno);
    const Widths w = widthsFor(t.keyLength, maxRecno);
    // Leaves, filled left to right.
    std::vector<Node> level;
    Node cur;
    cur.attr = 2;
    int free = 488;
    int prevTrail = 0;
    for (const auto &e : sorted) {
        const int trail = trailCount(e.key, t.pad);
        int dup = 0;
        if (!cur.entries.empty()) {
            const std::string &prev = cur.entries.back().key;
            const int cap = t.keyLength - std::max(prevTrail, trail);
            while (dup < cap && prev[std::size_t(dup)] == e.key[std::size_t(dup)]) ++dup;
        }
        int cost = w.e + t.keyLength - dup - trail;
        if (cost > free && !cur.entries.empty()) {
            level.push_back(std::move(cur));
            cur = Node{};
            cur.attr = 2;
            free = 488;
            cost = w.e + t.keyLength - trail;  // the first entry of a node has no shared prefix
        }
        cur.entries.push_back(e);
        free -= cost;
        prevTrail = trail;
    }
    level.push_back(std::move(cur));
    const std::size_t perInterior = 500 / (std::size_t(t.keyLength) + 8);
    while (true) {
        for (auto &n : level) {
            auto at = allocate();
            if (!at) return at.error();
            n.offset = *at;
        }
        for (std::size_t i = 0; i < level.size(); ++i) {
            level[i].left = i ? level[i - 1].offset : kNone;
            level[i].right = i + 1 < level.size() ? level[i + 1].offset : kNone;
        }
        if (level.size() == 1) {
            level[0].attr |= 1;
            XB_TRY(storeNode(level[0], t.keyLength, t.pad));
            return setRoot(t, level[0].offset);
        }
        std::vector<Node> up;
        for (std::size_t i = 0; i < level.size(); i += perInterior) {
            Node p;
            p.attr = 0;
            for (std::size_t j = i; j < std::min(level.size(), i + perInterior); ++j) {
                p.entries.push_back(level[j].entries.back());
                p.children.push_back(level[j].offset);
            }
            up.push_back(std::move(p));
        }
        for (const auto &n : level) XB_TRY(storeNode(n, t.keyLength, t.pad));
        level = std::move(up);
    }
}

Status CdxFile::addTag(Tag def, const std::vector<CdxEntry> &sorted)
{
    def.name = tagKey(def.name);
    while (!def.name.empty() && def.name.back() == ' ') def.name.pop_back();
    if (def.name.empty()) return makeError(Err::InvalidArgument, "tag name is empty");
    if (findTag(def.name) >= 0) return makeError(Err::InvalidArgument, "tag " + def.name + " exists");
    def.options = static_cast<std::uint8_t>(0x60 | (def.options & (kUnique | kCandidate)) | (def.forExpr.empty() ? 0 : kHasFor));
    XB_TRY(beginUpdate());
    Status st = [&]() -> Status {
        // The header takes two neighbouring pages.
        auto h1 = allocate();
        if (!h1) return h1.error();
        auto h2 = allocate();
        if (!h2) return h2.error();
        if (*h2 != *h1 + kPage) {
            // The free list gave scattered pages: put them back and take fresh ones at the end.
            XB_TRY(release(*h2));
            XB_TRY(release(*h1));
            auto size = file_->size();
            if (!size) return size.error();
            std::uint64_t end = (*size + kPage - 1) / kPage * kPage;
            for (const auto &[off, p] : cache_) end = std::max<std::uint64_t>(end, std::uint64_t(off) + kPage);
            unsigned char zero[kPage] = {};
            XB_TRY(writePage(static_cast<std::uint32_t>(end), zero));
            XB_TRY(writePage(static_cast<std::uint32_t>(end + kPage), zero));
            *h1 = static_cast<std::uint32_t>(end);
        }
        def.header = *h1;
        XB_TRY(writeTagHeader(def));
        XB_TRY(build(def, sorted));
        XB_TRY(insertIn(directory_, tagKey(def.name), def.header));
        tags_.push_back(def);
        std::sort(tags_.begin(), tags_.end(), [](const Tag &a, const Tag &b) { return a.header < b.header; });
        return {};
    }();
    Status end = endUpdate();
    return st ? end : st;
}

Status CdxFile::freeTree(std::uint32_t offset, std::uint16_t keyLength, char pad)
{
    auto n = loadNode(offset, keyLength, pad);
    if (!n) return n.error();
    if (!n->leaf())
        for (auto child : n->children) XB_TRY(freeTree(child, keyLength, pad));
    return release(offset);
}

Status CdxFile::removeTag(std::string_view name)
{
    const int i = findTag(name);
    if (i < 0) return makeError(Err::TagNotFound, std::string(name));
    XB_TRY(beginUpdate());
    Status st = [&]() -> Status {
        Tag t = tags_[std::size_t(i)];
        auto removed = removeFrom(directory_, tagKey(t.name), t.header);
        if (!removed) return removed.error();
        XB_TRY(freeTree(t.root, t.keyLength, t.pad));
        XB_TRY(release(t.header + kPage));
        XB_TRY(release(t.header));
        tags_.erase(tags_.begin() + i);
        return {};
    }();
    Status end = endUpdate();
    return st ? end : st;
}

// ------------------------------------------------------------------ cursors

Status CdxFile::loadLeaf(Cursor &c, std::uint32_t leaf, std::uint16_t keyLength, char pad)
{
    auto n = loadNode(leaf, keyLength, pad);
    if (!n) return n.error();
    if (!n->leaf()) return corrupt(path(), "sibling of a leaf is not a leaf");
    c.leaf = leaf;
    c.entries = std::move(n->entries);
    c.left = n->left;
    c.right = n->right;
    c.generation = generation_;
    return {};
}

Status CdxFile::first(int tag, Cursor &c)
{
    const Tag &t = tag < 0 ? directory_ : tags_.at(std::size_t(tag));
    c = Cursor{};
    c.tag = tag;
    std::uint32_t off = t.root;
    for (int depth = 0; depth < 64; ++depth) {
        auto n = loadNode(off, t.keyLength, t.pad);
        if (!n) return n.error();
        if (n->leaf()) {
            XB_TRY(loadLeaf(c, off, t.keyLength, t.pad));
            c.index = 0;
            while (c.entries.empty() && c.right != kNone) XB_TRY(loadLeaf(c, c.right, t.keyLength, t.pad));
            if (c.entries.empty()) c.index = -1;
            return {};
        }
        if (n->children.empty()) return corrupt(path(), "tag " + t.name + " has an empty interior node");
        off = n->children.front();
    }
    return corrupt(path(), "tag " + t.name + " is deeper than possible");
}

Status CdxFile::last(int tag, Cursor &c)
{
    const Tag &t = tag < 0 ? directory_ : tags_.at(std::size_t(tag));
    c = Cursor{};
    c.tag = tag;
    std::uint32_t off = t.root;
    for (int depth = 0; depth < 64; ++depth) {
        auto n = loadNode(off, t.keyLength, t.pad);
        if (!n) return n.error();
        if (n->leaf()) {
            XB_TRY(loadLeaf(c, off, t.keyLength, t.pad));
            while (c.entries.empty() && c.left != kNone) XB_TRY(loadLeaf(c, c.left, t.keyLength, t.pad));
            c.index = static_cast<int>(c.entries.size()) - 1;
            return {};
        }
        if (n->children.empty()) return corrupt(path(), "tag " + t.name + " has an empty interior node");
        off = n->children.back();
    }
    return corrupt(path(), "tag " + t.name + " is deeper than possible");
}

Status CdxFile::seek(int tag, std::string_view key, std::uint32_t recno, Cursor &c)
{
    const Tag &t = tags_.at(std::size_t(tag));
    std::string probe(key.substr(0, t.keyLength));
    probe.resize(t.keyLength, '\0');  // a short key: the smallest key beginning with it
    c = Cursor{};
    c.tag = tag;
    auto leaf = descend(t, probe, recno, nullptr);
    if (!leaf) return leaf.error();
    XB_TRY(loadLeaf(c, *leaf, t.keyLength, t.pad));
    std::size_t i = 0;
    while (i < c.entries.size() && compareEntry(probe, recno, c.entries[i]) > 0) ++i;
    c.index = static_cast<int>(i);
    while (c.index >= static_cast<int>(c.entries.size())) {
        if (c.right == kNone) {
            c.index = -1;
            return {};
        }
        XB_TRY(loadLeaf(c, c.right, t.keyLength, t.pad));
        c.index = 0;
    }
    return {};
}

Status CdxFile::next(Cursor &c)
{
    const Tag &t = c.tag < 0 ? directory_ : tags_.at(std::size_t(c.tag));
    ++c.index;
    while (c.index >= static_cast<int>(c.entries.size())) {
        if (c.right == kNone) {
            c.index = -1;
            return {};
        }
        XB_TRY(loadLeaf(c, c.right, t.keyLength, t.pad));
        c.index = 0;
    }
    return {};
}

Status CdxFile::prev(Cursor &c)
{
    const Tag &t = c.tag < 0 ? directory_ : tags_.at(std::size_t(c.tag));
    --c.index;
    while (c.index < 0) {
        if (c.left == kNone) {
            c.index = -1;
            return {};
        }
        XB_TRY(loadLeaf(c, c.left, t.keyLength, t.pad));
        c.index = static_cast<int>(c.entries.size()) - 1;
    }
    return {};
}

Result<std::vector<CdxEntry>> CdxFile::all(int tag)
{
    std::vector<CdxEntry> out;
    Cursor c;
    XB_TRY(first(tag, c));
    std::size_t guard = 0;
    while (c.valid()) {
        out.push_back(c.entry());
        if (++guard > 0x10000000) return corrupt(path(), "sibling chain loops");
        XB_TRY(next(c));
    }
    return out;
}

}  // namespace xbase
