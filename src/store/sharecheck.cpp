/*
 * Finds out whether record locks in a folder really work between programs. judgeMount reads the
 * mount table and condemns file systems and options known to keep locks local; it touches nothing
 * in the folder. checkShare starts from that verdict and, if it is good, tests in practice: it
 * locks one byte of a scratch file and forks a child that tries to lock the same byte. Only a
 * refusal to the child shows that the lock is honoured. Problem and remedy travel in the
 * ShareCheck, which message() turns into text for the user.
 */
#include "store/sharecheck.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <cerrno>
#include <cstring>

#include "xbase/file.h"

namespace store {

namespace fs = std::filesystem;

QString ShareCheck::message(const fs::path &folder) const
{
    if (honoured) return {};
    return QStringLiteral(
               "The data folder %1 does not honour record locks between programs; two people "
               "editing at once can overwrite each other's work.\n\n%2\n\n%3")
        .arg(QString::fromStdString(folder.string()), problem, fix);
}

namespace {

// The octal escapes of the mount table (\040 for a blank, …).
QString unescape(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Three octal digits become one character: \040 is 32, a blank. The index skips the
        // digits, and the loop's own step skips the backslash. A backslash not followed by a valid
        // number stays as it is.
        if (s[i] == QLatin1Char('\\') && i + 3 < s.size() && s.mid(i + 1, 3).toInt(nullptr, 8) > 0) {
            out += QChar(s.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool within(const QString &path, const QString &mount)
{
    if (mount == QLatin1String("/")) return true;
    // The added slash keeps a mount at /data from claiming /database.
    return path == mount || path.startsWith(mount + QLatin1Char('/'));
}

// A record lock's byte, as the tables use them (beyond the end of any file).
constexpr std::uint64_t kProbeByte = 0x7FFFFFFE - 1;

// In the child: open the file afresh and try the byte; 0 refused, 1 granted, 2 failed.
[[noreturn]] void probeInChild(const char *path)
{
    // The file must be opened anew: a descriptor inherited through fork shares the parent's open
    // file description, and an OFD lock does not conflict with itself there. Leaving by _exit
    // avoids running the parent's exit handlers and flushing its buffers a second time.
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) ::_exit(2);
    struct flock fl;
    // Zeroing also sets l_pid to 0, which the kernel demands for OFD locks.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(kProbeByte);
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) ::_exit(1);
    ::_exit(errno == EAGAIN || errno == EACCES ? 0 : 2);
}

}  // namespace

ShareCheck judgeMount(const fs::path &folder, const fs::path &mounts)
{
    ShareCheck c;
    std::error_code ec;
    // Symbolic links are resolved first, because the mount table lists real paths.
    const QString path = QString::fromStdString(fs::weakly_canonical(fs::absolute(folder, ec), ec).string());
    QFile f(QString::fromStdString(mounts.string()));
    if (!f.open(QIODevice::ReadOnly)) return c;
    QStringList options;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The fields used are the mount point, the type and the options, at positions 1 to 3;
        // shorter lines, such as the empty one at the end, are skipped.
        if (parts.size() < 4) continue;
        // The deepest mount point containing the folder is kept: for /srv/office/data,
        // "/srv/office" (11 characters) beats "/" (1) in whichever order they are listed. Between
        // equal ones the later line replaces the earlier.
        const QString point = unescape(parts[1]);
        // The last matching line wins: a later mount covers an earlier one.
        if (within(path, point) && point.size() >= c.mountPoint.size()) {
            c.mountPoint = point;
            c.fileSystem = parts[2];
            options = parts[3].split(QLatin1Char(','));
        }
    }
    const QString type = c.fileSystem;
    if ((type == QLatin1String("cifs") || type == QLatin1String("smb3")) &&
        options.contains(QLatin1String("nobrl"))) {
        c.honoured = false;
        c.problem = QStringLiteral(
                        "The share at %1 is mounted with the option nobrl: record locks are kept on "
                        "this computer only and never reach the server.")
                        .arg(c.mountPoint);
        c.fix = QStringLiteral(
            "Mount it without nobrl (in /etc/fstab or the mount command), then start "
            "Curavel again on every computer.");
    } else if (type.startsWith(QLatin1String("nfs"))) {
        // Any one of these options is enough; the message then quotes just those that were found.
        const bool local = options.contains(QLatin1String("local_lock=all")) ||
                           options.contains(QLatin1String("local_lock=posix")) ||
                           options.contains(QLatin1String("nolock"));
        if (local) {
            c.honoured = false;
            c.problem =
                QStringLiteral(
                    "The NFS share at %1 is mounted with local locks (%2): record locks are "
                    "kept on this computer only.")
                    .arg(c.mountPoint,
                         options.filter(QRegularExpression(QStringLiteral("^(local_lock=.*|nolock)$")))
                             .join(QLatin1Char(',')));
            c.fix = QStringLiteral(
                "Mount it with local_lock=none (the default) and without nolock, with the "
                "server's lock service running, then start Curavel again on every computer.");
        }
    } else if (type == QLatin1String("fuse.sshfs") || type == QLatin1String("fuse.rclone")) {
        // In the message below, mid(5) drops "fuse.", so the user reads "sshfs" or "rclone".
        c.honoured = false;
        c.problem = QStringLiteral(
                        "The folder at %1 is a %2 mount, which keeps record locks on this computer "
                        "only.")
                        .arg(c.mountPoint, type.mid(5));
        c.fix = QStringLiteral("Share the data folder over SMB (cifs) or NFS instead, with locking on.");
    }
    return c;
}

ShareCheck checkShare(const fs::path &folder, const fs::path &mounts)
{
    ShareCheck c = judgeMount(folder, mounts);
    // A bad mount verdict ends the check before a scratch file is made.
    if (!c.honoured) return c;
    auto notHonoured = [&c](const QString &problem) {
        c.honoured = false;
        c.problem = problem;
        c.fix = QStringLiteral(
            "Keep the data folder on a local disk or on a share mounted with byte-range "
            "locks (SMB: cifs without nobrl; NFS: local_lock=none), not in a synchronised "
            "folder.");
        return c;
    };
    // A random name keeps computers checking the same folder at once from meeting on one file,
    // which CreateNew would refuse.
    const fs::path probe =
        folder / (".curavel-lockcheck-" + std::to_string(QRandomGenerator::system()->generate64()));
    auto file = xbase::File::open(probe, xbase::File::Mode::CreateNew);
    if (!file)
        return notHonoured(QStringLiteral("A scratch file cannot be made there to test the locks (%1).")
                               .arg(QString::fromStdString(file.error().message)));
    // Removes the scratch file on every return from here on. It is declared after file, so it runs
    // while the handle is still open, which POSIX allows.
    struct Remove {
        fs::path p;
        ~Remove()
        {
            std::error_code ec;
            fs::remove(p, ec);
        }
    } remove{probe};
    // The lock must stay held until the child has finished, so file has to outlive the wait below.
    auto held = (*file)->tryLock(kProbeByte, 1, xbase::File::LockKind::Exclusive);
    if (!held || !*held)
        return notHonoured(
            QStringLiteral("Record locks cannot be taken there (%1).")
                .arg(held ? QStringLiteral("refused") : QString::fromStdString(held.error().message)));
    // The path is built before the fork so that the child need not allocate memory, which could
    // hang if another thread held the allocator's lock at that moment.
    const std::string path = probe.string();
    const pid_t child = ::fork();
    if (child == 0) probeInChild(path.c_str());
    if (child < 0) return c;  // no test possible: the mount's judgement stands
    int status = 0;
    // A signal can interrupt the wait, so it is repeated until the child is collected.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal counts as 2, a failed test. Outcome 0, the refusal hoped for,
    // falls through to the unchanged good verdict.
    const int outcome = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
    if (outcome == 1)
        return notHonoured(QStringLiteral("Another program was given a record lock this program holds."));
    if (outcome == 2)
        return notHonoured(QStringLiteral("Another program cannot test the record locks there."));
    return c;
}

}  // namespace store
