#include "store/datafolder.h"

#include <QStandardPaths>
#include <QtGlobal>

#include "store/record.h"
#include "xbase/table.h"

namespace store {

namespace fs = std::filesystem;

QString DataFolderResult::message() const
{
    switch (outcome) {
        case Outcome::NoLocation:
            return QStringLiteral(
                "No network location specified for appraisals.... Use Setup Location of Appraisals to set "
                "one up...");
        case Outcome::LocationMissing:
            return QStringLiteral(
                       "Curavel cannot find the data files on the server. Be sure your %1 is mapped "
                       "correctly "
                       "to the server. Curavel will close now.")
                .arg(location);
        default:
            return {};
    }
}

QString DataFolderResult::title() const
{
    return outcome == Outcome::LocationMissing ? QStringLiteral("Cannot find data files") : QString();
}

int DataFolderResult::seconds() const
{
    switch (outcome) {
        case Outcome::NoLocation:
            return 5;
        case Outcome::LocationMissing:
            return 10;
        default:
            return 0;
    }
}

fs::path configurationFolder()
{
    const QByteArray env = qgetenv("CURAVEL_CONFIG_DIR");
    if (!env.isEmpty()) return fs::path(env.toStdString());
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString()) /
           "curavel";
}

DataFolderResult resolveDataFolder(const fs::path &configFolder, const fs::path &documents)
{
    DataFolderResult r;
    const fs::path network = configFolder / "network.dbf";
    std::error_code ec;
    if (fs::exists(network, ec)) {
        // Read-only: start-up writes nothing before the data folder is known.
        auto t = xbase::Table::open(network, xbase::OpenMode::ReadOnly);
        QString location;
        if (t && !(*t)->eof()) {
            auto v = RecordReader(**t).text("location");
            if (v) location = v->trimmed();
        }
        r.location = location;
        if (location.isEmpty()) {
            r.outcome = DataFolderResult::Outcome::NoLocation;
            return r;
        }
        const fs::path folder = locationFolder(location);
        if (!fs::is_directory(folder, ec)) {
            r.outcome = DataFolderResult::Outcome::LocationMissing;
            return r;
        }
        r.outcome = DataFolderResult::Outcome::Network;
        r.folder = folder;
        return r;
    }
    r.outcome = DataFolderResult::Outcome::Local;
    r.folder = documents / "Curavel Software Inc" / "appraiser";
    return r;
}

fs::path locationFolder(const QString &location)
{
    // Locations saved by Windows installations end with a backslash.
    QString native = location.trimmed();
    while (native.size() > 1 && (native.endsWith(QLatin1Char('\\')) || native.endsWith(QLatin1Char('/'))))
        native.chop(1);
    return fs::path(native.toStdString());
}

DataFolderResult resolveDataFolder()
{
    const fs::path documents(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
    return resolveDataFolder(configurationFolder(), documents);
}

std::filesystem::path appraisalFolder(const std::filesystem::path &root, const QString &name)
{
    // A root that cannot be listed gives an empty loop, and the lower-case path is returned
    // whether or not it exists: with no match, Jones gives root/jones.
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(root, ec))
        if (entry.is_directory(ec) &&
            QString::fromStdString(entry.path().filename().string()).compare(name, Qt::CaseInsensitive) == 0)
            return entry.path();
    return root / name.toLower().toStdString();
}

}  // namespace store
