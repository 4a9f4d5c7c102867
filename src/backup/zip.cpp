/*
 * Builds zip archives with libzip and unpacks them again. Writing goes to a ".part" file beside
 * the archive, which takes the final name only once libzip has closed it without error. Reading
 * opens the archive read-only and hands the handle to a small owner that discards it on return.
 * Extraction works in two passes: the first turns entries into a plan and tests names, declared
 * sizes and free space, the second writes the plan and keeps a record of what it made so that a
 * failure can be undone.
 */
#include "backup/zip.h"
#include "xbase/ascii.h"

#include <sys/stat.h>
#include <zip.h>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

namespace backup {

using xbase::Err;
using xbase::Error;
using xbase::Result;
using xbase::Status;

namespace {

Error zipError(Err code, const std::string &what, const std::string &detail)
{
    return Error{code, what + " (" + detail + ")"};
}

std::string openError(int code)
{
    // zip_open gives no handle when it fails, so the text has to come from the bare code. The
    // string belongs to the zip_error_t and is copied before zip_error_fini releases it.
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string s = zip_error_strerror(&e);
    zip_error_fini(&e);
    return s;
}

bool storedAsIs(const fs::path &p)
{
    // Pictures and sounds are compressed already: stored, not deflated again.
    const std::string ext = xbase::lower(p.extension().string());
    // Compared with the lowercased extension, dot included: "A.JPG" matches ".jpg", while a file
    // without an extension matches nothing and is deflated.
    static const char *const kStored[] = {".jpg",  ".jpeg", ".png", ".gif", ".tif", ".tiff", ".bmp", ".webp",
                                          ".heic", ".mp3",  ".mp4", ".wav", ".avi", ".mov",  ".zip", ".pdf"};
    return std::any_of(std::begin(kStored), std::end(kStored), [&](const char *e) { return ext == e; });
}

// Carries the caller's function through libzip's void pointer. It holds only a pointer, so both it
// and the Progress must outlive zip_close.
struct ProgressState {
    const Progress *progress;
};

void onProgress(zip_t *, double done, void *state)
{
    auto *s = static_cast<ProgressState *>(state);
    // libzip reports a fraction from 0 to 1; scaled to thousandths, 0.25 arrives as 250 of 1000.
    if (s->progress && *s->progress) (*s->progress)(qint64(done * 1000), 1000);
}

}  // namespace

Status writeArchive(const fs::path &archive, const fs::path &folder, const Progress &progress)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return makeError(Err::FileNotFound, folder.string());
    std::vector<Source> files;
    // Uses the error_code forms so that an unreadable folder ends the loop instead of throwing.
    // Only regular files are collected, so an empty folder leaves no entry in the archive.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back({it->path(), it->path().lexically_relative(folder).generic_string()});
    if (ec) return zipError(Err::ReadFailed, "The backup folder cannot be read", ec.message());
    // Directory iteration has no defined order; sorting by name gives the same entry order for the
    // same files.
    std::sort(files.begin(), files.end(), [](const Source &a, const Source &b) { return a.name < b.name; });
    return writeArchive(archive, files, progress);
}

Status writeArchive(const fs::path &archive, const std::vector<Source> &files, const Progress &progress)
{
    std::error_code ec;
    // The suffix is added to the whole name, "a.zip" becoming "a.zip.part", which keeps the file
    // in the same folder and makes the final step a plain rename.
    const fs::path part = archive.string() + ".part";
    fs::remove(part, ec);
    int code = 0;
    zip_t *z = zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return zipError(Err::WriteFailed, "The backup file cannot be created",
                        openError(code) + ", " + part.string());
    // Common exit for failures while the archive is open: drops the handle without writing, then
    // deletes the partial file. Callers build the detail from zip_strerror(z) as a std::string
    // argument, so it is copied before the handle goes.
    auto fail = [&](Err c, const std::string &what, const std::string &detail) {
        zip_discard(z);
        std::error_code e2;
        fs::remove(part, e2);
        return zipError(c, what, detail);
    };
    for (const Source &f : files) {
        // Offset 0 and length -1 mean the whole file. The contents are read during zip_close, so
        // the source files must stay in place until then.
        zip_source_t *src = zip_source_file(z, f.file.c_str(), 0, -1);
        if (!src)
            return fail(Err::ReadFailed, "A file cannot be added to the backup",
                        zip_strerror(z) + std::string(", ") + f.file.string());
        // With ZIP_FL_OVERWRITE a second source of the same name replaces the earlier entry
        // instead of failing.
        const zip_int64_t index = zip_file_add(z, f.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // libzip takes over the source only when the add succeeds; after a failure it is still
            // ours to free.
            zip_source_free(src);
            return fail(Err::WriteFailed, "A file cannot be added to the backup",
                        zip_strerror(z) + std::string(", ") + f.name);
        }
        if (storedAsIs(f.file))
            zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
    }
    ProgressState state{&progress};
    if (progress) zip_register_progress_callback_with_state(z, 0.01, onProgress, nullptr, &state);
    // The reading, compressing and writing happen here, and so do the progress calls. A failed
    // zip_close leaves the handle open, which is why fail can still ask it for its error and
    // discard it.
    if (zip_close(z) != 0)
        return fail(Err::WriteFailed, "The backup file cannot be written",
                    zip_strerror(z) + std::string(", ") + archive.string());
    fs::rename(part, archive, ec);
    if (ec) {
        fs::remove(part, ec);
        return zipError(Err::WriteFailed, "The backup file cannot be written", archive.string());
    }
    return {};
}

QString unsafeEntry(const QString &raw, bool isLink)
{
    if (isLink) return QStringLiteral("it is a link");
    QString name = raw;
    // Backslashes become slashes first, so that "..\x" and "\x" meet the same tests as "../x" and
    // "/x".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty()) return QStringLiteral("it has no name");
    if (name.startsWith(QLatin1Char('/'))) return QStringLiteral("it is an absolute path");
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch()) return QStringLiteral("it names a drive");
    if (name.contains(QChar(0))) return QStringLiteral("its name is damaged");
    // Compares whole path parts: "a/../b" is refused, "a..b" is an ordinary name.
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part == QLatin1String("..")) return QStringLiteral("it leaves the restore folder");
    return {};
}

namespace {

// Owns an open archive for the length of a function, covering its early returns. Discarding suits
// handles that are only read. It must not be copied, or the handle would be discarded twice.
struct Reader {
    zip_t *z = nullptr;
    ~Reader()
    {
        if (z) zip_discard(z);
    }
};

bool isLinkEntry(zip_t *z, zip_uint64_t i)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(z, i, 0, &opsys, &attr) != 0) return false;
    // Entries made on Unix keep the file mode in the upper 16 bits of the attributes: a mode of
    // 0120777 masks to 0120000, a symbolic link.
    return opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK;
}

Result<zip_t *> openForReading(const fs::path &archive)
{
    int code = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so an archive that contradicts
    // itself fails here rather than midway.
    zip_t *z = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z)
        return zipError(Err::NotATable, "This is not a backup file that can be read",
                        openError(code) + ", " + archive.string());
    return z;
}

}  // namespace

Result<std::vector<Entry>> listArchive(const fs::path &archive)
{
    auto opened = openForReading(archive);
    if (!opened) return opened.error();
    Reader r{*opened};
    std::vector<Entry> out;
    const zip_int64_t n = zip_get_num_entries(r.z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(r.z, zip_uint64_t(i), 0, &st) != 0) continue;
        Entry e;
        e.name = QString::fromUtf8(st.name);
        e.size = qint64(st.size);
        e.directory = e.name.endsWith(QLatin1Char('/'));
        out.push_back(e);
    }
    return out;
}

Status extractArchive(const fs::path &archive, const fs::path &into, const QString &onlyBelow,
                      const Progress &progress, qint64 maxBytes)
{
    auto opened = openForReading(archive);
    if (!opened) return opened.error();
    Reader r{*opened};
    const fs::path base = into.lexically_normal();
    const zip_int64_t n = zip_get_num_entries(r.z, 0);

    // Every entry is checked before anything is written.
    struct Planned {
        zip_uint64_t index;
        fs::path target;
        bool directory;
        qint64 size;
    };
    std::vector<Planned> plan;
    QStringList refused;
    qint64 total = 0;
    QString prefix = onlyBelow;
    prefix.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The closing slash keeps the match to one folder: "pics" becomes "pics/", which takes
    // "pics/a.jpg" and leaves "pics2/a.jpg". The folder name stays part of the target path.
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(r.z, zip_uint64_t(i), 0, &st) != 0)
            return zipError(Err::ReadFailed, "The backup file is damaged", archive.string());
        QString name = QString::fromUtf8(st.name);
        // Tested before the onlyBelow filter, so a refused entry stops the restore even when it
        // lies outside the folder asked for. Refusals are gathered so that the message can name
        // them together.
        const QString why = unsafeEntry(name, isLinkEntry(r.z, zip_uint64_t(i)));
        if (!why.isEmpty()) {
            refused << QStringLiteral("%1 (%2)").arg(name, why);
            continue;
        }
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!prefix.isEmpty() && !name.startsWith(prefix, Qt::CaseInsensitive)) continue;
        // A second test on the finished path: with base "/r", "a/./b" becomes "/r/a/b" and gives
        // "a/b" relative to the base; a result starting with ".." is refused.
        const fs::path target = (base / fs::path(name.toStdString())).lexically_normal();
        const auto rel = target.lexically_relative(base);
        if (rel.empty() || *rel.begin() == "..") {
            refused << QStringLiteral("%1 (it leaves the restore folder)").arg(name);
            continue;
        }
        plan.push_back({zip_uint64_t(i), target, name.endsWith(QLatin1Char('/')), qint64(st.size)});
        // Counts the declared sizes of planned entries only. The sum is held against both limits
        // below and is also the total given to progress.
        total += qint64(st.size);
    }
    if (!refused.isEmpty())
        return Error{
            Err::AccessDenied,
            ("This backup file holds entries that cannot be restored safely, so nothing was restored: " +
             refused.join(QStringLiteral("; ")))
                .toStdString()};
    // What the entries say they expand to, against a sane bound and the free space.
    if (total > maxBytes)
        return Error{Err::AccessDenied, "This backup file claims to expand to " +
                                            std::to_string((total >> 20) + 1) +
                                            " MB, more than any backup holds, so nothing was restored (" +
                                            archive.filename().string() + ")"};
    std::error_code ec;
    {
        // The target folder may not exist yet and fs::space needs a path that does, so this climbs
        // to the nearest existing parent; a relative path that runs out falls back to ".".
        fs::path probe = base;
        while (!probe.empty() && !fs::exists(probe, ec)) probe = probe.parent_path();
        const auto space = fs::space(probe.empty() ? fs::path(".") : probe, ec);
        if (!ec && std::uintmax_t(total) > space.available)
            return Error{Err::DiskFull, "Not enough disk space to restore this backup: it needs " +
                                            std::to_string((total >> 20) + 1) + " MB, " +
                                            std::to_string(space.available >> 20) + " MB are free"};
    }

    // What this extraction makes: its files, and the folders that were not there.
    std::vector<fs::path> written, madeFolders;
    // Notes the missing folders before creating them, since afterwards they could not be told from
    // those already there. Only these are candidates for removal in undo.
    auto makeFolders = [&](const fs::path &dir) {
        std::vector<fs::path> missing;
        for (fs::path d = dir; !d.empty() && !fs::exists(d, ec); d = d.parent_path()) missing.push_back(d);
        fs::create_directories(dir, ec);
        madeFolders.insert(madeFolders.end(), missing.begin(), missing.end());
    };
    auto undo = [&] {
        std::error_code uec;
        for (auto it = written.rbegin(); it != written.rend(); ++it) fs::remove(*it, uec);
        // Sorting puts "a" before "a/b"; walking backwards then removes the inner folder first,
        // and files go before folders so that these can be empty.
        std::sort(madeFolders.begin(), madeFolders.end());
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
            fs::remove(*it, uec);  // only when empty
    };
    makeFolders(base);
    qint64 done = 0;
    std::vector<char> buf(1 << 16);
    for (const Planned &p : plan) {
        if (p.directory) {
            makeFolders(p.target);
            continue;
        }
        // An archive need not have entries for its folders (writeArchive stores files only), so
        // the parent is made for each file.
        makeFolders(p.target.parent_path());
        zip_file_t *zf = zip_fopen_index(r.z, p.index, 0);
        if (!zf) {
            undo();
            return zipError(Err::ReadFailed, "The backup file is damaged", zip_strerror(r.z));
        }
        std::FILE *out = std::fopen(p.target.c_str(), "wb");
        if (!out) {
            zip_fclose(zf);
            undo();
            return zipError(Err::WriteFailed, "A restored file cannot be written", p.target.string());
        }
        // Recorded as soon as it is open, so that undo also removes a file only partly written.
        written.push_back(p.target);
        qint64 got = 0;
        bool ok = true;
        for (;;) {
            const zip_int64_t k = zip_fread(zf, buf.data(), buf.size());
            if (k < 0) {
                ok = false;
                break;
            }
            if (k == 0) break;
            // Never more than the entry declared (the bound above counts on it).
            if (got + k > p.size || std::fwrite(buf.data(), 1, std::size_t(k), out) != std::size_t(k)) {
                ok = false;
                break;
            }
            got += k;
            if (progress) progress(done + got, total);
        }
        // zip_fclose reports a checksum that does not match.
        if (zip_fclose(zf) != 0) ok = false;
        // Buffered bytes may reach the disk only now, so a full disk can first show up as a failed
        // fclose.
        if (std::fclose(out) != 0) ok = false;
        // Also catches an entry that ends early: 100 bytes declared and 60 read is treated as
        // damage.
        if (!ok || got != p.size) {
            undo();
            return zipError(Err::ReadFailed, "The backup file is damaged and could not be restored",
                            p.target.filename().string());
        }
        done += got;
    }
    return {};
}

}  // namespace backup
