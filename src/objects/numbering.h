// Renumbering: the displayed ids rewritten 1, 2, 3 ... in the appraisal's order
// (or in order of entry, to undo), and the copies of the id held by pictures,
// set lines, value lines and comparables refreshed. Serial numbers never change.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "xbase/error.h"

namespace xbase {
class Table;
}
namespace appraisals {
class OpenAppraisal;
}

namespace objects {

inline const QString kDraftReminder = QStringLiteral(
    "Reminder that this appraisal is in Draft Mode, objects will not be renumbered.  Can be changed on the "
    "Appraisal "
    "Setup tab");
inline const QString kFilterReminder =
    QStringLiteral("Reminder that a filter is set, objects will not be renumbered.");

// The order renumbering walks for the levels in use; nothing keeps the current order.
std::optional<std::string> renumberOrder(bool useSort, bool useChapters, bool useCategories,
                                         bool useSubcategories);

struct RenumberResult {
    bool ran = false;  // false: own numbering, draft mode or a filter stopped it
    int numbered = 0;
    std::vector<qint64> skippedSerials;  // objects another user held: they kept their number
};

// The automatic renumbering, with its reminders and closing notice. A record that
// cannot be locked keeps its number and is reported instead of "All done".
// With reminders, the draft-mode and filter reminders are added there and the
// closing notice is a status line, so a run that renumbers first (the report)
// is never held back by them.
xbase::Result<RenumberResult> renumber(appraisals::OpenAppraisal &open, bool filterSet, platform::Ui &ui,
                                       QStringList *reminders = nullptr);
// Undo: the ids in order of entry.
xbase::Result<RenumberResult> undoRenumber(appraisals::OpenAppraisal &open, platform::Ui &ui);
// "Renumber Objects" / "Undo Automatic Renumbering" from the menu: the question
// (OK or Close), then the renumbering (under the object filter as set). Nothing
// when the user closes it; an error when the renumbering failed.
xbase::Result<std::optional<RenumberResult>> renumberOnRequest(appraisals::OpenAppraisal &open,
                                                               platform::Ui &ui, bool undo, bool filterSet);

// The id copies of every dependent row brought in line with the objects.
xbase::Status relinkIds(appraisals::OpenAppraisal &open);

}  // namespace objects
