/*
 * Sorts index keys for several tags at once within one memory budget. add() collects each tag's
 * entries in an arena of key bytes and a list of items; once the memory of all tags together
 * passes the budget, spill() writes every tag's live entries as a sorted run to one shared scratch
 * file. drain() sorts what a tag still has in memory, merges it with the tag's runs, hands the
 * entries to the callback by key and then record number, and leaves the tag empty. cancel() can
 * take back an entry only while it is still in memory, and marks it with record number 0.
 */
#include "xbase/keysort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>

#include "xbase/cdx.h"
#include "xbase/file.h"

namespace xbase {

namespace {

// Packs the first eight bytes, most significant first, so that comparing two numbers gives the
// same order as comparing the padded bytes. With a blank pad "AB" becomes 4142202020202020 in hex.
std::uint64_t prefixOf(std::string_view key, char pad)
{
    unsigned char b[8];
    std::memset(b, static_cast<unsigned char>(pad), sizeof b);
    std::memcpy(b, key.data(), std::min<std::size_t>(key.size(), 8));
    std::uint64_t v = 0;
    for (unsigned char c : b) v = (v << 8) | c;
    return v;
}

// The per-entry bytes a spilled run takes before its key.
constexpr std::size_t kRunHead = 6;  // record number, key length

}  // namespace

// The position of a pad character in the list is the tag number the other methods take.
KeySorter::KeySorter(std::vector<char> pads, std::filesystem::path folder, std::size_t budget)
    : folder_(std::move(folder)), budget_(budget)
{
    tags_.resize(pads.size());
    for (std::size_t i = 0; i < pads.size(); ++i) tags_[i].pad = pads[i];
}

KeySorter::~KeySorter()
{
    // The scratch file has no name by now, so closing the descriptor also frees its disk space.
    if (fd_ >= 0) ::close(fd_);
}

// An arena entry is a 2-byte length followed by the key. The length is copied out because entries
// start at any offset, aligned or not. The view points into the arena, so a later add() to this
// tag may invalidate it.
std::string_view KeySorter::keyOf(const TagKeys &t, const Item &i) const
{
    std::uint16_t len;
    std::memcpy(&len, t.arena.data() + i.at, 2);
    return {t.arena.data() + i.at + 2, len};
}

Status KeySorter::add(std::size_t tag, std::string_view key, std::uint32_t recno)
{
    TagKeys &t = tags_[tag];
    // The length is stored in 16 bits and the arena position in 32, so a key over 65535 bytes, or
    // one that would take the arena past 4 GiB, is refused before anything changes.
    if (key.size() > 0xFFFF || t.arena.size() + key.size() + 2 > 0xFFFFFFFFull)
        return makeError(Err::InvalidArgument, "index key too long to sort");
    const auto at = static_cast<std::uint32_t>(t.arena.size());
    const auto len = static_cast<std::uint16_t>(key.size());
    // The budget counts capacity, not size, because a growing vector allocates more than it uses.
    // Only the change is added to bytes_, which sums over all tags.
    const std::size_t before = t.arena.capacity() + t.items.capacity() * sizeof(Item);
    t.arena.resize(t.arena.size() + 2 + key.size());
    std::memcpy(t.arena.data() + at, &len, 2);
    std::memcpy(t.arena.data() + at + 2, key.data(), key.size());
    // One step back in record numbers is enough to lose the order; equal numbers keep it, so a
    // record may add several keys.
    if (!t.items.empty() && recno < t.items.back().recno) t.recnoOrder = false;
    t.items.push_back({prefixOf(key, t.pad), at, recno});
    ++t.live;
    t.maxRecno = std::max(t.maxRecno, recno);
    bytes_ += t.arena.capacity() + t.items.capacity() * sizeof(Item) - before;
    // This spills all tags, not just the one added to, and a failed write comes back as the result
    // of this add().
    if (bytes_ > budget_) return spill();
    return {};
}

bool KeySorter::cancel(std::size_t tag, std::string_view key, std::uint32_t recno)
{
    TagKeys &t = tags_[tag];
    auto match = [&](Item &i) {
        if (i.recno != recno || compareKeys(keyOf(t, i), key, t.pad) != 0) return false;
        // The item stays in the list so that the others don't move, and sortItems() sweeps it out.
        // Record number 0 is therefore not available for a real record.
        i.recno = 0;
        --t.live;
        return true;
    };
    if (t.recnoOrder) {
        // Appends come in rising record order: the entries of one record sit together.
        auto it = std::lower_bound(t.items.begin(), t.items.end(), recno, [](const Item &i, std::uint32_t r) {
            return i.recno != 0 && i.recno < r;
        });
        // Cancelled entries (record 0) break the order locally: look around.
        for (auto j = it; j != t.items.end() && (j->recno == 0 || j->recno == recno); ++j)
            if (match(*j)) return true;
        for (auto j = it; j != t.items.begin();) {
            --j;
            if (j->recno != 0 && j->recno != recno) break;
            if (match(*j)) return true;
        }
        return false;
    }
    // Searched from the back, so among identical entries the latest added is cancelled first.
    for (auto j = t.items.rbegin(); j != t.items.rend(); ++j)
        if (match(*j)) return true;
    return false;
}

bool KeySorter::empty(std::size_t tag) const
{
    return tags_[tag].live == 0 && tags_[tag].runs.empty();
}

// Spilled entries can't be cancelled any more, so their count stays exact until the tag is
// drained.
std::size_t KeySorter::count(std::size_t tag) const
{
    return tags_[tag].live + tags_[tag].spilledCount;
}

void KeySorter::sortItems(TagKeys &t)
{
    // After this the list holds just the live entries, which spill() relies on when it records the
    // size of a run.
    t.items.erase(std::remove_if(t.items.begin(), t.items.end(), [](const Item &i) { return i.recno == 0; }),
                  t.items.end());
    // The first eight bytes are in the prefix: past them, the rest of each key.
    const char *arena = t.arena.data();
    const unsigned char pad = static_cast<unsigned char>(t.pad);
    // Orders keys as if the shorter were padded to the length of the longer. Differing prefixes
    // settle it without touching the arena.
    auto keyLess = [arena, pad](const Item &a, const Item &b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        std::uint16_t la, lb;
        std::memcpy(&la, arena + a.at, 2);
        std::memcpy(&lb, arena + b.at, 2);
        if (la <= 8 && lb <= 8) return false;  // the prefixes held them whole
        const char *ka = arena + a.at + 2, *kb = arena + b.at + 2;
        const std::size_t n = std::min(la, lb);
        if (n > 8) {
            const int c = std::memcmp(ka + 8, kb + 8, n - 8);
            if (c) return c < 0;
        }
        if (la == lb) return false;
        // The longer key against padding.
        const bool aLonger = la > lb;
        const char *p = aLonger ? ka : kb;
        // Bytes before this point have been compared. With a blank pad, "ABCDEFGHI" against
        // "ABCDEFGH" comes down to 'I' against a blank, so the longer key sorts after; were the
        // ninth byte a blank, the keys would be equal.
        for (std::size_t i = std::max<std::size_t>(n, 8); i < std::max(la, lb); ++i) {
            const unsigned char ch = static_cast<unsigned char>(p[i]);
            if (ch == pad) continue;
            return aLonger ? ch < pad : ch > pad;
        }
        return false;
    };
    if (t.recnoOrder) {
        // Added in record order: a stable sort by key keeps it among equal keys.
        std::stable_sort(t.items.begin(), t.items.end(), keyLess);
    } else {
        // Here the order of adding says nothing about record numbers, so equal keys need the
        // explicit comparison by record.
        std::sort(t.items.begin(), t.items.end(), [&](const Item &a, const Item &b) {
            if (keyLess(a, b)) return true;
            if (keyLess(b, a)) return false;
            return a.recno < b.recno;
        });
    }
}

Status KeySorter::openScratch()
{
    std::error_code ec;
    std::filesystem::path dir = folder_.empty() ? std::filesystem::temp_directory_path(ec) : folder_;
    // O_TMPFILE makes a file without a name, which vanishes when the descriptor is closed, even if
    // the process dies.
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        // Folders whose file system has no unnamed files: a named one, gone at once.
        const std::filesystem::path p = dir / ("~keys" + std::to_string(::getpid()) + ".tmp");
        // O_EXCL refuses a file that already has this name instead of sharing it. The unlink below
        // frees the name again for the next sorter in this process.
        fd_ = ::open(p.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0) return errnoError(errno, Err::WriteFailed, p.string());
        ::unlink(p.c_str());
    }
    return {};
}

// Every tag's entries in memory go out as one sorted run each.
Status KeySorter::spill()
{
    // Opened on the first spill, so a sort that fits in the budget creates no file.
    if (fd_ < 0) XB_TRY(openScratch());
    std::vector<char> out;
    for (TagKeys &t : tags_) {
        // Only cancelled entries can be left here; they are dropped without writing an empty run.
        if (t.live == 0) {
            t.items.clear();
            t.arena.clear();
            continue;
        }
        sortItems(t);
        out.clear();
        for (const Item &i : t.items) {
            const std::string_view k = keyOf(t, i);
            char head[kRunHead];
            // Record number and length are written in the host's byte order, as only this object
            // reads them back. A 3-byte key takes 9 bytes in the run.
            std::memcpy(head, &i.recno, 4);
            const auto len = static_cast<std::uint16_t>(k.size());
            std::memcpy(head + 4, &len, 2);
            out.insert(out.end(), head, head + kRunHead);
            out.insert(out.end(), k.begin(), k.end());
        }
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::pwrite(fd_, out.data() + done, out.size() - done, off_t(end_ + done));
            if (n < 0 && errno == EINTR) continue;
            // A write of 0 bytes sets no errno, so it is reported as a full disk rather than
            // retried forever.
            if (n <= 0)
                return errnoError(n < 0 ? errno : ENOSPC, Err::WriteFailed, "the scratch file of a sort");
            done += std::size_t(n);
        }
        // The run is recorded and end_ moved only after the last byte is written, so a failed
        // write leaves no partial run for drain() to read.
        t.runs.push_back({end_, t.items.size()});
        t.spilledCount += t.items.size();
        end_ += out.size();
        t.items.clear();
        t.arena.clear();
        t.live = 0;
        t.recnoOrder = true;
    }
    // What stays allocated counts against the budget.
    bytes_ = 0;
    for (const TagKeys &t : tags_) bytes_ += t.arena.capacity() + t.items.capacity() * sizeof(Item);
    // clear() keeps the capacity of a vector. If it weren't released, the next add() would find
    // the budget still exceeded and spill a run of very few entries.
    if (bytes_ > budget_ / 2) {
        for (TagKeys &t : tags_) {
            t.arena.shrink_to_fit();
            t.items.shrink_to_fit();
        }
        bytes_ = 0;
    }
    return {};
}

Status KeySorter::drain(std::size_t tag, const Emit &emit)
{
    TagKeys &t = tags_[tag];
    sortItems(t);
    Status st;
    if (t.runs.empty()) {
        // The key passed to the callback is a view into memory that is released or overwritten
        // later, so it holds only during the call.
        for (const Item &i : t.items) {
            st = emit(keyOf(t, i), i.recno);
            if (!st) break;
        }
    } else {
        // A reader per spilled run, each with its own buffer; the entries in
        // memory are one more source.
        struct Source {
            // pos is the next file offset to read and left the number of entries still to come.
            // Runs lie back to back and fill() may read into the next one, so left alone marks the
            // end of a run.
            std::uint64_t pos = 0, left = 0;
            std::vector<char> buf;
            std::size_t at = 0;
            std::string key;
            std::uint32_t recno = 0;
        };
        std::vector<Source> src(t.runs.size());
        // Half the budget is shared among the runs plus one, within 64 KiB and 1 MiB: 8 MiB and 7
        // runs give 512 KiB each, while 127 runs would give 32 KiB and are raised to 64 KiB.
        const std::size_t bufSize =
            std::max<std::size_t>(64 << 10, std::min<std::size_t>(1 << 20, budget_ / (src.size() + 1) / 2));
        auto fill = [&](Source &s, std::size_t need) -> Status {
            // Keeps the unread tail and reads on behind it.
            s.buf.erase(s.buf.begin(), s.buf.begin() + std::ptrdiff_t(s.at));
            s.at = 0;
            const std::size_t have = s.buf.size();
            // An entry can outgrow the smallest buffer: a 65535-byte key with its head needs 65541
            // bytes, against 65536.
            s.buf.resize(std::max(bufSize, need));
            std::size_t got = have;
            while (got < s.buf.size()) {
                const ssize_t n = ::pread(fd_, s.buf.data() + got, s.buf.size() - got, off_t(s.pos));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return errnoError(errno, Err::ReadFailed, "the scratch file of a sort");
                if (n == 0) break;
                got += std::size_t(n);
                s.pos += std::uint64_t(n);
            }
            // Trimmed to what was really read, so that advance() can tell from the size that the
            // file ended early.
            s.buf.resize(got);
            return {};
        };
        auto advance = [&](Source &s) -> Result<bool> {
            if (s.left == 0) return false;
            if (s.buf.size() - s.at < kRunHead) XB_TRY(fill(s, kRunHead));
            if (s.buf.size() - s.at < kRunHead)
                return makeError(Err::ReadFailed, "the scratch file of a sort ends early");
            std::uint16_t len;
            std::memcpy(&s.recno, s.buf.data() + s.at, 4);
            std::memcpy(&len, s.buf.data() + s.at + 4, 2);
            // The head and the key may each be cut by the end of the buffer, hence a second fill.
            // It moves the entry to the front and resets s.at, so the offsets below are taken
            // afresh from s.at.
            if (s.buf.size() - s.at < kRunHead + len) XB_TRY(fill(s, kRunHead + len));
            if (s.buf.size() - s.at < kRunHead + len)
                return makeError(Err::ReadFailed, "the scratch file of a sort ends early");
            s.key.assign(s.buf.data() + s.at + kRunHead, len);
            s.at += kRunHead + len;
            --s.left;
            return true;
        };
        for (std::size_t i = 0; i < src.size(); ++i) {
            src[i].pos = t.runs[i].offset;
            src[i].left = t.runs[i].count;
        }
        // Heap of sources by their current entry; index src.size() is memory.
        std::size_t memAt = 0;
        auto entryOf = [&](std::size_t i) -> std::pair<std::string_view, std::uint32_t> {
            if (i == src.size()) return {keyOf(t, t.items[memAt]), t.items[memAt].recno};
            return {src[i].key, src[i].recno};
        };
        auto less = [&](std::size_t a, std::size_t b) {  // a after b: a min-heap
            const auto [ka, ra] = entryOf(a);
            const auto [kb, rb] = entryOf(b);
            // Equal keys from different runs are ordered by record number, the same tie rule
            // sortItems() uses within a run.
            const int c = compareKeys(ka, kb, t.pad);
            return c > 0 || (c == 0 && ra > rb);
        };
        std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(less)> heap(less);
        for (std::size_t i = 0; i < src.size() && st; ++i) {
            auto more = advance(src[i]);
            if (!more)
                st = more.error();
            else if (*more)
                heap.push(i);
        }
        if (st && !t.items.empty()) heap.push(src.size());
        while (st && !heap.empty()) {
            const std::size_t s = heap.top();
            // Popped before advance() changes the source's entry: the heap compares through the
            // indexes, so an entry must not change while its index is inside.
            heap.pop();
            if (s == src.size()) {
                st = emit(keyOf(t, t.items[memAt]), t.items[memAt].recno);
                if (st && ++memAt < t.items.size()) heap.push(s);
            } else {
                st = emit(src[s].key, src[s].recno);
                if (!st) break;
                auto more = advance(src[s]);
                if (!more)
                    st = more.error();
                else if (*more)
                    heap.push(s);
            }
        }
    }
    // spill() may have set bytes_ to 0 although shrink_to_fit() is free to keep memory, so the
    // capacity here can exceed the count; min() keeps the unsigned difference from wrapping.
    bytes_ -= std::min(bytes_, t.arena.capacity() + t.items.capacity() * sizeof(Item));
    const char pad = t.pad;
    // The tag is reset even when the callback or a read failed, so a drain can't be repeated. Only
    // the pad survives, ready for new entries.
    t = TagKeys();
    t.pad = pad;
    return st;
}

}  // namespace xbase
