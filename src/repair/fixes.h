// Repairs: a damaged table rebuilt from what can still be read, the current
// appraisal's object table checked and mended, and the appraisal list made
// whole again from the folders on disk.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <filesystem>

#include "xbase/error.h"

namespace platform {
class Ui;
}

namespace repair {

struct TableRepair {
    QString table;
    int records = 0;                  // records carried into the rebuilt table
    int memos = 0;                    // memo texts carried over
    QStringList lost;                 // what could not be read, one line each
    std::filesystem::path keptAside;  // where the damaged files were kept
};

// Rebuilds a table from what can be read of it: every readable record (those
// marked deleted are dropped) with every readable value; a memo that cannot be
// read is left empty and named in `lost`, and so is a record that cannot be
// read at all. The damaged files are renamed aside, the rebuilt table takes
// their place and gets its tags; once it reads back clean the damaged files
// are moved into `aside` (never deleted). When it does not, the damaged files
// go back where they were and the error says so.
xbase::Result<TableRepair> rebuildTable(const std::filesystem::path &folder, const std::string &table,
                                        const std::filesystem::path &aside);

struct AppraisalRepair {
    std::vector<TableRepair> rebuilt;
    int reindexed = 0;
    bool clean = false;     // the check afterwards found nothing
    QStringList remaining;  // what the check still found
};
// Every damaged table of the appraisal rebuilt (damaged header, record count
// or memo references), then the whole appraisal reindexed. The damaged files
// are kept in archive/<appraisal>-repair-<stamp>/.
xbase::Result<AppraisalRepair> repairAppraisal(const std::filesystem::path &root, const QString &appraisal,
                                               const QDateTime &now);

// "Repair Current Appraisal": the object table packed; when it or its memo
// file is damaged, rebuilt, with the messages the user sees. "All Clear" only
// when the check finds nothing; any other error is reported as what it is.
xbase::Status checkForCorrupt(const std::filesystem::path &root, const QString &appraisal,
                              const QDateTime &now, platform::Ui &ui);

// "Repair Appraisal List": each appraisal folder below the root that the
// register lacks (names matched exactly, trimmed and case-blind) is added,
// with "Added by Repair Apprasial " + the date; the program's own folders
// (templates, shared files, layouts, archives, and the working folders of
// backups, restores, transfers and upgrades) never are; every row is shown.
// The number of appraisals added.
xbase::Result<int> repairAppraisalList(const std::filesystem::path &root, const QDate &today);
// Whether a folder below the root is one of the program's own.
bool isWorkingFolder(const QString &name);

}  // namespace repair
