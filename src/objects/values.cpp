/*
 * Works out an object's money values and stores them on its record. Five value slots can each be
 * calculated from the quantity and a price each; the primary value can instead come from weight,
 * value lines or a set. Flags on the record choose the source, and recalcValues and
 * refreshValueFromLines read them there, so a flag must be stored before either runs. An edited
 * value line does not reach the object until refreshValueFromLines is called, which
 * deleteValueLine does itself. Two routines walk the object table, to untick a calculation or to
 * rewrite the letter codes of values.
 */
#include "objects/values.h"

#include <cmath>

#include "appraisals/open.h"
#include "objects/objects.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using store::Money;
using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

// The 128-bit numerator lets a caller multiply two 64-bit amounts without overflow before
// dividing. The divisor must be positive.
std::int64_t roundDiv(__int128 n, std::int64_t d)
{
    // Half away from zero.
    const __int128 q = n / d, r = n % d;
    // Division truncates toward zero, so the remainder takes the sign of n. For -15 / 10, q is -1
    // and r is -5; twice 5 reaches 10, so the result is -2.
    if (2 * (r < 0 ? -r : r) >= d) return std::int64_t(q + (n < 0 ? -1 : 1));
    return std::int64_t(q);
}

}  // namespace

QString quantityNote(qint64 quantity, bool calculatedValue, bool set)
{
    // With one piece or none, a calculated value or a set, there is no typed lump sum to explain.
    if (quantity <= 1 || calculatedValue || set) return {};
    return QStringLiteral(
               "Quantity %1: the value entered is for all %1 pieces.  Tick Calc to enter a value each "
               "instead.")
        .arg(quantity);
}

ValueFields valueFields(int which)
{
    // Slot 0 is the primary value, whose field names carry no number; slot 2 gives val2, val_each2
    // and use_calc2.
    if (which == 0) return {"value", "val_each", "use_calc"};
    const std::string n = std::to_string(which);
    return {"val" + n, "val_each" + n, "use_calc" + n};
}

Money byWeight(double weight, Money perUnit)
{
    // Rounding the weight to hundredths first keeps the rest in whole numbers. 2.5 at 3.33 is 250
    // × 33300 = 8325000; divided by 10000 that is 832.5, which rounds to 833 cents, or 8.33.
    const std::int64_t hundredths = std::llround(weight * 100.0);
    // hundredths × ten-thousandths = millionths; to cents, then to ten-thousandths.
    const std::int64_t cents = roundDiv(__int128(hundredths) * perUnit.raw(), 10000);
    return Money::fromCents(cents);
}

Status recalcValues(Table &object)
{
    if (object.eof()) return {};
    store::RecordReader r(object);
    const qint64 quantity = r.integer("quantity").value_or(0);
    store::RecordWriter w(object);
    // Changed amounts gather in w and go out in one replace; when nothing differs, nothing is
    // written.
    bool any = false;
    // A set's primary value is the total of its lines, whatever else is ticked.
    const bool set = r.logical("use_set").value_or(false);
    for (int i = 0; i < 5; ++i) {
        const ValueFields f = valueFields(i);
        if (i == 0 && set) continue;
        if (!r.logical(f.calc).value_or(false)) continue;
        const Money v = calculated(quantity, r.money(f.each).value_or(Money()));
        if (r.money(f.value).value_or(Money()) != v) {
            w.money(f.value, v);
            any = true;
        }
    }
    // Weight ranks below the other two sources: it sets the primary value only when the object is
    // not a set and use_calc is unticked.
    if (!set && r.logical("useweight").value_or(false) && !r.logical("use_calc").value_or(false)) {
        const Money v = byWeight(r.number("weight").value_or(0), r.money("perweight").value_or(Money()));
        if (r.money("value").value_or(Money()) != v) {
            w.money("value", v);
            any = true;
        }
    }
    return any ? w.replace() : Status{};
}

Status setCalc(Table &object, int which, bool on)
{
    if (object.eof()) return {};
    const ValueFields f = valueFields(which);
    // The flag is stored first because recalcValues reads it from the record and skips unticked
    // slots.
    XB_TRY(store::RecordWriter(object).logical(f.calc, on).replace());
    if (on) return recalcValues(object);
    // Unticking also clears the amount, so a calculated figure does not stay behind looking like a
    // typed one.
    return store::RecordWriter(object).money(f.value, Money()).replace();
}

Status clearCalcEverywhere(Table &preferences, Table &object, int which)
{
    const ValueFields f = valueFields(which);
    const std::string setting = which == 0 ? "calc_val" : "calc_val" + std::to_string(which);
    if (store::onFirstRecord(&preferences))
        XB_TRY(store::RecordWriter(preferences).logical(setting, false).replace());
    // The walk moves the object table, so the current record number is kept to return to.
    const std::uint32_t at = object.recno();
    XB_TRY(object.goTop());
    while (!object.eof()) {
        // Only the flag is cleared here; the amounts stay as they are, unlike in setCalc.
        if (store::RecordReader(object).logical(f.calc).value_or(false))
            XB_TRY(store::RecordWriter(object).logical(f.calc, false).replace());
        XB_TRY(object.skip(1));
    }
    // A position outside the records, such as the end of the table, is not restored.
    if (at >= 1 && at <= object.recordCount()) XB_TRY(object.go(at));
    return {};
}

std::optional<QString> valueLineProblem(const QString &type, Money amount)
{
    // Outer spaces and case are ignored, so " deduction" with 5.00 is refused and with -5.00
    // passes. Zero passes for both types.
    const QString t = type.trimmed();
    if (t.compare(QStringLiteral("Deduction"), Qt::CaseInsensitive) == 0 && amount > Money())
        return kDeductionPositive;
    if (t.compare(QStringLiteral("Addition"), Qt::CaseInsensitive) == 0 && amount < Money())
        return kAdditionNegative;
    // Other types may carry either sign.
    return std::nullopt;
}

Money valueLinesTotal(Table &objectval, qint64 serialno)
{
    Money total;
    for (std::uint32_t r : recordsWith(objectval, "serialno", serialno)) {
        // A line that cannot be reached adds nothing to the total.
        if (!objectval.go(r)) continue;
        total += store::RecordReader(objectval).money("priceeach").value_or(Money());
    }
    return total;
}

Status setValueLine(Table &objectval, std::uint32_t recno, const QString &desc, const QString &type,
                    Money amount, platform::Ui &ui)
{
    XB_TRY(objectval.go(recno));
    if (auto problem = valueLineProblem(type, amount)) {
        ui.message(
            {*problem, QStringLiteral("Warning"), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
        // The line is still saved, with its text and a zero amount, and the returned status is
        // that of the write, so the warning does not show up as an error.
        amount = Money();
    }
    return store::RecordWriter(objectval)
        .text("desc", desc)
        .text("type", type)
        .money("priceeach", amount)
        .replace();
}

Status addValueLine(appraisals::OpenAppraisal &open)
{
    Table &object = *open.table("object");
    Table &lines = *open.table("objectval");
    if (object.eof()) return {};
    store::RecordReader r(object);
    // The serial number is what valueLinesTotal later finds the line by; the amount comes through
    // setValueLine.
    return store::RecordWriter(lines)
        .number("serialno", double(serialOf(object)))
        .number("id", double(r.integer("id").value_or(0)))
        .text("own_id", r.text("id_own").value_or({}))
        .text("app_id", r.text("app_id").value_or({}))
        .append();
}

Result<bool> deleteValueLine(appraisals::OpenAppraisal &open, std::uint32_t recno, platform::Ui &ui)
{
    if (!ui.ask(QStringLiteral("Are you sure you want to delete this value calculation item?"),
                QStringLiteral("Delete Confirmation")))
        return false;
    Table &lines = *open.table("objectval");
    XB_TRY(lines.go(recno));
    XB_TRY(lines.markDeleted());
    XB_TRY(refreshValueFromLines(open));
    return true;
}

Result<bool> setUseValueCalc(appraisals::OpenAppraisal &open, bool on, platform::Ui &ui)
{
    Table &object = *open.table("object");
    if (object.eof()) return false;
    if (on) {
        // use_set goes off because the value has one source at a time. The zero stands until
        // refreshValueFromLines runs.
        XB_TRY(store::RecordWriter(object)
                   .logical("use_val", true)
                   .logical("use_set", false)
                   .money("value", Money())
                   .replace());
        return true;
    }
    const bool yes =
        ui.message({QStringLiteral("Changing this object from a value calc to a non-value calc\n"
                                   "will reset the value this object to zero\n"
                                   "and all items in the value calc will be deleted.\n\n"
                                   "Are you sure you want to continue?"),
                    QStringLiteral("Change from a value calc to a non-value calc warning"),
                    platform::Icon::Question, platform::Buttons::YesNo, 1, 0}) == platform::Answer::Yes;
    if (!yes) return false;
    const std::uint32_t at = object.recno();
    XB_TRY(deleteRowsOf(*open.table("objectval"), serialOf(object)));
    // Going back to the kept record makes sure the flag and the zero land on the same object whose
    // lines were just deleted.
    XB_TRY(object.go(at));
    XB_TRY(store::RecordWriter(object).logical("use_val", false).money("value", Money()).replace());
    return true;
}

Status refreshValueFromLines(appraisals::OpenAppraisal &open)
{
    Table &object = *open.table("object");
    // Objects without use_val are left alone, so a typed or otherwise calculated value is not
    // overwritten.
    if (object.eof() || !store::RecordReader(object).logical("use_val").value_or(false)) return {};
    const std::uint32_t at = object.recno();
    const Money total = valueLinesTotal(*open.table("objectval"), serialOf(object));
    XB_TRY(object.go(at));
    // An object with no lines totals zero, so its value becomes zero too.
    if (store::RecordReader(object).money("value").value_or(Money()) == total) return {};
    return store::RecordWriter(object).money("value", total).replace();
}

QString codedValue(Money value)
{
    // Whole units, rounded half away from zero; a negative amount codes its size.
    std::int64_t units = roundDiv(value.raw(), 10000);
    if (units < 0) units = -units;
    const QString digits = QString::number(units);
    QString out;
    // With the sign gone, the text holds only the digits 0 to 9, so the index stays within ten
    // letters.
    for (QChar d : digits) out += QLatin1Char(kCodeLetters[d.unicode() - '0']);
    return out;
}

Status writeCodedValues(Table &object)
{
    const std::uint32_t at = object.recno();
    XB_TRY(object.goTop());
    while (!object.eof()) {
        store::RecordReader r(object);
        const QString code = codedValue(r.money("value").value_or(Money()));
        // Records whose code already matches are not rewritten.
        if (r.text("coded").value_or({}) != code)
            XB_TRY(store::RecordWriter(object).text("coded", code).replace());
        XB_TRY(object.skip(1));
    }
    if (at >= 1 && at <= object.recordCount()) XB_TRY(object.go(at));
    return {};
}

}  // namespace objects
