// The data folder a command works in: --data, else the program's own resolution.
#include <cstdio>

#include "cli/command.h"
#include "store/datafolder.h"

namespace cli {

int resolveRoot(const QString &dataFolder, std::filesystem::path &root)
{
    if (!dataFolder.isEmpty()) {
        root = std::filesystem::path(dataFolder.toStdString());
        return kOk;
    }
    const auto where = store::resolveDataFolder();
    if (!where.ok()) {
        // Nothing is written when the data folder cannot be found.
        std::fprintf(stderr, "%s\n", where.message().toUtf8().constData());
        return kFailed;
    }
    root = where.folder;
    return kOk;
}

}  // namespace cli
