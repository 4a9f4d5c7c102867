// The caption sets every installation starts with: "Default" (the standard
// names, no captions) and the sets for household contents, vehicles, jewelry,
// fine art and aircraft.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "xbase/error.h"

namespace xbase {
class Table;
}

namespace store {

// The 24 standard field names with the labels field each one sets, in row order.
const std::vector<std::pair<QString, const char *>> &standardLabelNames();

struct BuiltInCaptionSet {
    QString name;
    // Standard name → caption; a standard name left out has no row in the set.
    std::vector<std::pair<QString, QString>> rows;
};
// "Default", "Household Cont", "Vehicle", "Jewelry", "Fine Art", "Aircraft".
const std::vector<BuiltInCaptionSet> &builtInCaptionSets();

// Adds each named built-in set that the library lacks (names compared
// case-blind) with its rows. The number of sets added.
xbase::Result<int> addBuiltInCaptionSets(xbase::Table &parent, xbase::Table &child,
                                         const std::vector<QString> &names);
// The rows for "Category", "SubCategory" and "Chapter" that the set with key 1
// lacks (older libraries were made before these fields had captions).
xbase::Result<int> addGroupingCaptionRows(xbase::Table &child);

}  // namespace store
