// Update checks and report-layout downloads from the office's update server.
//
// The server is a setting (an https://, ftps://, ftp:// or http:// address;
// empty means none is set up); nothing about it is built into the program.
// It publishes:
//   <server>/latest.json        {"latest": "7.5.2", "download": "https://…"}
//                               (or a text whose first line is the version)
//   <server>/<version>.zip      the report layouts of that program version
//   <server>/<version>.zip.sig  its detached Ed25519 signature
// A layout package is used only when its signature verifies against the
// program's public key, every entry is safe to unpack, and every layout in it
// reads as a layout; the layouts it replaces are kept aside.
#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <filesystem>

#include "xbase/error.h"

namespace updates {

// -1, 0 or 1: versions compared as numbers, part by part; a missing part
// counts as 0 (7.5.10 is newer than 7.5.9; 7.5.1 is older than 7.5.1.200).
int compareVersions(const QString &a, const QString &b);

// The update server of this installation (a setting, "updates/server").
QString serverSetting();
inline const QString kNoServer =
    QStringLiteral("No update server is set up (Setup, or the setting updates/server).");

struct TransferLimits {
    long connectSeconds = 15;
    long totalSeconds = 120;
    qint64 maxBytes = qint64(64) << 20;
};
// One file from the server into `file`: written under a temporary name and
// renamed when complete; nothing is left behind on failure.
xbase::Status fetch(const QString &url, const std::filesystem::path &file, const TransferLimits &limits = {});

struct UpdateList {
    QString latest;
    QString download;  // where the new version is downloaded (optional)
};
xbase::Result<UpdateList> readUpdateList(const QByteArray &bytes);

struct CheckResult {
    QString installed, latest, download;
    bool newer = false;
};
// Reads the server's update list and compares. company.update (in root's
// shared files) becomes today only when the list was read.
xbase::Result<CheckResult> checkForUpdates(const QString &server, const QString &installed,
                                           const std::filesystem::path &root, const QDate &today);

using PublicKey = std::array<unsigned char, 32>;
// The key the program's layout packages are signed with. Test builds may
// take another from the environment (CURAVEL_TEST_LAYOUT_KEY, 64 hex digits).
PublicKey layoutKey();
// Whether `signature` (64 bytes) signs the file's bytes under the key.
bool verifySignature(const std::filesystem::path &file, const QByteArray &signature, const PublicKey &key);

struct LayoutResult {
    int installed = 0;
    std::filesystem::path keptAside;  // the layouts they replaced
};
// The layout package of `version` fetched, verified, checked and installed
// into the report layouts folder. Any failure changes nothing.
xbase::Result<LayoutResult> downloadLayouts(const QString &server, const QString &version,
                                            const std::filesystem::path &reportsFolder, const PublicKey &key,
                                            const QDateTime &now);

}  // namespace updates
