// An appraisal kept by an earlier version of the program (a folder of tables
// with fewer columns) pulled into the open appraisal, column by column where
// the names match.
#pragma once

#include <QString>
#include <filesystem>

#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}

namespace importexport {

// Whether the folder holds an appraisal (its object table).
bool isPriorAppraisal(const std::filesystem::path &folder);

struct PriorImport {
    int objects = 0, sets = 0, pictures = 0, contacts = 0;
    bool client = false, labels = false, preferences = false;  // replaced by the folder's
};

// Takes over the folder's pictures (linked to their objects), contacts, client
// record, field labels, objects, set lines and preferences. The incoming objects
// are numbered after the open appraisal's own (object numbers and serial numbers
// alike, their set lines and pictures following them), so nothing is numbered
// twice. The first three picture paths of each object are pointed into
// `pictures` (only the file names are kept when it is empty). Everything is read
// before anything is written. Without `withRecords` only the objects, their set
// lines and their pictures come over (the client, labels, preferences and
// contacts stay the appraisal's own).
xbase::Result<PriorImport> importPriorAppraisal(appraisals::OpenAppraisal &open,
                                                const std::filesystem::path &folder,
                                                const std::filesystem::path &pictures,
                                                bool withRecords = true);

}  // namespace importexport
