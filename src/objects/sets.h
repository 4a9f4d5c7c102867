// Sets: objects valued by their pieces (a tea service, a coin collection).
// An object marked as a set (`use_set`) carries one `objectset` row per
// component; while it is a set its quantity and value are the totals of its
// rows. Amounts are exact currency.
#pragma once

#include <QString>
#include <vector>

#include "platform/ui.h"
#include "store/money.h"
#include "xbase/error.h"

namespace xbase {
class Table;
}
namespace appraisals {
class OpenAppraisal;
}

namespace objects {

struct SetLine {
    std::uint32_t recno = 0;
    QString desc;
    qint64 quantity = 0;
    store::Money each;
    store::Money extended() const { return each.times(quantity); }
};

struct SetTotals {
    qint64 quantity = 0;
    store::Money value;
};

// The rows of an object (by serial number), in record order.
std::vector<SetLine> setLines(xbase::Table &objectset, qint64 serialno);
SetTotals setTotals(const std::vector<SetLine> &lines);
// The set's title: that of the object's first row; empty when it has none.
QString setTitle(xbase::Table &objectset, qint64 serialno);

// Whether the current object is a set.
bool isSet(xbase::Table &object);

// The current object's quantity and value made the totals of its rows, when it
// is a set. Returns the totals (zero when it is not a set).
xbase::Result<SetTotals> refreshFromSet(appraisals::OpenAppraisal &open);

// "Add New Set Item": the title shown goes into the current row (when it is
// one of this object's), and a new row for the current object is appended with
// the title. Returns the new row's record number (0 when the object is not a set).
xbase::Result<std::uint32_t> addSetLine(appraisals::OpenAppraisal &open, const QString &title,
                                        std::uint32_t currentRow);
// A row's description, value each and quantity; the object's totals follow.
xbase::Status setSetLine(appraisals::OpenAppraisal &open, std::uint32_t recno, const QString &desc,
                         qint64 quantity, store::Money each);
// The title typed: written into the current row when it is one of this object's.
xbase::Status writeSetTitle(appraisals::OpenAppraisal &open, const QString &title, std::uint32_t currentRow);
// "Undo" of a row just added: it goes without a question.
xbase::Status undoSetLine(appraisals::OpenAppraisal &open, std::uint32_t recno);
// Asks, then deletes the row; false when declined.
xbase::Result<bool> deleteSetLine(appraisals::OpenAppraisal &open, std::uint32_t recno, platform::Ui &ui);

// The set switch of the current object. On: the value is 0 until rows are
// added. Off: asks; on Yes every row goes and quantity and value are 0. False
// when declined (nothing changed).
xbase::Result<bool> setUseSet(appraisals::OpenAppraisal &open, bool on, platform::Ui &ui);

inline const QString kSetNote =
    QStringLiteral("The quantity and value are from the set details.  Open the set details tab to view.");

}  // namespace objects
