// The field-label library: named caption sets (field_labels_parent with its
// rows in field_labels_child) that can be applied to an appraisal's labels.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "platform/ui.h"
#include "xbase/error.h"

namespace xbase {
class Table;
}

namespace workspace {

// The 24 standard field names with the labels field each one sets, in row order.
const std::vector<std::pair<QString, const char *>> &standardLabelNames();

struct CaptionSet {
    qint64 pk = 0;
    QString name;
};
struct CaptionRow {
    std::uint32_t recno = 0;
    QString oldName, newName;
};

xbase::Result<std::vector<CaptionSet>> captionSets(xbase::Table &parent);
xbase::Result<std::vector<CaptionRow>> captionRows(xbase::Table &child, qint64 pk);
// "Add New" → "Save": a set with one row per standard name. An empty name is refused
// ("A name is required.  Try again."). Its key, or nothing when refused.
xbase::Result<std::optional<qint64>> addCaptionSet(xbase::Table &parent, xbase::Table &child,
                                                   const QString &name, platform::Ui &ui);
// "Delete Selected": not the "Default" set.
xbase::Status deleteCaptionSet(xbase::Table &parent, xbase::Table &child, const CaptionSet &set,
                               platform::Ui &ui);
xbase::Status setCaption(xbase::Table &child, std::uint32_t recno, const QString &newName);
// "Use Selected": the set's captions into labels; captions that equal the
// field's own name are emptied (inscription: when it begins so).
xbase::Status useCaptionSet(xbase::Table &child, qint64 pk, xbase::Table &labels, platform::Ui &ui);

}  // namespace workspace
