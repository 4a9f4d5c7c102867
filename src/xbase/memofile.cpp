/*
 * Stores and fetches variable-length values in block-addressed memo files of three formats. A
 * write builds the value's whole block image in memory and either lays it over the blocks of the
 * value it replaces or appends it at the next-free pointer; buffered appends gather in tail_ and
 * reach the file through flushTail(). Reads look in tail_ first, then in a window of the file,
 * then in the file itself, while dBase values go through readDbt(). In exclusive use of an .fpt
 * file the pointer on disk lags behind the cached one until flush(), sync() or the destructor
 * writes it.
 */
#include "xbase/memofile.h"

#include "xbase/bytes.h"

#include <cstring>
#include <vector>

namespace xbase {

using namespace bytes;

namespace {

// One byte at this offset stands for the next-free pointer: shared writers hold it exclusively
// while they read and advance the pointer. All of them have to lock the same byte, or two could be
// given the same blocks.
constexpr std::uint64_t kHeaderLockOffset = 0x7FFFFFFE;

Error invalid(const std::filesystem::path &p, const std::string &what)
{
    return makeError(Err::MemoInvalid, p.string() + ": " + what);
}

}  // namespace

// Writes only a header, zero-filled except for the next-free pointer and what the format records
// about itself. A block size of 0 becomes the default, and the dBase formats get 512 whatever was
// asked.
Status MemoFile::create(const std::filesystem::path &path, std::uint16_t blockSize, bool overwrite,
                        Format format)
{
    if (blockSize == 0) blockSize = kDefaultBlockSize;
    if (format != Format::Fpt) blockSize = 512;
    auto f = File::open(path, overwrite ? File::Mode::CreateOrTruncate : File::Mode::CreateNew);
    if (!f) return f.error();
    // The header takes 512 bytes rounded up to whole blocks: with 64-byte blocks the first value
    // goes to block 8, with 1024-byte blocks (512 + 1023) / 1024 gives block 1 and a header area
    // of 1024 bytes.
    const std::uint32_t first = (512 + blockSize - 1) / blockSize;
    std::vector<unsigned char> header(std::size_t(first) * blockSize, 0);
    if (format == Format::Fpt) {
        putBe32(header.data(), first);
        header[6] = static_cast<unsigned char>(blockSize >> 8);
        header[7] = static_cast<unsigned char>(blockSize);
    } else {
        putLe32(header.data(), first);
        if (format == Format::Dbt3) header[16] = 0x03;  // dBase III's version byte
        if (format == Format::Dbt4) putLe16(header.data() + 20, blockSize);
    }
    return (*f)->writeAt(0, header.data(), header.size());
}

Result<std::unique_ptr<MemoFile>> MemoFile::open(const std::filesystem::path &path, bool writable,
                                                 bool shared, Format format)
{
    auto f = File::open(path, writable ? File::Mode::ReadWrite : File::Mode::ReadOnly);
    if (!f) {
        if (f.error().code == Err::FileNotFound) return invalid(path, "missing");
        return f.error();
    }
    std::unique_ptr<MemoFile> m(new MemoFile());
    m->file_ = std::move(*f);
    m->shared_ = shared;
    m->format_ = format;
    unsigned char h[22] = {};
    if (!m->file_->readAt(0, h, sizeof h)) return invalid(path, "header is short");
    std::uint16_t bs = static_cast<std::uint16_t>((h[6] << 8) | h[7]);
    if (format == Format::Dbt3) bs = 512;
    if (format == Format::Dbt4) {
        bs = le16(h + 20);
        if (bs == 0) bs = 512;
    }
    if (bs == 0) return invalid(path, "block size is 0");
    m->blockSize_ = bs;
    auto size = m->file_->size();
    if (!size) return size.error();
    if (*size < 512) return invalid(path, "header is short");
    std::uint32_t next = m->headerNext(h);
    if (format != Format::Fpt && next < m->firstBlock()) {
        // dBase writers are loose about the header: appends go to the end of the file.
        next = static_cast<std::uint32_t>((*size + bs - 1) / bs);
    }
    if (next < m->firstBlock()) return invalid(path, "next free block lies inside the header");
    if (writable && !shared && format == Format::Fpt) {
        // Values written after the header last went out lie past its pointer:
        // new ones go after them.
        const std::uint64_t end = (*size + bs - 1) / bs;
        // With 64-byte blocks, a header pointing at block 20 and a file of 1,500 bytes, end is
        // (1500 + 63) / 64 = 24 and appends start there. A shared open leaves the pointer alone,
        // because another process may be moving it.
        if (end > next && end <= 0xFFFFFFFFull) next = static_cast<std::uint32_t>(end);
    }
    m->cachedNextFree_ = next;
    return m;
}

// A failure to write what is held back is dropped here, as a destructor cannot report it; a caller
// that needs to know calls flush() or sync() first.
MemoFile::~MemoFile()
{
    if (file_ && file_->writable()) (void)flush();
}

// Const because read-side methods such as check() call it to bring the file up to date. tail_ is
// emptied only after the write succeeds, so a failed attempt keeps the values for the next one.
// The header pointer is left to flush().
Status MemoFile::flushTail() const
{
    if (tail_.empty()) return {};
    window_.clear();  // what it held of those blocks was read before they were written
    XB_TRY(file_->writeAt(std::uint64_t(tailBlock_) * blockSize_, tail_.data(), tail_.size()));
    tail_.clear();
    return {};
}

// Values go out before the pointer that covers them; the other order could leave a header counting
// blocks that were not written. headerDirty_ stays set when the header write fails, so the next
// flush tries again.
Status MemoFile::flush()
{
    XB_TRY(flushTail());
    if (headerDirty_) {
        XB_TRY(writeHeader(cachedNextFree_));
        headerDirty_ = false;
    }
    return {};
}

Status MemoFile::sync()
{
    XB_TRY(flush());
    return file_->sync();
}

Status MemoFile::createLike(const std::filesystem::path &path) const
{
    const std::size_t headerBytes = std::size_t(firstBlock()) * blockSize_;
    std::string header(headerBytes, '\0');
    auto n = file_->readSomeAt(0, header.data(), header.size());
    if (!n) return n.error();
    auto f = File::open(path, File::Mode::CreateOrTruncate);
    if (!f) return f.error();
    if (format_ == Format::Fpt)
        putBe32(header.data(), firstBlock());
    else
        putLe32(header.data(), firstBlock());
    return (*f)->writeAt(0, header.data(), header.size());
}

std::uint32_t MemoFile::headerNext(const unsigned char *h) const
{
    return format_ == Format::Fpt ? be32(h) : le32(h);
}

// Exclusive use answers from the cache, which may be ahead of the header on disk; 0 there means it
// was not read yet. Shared use reads the header on each call, so a caller that goes on to advance
// the pointer has to hold lockHeader() around both steps, as write() does.
Result<std::uint32_t> MemoFile::nextFree() const
{
    if (!shared_ && cachedNextFree_) return cachedNextFree_;
    unsigned char h[4];
    XB_TRY(file_->readAt(0, h, sizeof h));
    const std::uint32_t next = headerNext(h);
    if (next < firstBlock()) return invalid(path(), "next free block lies inside the header");
    cachedNextFree_ = next;
    return next;
}

Status MemoFile::writeHeader(std::uint32_t nextFree)
{
    unsigned char h[4];
    if (format_ == Format::Fpt)
        putBe32(h, nextFree);
    else
        putLe32(h, nextFree);
    XB_TRY(file_->writeAt(0, h, sizeof h));
    cachedNextFree_ = nextFree;
    return {};
}

Status MemoFile::lockHeader()
{
    if (!shared_) return {};
    return file_->lockWait(kHeaderLockOffset, 1, File::LockKind::Exclusive);
}

void MemoFile::unlockHeader()
{
    if (shared_) (void)file_->unlock(kHeaderLockOffset, 1);
}

Result<std::optional<std::vector<std::uint32_t>>> MemoFile::valueStarts() const
{
    using Starts = std::optional<std::vector<std::uint32_t>>;
    if (format_ != Format::Fpt) return Starts();
    XB_TRY(flushTail());
    auto next = nextFree();
    if (!next) return next.error();
    std::vector<std::uint32_t> starts;
    std::vector<unsigned char> chunk;
    std::uint64_t chunkAt = 0;
    const std::uint64_t end = std::uint64_t(*next) * blockSize_;
    for (std::uint64_t at = std::uint64_t(firstBlock()) * blockSize_; at < end;) {
        if (at < chunkAt || at + 8 > chunkAt + chunk.size()) {
            chunkAt = at;
            chunk.resize(std::size_t(std::min<std::uint64_t>(std::uint64_t(1) << 20, end - at)));
            if (chunk.size() < 8) return Starts();
            XB_TRY(file_->readAt(at, chunk.data(), chunk.size()));
        }
        const std::uint64_t len = be32(chunk.data() + (at - chunkAt) + 4);
        starts.push_back(static_cast<std::uint32_t>(at / blockSize_));
        // A length of 100 in 64-byte blocks gives (8 + 100 + 63) / 64 = 2 blocks, so the next
        // header is looked for 128 bytes on.
        at += (8 + len + blockSize_ - 1) / blockSize_ * blockSize_;
        if (at > end) return Starts();
    }
    return Starts(std::move(starts));
}

// Block 0 means no value and passes. The tail is flushed first because the limits are taken from
// the size of the file. dBase III values carry no length, so only their start can be tested.
Status MemoFile::check(std::uint32_t block) const
{
    if (block == 0) return {};
    if (block < firstBlock())
        return invalid(path(), "block " + std::to_string(block) + " lies inside the header");
    XB_TRY(flushTail());
    auto size = file_->size();
    if (!size) return size.error();
    const std::uint64_t at = std::uint64_t(block) * blockSize_;
    if (format_ == Format::Dbt3) {
        if (at >= *size)
            return invalid(path(), "block " + std::to_string(block) + " lies past the end of the file");
        return {};
    }
    if (at + 8 > *size)
        return invalid(path(), "block " + std::to_string(block) + " lies past the end of the file");
    unsigned char h[8];
    XB_TRY(file_->readAt(at, h, sizeof h));
    std::uint64_t len = be32(h + 4);
    if (format_ == Format::Dbt4) {
        if (!(h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00)) return {};  // read as dBase III
        // The dBase IV length counts its own 8 header bytes: 108 stands for 100 bytes of data, and
        // anything under 8 counts as empty instead of wrapping around.
        len = le32(h + 4) < 8 ? 0 : le32(h + 4) - 8;
    }
    if (at + 8 + len > *size)
        return invalid(path(), "value at block " + std::to_string(block) + " runs past the end of the file");
    return {};
}

// dBase memo values: dBase IV's with a block header and length, dBase III's
// (and dBase IV blocks written without a header) up to the first 0x1A.
Result<std::string> MemoFile::readDbt(std::uint32_t block) const
{
    XB_TRY(flushTail());
    const std::uint64_t at = std::uint64_t(block) * blockSize_;
    if (format_ == Format::Dbt4) {
        unsigned char h[8];
        XB_TRY(file_->readAt(at, h, sizeof h));
        if (h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
            const std::uint32_t len = le32(h + 4) < 8 ? 0 : le32(h + 4) - 8;
            std::string data(len, '\0');
            if (len) XB_TRY(file_->readAt(at + 8, data.data(), len));
            // Writers that end the text with the dBase III end marks count them in the length too.
            while (!data.empty() && data.back() == '\x1A') data.pop_back();
            return data;
        }
    }
    std::string data;
    char buf[512];
    for (std::uint64_t pos = at;;) {
        auto n = file_->readSomeAt(pos, buf, sizeof buf);
        if (!n) return n.error();
        if (*n == 0) return data;  // the end of the file ends the value
        const std::string_view chunk(buf, *n);
        const std::size_t end = chunk.find('\x1A');
        if (end != std::string_view::npos) return data.append(chunk.substr(0, end));
        data.append(chunk);
        pos += *n;
        if (data.size() > 0x7FFFFFF0u)
            return invalid(path(), "value at block " + std::to_string(block) + " has no end mark");
    }
}

Result<std::string> MemoFile::read(std::uint32_t block, std::uint32_t *type) const
{
    if (block == 0) {
        if (type) *type = kTypeText;
        return std::string();
    }
    if (format_ != Format::Fpt) {
        XB_TRY(check(block));
        if (type) *type = kTypeText;
        return readDbt(block);
    }
    if (block < firstBlock())
        return invalid(path(), "block " + std::to_string(block) + " lies inside the header");
    // Values still waiting in tail_ are not in the file yet. With tailBlock_ 40 and 64-byte
    // blocks, block 42 starts at offset 128 of the tail.
    if (inTail(block)) {
        const std::size_t at = std::size_t(block - tailBlock_) * blockSize_;
        if (at + 8 > tail_.size())
            return invalid(path(), "block " + std::to_string(block) + " lies past the end of the file");
        const auto *h = reinterpret_cast<const unsigned char *>(tail_.data() + at);
        if (type) *type = be32(h);
        const std::uint32_t len = be32(h + 4);
        if (at + 8 + len > tail_.size())
            return invalid(path(),
                           "value at block " + std::to_string(block) + " runs past the end of the file");
        return tail_.substr(at + 8, len);
    }
    const std::uint64_t at = std::uint64_t(block) * blockSize_;
    // Exclusive use: values are read through a window of the file, as the
    // values of neighbouring records lie side by side (a scan, a report pass);
    // nobody else writes, and our own writes close the window.
    if (!shared_) {
        constexpr std::size_t kWindow = 64 * 1024;
        // write() and reset() raise changes_, and flushTail() empties the window, so bytes from
        // before a write are not served. The 8-byte header must lie inside for the length to be
        // read.
        const bool inWindow = windowChanges_ == changes_ && !window_.empty() && at >= windowAt_ &&
                              at + 8 <= windowAt_ + window_.size();
        if (!inWindow) {
            window_.resize(kWindow);
            auto n = file_->readSomeAt(at, window_.data(), window_.size());
            if (!n) {
                window_.clear();
                return n.error();
            }
            window_.resize(*n);
            windowAt_ = at;
            windowChanges_ = changes_;
        }
        const std::size_t off = std::size_t(at - windowAt_);
        if (off + 8 <= window_.size()) {
            const auto *h = reinterpret_cast<const unsigned char *>(window_.data() + off);
            const std::uint32_t len = be32(h + 4);
            // In a window of 65,536 bytes, a header at offset 65,000 with a length of 1,000 would
            // need 66,008, so that value is read by the code below and the window stays for its
            // neighbours.
            if (off + 8 + std::size_t(len) <= window_.size()) {
                if (type) *type = be32(h);
                return window_.substr(off + 8, len);
            }
        }
        // A value longer than the window holds: read on its own below.
    }
    // One read for the block header and (most often) the whole value; a value
    // that goes on is read in a second. A short read is the end of the file.
    char head[512];
    auto n = file_->readSomeAt(at, head, sizeof head);
    if (!n) return n.error();
    if (*n < 8) return invalid(path(), "block " + std::to_string(block) + " lies past the end of the file");
    const auto *h = reinterpret_cast<const unsigned char *>(head);
    if (type) *type = be32(h);
    const std::uint32_t len = be32(h + 4);
    // The first read holds up to 504 bytes of data after the 8-byte header: a 600-byte value takes
    // 504 from it and the remaining 96 from the second read, which starts 512 bytes after the
    // block.
    const std::size_t inHead = std::min<std::size_t>(len, *n - 8);
    std::string data(head + 8, inHead);
    if (inHead < len) {
        // A long value: its length is held to the file before anything is allocated.
        auto size = file_->size();
        if (!size) return size.error();
        if (at + 8 + len > *size)
            return invalid(path(),
                           "value at block " + std::to_string(block) + " runs past the end of the file");
        data.resize(len);
        auto more = file_->readSomeAt(at + *n, data.data() + inHead, len - inHead);
        if (!more) return more.error();
        if (*more != len - inHead)
            return invalid(path(),
                           "value at block " + std::to_string(block) + " runs past the end of the file");
    }
    return data;
}

// Returns where the value now lives, which may differ from oldBlock, so the caller has to store
// the result in its record. changes_ goes up before anything else, so cached copies are dropped
// even when the write fails or the data is empty.
Result<std::uint32_t> MemoFile::write(std::uint32_t oldBlock, std::string_view data, std::uint32_t type)
{
    ++changes_;
    if (data.empty()) return std::uint32_t(0);
    if (data.size() > 0x7FFFFFF0u) return makeError(Err::InvalidArgument, "memo value too large");
    // dBase III: the text and two end marks; dBase IV: its block header first.
    const std::size_t head = format_ == Format::Dbt3 ? 0 : 8;
    const std::size_t tail = format_ == Format::Dbt3 ? 2 : 0;
    const std::uint64_t need = head + data.size() + tail;
    const std::uint64_t blocks = (need + blockSize_ - 1) / blockSize_;
    std::vector<unsigned char> buf(std::size_t(blocks * blockSize_), 0);
    if (format_ == Format::Fpt) {
        putBe32(buf.data(), type);
        putBe32(buf.data() + 4, static_cast<std::uint32_t>(data.size()));
    } else if (format_ == Format::Dbt4) {
        const unsigned char mark[4] = {0xFF, 0xFF, 0x08, 0x00};
        std::memcpy(buf.data(), mark, 4);
        putLe32(buf.data() + 4, static_cast<std::uint32_t>(data.size() + 8));
    }
    std::memcpy(buf.data() + head, data.data(), data.size());
    if (tail) buf[head + data.size()] = buf[head + data.size() + 1] = 0x1A;

    // In place when the new value fits the blocks of the old one (.fpt only:
    // a dBase value's length is not always known).
    if (format_ == Format::Fpt && inTail(oldBlock)) {
        const std::size_t at = std::size_t(oldBlock - tailBlock_) * blockSize_;
        if (at + 8 <= tail_.size()) {
            const auto *h = reinterpret_cast<const unsigned char *>(tail_.data() + at);
            // The room of the old value comes from its present length: 50 bytes fill one 64-byte
            // block, so up to 56 bytes can take their place. A value that was once longer and
            // shrank in place no longer counts its former blocks.
            const std::uint64_t oldBlocks = (8 + std::uint64_t(be32(h + 4)) + blockSize_ - 1) / blockSize_;
            if (blocks <= oldBlocks && at + need <= tail_.size()) {
                std::memcpy(tail_.data() + at, buf.data(), std::size_t(need));
                return oldBlock;
            }
        }
    } else if (format_ == Format::Fpt && oldBlock >= firstBlock() && check(oldBlock)) {
        unsigned char h[8];
        const std::uint64_t at = std::uint64_t(oldBlock) * blockSize_;
        if (file_->readAt(at, h, sizeof h)) {
            const std::uint64_t oldBlocks = (8 + std::uint64_t(be32(h + 4)) + blockSize_ - 1) / blockSize_;
            if (blocks <= oldBlocks) {
                XB_TRY(file_->writeAt(at, buf.data(), std::size_t(need)));
                return oldBlock;
            }
        }
    }

    // Held from reading the pointer until the new one is stored; the local guard releases it on
    // each return below.
    XB_TRY(lockHeader());
    struct Unlock {
        MemoFile *m;
        ~Unlock() { m->unlockHeader(); }
    } unlock{this};
    auto next = nextFree();
    if (!next) return next.error();
    const std::uint64_t newNext = std::uint64_t(*next) + blocks;
    // Two limits: block numbers have 32 bits, and the file stays under 4 GB. With 64-byte blocks
    // the second is met first, at block 67,108,864.
    if (newNext > 0xFFFFFFFFull || newNext * blockSize_ > 0xFFFFFFFFull)
        return makeError(Err::DiskFull, path().string() + ": memo file would exceed 4 GB");
    if (buffered_ && format_ == Format::Fpt) {
        if (tail_.empty()) tailBlock_ = *next;
        tail_.append(reinterpret_cast<const char *>(buf.data()), buf.size());
        cachedNextFree_ = static_cast<std::uint32_t>(newNext);
        headerDirty_ = true;
        if (tail_.size() >= (std::size_t(1) << 20)) XB_TRY(flushTail());
        return *next;
    }
    // Data first, then the header: a crash in between leaves only unused bytes
    // past the next-free pointer. Exclusive use holds the header back.
    XB_TRY(file_->writeAt(std::uint64_t(*next) * blockSize_, buf.data(), buf.size()));
    if (!shared_ && format_ == Format::Fpt) {
        cachedNextFree_ = static_cast<std::uint32_t>(newNext);
        headerDirty_ = true;
        return *next;
    }
    XB_TRY(writeHeader(static_cast<std::uint32_t>(newNext)));
    return *next;
}

Status MemoFile::reset()
{
    ++changes_;
    // Held values and the pending pointer are dropped first, or a later flush would write them
    // back behind the emptied header.
    tail_.clear();
    headerDirty_ = false;
    XB_TRY(lockHeader());
    struct Unlock {
        MemoFile *m;
        ~Unlock() { m->unlockHeader(); }
    } unlock{this};
    // The pointer goes back before the file is cut: if the cut fails, the old values merely lie
    // past the pointer.
    XB_TRY(writeHeader(firstBlock()));
    return file_->truncate(std::uint64_t(firstBlock()) * blockSize_);
}

}  // namespace xbase
