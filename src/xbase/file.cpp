/*
 * Gives positioned reads, writes and byte-range locks over one POSIX descriptor, so that no call
 * depends on a file position left behind by another. File::open() makes the object, the other
 * methods work on the descriptor it stored, and the destructor closes it. Failures of system calls
 * pass through errnoError(), which turns errno into an engine error with the path in its text.
 * writeFileAtomically() is built on the class: it writes a temporary file, syncs it, closes it and
 * only then renames it.
 */
#include "xbase/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace xbase {

// The fallback serves every errno outside the groups below, so the caller picks it by operation:
// EIO becomes ReadFailed from a read and WriteFailed from a write.
Error errnoError(int err, Err fallback, const std::string &detail)
{
    Err code = fallback;
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            code = Err::FileNotFound;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
            code = Err::AccessDenied;
            break;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            code = Err::DiskFull;
            break;
        case EEXIST:
            code = Err::FileExists;
            break;
        default:
            break;
    }
    return makeError(code, detail + ": " + std::strerror(err));
}

File::~File()
{
    if (fd_ >= 0) ::close(fd_);
}

Result<std::shared_ptr<File>> File::open(const std::filesystem::path &path, Mode mode)
{
    // Without O_CLOEXEC a program started by exec would inherit the descriptor, and with it a
    // share in the open file description that owns the locks.
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::ReadOnly:
            flags |= O_RDONLY;
            break;
        case Mode::ReadWrite:
            flags |= O_RDWR;
            break;
        case Mode::CreateNew:
            // O_EXCL makes the check for an existing file and the creation one step; a file
            // already there gives EEXIST, which becomes FileExists.
            flags |= O_RDWR | O_CREAT | O_EXCL;
            break;
        case Mode::CreateOrTruncate:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EISDIR) return makeError(Err::NotATable, path.string() + " is a folder");
    if (fd < 0) return errnoError(errno, Err::ReadFailed, path.string());
    struct stat st;
    // Opening a folder for writing fails with EISDIR above, but read-only it succeeds, so the type
    // is checked again on the descriptor.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return makeError(Err::NotATable, path.string() + " is a folder");
    }
    // The constructor is private, which rules out std::make_shared here.
    std::shared_ptr<File> f(new File());
    f->fd_ = fd;
    f->writable_ = mode != Mode::ReadOnly;
    f->path_ = path;
    return f;
}

Result<std::size_t> File::readSomeAt(std::uint64_t offset, void *buf, std::size_t n) const
{
    std::size_t done = 0;
    auto *p = static_cast<char *>(buf);
    while (done < n) {
        const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errnoError(errno, Err::ReadFailed, path_.string());
        }
        // End of file is no error here, just a short count. Asking for 10 bytes at offset 95 of a
        // 100-byte file reads 5, then 0, and returns 5; readAt() turns that into EndOfFile.
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

Status File::readAt(std::uint64_t offset, void *buf, std::size_t n) const
{
    auto r = readSomeAt(offset, buf, n);
    if (!r) return r.error();
    if (*r != n) return makeError(Err::EndOfFile, path_.string());
    return {};
}

Status File::writeAt(std::uint64_t offset, const void *buf, std::size_t n)
{
    // Checked first so that the caller gets ReadOnly; pwrite would fail with EBADF, which maps to
    // the fallback WriteFailed.
    if (!writable_) return makeError(Err::ReadOnly, path_.string());
    std::size_t done = 0;
    const auto *p = static_cast<const char *>(buf);
    // pwrite may take fewer bytes than asked, so the rest is sent again from where it stopped. An
    // error midway leaves the earlier bytes written.
    while (done < n) {
        const ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errnoError(errno, Err::WriteFailed, path_.string());
        }
        done += static_cast<std::size_t>(r);
    }
    return {};
}

Result<std::uint64_t> File::size() const
{
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errnoError(errno, Err::ReadFailed, path_.string());
    return static_cast<std::uint64_t>(st.st_size);
}

Status File::truncate(std::uint64_t size)
{
    if (!writable_) return makeError(Err::ReadOnly, path_.string());
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        return errnoError(errno, Err::WriteFailed, path_.string());
    return {};
}

Status File::sync()
{
    // fdatasync flushes the data and the metadata needed to read it back, such as a new size, but
    // not the timestamps.
    if (::fdatasync(fd_) != 0) return errnoError(errno, Err::WriteFailed, path_.string());
    return {};
}

namespace {

// One fcntl lock call on a byte range; false when it would block (non-waiting).
Result<bool> lockCall(int fd, int cmd, short type, std::uint64_t offset, std::uint64_t length,
                      const std::filesystem::path &path)
{
    struct flock fl;
    // Zeroing also clears l_pid, which must be 0 for the open-file-description lock commands.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    // To fcntl a length of 0 means up to the end of the file, however far it grows.
    fl.l_len = static_cast<off_t>(length);
    while (::fcntl(fd, cmd, &fl) != 0) {
        if (errno == EINTR) continue;
        // Only a non-waiting request for a lock may report a conflict as false; for a waiting call
        // or an unlock the same errno is an error.
        if (cmd == F_OFD_SETLK && type != F_UNLCK && (errno == EAGAIN || errno == EACCES)) return false;
        return errnoError(errno, Err::AccessDenied, path.string() + " (lock)");
    }
    return true;
}

}  // namespace

// A shared lock needs read access and an exclusive one write access; a file
// opened read-only can only take shared locks.
Result<bool> File::tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind)
{
    const short type = (kind == LockKind::Exclusive && writable_) ? F_WRLCK : F_RDLCK;
    return lockCall(fd_, F_OFD_SETLK, type, offset, length, path_);
}

Status File::lockWait(std::uint64_t offset, std::uint64_t length, LockKind kind)
{
    const short type = (kind == LockKind::Exclusive && writable_) ? F_WRLCK : F_RDLCK;
    // lockCall() returns false only for F_OFD_SETLK, so with the waiting command a result without
    // an error means the lock is held.
    auto r = lockCall(fd_, F_OFD_SETLKW, type, offset, length, path_);
    if (!r) return r.error();
    return {};
}

Status File::unlock(std::uint64_t offset, std::uint64_t length)
{
    auto r = lockCall(fd_, F_OFD_SETLK, F_UNLCK, offset, length, path_);
    if (!r) return r.error();
    return {};
}

Status writeFileAtomically(const std::filesystem::path &path, const std::string &bytes)
{
    std::filesystem::path tmp = path;
    // The temporary file lies in the target's folder because rename replaces a file in one step
    // only within a file system. The process id keeps two processes off each other's file.
    tmp += ".tmp" + std::to_string(::getpid());
    {
        auto f = File::open(tmp, File::Mode::CreateOrTruncate);
        if (!f) return f.error();
        if (auto st = (*f)->writeAt(0, bytes.data(), bytes.size()); !st) {
            std::filesystem::remove(tmp);
            return st;
        }
        // Synced before the rename; otherwise a crash could leave the final name on a file whose
        // data never reached the disk.
        if (auto st = (*f)->sync(); !st) {
            std::filesystem::remove(tmp);
            return st;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp);
        return makeError(Err::WriteFailed, path.string() + ": " + ec.message());
    }
    return {};
}

}  // namespace xbase
