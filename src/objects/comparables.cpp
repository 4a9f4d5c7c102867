/*
 * Keeps the comparables attached to an appraisal's objects: adding, copying and deleting rows,
 * counting the printed ones into the objects, and gathering rows from the registered appraisals
 * into a searchable list. A row belongs to an object through its serial number and carries copies
 * of the object's other numbers, so added and copied rows take these from the target object first.
 * The open tables are shared and have one current record each; functions that scan the object
 * table go back to its former record, while the comparable table is often left on the row last
 * handled.
 */
#include "objects/comparables.h"

#include <algorithm>
#include <map>
#include <optional>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "objects/objects.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using store::Money;
using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

struct ObjectNumbers {
    qint64 serialno = 0, id = 0;
    QString idOwn, appId, sortKey, research;
};

// The numbers of the object with this serial number (the object table is put
// back on the record it was on).
std::optional<ObjectNumbers> objectNumbers(Table &object, qint64 serialno)
{
    // The position is put back only if it was a real record. A table that stood past its end stays
    // on the record found here.
    const std::uint32_t at = object.recno();
    std::optional<ObjectNumbers> out;
    for (std::uint32_t r : recordsWith(object, "serialno", serialno)) {
        // A record that cannot be reached is passed over, and the first one that can supplies the
        // numbers. No value comes back if none can be read, which the callers treat as "no such
        // object".
        if (!object.go(r)) continue;
        store::RecordReader rd(object);
        out = ObjectNumbers{serialno,
                            rd.integer("id").value_or(0),
                            rd.text("id_own").value_or({}),
                            rd.text("app_id").value_or({}),
                            rd.text("sort_key").value_or({}),
                            rd.text("cappserial").value_or({})};
        break;
    }
    if (at >= 1 && at <= object.recordCount()) (void)object.go(at);
    return out;
}

// Adds the owning object's numbers to a row being built and returns the same writer, so the caller
// can chain the remaining fields. Nothing is stored until the caller appends.
store::RecordWriter &withNumbers(store::RecordWriter &w, const ObjectNumbers &n)
{
    return w.number("serialno", double(n.serialno))
        .number("id", double(n.id))
        .text("id_own", n.idOwn)
        .text("app_id", n.appId)
        .text("sort_key", n.sortKey)
        .text("cappserial", n.research);
}

}  // namespace

// The selected text is replaced by the paste, so its length is taken off first: 100 characters
// with 30 selected and 20 pasted make 90. An exact fit is accepted. An empty result means the
// paste may go ahead; otherwise the result is the message to show, which names the pasted length
// alone.
QString comparablePasteRefusal(int currentLength, int pastedLength, int selectedLength)
{
    if (currentLength - selectedLength + pastedLength <= kComparableDescriptionLimit) return {};
    return QStringLiteral(
               "The text to be pasted, %1 characters, is larger than this field will hold - %2 characters.  "
               "Cannot paste.")
        .arg(pastedLength)
        .arg(kComparableDescriptionLimit);
}

// One more than the largest order in use, so gaps are not filled: orders 1, 2 and 5 give 6, and an
// object without comparables gives 1. This moves the comparable table's current record, so a
// caller must read what it needs from a row beforehand.
qint64 nextComparableOrder(Table &comparable, qint64 serialno)
{
    qint64 largest = 0;
    for (std::uint32_t r : recordsWith(comparable, "serialno", serialno))
        if (comparable.go(r))
            largest = std::max(largest, store::RecordReader(comparable).integer("order").value_or(0));
    return largest + 1;
}

// The new row goes to the object the object table currently stands on. A result of 0 means there
// was no object to attach it to and nothing was added; real record numbers start at 1. The row
// starts out as printed, so the next count includes it.
Result<std::uint32_t> addComparable(appraisals::OpenAppraisal &open)
{
    Table &object = *open.table("object");
    Table &comps = *open.table("comparable");
    if (object.eof()) return std::uint32_t(0);
    const auto numbers = objectNumbers(object, serialOf(object));
    if (!numbers) return std::uint32_t(0);
    const qint64 order = nextComparableOrder(comps, numbers->serialno);
    store::RecordWriter w(comps);
    XB_TRY(withNumbers(w, *numbers).number("order", double(order)).logical("print", true).append());
    return comps.recno();
}

// False means the user did not confirm and the row is unchanged; true means it was marked deleted.
// The order numbers of the remaining rows are not closed up, and the object's stored count stays
// as it is until countComparables runs.
Result<bool> deleteComparable(appraisals::OpenAppraisal &open, std::uint32_t recno, const QString &appraiser,
                              platform::Ui &ui)
{
    Table &comps = *open.table("comparable");
    XB_TRY(comps.go(recno));
    const QString name = store::RecordReader(comps).text("name").value_or({}).trimmed();
    platform::Message ask{appraiser + QStringLiteral(", Are you sure you want to delete this comparable?"),
                          QStringLiteral("Delete Comparable Confirmation ") + name,
                          platform::Icon::Question,
                          platform::Buttons::YesNo,
                          1,
                          0};
    if (ui.message(ask, {QStringLiteral("Yes-Delete It"), QStringLiteral("No")}) != platform::Answer::Yes)
        return false;
    // Goes to the record again after the question, so that the mark lands on the requested row
    // wherever the table stands by then.
    XB_TRY(comps.go(recno));
    XB_TRY(comps.markDeleted());
    ui.notice(QStringLiteral("Comparable Deleted"), 1);
    return true;
}

// The contents come from the row, the numbers from the target object, which may be the row's own
// object: that makes a duplicate at the end of its list. The target is looked up first, so an
// unknown serial number adds nothing.
Result<std::uint32_t> copyComparable(appraisals::OpenAppraisal &open, std::uint32_t recno,
                                     qint64 targetSerial)
{
    Table &object = *open.table("object");
    Table &comps = *open.table("comparable");
    const auto target = objectNumbers(object, targetSerial);
    if (!target)
        return xbase::Error{xbase::Err::InvalidArgument,
                            "no object with serial number " + std::to_string(targetSerial)};
    XB_TRY(comps.go(recno));
    store::RecordReader r(comps);
    // The fields are read into locals now, because finding the next order and appending both move
    // the table away from this row.
    const QString name = r.text("name").value_or({}), desc = r.text("desc").value_or({}),
                  type = r.text("valuetype").value_or({}), image = r.text("image").value_or({});
    const Money value = r.money("value").value_or(Money());
    const QDate date = r.date("date").value_or(QDate());
    // A row whose switch cannot be read is copied as printed, whereas countComparables does not
    // count such a row.
    const bool print = r.logical("print").value_or(true);
    // After the target object's own comparables.
    const qint64 order = nextComparableOrder(comps, targetSerial);
    store::RecordWriter w(comps);
    XB_TRY(withNumbers(w, *target)
               .number("order", double(order))
               .text("name", name)
               .text("desc", desc)
               .text("valuetype", type)
               .money("value", value)
               .date("date", date)
               .text("image", image)
               .logical("print", print)
               .append());
    return comps.recno();
}

// Brings each object's compno in line with its number of printed comparables. An object with three
// rows, one of them switched off, gets 2, and one without printed rows gets 0. Objects locked
// elsewhere are collected and reported in one message at the end, and the call still succeeds so
// the report can go on.
Status countComparables(appraisals::OpenAppraisal &open, platform::Ui &ui)
{
    Table &object = *open.table("object");
    Table &comps = *open.table("comparable");
    // The printed comparables of every object, in one pass.
    std::map<qint64, qint64> printed;
    XB_TRY(comps.goTop());
    while (!comps.eof()) {
        store::RecordReader r(comps);
        if (r.logical("print").value_or(false)) ++printed[r.integer("serialno").value_or(0)];
        XB_TRY(comps.skip(1));
    }
    const std::uint32_t at = object.recno();
    QStringList held;
    object.setLockRetries(1);
    XB_TRY(object.goTop());
    while (!object.eof()) {
        store::RecordReader r(object);
        const qint64 serial = r.integer("serialno").value_or(0);
        const qint64 count = printed.count(serial) ? printed[serial] : 0;
        // Only counts that differ are written, so unchanged objects need no lock. A count that
        // cannot be read becomes -1, which no real count equals, and is therefore written.
        if (r.integer("compno").value_or(-1) != count) {
            // Never zeroed first: an object that cannot be locked keeps its count.
            const bool mine = object.mode() == xbase::OpenMode::Exclusive;
            if (!mine && !object.lockRecord(object.recno())) {
                held << QString::number(r.integer("id").value_or(0));
            } else {
                XB_TRY(store::RecordWriter(object).integer("compno", count).replace());
                if (!mine) (void)object.unlockRecord(object.recno());
            }
        }
        XB_TRY(object.skip(1));
    }
    if (at >= 1 && at <= object.recordCount()) XB_TRY(object.go(at));
    if (!held.isEmpty())
        ui.message(
            {QStringLiteral(
                 "A user has one of the objects locked to edit so the # of comparables for that object "
                 "will not be updated for the report.  The report will continue.") +
                 QStringLiteral("\n\nObjects not counted: ") + held.join(QStringLiteral(", ")),
             QStringLiteral("Counting Comparables Warning"), platform::Icon::Exclamation,
             platform::Buttons::Ok, 0, 4});
    return {};
}

// Reads the registered appraisals one after another, leaving out the sample. An unreadable
// register is an error, but an appraisal whose comparable table is missing or cannot be opened
// contributes nothing and the rest still appear. The entries are copies and stay usable after the
// tables are closed.
Result<std::vector<LibraryEntry>> buildComparableLibrary(const std::filesystem::path &root,
                                                         appraisals::OpenAppraisal *current)
{
    auto reg = appraisals::readRegister(root);
    if (!reg) return reg.error();
    std::vector<LibraryEntry> out;
    for (const auto &row : *reg) {
        const QString name = row.name.trimmed();
        if (name.compare(QStringLiteral("SAMPLE"), Qt::CaseInsensitive) == 0) continue;
        const auto path = store::tablePath(store::appraisalFolder(root, name), "comparable");
        // Holds a table only if it was opened here, and closes it at the end of the round. Left
        // empty, it marks the current appraisal's borrowed table, whose position has to be put
        // back.
        std::unique_ptr<Table> own;
        Table *table = nullptr;
        if (current && current->table("comparable") &&
            current->global.compare(name, Qt::CaseInsensitive) == 0) {
            table = current->table("comparable");  // open already (exclusively, in single-user use)
        } else {
            std::error_code ec;
            if (!std::filesystem::exists(path, ec)) continue;
            auto t = Table::open(path, xbase::OpenMode::ReadOnly);
            if (!t) continue;  // a table that cannot be read is passed over like a missing one
            own = std::move(*t);
            own->setDeletedHidden(true);
            table = own.get();
        }
        Table &c = *table;
        const std::uint32_t at = c.recno();
        if (!c.goTop()) continue;
        while (!c.eof()) {
            store::RecordReader r(c);
            out.push_back({name, r.integer("id").value_or(0), r.text("id_own").value_or({}).trimmed(),
                           r.integer("serialno").value_or(0), r.text("name").value_or({}).trimmed(),
                           r.text("desc").value_or({}), r.text("valuetype").value_or({}).trimmed(),
                           r.money("value").value_or(Money()), r.date("date").value_or(QDate()),
                           r.text("image").value_or({}).trimmed()});
            // A failed step ends this appraisal's rows but keeps those already read.
            if (!c.skip(1)) break;
        }
        if (!own && at >= 1 && at <= c.recordCount()) (void)c.go(at);
    }
    return out;
}

// Gives positions in entries, not copies, so they hold only while that vector is unchanged. Blank
// text finds nothing, although contains() would match every description. Matches are ordered by
// object number and equal numbers keep library order: matches at positions 0, 1, 2 with ids 12, 3,
// 12 come back as 1, 0, 2.
std::vector<std::size_t> searchComparableLibrary(const std::vector<LibraryEntry> &entries,
                                                 const QString &text)
{
    std::vector<std::size_t> out;
    const QString wanted = text.trimmed();
    if (wanted.isEmpty()) return out;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].desc.contains(wanted, Qt::CaseInsensitive)) out.push_back(i);
    std::stable_sort(out.begin(), out.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].id < entries[b].id; });
    return out;
}

// Works like copyComparable but from an entry in memory, so the source table need not be open. The
// entry's own object numbers are ignored in favour of the target's. The library does not read the
// print switch, so the copy is always set to print.
Result<std::uint32_t> copyLibraryEntry(appraisals::OpenAppraisal &open, const LibraryEntry &e,
                                       qint64 targetSerial)
{
    Table &object = *open.table("object");
    Table &comps = *open.table("comparable");
    const auto target = objectNumbers(object, targetSerial);
    if (!target)
        return xbase::Error{xbase::Err::InvalidArgument,
                            "no object with serial number " + std::to_string(targetSerial)};
    const qint64 order = nextComparableOrder(comps, targetSerial);
    store::RecordWriter w(comps);
    XB_TRY(withNumbers(w, *target)
               .number("order", double(order))
               .text("name", e.name)
               .text("desc", e.desc)
               .text("valuetype", e.valuetype)
               .money("value", e.value)
               .date("date", e.date)
               .text("image", e.image)
               .logical("print", true)
               .append());
    return comps.recno();
}

// Collects comparables stored in the object record itself, in three numbered slots, as entries
// like the library's. A table without these fields gives an empty list. The entries' appraisal and
// description are not filled in.
std::vector<LibraryEntry> olderComparables(Table &object, bool ownNumbering)
{
    std::vector<LibraryEntry> rows;
    if (object.fieldIndex("cosource1") < 0) return rows;
    const std::uint32_t at = object.recno();
    for (std::uint32_t r = 1; r <= object.recordCount(); ++r) {
        // Going by record number can land on deleted records, so they are tested for here.
        if (!object.go(r) || object.deleted()) continue;
        store::RecordReader rd(object);
        for (int k = 1; k <= 3; ++k) {
            // The slot number completes the field names: slot 2 reads "cosource2", "codate2",
            // "covalue2" and so on.
            const std::string n = std::to_string(k);
            // Without the switch the slot prints when it holds anything.
            if (object.fieldIndex("p_co" + n) >= 0 && !rd.logical("p_co" + n).value_or(false)) continue;
            LibraryEntry c;
            c.id = rd.integer("id").value_or(0);
            c.idOwn = rd.text("id_own").value_or({}).trimmed();
            c.serialno = rd.integer("serialno").value_or(0);
            c.name = rd.text("cosource" + n).value_or({}).trimmed();
            c.date = rd.date("codate" + n).value_or(QDate());
            c.valuetype = rd.text("covaluet" + n).value_or({}).trimmed();
            c.value = rd.money("covalue" + n).value_or(store::Money());
            c.image = rd.text("coimage" + n).value_or({}).trimmed();
            // A slot switched on but holding nothing is dropped as well, so no blank comparable is
            // listed.
            if (c.name.isEmpty() && c.valuetype.isEmpty() && c.value.raw() == 0 && c.image.isEmpty() &&
                !c.date.isValid())
                continue;
            rows.push_back(std::move(c));
        }
    }
    if (at >= 1 && at <= object.recordCount()) (void)object.go(at);
    // Being stable, the sort keeps one object's slots in the order 1 to 3. The user's own numbers
    // compare as text without regard to case, so "10" comes before "2"; the id compares as a
    // number.
    std::stable_sort(rows.begin(), rows.end(), [ownNumbering](const LibraryEntry &a, const LibraryEntry &b) {
        return ownNumbering ? a.idOwn.toUpper() < b.idOwn.toUpper() : a.id < b.id;
    });
    return rows;
}

}  // namespace objects
