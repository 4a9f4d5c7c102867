// The data upgrades: a data folder written by an older version gains the
// columns, tables, lists and report layouts the program needs. There is no
// version number: each step is due exactly when the marker it makes is
// missing, the marker is made last (a step cut short runs again at the next
// start), and running a step again changes nothing.
#pragma once

#include <QDateTime>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "repair/structure.h"
#include "xbase/error.h"

namespace platform {
class Ui;
}

namespace repair {

// What one step adds, for the checks that hold the steps to the catalogue.
struct StepColumns {
    std::string table;
    std::vector<std::string> add;
    std::vector<std::string> alter;
    unsigned places = 0;  // Place flags
};
struct StepInfo {
    QString name;  // "upto603"
    std::vector<StepColumns> columns;
    std::vector<std::string> tables;  // tables it makes where missing
    QString marker;                   // what marks it as done, in words
};
const std::vector<StepInfo> &upgradeSteps();

struct UpgradeRun {
    std::vector<QString> ran;       // the steps that ran, in order
    std::vector<QString> failures;  // a step and what stopped it (its marker was not written)
    ChangeReport report;
};

// The steps whose marker is missing, in order.
std::vector<QString> dueUpgrades(const std::filesystem::path &root);

// Runs the due steps in order (every step, with `all`), each showing its finish
// message for a second. An error inside a step is recorded and the step goes
// on with the rest of its work, leaving its marker unwritten. With `all` the
// steps set no values in columns that were already there (the user's choices
// stay) and, at the end, every table of the template, the shared files and
// every appraisal is brought to the catalogue's layout.
UpgradeRun runUpgrades(const std::filesystem::path &root, const QDateTime &now, platform::Ui *ui,
                       bool all = false);

// "Verify Curavel Data": asks first (beforeRun is called once the user said
// yes: the caller closes its tables), runs every step and says how it went.
// True when it ran.
bool verifyAllData(const std::filesystem::path &root, const QDateTime &now, platform::Ui &ui,
                   UpgradeRun *out = nullptr, const std::function<void()> &beforeRun = {});

}  // namespace repair
