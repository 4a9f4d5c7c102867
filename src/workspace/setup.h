// The Appraisal Setup page's rules: own numbering and sort-key ordering, and the
// object field labels.
#pragma once

#include <QString>
#include <filesystem>
#include <vector>

#include "platform/ui.h"
#include "xbase/error.h"

namespace xbase {
class Table;
}

namespace workspace {

// Own numbering on: the objects go by id_own, draft mode is cleared and cannot
// be set, and the user is told ("Draft Mode Disabled", 3 seconds). Off: by id,
// draft mode set and enabled again ("Draft Mode Enabled"). Sort-key ordering
// goes before either.
xbase::Status setOwnNumbering(xbase::Table &preferences, xbase::Table &customer, xbase::Table *objects,
                              bool on, platform::Ui &ui);
xbase::Status setSortKeyOrder(xbase::Table &preferences, xbase::Table *objects, bool on);

// "Use as Defaults": this appraisal's labels become those of every new appraisal.
xbase::Status useLabelsAsDefaults(xbase::Table &labels, const std::filesystem::path &templateFolder,
                                  platform::Ui &ui);
// "Clear Labels": every label emptied.
xbase::Status clearLabels(xbase::Table &labels);

}  // namespace workspace
