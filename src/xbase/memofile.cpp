#include "xbase/memofile.h"

#include "xbase/bytes.h"

#include <cstring>
#include <vector>

namespace xbase {

using namespace bytes;

namespace {

constexpr std::uint64_t kHeaderLockOffset = 0x7FFFFFFE;

Error invalid(const std::filesystem::path &p, const std::string &what)
{
    return makeError(Err::MemoInvalid, p.string() + ": " + what);
}

}  // namespace

Status MemoFile::create(const std::filesystem::path &path, std::uint16_t blockSize, bool overwrite)
{
    if (blockSize == 0) blockSize = kDefaultBlockSize;
    auto f = File::open(path, overwrite ? File::Mode::CreateOrTruncate : File::Mode::CreateNew);
    if (!f) return f.error();
    const std::uint32_t first = (512 + blockSize - 1) / blockSize;
    std::vector<unsigned char> header(std::size_t(first) * blockSize, 0);
    putBe32(header.data(), first);
    header[6] = static_cast<unsigned char>(blockSize >> 8);
    header[7] = static_cast<unsigned char>(blockSize);
    return (*f)->writeAt(0, header.data(), header.size());
}

Result<std::unique_ptr<MemoFile>> MemoFile::open(const std::filesystem::path &path, bool writable,
                                                 bool shared)
{
    auto f = File::open(path, writable ? File::Mode::ReadWrite : File::Mode::ReadOnly);
    if (!f) {
        if (f.error().code == Err::FileNotFound) return invalid(path, "missing");
        return f.error();
    }
    std::unique_ptr<MemoFile> m(new MemoFile());
    m->file_ = std::move(*f);
    m->shared_ = shared;
    unsigned char h[8];
    if (!m->file_->readAt(0, h, sizeof h)) return invalid(path, "header is short");
    const std::uint16_t bs = static_cast<std::uint16_t>((h[6] << 8) | h[7]);
    if (bs == 0) return invalid(path, "block size is 0");
    m->blockSize_ = bs;
    auto size = m->file_->size();
    if (!size) return size.error();
    if (*size < 512) return invalid(path, "header is short");
    const std::uint32_t next = be32(h);
    if (next < m->firstBlock()) return invalid(path, "next free block lies inside the header");
    m->cachedNextFree_ = next;
    return m;
}

Result<std::uint32_t> MemoFile::nextFree() const
{
    if (!shared_ && cachedNextFree_) return cachedNextFree_;
    unsigned char h[4];
    XB_TRY(file_->readAt(0, h, sizeof h));
    const std::uint32_t next = be32(h);
    if (next < firstBlock()) return invalid(path(), "next free block lies inside the header");
    cachedNextFree_ = next;
    return next;
}

Status MemoFile::writeHeader(std::uint32_t nextFree)
{
    unsigned char h[4];
    putBe32(h, nextFree);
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

Status MemoFile::check(std::uint32_t block) const
{
    if (block == 0) return {};
    if (block < firstBlock()) return invalid(path(), "block " + std::to_string(block) + " lies inside the header");
    auto size = file_->size();
    if (!size) return size.error();
    const std::uint64_t at = std::uint64_t(block) * blockSize_;
    if (at + 8 > *size) return invalid(path(), "block " + std::to_string(block) + " lies past the end of the file");
    unsigned char h[8];
    XB_TRY(file_->readAt(at, h, sizeof h));
    const std::uint32_t len = be32(h + 4);
    if (at + 8 + len > *size)
        return invalid(path(), "value at block " + std::to_string(block) + " runs past the end of the file");
    return {};
}

Result<std::string> MemoFile::read(std::uint32_t block, std::uint32_t *type) const
{
    if (block == 0) {
        if (type) *type = kTypeText;
        return std::string();
    }
    XB_TRY(check(block));
    const std::uint64_t at = std::uint64_t(block) * blockSize_;
    unsigned char h[8];
    XB_TRY(file_->readAt(at, h, sizeof h));
    if (type) *type = be32(h);
    const std::uint32_t len = be32(h + 4);
    std::string data(len, '\0');
    if (len) XB_TRY(file_->readAt(at + 8, data.data(), len));
    return data;
}

Result<std::uint32_t> MemoFile::write(std::uint32_t oldBlock, std::string_view data, std::uint32_t type)
{
    if (data.empty()) return std::uint32_t(0);
    if (data.size() > 0x7FFFFFF0u) return makeError(Err::InvalidArgument, "memo value too large");
    const std::uint64_t need = 8 + data.size();
    const std::uint64_t blocks = (need + blockSize_ - 1) / blockSize_;
    std::vector<unsigned char> buf(std::size_t(blocks * blockSize_), 0);
    putBe32(buf.data(), type);
    putBe32(buf.data() + 4, static_cast<std::uint32_t>(data.size()));
    std::memcpy(buf.data() + 8, data.data(), data.size());

    // In place when the new value fits the blocks of the old one.
    if (oldBlock >= firstBlock() && check(oldBlock)) {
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

    XB_TRY(lockHeader());
    struct Unlock {
        MemoFile *m;
        ~Unlock() { m->unlockHeader(); }
    } unlock{this};
    auto next = nextFree();
    if (!next) return next.error();
    const std::uint64_t newNext = std::uint64_t(*next) + blocks;
    if (newNext > 0xFFFFFFFFull || newNext * blockSize_ > 0xFFFFFFFFull)
        return makeError(Err::DiskFull, path().string() + ": memo file would exceed 4 GB");
    // Data first, then the header: a crash in between leaves only unused bytes
    // past the next-free pointer.
    XB_TRY(file_->writeAt(std::uint64_t(*next) * blockSize_, buf.data(), buf.size()));
    XB_TRY(writeHeader(static_cast<std::uint32_t>(newNext)));
    return *next;
}

Status MemoFile::reset()
{
    XB_TRY(lockHeader());
    struct Unlock {
        MemoFile *m;
        ~Unlock() { m->unlockHeader(); }
    } unlock{this};
    XB_TRY(writeHeader(firstBlock()));
    return file_->truncate(std::uint64_t(firstBlock()) * blockSize_);
}

}  // namespace xbase
