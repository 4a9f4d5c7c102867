// Comparables: the sales and offerings behind an object's value. Each object
// has any number, in a print order, each with a "print" flag for the report.
// The comparable library gathers those of every appraisal.
#pragma once

#include <QDate>
#include <QString>
#include <filesystem>
#include <memory>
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

// The description editor's limit, in the check and in the message alike.
constexpr int kComparableDescriptionLimit = 1500;
// The refusal when a paste would pass the limit; empty when it fits.
QString comparablePasteRefusal(int currentLength, int pastedLength, int selectedLength = 0);

// The next print order among an object's comparables: the largest + 1 (1 for the first).
qint64 nextComparableOrder(xbase::Table &comparable, qint64 serialno);

// "Add New Comparable" for the current object: printed, the next order, the
// object's numbers. Returns the new record's number (0 when there is no object).
xbase::Result<std::uint32_t> addComparable(appraisals::OpenAppraisal &open);
// Asks (appraiser + " Are you sure you want to delete this comparable?"), then
// deletes; false when declined.
xbase::Result<bool> deleteComparable(appraisals::OpenAppraisal &open, std::uint32_t recno,
                                     const QString &appraiser, platform::Ui &ui);
// A copy of a comparable for another object of the appraisal, after that
// object's own comparables in print order. Returns the new record's number.
xbase::Result<std::uint32_t> copyComparable(appraisals::OpenAppraisal &open, std::uint32_t recno,
                                            qint64 targetSerial);

// The number of printed comparables of each object into object.compno, before
// reports. An object another user holds keeps its old count and is named in
// the warning; the others are counted.
xbase::Status countComparables(appraisals::OpenAppraisal &open, platform::Ui &ui);

// ---- the comparable library
struct LibraryEntry {
    QString appraisal;  // the appraisal's folder name
    qint64 id = 0;
    QString idOwn;
    qint64 serialno = 0;
    QString name, desc, valuetype;
    store::Money value;
    QDate date;
    QString image;
};

// The three older comparable slots some objects still carry (cosource1..3,
// codate1..3, covaluet1..3, covalue1..3, coimage1..3, printed when p_co1..3 is
// set), gathered into one list for the report by own id or id, as entries
// (the source as the name, the value type as the value type). Objects without
// the slots give nothing.
std::vector<LibraryEntry> olderComparables(xbase::Table &object, bool ownNumbering);
// The comparables of every registered appraisal but Sample (in any letter
// case), read without changing anything; appraisals without a comparable
// table are passed over. In register order, each appraisal's in record order.
// The open appraisal's comparables are read from its own open table.
xbase::Result<std::vector<LibraryEntry>> buildComparableLibrary(const std::filesystem::path &root,
                                                                appraisals::OpenAppraisal *current = nullptr);
// The entries whose description holds the text (any letter case), by object id.
// The text is matched as it is typed: nothing in it is read as an expression.
std::vector<std::size_t> searchComparableLibrary(const std::vector<LibraryEntry> &entries,
                                                 const QString &text);
// "Copy to Object": the entry as a new printed comparable of an object of the
// open appraisal, after its own in print order.
xbase::Result<std::uint32_t> copyLibraryEntry(appraisals::OpenAppraisal &open, const LibraryEntry &entry,
                                              qint64 targetSerial);

}  // namespace objects
