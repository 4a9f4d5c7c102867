// The report layouts the program ships. The data folder's reports/ holds these
// beside any the office wrote itself; the program replaces only its own.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "xbase/error.h"

namespace store {

// File name → contents, in name order.
const std::vector<std::pair<std::string, QByteArray>> &shippedLayouts();

// Writes the shipped layouts the folder lacks (made when missing); a layout
// that is there stays as it is.
xbase::Status installLayouts(const std::filesystem::path &folder);

struct LayoutRefresh {
    int written = 0;              // missing ones written
    int replaced = 0;             // shipped ones that differed, replaced
    std::filesystem::path aside;  // where the replaced ones were kept (empty when none)
};
// Brings the program's own layouts up to date: a missing one is written, one
// that differs from the program's is first copied aside into
// reports/replaced-<stamp>/ and then replaced. Files the program does not ship
// are never touched. `only`, when given, limits the refresh to those names;
// `last` is written after all the others (it marks the refresh as done).
xbase::Result<LayoutRefresh> refreshLayouts(const std::filesystem::path &folder, const QDateTime &now,
                                            const std::vector<std::string> &only = {},
                                            const std::string &last = {});

}  // namespace store
