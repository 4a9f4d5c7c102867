// The reindex: every table of an appraisal and of the shared files packed (the
// records marked deleted gone for good) and every tag built anew from the
// catalogue. It is the program's standard integrity step: each single-user
// start, each restore and each retrieved transfer set run it.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/error.h"

namespace repair {

struct ReindexResult {
    std::vector<std::string> missing;  // the appraisal's tables that are not there
    int tables = 0;                    // tables reindexed
    std::vector<std::string> busy;     // shared tables another window or program holds: left for next time
};

// The appraisal's tables in the order they are reindexed, then the shared ones.
const std::vector<const char *> &reindexedAppraisalTables();
const std::vector<const char *> &reindexedSharedTables();

// Reindexes the appraisal's folder (and, with `shared`, the shared files). A
// table whose index file cannot be read is opened without it and gets a new
// one. The object set lines with serial number 0 or id 0 are dropped.
xbase::Result<ReindexResult> reindexAppraisal(const std::filesystem::path &root, const QString &appraisal,
                                              bool shared = true);
// One folder's listed tables; for restores and tests. With skipBusy a table
// held open elsewhere is passed over (and named in `busy`) instead of failing.
xbase::Result<ReindexResult> reindexFolder(const std::filesystem::path &folder,
                                           const std::vector<const char *> &tables, bool skipBusy = false);

// The message of an appraisal that misses tables, and its title.
QString missingFilesMessage(const QString &appraisal);
QString missingFilesTitle(const QString &appraisal);

}  // namespace repair
