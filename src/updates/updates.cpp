/*
 * Talks to the update server and installs what it publishes. fetch moves one file over libcurl
 * into a staging folder under a size and time limit, and the other functions build on it.
 * checkForUpdates fetches the small version list, has readUpdateList parse it, compares versions
 * and records the date of the check. downloadLayouts fetches a package and its signature, and its
 * order matters: verify, unpack, read each layout, copy the old ones aside, and only then replace
 * them. Failures come back as an Error with a text that the commands show to the user.
 */
#include "updates/updates.h"

#include <curl/curl.h>
#include <sodium.h>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStringList>

#include <cstdio>

#include "backup/staging.h"
#include "backup/zip.h"
#include "reportengine/layout.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace updates {

using xbase::Err;
using xbase::Error;
using xbase::Result;
using xbase::Status;

namespace {

Error fail(Err code, const QString &text)
{
    return Error{code, text.toStdString()};
}

// The server may be set with or without its final slash: one ending in "/updates" and one ending
// in "/updates/" both give "/updates/latest.json".
QString joinUrl(const QString &server, const QString &name)
{
    QString s = server.trimmed();
    if (!s.endsWith(QLatin1Char('/'))) s += QLatin1Char('/');
    return s + name;
}

bool allowedScheme(const QString &url)
{
    const QString u = url.trimmed().toLower();
    return u.startsWith(QLatin1String("https://")) || u.startsWith(QLatin1String("http://")) ||
           u.startsWith(QLatin1String("ftps://")) || u.startsWith(QLatin1String("ftp://"));
}

// What the write callback shares with fetch: the open file, the bytes counted so far, and a flag
// that tells a refused size apart from other transfer errors.
struct Sink {
    std::FILE *file = nullptr;
    qint64 written = 0, limit = 0;
    bool tooBig = false;
};

size_t write(char *data, size_t size, size_t count, void *user)
{
    auto *s = static_cast<Sink *>(user);
    const size_t n = size * count;
    // Checked before writing, so the file never grows past the limit. With a limit of 1024 and
    // 1000 bytes written, a block of 100 would make 1100 and is refused, while a block of 24 still
    // fits. Curl treats a return value other than the block's size as a write error, which also
    // covers a short fwrite on a full disk.
    if (s->written + qint64(n) > s->limit) {
        s->tooBig = true;
        return 0;  // ends the transfer
    }
    s->written += qint64(n);
    return std::fwrite(data, 1, n, s->file);
}

// The program's own key for layout packages.
constexpr PublicKey kProgramKey = {0x58, 0xfd, 0x87, 0x44, 0x85, 0x0d, 0xe0, 0x4f, 0xb8, 0xab, 0x30,
                                   0xfa, 0xa0, 0xef, 0xdd, 0x57, 0xcf, 0x7b, 0x05, 0x01, 0x06, 0xc0,
                                   0x13, 0xb5, 0xd8, 0x4b, 0x14, 0x0e, 0xd0, 0xda, 0x56, 0x17};

}  // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QStringList x = a.trimmed().split(QLatin1Char('.')), y = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qlonglong p = i < x.size() ? x[i].trimmed().toLongLong() : 0;
        const qlonglong q = i < y.size() ? y[i].trimmed().toLongLong() : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

QString serverSetting()
{
    return QSettings().value(QStringLiteral("updates/server")).toString().trimmed();
}

Status fetch(const QString &url, const fs::path &file, const TransferLimits &limits)
{
    if (!allowedScheme(url))
        return fail(Err::InvalidArgument,
                    QStringLiteral("%1 is not an https, ftps, ftp or http address").arg(url));
    // A static local is initialised once, even with several threads calling, so curl is started by
    // the first fetch and the outcome holds for the rest of the process.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready) return fail(Err::ReadFailed, QStringLiteral("The transfer library could not start"));
    // The suffix is added to the whole name, and the file stays in the target's folder, so the
    // final rename does not cross file systems.
    const fs::path part = fs::path(file).concat(".part");
    std::FILE *out = std::fopen(part.c_str(), "wb");
    if (!out)
        return fail(Err::WriteFailed,
                    QStringLiteral("%1 could not be written").arg(QString::fromStdString(part.string())));
    Sink sink{out, 0, limits.maxBytes, false};
    CURL *c = curl_easy_init();
    const QByteArray u = url.trimmed().toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    // A redirect may lead only to an encrypted scheme, even when the first address was plain http
    // or ftp.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https,ftps");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
    // Without this an HTTP status of 400 or more would count as success, and the server's error
    // page would be saved as the file.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Keeps curl from using signals for its timeouts, which would not suit a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.totalSeconds);
    // Refuses a file whose announced size is too large before it is transferred; the count in
    // write catches one whose size the server does not announce.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    // Curl writes here during the transfer, so the buffer has to outlive the handle. It can stay
    // empty on an error, in which case the message below falls back on curl_easy_strerror.
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_cleanup(c);
    // Buffered bytes may reach the disk only now, so a failing close makes the download incomplete
    // even if curl reported success.
    const bool closed = std::fclose(out) == 0;
    std::error_code ec;
    if (rc != CURLE_OK || !closed) {
        fs::remove(part, ec);
        if (sink.tooBig || rc == CURLE_FILESIZE_EXCEEDED)
            return fail(Err::ReadFailed, QStringLiteral("%1 is larger than a download may be").arg(url));
        // A server that cannot be reached gets its own code, FileNotFound; other transfer failures
        // are ReadFailed.
        const bool connect =
            rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_OPERATION_TIMEDOUT;
        return fail(connect ? Err::FileNotFound : Err::ReadFailed,
                    QStringLiteral("%1 could not be fetched: %2")
                        .arg(url, QString::fromUtf8(*error ? error : curl_easy_strerror(rc))));
    }
    // Replaces a file already there, which keeps its old content until this moment.
    fs::rename(part, file, ec);
    if (ec) {
        fs::remove(part, ec);
        return fail(
            Err::WriteFailed,
            QStringLiteral("%1 could not be put in place").arg(QString::fromStdString(file.string())));
    }
    return {};
}

Result<UpdateList> readUpdateList(const QByteArray &bytes)
{
    UpdateList l;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Anything that does not parse as a JSON object is read as plain text, first line only, and
    // leaves the download empty.
    if (doc.isObject()) {
        l.latest = doc.object().value(QStringLiteral("latest")).toString().trimmed();
        l.download = doc.object().value(QStringLiteral("download")).toString().trimmed();
    } else {
        l.latest = QString::fromUtf8(bytes).section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    // One to four groups of digits: "7.5.2" passes, "7.5.2-rc" does not. This also turns away a
    // web page sent in place of the list, and a JSON object without "latest", whose value reads as
    // empty.
    static const QRegularExpression version(QStringLiteral("^[0-9]+(\\.[0-9]+){0,3}$"));
    if (!version.match(l.latest).hasMatch())
        return fail(Err::InvalidArgument, QStringLiteral("The update list names no version"));
    // A link that is not https is dropped rather than failing the list, so the user still learns
    // of the new version.
    if (!l.download.isEmpty() && !l.download.startsWith(QLatin1String("https://"))) l.download.clear();
    return l;
}

Result<CheckResult> checkForUpdates(const QString &server, const QString &installed, const fs::path &root,
                                    const QDate &today)
{
    if (server.trimmed().isEmpty()) return fail(Err::InvalidArgument, kNoServer);
    backup::Staging staging(root / "temprestore");
    if (!staging.ok()) return fail(Err::WriteFailed, QStringLiteral("No room for the update list"));
    const fs::path list = staging.path / "latest.json";
    TransferLimits small;
    // 64 KiB is plenty for a version and a link; the default limit of 64 MiB is meant for
    // packages.
    small.maxBytes = 64 * 1024;
    XB_TRY(fetch(joinUrl(server, QStringLiteral("latest.json")), list, small));
    QFile f(QString::fromStdString(list.string()));
    if (!f.open(QIODevice::ReadOnly))
        return fail(Err::ReadFailed, QStringLiteral("The update list could not be read"));
    auto parsed = readUpdateList(f.readAll());
    if (!parsed) return parsed.error();
    CheckResult r;
    r.installed = installed;
    r.latest = parsed->latest;
    r.download = parsed->download;
    r.newer = compareVersions(r.latest, installed) > 0;
    // The check reached the server and read the list: the next reminder is 60 days on.
    if (auto company =
            xbase::Table::open(store::tablePath(root / "sharedfiles", "company"), xbase::OpenMode::Shared);
        company && store::onFirstRecord(company->get()))
        XB_TRY(store::RecordWriter(**company).date("update", today).replace());
    // Without a company table, or a record in it, only the date goes unrecorded; the result is
    // still returned.
    return r;
}

PublicKey layoutKey()
{
#ifdef CURAVEL_TEST_KEYS
    const QByteArray hex = qgetenv("CURAVEL_TEST_LAYOUT_KEY");
    if (hex.size() == 64) {
        const QByteArray raw = QByteArray::fromHex(hex);
        // fromHex skips characters that are not hex digits, so 64 characters can decode to fewer
        // than 32 bytes, too few to fill the key.
        if (raw.size() == 32) {
            PublicKey k;
            std::copy(raw.begin(), raw.end(), k.begin());
            return k;
        }
    }
#endif
    return kProgramKey;
}

bool verifySignature(const fs::path &file, const QByteArray &signature, const PublicKey &key)
{
    // sodium_init returns 1 when it was already initialised, so only a negative value is a
    // failure. The length is checked here because crypto_sign_verify_detached takes no length for
    // the signature and reads crypto_sign_BYTES bytes.
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES) return false;
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(bytes.constData()),
                                       static_cast<unsigned long long>(bytes.size()), key.data()) == 0;
}

Result<LayoutResult> downloadLayouts(const QString &server, const QString &version,
                                     const fs::path &reportsFolder, const PublicKey &key,
                                     const QDateTime &now)
{
    if (server.trimmed().isEmpty()) return fail(Err::InvalidArgument, kNoServer);
    // The staging folder lies beside the reports folder, so the path must come without a trailing
    // slash: the parent of "data/reports" is "data", but that of "data/reports/" is
    // "data/reports".
    const fs::path root = reportsFolder.parent_path();
    backup::Staging staging(root / "temprestore");
    if (!staging.ok()) return fail(Err::WriteFailed, QStringLiteral("No room for the layout package"));
    const QString name = version.trimmed() + QStringLiteral(".zip");
    const fs::path package = staging.path / name.toStdString();
    const fs::path signature = staging.path / (name + QStringLiteral(".sig")).toStdString();
    XB_TRY(fetch(joinUrl(server, name), package));
    TransferLimits small;
    // A signature is 64 bytes, so a larger answer is something else and need not be fetched in
    // full.
    small.maxBytes = 1024;
    if (auto st = fetch(joinUrl(server, name + QStringLiteral(".sig")), signature, small); !st)
        return fail(Err::AccessDenied,
                    QStringLiteral("The layout package is not signed; nothing was installed."));
    QFile sig(QString::fromStdString(signature.string()));
    // Comes before extractArchive, so that an archive not signed with the key is never unpacked.
    if (!sig.open(QIODevice::ReadOnly) || !verifySignature(package, sig.readAll(), key))
        return fail(
            Err::AccessDenied,
            QStringLiteral(
                "The layout package's signature does not verify; it was not made by the program's maker or "
                "it was changed. Nothing was installed."));
    // Every entry checked before anything is unpacked, as for backups.
    const fs::path unpacked = staging.path / "layouts";
    XB_TRY(backup::extractArchive(package, unpacked));
    std::vector<fs::path> layouts;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(unpacked, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        // Layouts must lie at the top of the package: "extra/a.json" is refused for its folder and
        // "a.txt" for its extension. One such file rejects the whole package.
        if (it->path().parent_path() != unpacked || it->path().extension() != ".json")
            return fail(Err::InvalidArgument,
                        QStringLiteral("The layout package holds %1, which is no report layout; nothing was "
                                       "installed.")
                            .arg(QString::fromStdString(it->path().lexically_relative(unpacked).string())));
        // Loaded only to prove that it can be read; the path is what gets installed. This loop
        // finishes for the whole package before the reports folder is touched.
        auto layout = reports::loadLayout(unpacked, QString::fromStdString(it->path().stem().string()));
        if (!layout)
            return fail(Err::InvalidArgument,
                        QStringLiteral("The layout %1 in the package cannot be read (%2); nothing was "
                                       "installed.")
                            .arg(QString::fromStdString(it->path().filename().string()),
                                 QString::fromStdString(layout.error().message)));
        layouts.push_back(it->path());
    }
    if (layouts.empty())
        return fail(Err::InvalidArgument, QStringLiteral("The layout package holds no layouts"));
    // The layouts they replace are kept aside, then the new ones renamed into place.
    LayoutResult res;
    // The time in the name keeps the copies of separate installs apart; an install at 14:07:09
    // ends in "-140709".
    res.keptAside =
        reportsFolder / ("replaced-" + now.toString(QStringLiteral("yyyyMMdd-hhmmss")).toStdString());
    fs::create_directories(res.keptAside, ec);
    fs::create_directories(reportsFolder, ec);
    // A pass of its own ahead of the installing one, so a copy that fails stops the work while the
    // layouts in use are still the old ones. A layout that is new to the folder has nothing to
    // keep.
    for (const fs::path &l : layouts) {
        const fs::path target = reportsFolder / l.filename();
        if (fs::exists(target, ec))
            fs::copy_file(target, res.keptAside / l.filename(), fs::copy_options::overwrite_existing, ec);
        if (ec)
            return fail(Err::WriteFailed, QStringLiteral("The layout %1 could not be kept aside")
                                              .arg(QString::fromStdString(target.string())));
    }
    // Copied under a temporary name beside the target and then renamed, so a half-written copy
    // never stands under a layout's own name.
    for (const fs::path &l : layouts) {
        const fs::path target = reportsFolder / l.filename();
        const fs::path temp = fs::path(target).concat(".part");
        fs::copy_file(l, temp, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(temp, target, ec);
        if (ec)
            return fail(Err::WriteFailed, QStringLiteral("The layout %1 could not be installed")
                                              .arg(QString::fromStdString(target.string())));
        ++res.installed;
    }
    // Nothing was replaced when all the layouts were new; an empty keptAside tells the caller so.
    if (fs::is_empty(res.keptAside, ec)) {
        fs::remove(res.keptAside, ec);
        res.keptAside.clear();
    }
    return res;
}

}  // namespace updates
