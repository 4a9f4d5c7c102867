#include "repair/check.h"

#include "repair/structure.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "xbase/table.h"

namespace repair {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

// An appraisal's tables that it may lack: the transfer-set description is made
// only when a set is created.
bool optionalInAppraisal(const std::string &name) { return name == "transfer"; }

}  // namespace

std::vector<Problem> checkFolder(const fs::path &folder, bool appraisalFolder)
{
    std::vector<Problem> out;
    const QString where = QString::fromStdString(folder.filename().string());
    for (const auto &def : store::catalogue()) {
        const bool mine = appraisalFolder ? def.home == store::Home::Appraisal
                                          : (def.home == store::Home::Shared || def.home == store::Home::SharedAndTemplate);
        if (!mine) continue;
        const QString table = QString::fromStdString(def.name);
        const fs::path path = store::tablePath(folder, def.name);
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            if (!(appraisalFolder && optionalInAppraisal(def.name)))
                out.push_back({where, table, QStringLiteral("the table is missing")});
            continue;
        }
        auto t = Table::open(path, xbase::OpenMode::ReadOnly);
        if (!t) {
            out.push_back({where, table, QString::fromStdString(t.error().text())});
            continue;
        }
        for (const auto &p : (*t)->verify()) out.push_back({where, table, QString::fromStdString(p)});
        for (const auto &p : store::compareStructure(def, **t)) {
            // Columns of its own that a table carries beyond the catalogue are no fault.
            if (p.find("is not in the catalogue") != std::string::npos) continue;
            out.push_back({where, table, QString::fromStdString(p.substr(p.find(':') + 2))});
        }
    }
    return out;
}

std::vector<Problem> checkData(const fs::path &root, const QString &appraisal)
{
    std::vector<Problem> out = checkFolder(root / "sharedfiles", false);
    std::vector<fs::path> folders;
    if (!appraisal.trimmed().isEmpty()) {
        const fs::path folder = store::appraisalFolder(root, appraisal.trimmed());
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            out.push_back({appraisal.trimmed(), QString(), QStringLiteral("the appraisal's folder is missing")});
            return out;
        }
        folders.push_back(folder);
    } else {
        folders = registeredAppraisals(root);
    }
    for (const auto &f : folders) {
        auto more = checkFolder(f, true);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

}  // namespace repair
