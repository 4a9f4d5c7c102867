// First-run installation of the data tree below the root data folder.
#pragma once

#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/error.h"

namespace store {

struct InstallReport {
    bool templates = false;            // tables were added to default/
    bool shared = false;               // sharedfiles/ was installed
    bool sample = false;               // the Sample appraisal was (re)built
    std::vector<std::string> created;  // files made, relative to the root
};

// Creates what is missing and never overwrites: the template tables in default/,
// the reports/ folder, the shared files (only when sharedfiles/company.dbf is
// missing: an installation's shared data is never replaced) and the Sample
// appraisal (when sample/object.dbf is missing). A second run changes nothing.
xbase::Result<InstallReport> install(const std::filesystem::path &root);

// The word list the spell checker's dictionary is made from (package wamerican).
inline const std::filesystem::path kWordList = "/usr/share/dict/american-english";
// Fills the three dictionary tables of the shared files from a word list (one
// word per line; possessives dropped) when all three are empty. The number of words loaded.
xbase::Result<int> installDictionary(const std::filesystem::path &shared,
                                     const std::filesystem::path &wordList);
// The words of the appraiser's trade (materials, techniques, periods, styles,
// makers and marks) that installDictionary loads beside the general list.
QStringList tradeWords();
// The trade's words a data tree's dictionary was already given (the file
// sharedfiles/tradewords.given): a word the office removed afterwards is not
// given again. Recording them writes the file through a temporary file.
QStringList givenTradeWords(const std::filesystem::path &shared);
xbase::Status recordGivenTradeWords(const std::filesystem::path &shared, const QStringList &words);

}  // namespace store
