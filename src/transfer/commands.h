// The steps of the transfer-set commands over the Ui: a set retrieved and
// what it brought told, a client's data set appended after the appraisal is
// kept as it was. The forms choose the archive and the options.
#pragma once

#include <QString>
#include <filesystem>

#include "shell/appraisalhooks.h"
#include "xbase/error.h"

namespace transfer {

// The appraiser a retrieval records in multi-user mode (the signed-in one).
struct RetrieveChoice {
    bool mergeLists = false;
    bool replaceSettings = false;
    QString appraiser;
};

// A failure told and logged; an archive that is no transfer set says so in its title.
void tellFailure(const shell::AppraisalHooks &h, const xbase::Error &e, const QString &title);

// The set retrieved and what it brought told (objects, pictures, the lists
// merged, the problems of the steps after the tables were in place). The
// name of the appraisal retrieved, empty when the user kept the existing one;
// nothing when the retrieval failed (the user told).
std::optional<QString> retrieveAndTell(const shell::AppraisalHooks &h, const std::filesystem::path &archive,
                                       const RetrieveChoice &choice);

// A client's data set appended to the appraisal `name` after a copy of it is
// kept; false (the user told) when either step failed. The appraisal is open again after.
bool appendClientDataSet(const shell::AppraisalHooks &h, const QString &name,
                         const std::filesystem::path &archive);

}  // namespace transfer
