// An object's values: the five valuations with their "value each" calculation,
// value by weight, the value lines of the value calculation, and the coded value
// used on labels. All amounts are exact currency.
#pragma once

#include <QString>
#include <optional>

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

// The fields of valuation 0 (primary) .. 4.
struct ValueFields {
    std::string value, each, calc;
};
ValueFields valueFields(int which);

// The note beside the quantity when the primary value is typed, not calculated,
// for more than one piece: the value is then for all of them, and a report's
// totals say so too. Empty when there is nothing to say (one piece, a
// calculated value, a set).
QString quantityNote(qint64 quantity, bool calculatedValue, bool set);

// quantity × value each, exactly.
inline store::Money calculated(qint64 quantity, store::Money each)
{
    return each.times(quantity);
}
// weight (two decimals) × price per unit, rounded half away from zero to the cent.
store::Money byWeight(double weight, store::Money perUnit);

// Recomputes every valuation of the current object whose calculate flag is on,
// and the primary value when it goes by weight.
xbase::Status recalcValues(xbase::Table &object);
// Ticking a calculate box computes the value; unticking clears it to 0.
xbase::Status setCalc(xbase::Table &object, int which, bool on);
// "Use this valuation on the report" turned off: no object calculates it any more.
xbase::Status clearCalcEverywhere(xbase::Table &preferences, xbase::Table &object, int which);

// ---- value lines (objectval)
inline const QString kDeductionPositive =
    QStringLiteral("Valuation Deduction Type item must be a negative number, please edit");
inline const QString kAdditionNegative =
    QStringLiteral("Valuation Addition Type item must be a positive number or zero, please edit");
// The warning for an amount its type does not allow; nothing when it is allowed.
std::optional<QString> valueLineProblem(const QString &type, store::Money amount);

// The object's value lines total (its value when it uses the value calculation).
store::Money valueLinesTotal(xbase::Table &objectval, qint64 serialno);
// Sets a line's amount, or 0 with the warning when its type forbids the sign.
xbase::Status setValueLine(xbase::Table &objectval, std::uint32_t recno, const QString &desc,
                           const QString &type, store::Money amount, platform::Ui &ui);
// A new line for the current object.
xbase::Status addValueLine(appraisals::OpenAppraisal &open);
// Asks, then deletes; false when declined.
xbase::Result<bool> deleteValueLine(appraisals::OpenAppraisal &open, std::uint32_t recno, platform::Ui &ui);
// The value calculation switch of the current object. On: value 0, no set
// details. Off: asks, then deletes the lines and sets the value to 0. False when declined.
xbase::Result<bool> setUseValueCalc(appraisals::OpenAppraisal &open, bool on, platform::Ui &ui);
// Refreshes the current object's value from its lines when it uses them.
xbase::Status refreshValueFromLines(appraisals::OpenAppraisal &open);

// ---- coded value: the primary value in whole units, each digit as a letter.
inline constexpr char kCodeLetters[] = "BLACKHORSE";  // 0..9, one distinct letter each
QString codedValue(store::Money value);
xbase::Status writeCodedValues(xbase::Table &object);

}  // namespace objects
