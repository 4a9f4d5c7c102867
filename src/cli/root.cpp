// The data folder a command works in (--data, else the program's own
// resolution) and what its company record says of it.
#include <cstdio>

#include "cli/command.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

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

namespace {

std::unique_ptr<xbase::Table> companyOf(const std::filesystem::path &root)
{
    auto company = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
    return company ? std::move(*company) : nullptr;
}

}  // namespace

bool companyMulti(const std::filesystem::path &root)
{
    return store::firstRecordFlag(companyOf(root).get(), "multi");
}

QString companyAppraiser(const std::filesystem::path &root)
{
    const auto company = companyOf(root);
    return (store::firstRecordText(company.get(), "firstname") + QLatin1Char(' ') +
            store::firstRecordText(company.get(), "lastname"))
        .trimmed();
}

}  // namespace cli
