// The object research library: every object, comparable and set line of the
// appraisals marked "include in research", gathered into three shared tables
// (objectarchive, comparchive, setarchive) and a word index beside them.
#pragma once

#include "research/search.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "xbase/error.h"

namespace platform {
class Ui;
}
namespace xbase {
class Table;
}

namespace research {

struct AppraisalCount {
    QString appraisal;
    int objects = 0, comparables = 0, sets = 0;
};

struct BuildResult {
    std::vector<AppraisalCount> appraisals;  // in the order built
    int objects = 0, comparables = 0, sets = 0;
    double seconds = 0;
};

// Builds the library anew from the register's included appraisals (in name
// order; "Sample" never). It is written into a folder of its own and its files
// renamed into the shared files when complete, so nobody ever opens a
// half-built library. The appraisals' "include" choices are only read. The
// date of the build goes into company.archdate.
xbase::Result<BuildResult> buildLibrary(const std::filesystem::path &root, const QDate &today,
                                        platform::Ui *ui = nullptr);

// The word index written again from the library as it is now (after edits in the browser).
xbase::Status reindexWords(const std::filesystem::path &root);

// The comparables or set lines of a library object: the records of comparchive
// or setarchive of the same appraisal (app_id, trimmed, any case) and the same
// serial number. Both are matched as values: "Smith1" with serial 23 and
// "Smith12" with serial 3 are different objects, though their stored research
// keys read alike.
std::vector<std::uint32_t> relatedRecords(xbase::Table &related, const QString &appId, qint64 serialno);

// The library records of the same object (its GUID) in other appraisals, in
// table order; the object's own record included.
std::vector<std::uint32_t> historyOf(xbase::Table &library, const QString &guid);

// Copies the current library record into an appraisal's object table with that
// appraisal's next numbers, a new GUID, its app_id, quantity 0, no set and no
// weight pricing. The new serial number.
xbase::Result<qint64> copyToAppraisal(xbase::Table &library, const std::filesystem::path &root,
                                      const QString &appraisal);

}  // namespace research
