// The data check: every table of an appraisal and of the shared files read
// through, against the catalogue: header, record count, memo references,
// every tag against the records, and the columns and tags the program needs.
#pragma once

#include <QString>
#include <filesystem>
#include <vector>

namespace repair {

struct Problem {
    QString folder;  // "sharedfiles", or the appraisal's folder name
    QString table;
    QString problem;
};

// The shared files and the named appraisal (every registered one when none is
// named). Empty when all is sound.
std::vector<Problem> checkData(const std::filesystem::path &root, const QString &appraisal = {});
// One folder's tables of a kind (appraisal or shared).
std::vector<Problem> checkFolder(const std::filesystem::path &folder, bool appraisalFolder);

}  // namespace repair
