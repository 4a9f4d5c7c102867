/*
 * Keeps an object's set lines and its stored quantity and value in step. Lines are objectset rows
 * tied by serial number to the object table's current record, so that table must stand on the
 * intended object before a call. Changing or removing a line checks that the row belongs to the
 * object, writes it, then runs refreshFromSet, which totals the rows and stores the result. Adding
 * a line or writing a title leaves the totals alone. Turning the set off deletes the rows and
 * zeroes both fields.
 */
#include "objects/sets.h"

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

// Whether a row of objectset belongs to the object with this serial number.
bool rowOf(Table &objectset, std::uint32_t recno, qint64 serialno)
{
    // This also moves objectset to recno, and callers rely on it: after true, a replace or
    // markDeleted acts on this row. Record numbers start at 1, so 0, meaning no row, fails before
    // any move.
    if (recno < 1 || recno > objectset.recordCount() || !objectset.go(recno) || objectset.deleted())
        return false;
    return serialOf(objectset) == serialno;
}

}  // namespace

std::vector<SetLine> setLines(Table &objectset, qint64 serialno)
{
    std::vector<SetLine> out;
    for (std::uint32_t r : recordsWith(objectset, "serialno", serialno)) {
        // A row that cannot be reached is left out instead of failing the whole list, so the
        // totals leave it out too.
        if (!objectset.go(r)) continue;
        store::RecordReader rd(objectset);
        out.push_back({r, rd.text("desc").value_or({}).trimmed(), rd.integer("quantity").value_or(0),
                       rd.money("priceeach").value_or(Money())});
    }
    return out;
}

SetTotals setTotals(const std::vector<SetLine> &lines)
{
    SetTotals t;
    // Lines of 2 at 10.00 and 3 at 5.00 give quantity 5 and value 35.00; no lines give zero for
    // both.
    for (const SetLine &l : lines) {
        t.quantity += l.quantity;
        t.value += l.extended();
    }
    return t;
}

QString setTitle(Table &objectset, qint64 serialno)
{
    const auto rows = recordsWith(objectset, "serialno", serialno);
    if (rows.empty() || !objectset.go(rows.front())) return {};
    return store::RecordReader(objectset).text("settitle").value_or({}).trimmed();
}

bool isSet(Table &object)
{
    // At the end of the table there is no object to read, and an unreadable flag counts as not a
    // set.
    return !object.eof() && store::RecordReader(object).logical("use_set").value_or(false);
}

Result<SetTotals> refreshFromSet(appraisals::OpenAppraisal &open)
{
    Table &object = *open.table("object");
    if (!isSet(object)) return SetTotals{};
    const SetTotals t = setTotals(setLines(*open.table("objectset"), serialOf(object)));
    store::RecordReader r(object);
    // The -1 fallback makes an unreadable quantity differ from a total of 0, so the 0 still gets
    // written. When both fields already match, the record is not touched.
    if (r.integer("quantity").value_or(-1) != t.quantity || r.money("value").value_or(Money()) != t.value)
        XB_TRY(store::RecordWriter(object).integer("quantity", t.quantity).money("value", t.value).replace());
    return t;
}

Result<std::uint32_t> addSetLine(appraisals::OpenAppraisal &open, const QString &title,
                                 std::uint32_t currentRow)
{
    Table &object = *open.table("object");
    Table &sets = *open.table("objectset");
    if (!isSet(object)) return std::uint32_t(0);
    const qint64 serial = serialOf(object);
    store::RecordReader r(object);
    const qint64 id = r.integer("id").value_or(0);
    const QString own = r.text("id_own").value_or({}), app = r.text("app_id").value_or({}),
                  research = r.text("cappserial").value_or({});
    // The title goes into the current row only when it is this object's own:
    // never into another object's row or a row at the end of the table.
    if (currentRow && rowOf(sets, currentRow, serial))
        XB_TRY(store::RecordWriter(sets).text("settitle", title).replace());
    // The row copies the object's identifiers, but lookups here go by serial number alone.
    // Quantity and price come later through setSetLine, which also brings the totals up to date.
    XB_TRY(store::RecordWriter(sets)
               .number("serialno", double(serial))
               .number("id", double(id))
               .text("own_id", own)
               .text("app_id", app)
               .text("cappserial", research)
               .text("settitle", title)
               .append());
    return sets.recno();
}

Status setSetLine(appraisals::OpenAppraisal &open, std::uint32_t recno, const QString &desc, qint64 quantity,
                  Money each)
{
    Table &object = *open.table("object");
    Table &sets = *open.table("objectset");
    // A row that is deleted, out of range or another object's is ignored, and the call still
    // reports success.
    if (!rowOf(sets, recno, serialOf(object))) return {};
    XB_TRY(store::RecordWriter(sets)
               .text("desc", desc)
               .integer("quantity", quantity)
               .money("priceeach", each)
               .replace());
    // The row has to be stored first, because the totals are read back from the table.
    auto t = refreshFromSet(open);
    return t ? Status{} : Status(t.error());
}

Status writeSetTitle(appraisals::OpenAppraisal &open, const QString &title, std::uint32_t currentRow)
{
    Table &sets = *open.table("objectset");
    if (!currentRow || !rowOf(sets, currentRow, serialOf(*open.table("object")))) return {};
    return store::RecordWriter(sets).text("settitle", title).replace();
}

Status undoSetLine(appraisals::OpenAppraisal &open, std::uint32_t recno)
{
    Table &sets = *open.table("objectset");
    if (!rowOf(sets, recno, serialOf(*open.table("object")))) return {};
    XB_TRY(sets.markDeleted());
    auto t = refreshFromSet(open);
    return t ? Status{} : Status(t.error());
}

Result<bool> deleteSetLine(appraisals::OpenAppraisal &open, std::uint32_t recno, platform::Ui &ui)
{
    Table &sets = *open.table("objectset");
    if (!rowOf(sets, recno, serialOf(*open.table("object")))) return false;
    if (!ui.ask(QStringLiteral("Are you sure you want to delete this set detail?"),
                QStringLiteral("Delete Confirmation")))
        return false;
    // rowOf already stood on this row; going there again makes markDeleted hit it even if the
    // table moved while the question was open.
    XB_TRY(sets.go(recno));
    XB_TRY(sets.markDeleted());
    auto t = refreshFromSet(open);
    if (!t) return t.error();
    return true;
}

Result<bool> setUseSet(appraisals::OpenAppraisal &open, bool on, platform::Ui &ui)
{
    Table &object = *open.table("object");
    if (object.eof()) return false;
    // The value comes either from set rows or from value lines, so use_val goes off as use_set
    // goes on.
    if (on) {
        // A value typed earlier is cleared until rows are added.
        XB_TRY(store::RecordWriter(object)
                   .logical("use_set", true)
                   .logical("use_val", false)
                   .money("value", Money())
                   .replace());
        // With no rows this also sets the quantity to 0. Rows the object already has replace the
        // cleared value with their total.
        auto t = refreshFromSet(open);
        if (!t) return t.error();
        return true;
    }
    const bool yes =
        ui.message({QStringLiteral("Changing this object from a set to a non-set\n"
                                   "will reset the value and quantity on this object to zero\n"
                                   "and all items in the set will be deleted.\n\n"
                                   "Are you sure you want to continue?"),
                    QStringLiteral("Change from a set to a non-set warning"), platform::Icon::Question,
                    platform::Buttons::YesNo, 1, 0}) == platform::Answer::Yes;
    if (!yes) return false;
    XB_TRY(deleteRowsOf(*open.table("objectset"), serialOf(object)));
    // The flag and the zeros go in one replace, so the object is not stored as a non-set that
    // still holds the set's totals.
    XB_TRY(store::RecordWriter(object)
               .logical("use_set", false)
               .integer("quantity", 0)
               .money("value", Money())
               .replace());
    return true;
}

}  // namespace objects
