/*
 * Works through a list of table names for one folder: each table found there is opened
 * exclusively, closed again before the next, and has its tags rebuilt from the catalogue in
 * between. reindexAppraisal makes one such pass over the appraisal's own folder and, when asked, a
 * second over the shared files, then folds both results into one. Absent tables are collected
 * rather than treated as errors, while a failure to open or rebuild ends the run and leaves the
 * tables before it already reindexed. Two small functions word the message and title for an
 * appraisal with missing files.
 */
#include "repair/reindex.h"

#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace repair {

namespace fs = std::filesystem;
using xbase::Result;
using xbase::Status;
using xbase::Table;

const std::vector<const char *> &reindexedAppraisalTables()
{
    // A name here must also be in the catalogue, because reindexFolder passes over a name it
    // cannot find there without reporting it.
    static const std::vector<const char *> t = {
        "object",    "objectset",       "objectval",      "customer", "preferences", "contacts",   "attach",
        "attachobj", "appraisalimages", "addendumimages", "glossary", "maker",       "comparable", "todo"};
    return t;
}

const std::vector<const char *> &reindexedSharedTables()
{
    static const std::vector<const char *> t = {"company",
                                                "errorlog",
                                                "category",
                                                "scategory",
                                                "chapter",
                                                "quick",
                                                "auditobject",
                                                "auditlogin",
                                                "database",
                                                "appraiserinfo",
                                                "template",
                                                "time",
                                                "expense",
                                                "exptype",
                                                "expcat",
                                                "stdtext",
                                                "glossarylib",
                                                "glossarylibtype",
                                                "makerlib",
                                                "prospect",
                                                "biblio",
                                                "field_labels_parent",
                                                "field_labels_child",
                                                "master_structure"};
    return t;
}

namespace {

// Tables every appraisal has had from the start: one that is gone means the
// appraisal lost files. (Tables later versions added are made by the upgrades.)
bool core(const std::string &name)
{
    for (const char *n : {"object", "objectset", "customer", "preferences", "comparable", "appraisalimages",
                          "addendumimages", "glossary", "attach", "contacts"})
        if (name == n) return true;
    return false;
}

// Tries the open twice, and when both fail hands back the first error. A table held by another
// program fails both times, and the caller's busy check then still sees the code of the ordinary
// open.
Result<std::unique_ptr<Table>> openForReindex(const fs::path &path)
{
    auto t = Table::open(path, xbase::OpenMode::Exclusive);
    if (t) return t;
    // An index file that cannot be read is made anew: the table is opened without it.
    const xbase::Error first = t.error();
    std::error_code ec;
    const fs::path cdx = fs::path(path).replace_extension(".cdx");
    // With no index file beside the table the index cannot be the cause, so a second try is
    // pointless.
    if (!fs::exists(cdx, ec)) return first;
    auto bare = Table::open(path, xbase::OpenMode::Exclusive, false);
    if (!bare) return first;
    return bare;
}

// Marks the lines deleted and no more; the pack that is part of the reindex removes them, so this
// has to run first.
Status dropBlankSetLines(Table &t)
{
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        XB_TRY(t.go(r));
        if (t.deleted()) continue;
        store::RecordReader rd(t);
        // An absent value counts as 0, so a line with serialno 12 and no id is dropped just like
        // one with id 0.
        if (rd.integer("serialno").value_or(0) == 0 || rd.integer("id").value_or(0) == 0)
            XB_TRY(t.markDeleted());
    }
    return {};
}

}  // namespace

Result<ReindexResult> reindexFolder(const fs::path &folder, const std::vector<const char *> &tables,
                                    bool skipBusy)
{
    ReindexResult result;
    for (const char *name : tables) {
        const store::TableDef *def = store::findTable(name);
        if (!def) continue;
        const fs::path path = store::tablePath(folder, def->name);
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            result.missing.push_back(def->name);
            continue;
        }
        auto t = openForReindex(path);
        // Only these two codes mean that somebody else holds the table. Other errors end the run
        // even with skipBusy, since waiting for the next time would not cure them.
        if (!t && skipBusy &&
            (t.error().code == xbase::Err::AccessDenied || t.error().code == xbase::Err::FileInUse)) {
            result.busy.push_back(def->name);
            continue;
        }
        if (!t) return t.error();
        if (def->name == "objectset") XB_TRY(dropBlankSetLines(**t));
        XB_TRY((*t)->reindex(def->tags));
        // Counts finished tables only: missing, busy and uncatalogued names do not add to it.
        ++result.tables;
    }
    return result;
}

Result<ReindexResult> reindexAppraisal(const fs::path &root, const QString &appraisal, bool shared)
{
    // skipBusy keeps its default of false here, so an appraisal table held elsewhere fails the
    // whole reindex instead of being put off.
    auto own = reindexFolder(store::appraisalFolder(root, appraisal), reindexedAppraisalTables());
    if (!own) return own.error();
    ReindexResult result;
    for (const auto &m : own->missing)
        if (core(m)) result.missing.push_back(m);
    result.tables = own->tables;
    if (shared) {
        // A shared table another window or program holds is left for the next time.
        auto s = reindexFolder(root / "sharedfiles", reindexedSharedTables(), true);
        if (!s) return s.error();
        // The count covers both passes: 14 appraisal tables and 22 shared ones give 36. Shared
        // tables that are absent are not copied into the result, so `missing` speaks of the
        // appraisal alone.
        result.tables += s->tables;
        result.busy = s->busy;
    }
    return result;
}

QString missingFilesMessage(const QString &appraisal)
{
    return QStringLiteral(
               "Some files were missing from the %1 appraisal. Will now open the sample appraisal.  Use "
               "Utilities "
               "- Restore Other Appraisal to restore a previous backup of this appraisal")
        .arg(appraisal);
}

QString missingFilesTitle(const QString &appraisal)
{
    return QStringLiteral("IMPORTANT %1 Appraisal is Missing Files").arg(appraisal);
}

}  // namespace repair
