/*
 * Finds faults in the tables on disk and returns them as rows of folder, table and text, opening
 * each table read-only. checkData settles which folders to read, the shared one first and then one
 * appraisal or every registered one, and hands each to checkFolder. That walks the catalogue
 * rather than the directory, so a file the catalogue does not name is not looked at. A table must
 * exist, then open, then verify, then match its definition; one that is missing or cannot be
 * opened goes no further.
 */
#include "repair/check.h"

#include <algorithm>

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
bool optionalInAppraisal(const std::string &name)
{
    return name == "transfer";
}

}  // namespace

std::vector<Problem> checkFolder(const fs::path &folder, bool appraisalFolder)
{
    std::vector<Problem> out;
    const QString where = QString::fromStdString(folder.filename().string());
    for (const auto &def : store::catalogue()) {
        // An appraisal folder is held to the definitions whose home is Appraisal. The shared
        // folder is held to two kinds, Shared and SharedAndTemplate, so a table of the second kind
        // is expected there as well.
        const bool mine =
            appraisalFolder ? def.home == store::Home::Appraisal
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
        // One fault shared by many tags (an index left behind by the records) is said once.
        std::vector<std::pair<std::string, std::vector<std::string>>> byFault;
        for (const auto &p : (*t)->verify()) {
            if (p.rfind("tag ", 0) == 0 && p.find(": ") != std::string::npos) {
                // The split is at the first ": ". In "tag name: out of order" that is position 8,
                // so substr(4, 4) gives "name" and substr(10) gives "out of order". Text of
                // another form is reported as it is.
                const std::string tag = p.substr(4, p.find(": ") - 4), fault = p.substr(p.find(": ") + 2);
                auto it = std::find_if(byFault.begin(), byFault.end(),
                                       [&](const auto &f) { return f.first == fault; });
                if (it == byFault.end())
                    byFault.push_back({fault, {tag}});
                else
                    it->second.push_back(tag);
                continue;
            }
            out.push_back({where, table, QString::fromStdString(p)});
        }
        for (const auto &[fault, tags] : byFault) {
            QString names;
            for (const auto &n : tags)
                names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromStdString(n);
            out.push_back({where, table,
                           QStringLiteral("%1 %2: %3")
                               .arg(tags.size() == 1 ? QStringLiteral("tag") : QStringLiteral("tags"), names,
                                    QString::fromStdString(fault))});
        }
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
        // A named appraisal without a folder ends the check here, with the shared files' problems
        // still in the answer.
        if (!fs::is_directory(folder, ec)) {
            out.push_back(
                {appraisal.trimmed(), QString(), QStringLiteral("the appraisal's folder is missing")});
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
