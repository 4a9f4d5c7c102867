// Bringing tables written by older versions to the current layout. The layout
// is the catalogue's: what the data upgrades add, what the verification of a
// restored or retrieved appraisal adds, and what the reindex builds all come
// from it. Columns an older table has beyond the catalogue are kept.
#pragma once

#include <QDate>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/error.h"

namespace store {
struct TableDef;
}

namespace repair {

// The three places a table lives: the template appraisal (default/), the
// shared files, and an appraisal's own folder.
enum Place : unsigned { Template = 1, Shared = 2, Appraisal = 4 };

// The appraisal folders of the register (deleted rows skipped) that hold an
// object table, in register order.
std::vector<std::filesystem::path> registeredAppraisals(const std::filesystem::path &root);

// What a run changed, and what it kept as it was on purpose.
struct ChangeReport {
    std::vector<QString> changes;
    std::vector<QString> notes;
    void merge(const ChangeReport &other);
};

struct Context {
    QDate today;
    QString appraisal;  // the appraisal's folder name, written into app_id columns it gains
};

// Adds the listed catalogue columns the table in `folder` lacks, filling the
// rows it holds with their starting values, and gives each listed column whose
// type or width differs the catalogue's where no value can be lost (a wider
// text, a whole-number quantity as an integer); otherwise the column stays
// and a note names why. One staged rewrite per table; then the catalogue's
// tags the table lacks. A table that is not there is skipped. The columns added.
xbase::Result<std::vector<std::string>> conformColumns(const std::filesystem::path &folder,
                                                       const store::TableDef &def,
                                                       const std::vector<std::string> &add,
                                                       const std::vector<std::string> &alter,
                                                       const Context &ctx, ChangeReport &report);
// Every column and tag of the catalogue.
xbase::Result<std::vector<std::string>> conformTable(const std::filesystem::path &folder,
                                                     const store::TableDef &def, const Context &ctx,
                                                     ChangeReport &report);
// Creates the table (with its tags) when the folder lacks it. True when made.
xbase::Result<bool> ensureTable(const std::filesystem::path &folder, const store::TableDef &def,
                                ChangeReport &report);

// Document types cut by an old width ("Limiting Condit") written out again.
xbase::Status repairDocumentTypes(const std::filesystem::path &folder, ChangeReport &report);

// The tables a verification may create when a place lacks them.
bool createdWhenMissing(const store::TableDef &def, Place place);

// The template and shared tables alone, and the appraisal's own tables alone:
// the two halves of verifyStructure, for callers that go on past one of them.
xbase::Result<ChangeReport> verifySharedStructure(const std::filesystem::path &root, const QDate &today,
                                                  bool multi);
xbase::Result<ChangeReport> verifyAppraisalStructure(const std::filesystem::path &root,
                                                     const QString &appraisal, const QDate &today);

// Structure verification of the current appraisal: the template and shared
// tables and the appraisal's own brought to the catalogue's layout, the
// missing tables made, and the value repairs. In multi-user mode the shared
// tables other workstations keep open are left alone (missing ones are still
// made). The company's own settings (image prompt, professional profile) are
// left as the user set them. Running it twice changes nothing the second time.
xbase::Result<ChangeReport> verifyStructure(const std::filesystem::path &root, const QString &appraisal,
                                            const QDate &today, bool multi);

}  // namespace repair
