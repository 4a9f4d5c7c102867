/*
 * Creates, edits, saves, deletes and steps through object records, and keeps their dependent rows
 * in step. ObjectEditor holds no copy of a record: it works on the current position of the object
 * table, so helpers that search or touch other rows mostly return there. add() and edit() take it
 * out of the Browse state with the change logged, and save() or remove() brings it back. Dependent
 * rows are found through serialno. Two kinds of lock occur: record locks in the table, and locks_,
 * the level values carried forward to new objects.
 */
#include "objects/objects.h"

#include <QUuid>
#include <algorithm>

#include "appraisals/open.h"
#include "objects/fields.h"
#include "objects/fieldtools.h"
#include "objects/values.h"
#include "store/record.h"

namespace objects {

using xbase::Result;
using xbase::Status;
using xbase::Table;
using xbase::Value;

namespace {

// Unreadable and null fields both count as 0, so a caller cannot tell them from a stored 0.
qint64 numberOf(Table &t, const char *field)
{
    auto v = t.get(field);
    if (!v || v->isNull()) return 0;
    return static_cast<qint64>(v->num());
}

// A text field of every row of a dependent table that belongs to the object.
Status setOnRows(Table *rows, qint64 serial, const char *field, const QString &value);

}  // namespace

// Reads the whole table by record number, whatever order or filter is set. An empty table gives 1
// for both numbers.
Result<Numbers> nextNumbers(Table &object)
{
    Numbers n{0, 0};
    const std::uint32_t was = object.recno();
    const std::uint32_t count = object.recordCount();
    for (std::uint32_t r = 1; r <= count; ++r) {
        XB_TRY(object.go(r));
        const qint64 serial = numberOf(object, "serialno");
        n.serialno = std::max(n.serialno, serial);
        // Deleted records count for the serial number but not for the id. With ids 1, 2, 3 and
        // serials 10, 11, 12, the last record deleted, the next object gets id 3 and serial 13, so
        // dependent rows of the deleted object cannot attach to it.
        if (!object.deleted()) n.id = std::max(n.id, numberOf(object, "id"));
    }
    if (was >= 1 && was <= count) XB_TRY(object.go(was));
    ++n.id;
    ++n.serialno;
    return n;
}

// Reserves count serial numbers in a row and returns the first. The id is not reserved. Callers
// that append should hold the table's appends around this and the append, as add() does.
Result<Numbers> takeNumbers(Table &object, Table *preferences, int count)
{
    auto n = nextNumbers(object);
    if (!n) return n.error();
    if (preferences && store::onFirstRecord(preferences)) {
        const qint64 recorded = store::RecordReader(*preferences).integer("nextserial").value_or(0);
        // The higher of scan and record wins. If the scan gives 13, the record 40 and count is 3,
        // the caller gets 40 to 42 and 43 is stored as the next.
        n->serialno = std::max(n->serialno, recorded);
        XB_TRY(store::RecordWriter(*preferences).number("nextserial", double(n->serialno + count)).replace());
    }
    return n;
}

QString newGuid()
{
    // Qt writes the hex digits in lower case, hence the change to capitals.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// Returns the record number of the first match in order of entry, or 0 for none, and leaves the
// current object as it was.
std::uint32_t findObjectById(Table &object, bool ownNumbering, const QString &entry)
{
    const QString wanted = entry.trimmed();
    if (wanted.isEmpty()) return 0;
    bool number = false;
    const qint64 id = wanted.toLongLong(&number);
    // Automatic ids are numbers, so any other entry cannot match. Compared as a number, 007 finds
    // id 7; own ids are compared as text, with case.
    if (!ownNumbering && !number) return 0;
    const std::uint32_t at = object.recno();
    std::uint32_t found = 0;
    for (std::uint32_t r = 1; r <= object.recordCount() && !found; ++r) {
        // Only the objects shown: a filter set narrows the search.
        if (!object.go(r) || !object.visible()) continue;
        store::RecordReader o(object);
        if (ownNumbering ? o.text("id_own").value_or({}).trimmed() == wanted
                         : o.integer("id").value_or(-1) == id)
            found = r;
    }
    if (at >= 1 && at <= object.recordCount()) (void)object.go(at);
    return found;
}

QString researchKey(const QString &appId, qint64 serialno)
{
    // Application id A12 with serial 7 gives A127.
    return appId.trimmed() + QString::number(serialno);
}

// Marks the rows as deleted without removing them. The record numbers are gathered before the
// first mark, so marking cannot upset the walk.
Status deleteRowsOf(Table &rows, qint64 serialno)
{
    for (std::uint32_t r : recordsWith(rows, "serialno", serialno)) {
        XB_TRY(rows.go(r));
        XB_TRY(rows.markDeleted());
    }
    return {};
}

namespace {
// A table that is not open counts as having no rows. The table is left on the last row written.
Status setOnRows(Table *rows, qint64 serial, const char *field, const QString &value)
{
    if (!rows) return {};
    for (std::uint32_t r : recordsWith(*rows, "serialno", serial)) {
        XB_TRY(rows->go(r));
        XB_TRY(store::RecordWriter(*rows).text(field, value).replace());
    }
    return {};
}
}  // namespace

const char *levelField(Level l)
{
    switch (l) {
        case Level::Chapter:
            return "chapter";
        case Level::Category:
            return "category";
        case Level::Subcategory:
            return "subcat";
    }
    return "category";
}

// Keeps the shortened copies of the long texts up to date on the current record. An empty list of
// fields means every long text.
Status refreshIndexCopies(Table &object, const std::vector<std::string> &fields)
{
    if (object.eof()) return {};
    auto trimEnd = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    std::vector<xbase::Assignment> set;
    for (const LongText &t : kLongTexts) {
        if (!fields.empty() && std::find(fields.begin(), fields.end(), t.field) == fields.end()) continue;
        const int from = object.fieldIndex(t.field), to = object.fieldIndex(t.indexCopy);
        if (from < 0 || to < 0) continue;
        auto v = object.get(from);
        if (!v) return v.error();
        std::string text = v->isNull() ? std::string() : v->str();
        const std::size_t width = object.field(to).spec.length;
        // A copy 10 wide takes Mahogany c from Mahogany chest.
        if (text.size() > width) text.resize(width);
        // The copy comes back padded to its width: trailing blanks do not count.
        auto current = object.get(to);
        if (current && trimEnd(current->str()) == trimEnd(text)) continue;
        set.emplace_back(to, Value::text(text));
    }
    // Only copies that differ are collected, so an unchanged record is not written at all.
    if (set.empty()) return {};
    return object.replace(set);
}

// Expects the caller to have asked the user and locked the record. Afterwards the table stands on
// a neighbour of the deleted object, not on the object itself.
Status deleteObject(appraisals::OpenAppraisal &open, std::uint32_t recno)
{
    Table &object = *open.table("object");
    XB_TRY(object.go(recno));
    const qint64 serial = numberOf(object, "serialno");
    // Pictures linked to the object lose the link; the records and files stay.
    for (const char *name : {"appraisalimages", "addendumimages"}) {
        Table *images = open.table(name);
        if (!images) continue;
        for (std::uint32_t r : recordsWith(*images, "obj_linksn", serial)) {
            XB_TRY(images->go(r));
            XB_TRY(images->replace({{images->fieldIndex("obj_link"), Value::null()},
                                    {images->fieldIndex("obj_linksn"), Value::null()},
                                    {images->fieldIndex("obj_link_o"), Value::text("")}}));
        }
    }
    // Set lines and comparables have no use without their object, so they are marked deleted along
    // with it.
    for (const char *name : {"objectset", "comparable"}) {
        if (Table *rows = open.table(name)) XB_TRY(deleteRowsOf(*rows, serial));
    }
    XB_TRY(object.go(recno));
    // The neighbour in the list's order: the next one, or the previous when this was the last.
    XB_TRY(object.skip(1));
    // Found out before the record is marked, while it still has its place in the list. If A, B and
    // C are shown, deleting B leads to C and deleting C leads back to B.
    const bool wasLast = object.eof();
    XB_TRY(object.go(recno));
    XB_TRY(object.markDeleted());
    XB_TRY(object.go(recno));
    if (wasLast) {
        XB_TRY(object.skip(-1));
        // There was no previous object either, so the one deleted was the sole one shown.
        if (object.bof()) XB_TRY(object.goTop());
    } else {
        XB_TRY(object.skip(1));
    }
    return {};
}

// ---- the editor

ObjectEditor::ObjectEditor(Context c) : c_(std::move(c)) {}

// Looked up on each call, so no pointer to the table is kept between calls. The table must be
// open.
Table &ObjectEditor::table() const
{
    return *c_.open.table("object");
}

// Not a pure question: when the current position is not a shown object, it moves the table to the
// first one.
bool ObjectEditor::empty()
{
    Table &t = table();
    if (!t.eof() && !t.bof() && t.recno() >= 1 && t.visible()) return false;
    if (!t.goTop()) return true;
    return t.eof();
}

// Gives 0 when the table is past its last object.
qint64 ObjectEditor::currentSerial()
{
    Table &t = table();
    if (t.eof()) return 0;
    return numberOf(t, "serialno");
}

bool ObjectEditor::mayChange() const
{
    return !c_.open.noadd;
}

QString ObjectEditor::appId() const
{
    return appraisals::appraisalId(c_.open);
}

bool ObjectEditor::ownNumbering() const
{
    return store::firstRecordFlag(c_.open.table("preferences"), "use_number");
}

// The number the user knows the object by, which depends on the numbering in use: id_own or id.
QString ObjectEditor::currentName()
{
    Table &t = table();
    if (t.eof()) return {};
    store::RecordReader r(t);
    if (ownNumbering()) return r.text("id_own").value_or({}).trimmed();
    return QString::number(r.integer("id").value_or(0));
}

// A bare record gets its numbers and keys but quantity 0, no calculation flags and no
// carried-forward levels. False means the appraisal refuses additions; on true the new record is
// current, locked and in the Adding state.
Result<bool> ObjectEditor::add(bool bare)
{
    using platform::Icon;
    if (!mayChange()) {
        c_.ui.message({kAddRefused, QStringLiteral("Adding Objects Not Allowed"), Icon::Stop,
                       platform::Buttons::Ok, 0, 0});
        return false;
    }
    Table &t = table();
    Table *prefs = c_.open.table("preferences");
    const bool calc[5] = {
        store::firstRecordFlag(prefs, "calc_val"), store::firstRecordFlag(prefs, "calc_val1"),
        store::firstRecordFlag(prefs, "calc_val2"), store::firstRecordFlag(prefs, "calc_val3"),
        store::firstRecordFlag(prefs, "calc_val4")};
    const QString app = appId();

    // The numbers and the new record under one hold of the table's appends, so
    // two appraisers adding at once never share a number.
    AppendHold hold(t);
    XB_TRY(hold.take());
    auto numbers = takeNumbers(t, prefs);
    if (!numbers) return numbers.error();
    store::RecordWriter w(t);
    w.text("guid", newGuid())
        .text("app_id", app)
        .text("appraiser", c_.appraiser)
        .number("serialno", double(numbers->serialno))
        .number("id", double(numbers->id))
        .text("cappserial", researchKey(app, numbers->serialno))
        // One piece to start with: a new object's value is for one piece.
        .integer("quantity", bare ? 0 : 1)
        .logical("use_set", false)
        .logical("useweight", false);
    if (!bare) {
        w.logical("use_calc", calc[0]);
        // calc_val1 to calc_val4 set use_calc1 to use_calc4 in turn; the plain calc_val goes to
        // use_calc above.
        for (int i = 1; i <= 4; ++i) w.logical(QStringLiteral("use_calc%1").arg(i).toStdString(), calc[i]);
        // Carried forward: a locked level gives its value to the new object.
        for (Level l : {Level::Category, Level::Subcategory, Level::Chapter})
            if (locks_[int(l)]) w.text(levelField(l), *locks_[int(l)]);
    }
    XB_TRY(w.append());
    const std::uint32_t recno = t.recno();
    t.setLockRetries(10);
    // Locked even for a single user. If the lock fails, the new record is marked deleted so that
    // no unattended object stays in the list; its serial number is not given out again.
    if (auto st = t.lockRecord(recno); !st) {
        (void)t.markDeleted();
        return st.error();
    }
    XB_TRY(t.go(recno));
    state_ = State::Adding;
    XB_TRY(audit(QStringLiteral("Added")));
    return true;
}

// The record lock is taken only when several users share the data, and it stays until save()
// releases it. False leaves the state as it was.
Result<bool> ObjectEditor::edit()
{
    using platform::Icon;
    Table &t = table();
    if (t.eof()) return false;
    if (!mayChange()) {
        c_.ui.message({kEditRefused, QStringLiteral("Editing Objects Not Allowed"), Icon::Stop,
                       platform::Buttons::Ok, 0, 0});
        return false;
    }
    if (c_.multi) {
        t.setLockRetries(10);
        if (!t.lockRecord(t.recno())) {
            c_.ui.message({kInEdit, QStringLiteral("Object in Edit Mode"), Icon::Exclamation,
                           platform::Buttons::Ok, 0, 0});
            return false;
        }
    }
    // Drops the carried-forward level values, not the record lock just taken.
    releaseLocks();
    state_ = State::Editing;
    XB_TRY(audit(QStringLiteral("Edited")));
    return true;
}

// If a step up to the sync fails, the state stays Adding or Editing and the record stays locked,
// so the save can be tried again.
Status ObjectEditor::save()
{
    if (state_ == State::Browse) return {};
    Table &t = table();
    if (!t.eof()) {
        // Without subcategories in use, a value carried forward or left from earlier must not stay
        // on the record.
        if (!store::firstRecordFlag(c_.open.table("preferences"), "use_sub"))
            XB_TRY(t.replace("subcat", Value::text("")));
        XB_TRY(refreshIndexCopies(t));
        // Has to come before the coded value, which is derived from the value field as
        // recalculated here.
        XB_TRY(recalcValues(t));
        const QString code = codedValue(store::RecordReader(t).money("value").value_or(store::Money()));
        if (store::RecordReader(t).text("coded").value_or({}) != code)
            XB_TRY(store::RecordWriter(t).text("coded", code).replace());
        // Written out before the lock is released, so the next user to take the record finds the
        // saved state.
        XB_TRY(t.sync());
        (void)t.unlockRecord(t.recno());
    }
    state_ = State::Browse;
    return audit(QStringLiteral("Saved"));
}

Result<bool> ObjectEditor::remove()
{
    using platform::Icon;
    Table &t = table();
    if (t.eof()) return false;
    if (!mayChange()) {
        c_.ui.message({kDeleteRefused, QStringLiteral("Deleting Objects Not Allowed"), Icon::Stop,
                       platform::Buttons::Ok, 0, 0});
        return false;
    }
    platform::Message ask{c_.appraiser + QStringLiteral(", Are you sure you want to delete this object?"),
                          QStringLiteral("Delete Object Confirmation"),
                          Icon::Question,
                          platform::Buttons::YesNo,
                          1,
                          0};
    if (c_.ui.message(ask, {QStringLiteral("Yes-Delete It"), QStringLiteral("No")}) != platform::Answer::Yes)
        return false;
    releaseLocks();
    // Kept because deleteObject leaves the table on a neighbour, while the lock to release belongs
    // to this record.
    const std::uint32_t recno = t.recno();
    // The change log keeps the object as it was.
    XB_TRY(audit(QStringLiteral("Deleted")));
    if (c_.multi) {
        t.setLockRetries(10);
        if (!t.lockRecord(recno)) {
            c_.ui.message({kInEdit, QStringLiteral("Object in Edit Mode"), Icon::Exclamation,
                           platform::Buttons::Ok, 0, 0});
            return false;
        }
    }
    XB_TRY(deleteObject(c_.open, recno));
    (void)t.unlockRecord(recno);
    state_ = State::Browse;
    c_.ui.notice(QStringLiteral("Object Deleted"), 1);
    return true;
}

Status ObjectEditor::first()
{
    releaseLocks();
    return table().goTop();
}

Status ObjectEditor::last()
{
    releaseLocks();
    return table().goBottom();
}

// At the first object the table goes back to where it was and a notice appears; this is not an
// error.
Status ObjectEditor::previous()
{
    releaseLocks();
    Table &t = table();
    const std::uint32_t was = t.recno();
    XB_TRY(t.skip(-1));
    if (t.bof()) {
        if (was >= 1 && was <= t.recordCount())
            XB_TRY(t.go(was));
        else
            XB_TRY(t.goTop());
        c_.ui.notice(QStringLiteral("You are on the first object"), 2);
    }
    return {};
}

// Stepping past the last object leaves the table at its end with no current record, so it is
// brought back to the object it came from.
Status ObjectEditor::next()
{
    releaseLocks();
    Table &t = table();
    const std::uint32_t was = t.recno();
    XB_TRY(t.skip(1));
    if (t.eof()) {
        // A start that was not a real record, as in a table already at its end, cannot be returned
        // to; the last object is taken instead.
        if (was >= 1 && was <= t.recordCount())
            XB_TRY(t.go(was));
        else
            XB_TRY(t.goBottom());
        c_.ui.notice(QStringLiteral("You are on the last object..."), 2);
    }
    return {};
}

// An unknown serial number gives false and leaves the carried-forward levels alone.
Result<bool> ObjectEditor::goSerial(qint64 serialno)
{
    Table &t = table();
    const auto found = recordsWith(t, "serialno", serialno);
    if (found.empty()) return false;
    releaseLocks();
    XB_TRY(t.go(found.front()));
    return true;
}

// Takes the level's text from the current object at the moment of locking; later edits do not
// change it.
void ObjectEditor::setLock(Level l, bool on)
{
    if (!on) {
        locks_[int(l)].reset();
        return;
    }
    Table &t = table();
    // An empty text still counts as locked, so the new object gets a blank level; an unset entry
    // means not locked.
    locks_[int(l)] = t.eof() ? QString() : store::RecordReader(t).text(levelField(l)).value_or({});
}

void ObjectEditor::releaseLocks()
{
    for (auto &l : locks_) l.reset();
}

Status ObjectEditor::ownIdChanged(const QString &before, const QString &after)
{
    // A change of case or outer blanks is no change: a12 to A12 relinks nothing.
    if (before.trimmed().compare(after.trimmed(), Qt::CaseInsensitive) == 0) return {};
    Table &t = table();
    if (t.eof()) return {};
    const qint64 serial = numberOf(t, "serialno");
    const std::uint32_t at = t.recno();
    // Decides only whether the user is told; the relinking below runs in either case, since other
    // rows carry the own id too.
    const bool hasSet =
        c_.open.table("objectset") && !recordsWith(*c_.open.table("objectset"), "serialno", serial).empty();
    if (hasSet)
        c_.ui.message({QStringLiteral("You have changed the object id on an object that has set details\n"
                                      "Curavel will now relink these set details to the new object ID.\n"
                                      "Click OK to continue."),
                       QStringLiteral("Renumbering set details information"), platform::Icon::Information,
                       platform::Buttons::Ok, 0, 0});
    // Comparables, set lines, value lines and picture links take the new own ID.
    XB_TRY(relinkOwnIds(c_.open, {{serial, after}}));
    if (hasSet) c_.ui.notice(QStringLiteral("Set details relinked...."), 1);
    return t.go(at);
}

// Comparables carry their own copy of the sort key, which would otherwise keep the old value.
Status ObjectEditor::sortKeyChanged(const QString &sortKey)
{
    Table &t = table();
    if (t.eof()) return {};
    const qint64 serial = numberOf(t, "serialno");
    const std::uint32_t at = t.recno();
    XB_TRY(setOnRows(c_.open.table("comparable"), serial, "sort_key", sortKey));
    return t.go(at);
}

// Logs the current object as it stands, so the call has to come while the table is still on it.
// Does nothing when logging is off, the log is not open or there is no current object.
Status ObjectEditor::audit(const QString &action)
{
    if (!store::firstRecordFlag(c_.open.table("company"), "objlog")) return {};
    Table *log = c_.open.table("auditobject");
    Table &t = table();
    if (!log || t.eof()) return {};
    std::vector<xbase::Assignment> set;
    for (int i = 0; i < log->fieldCount(); ++i) {
        const std::string &name = log->field(i).spec.name;
        // Fields are paired by name, so the two tables may differ in layout; log fields the object
        // lacks are left for the values below.
        const int from = t.fieldIndex(name);
        if (from < 0) continue;
        auto v = t.get(from);
        if (!v) return v.error();
        set.emplace_back(i, *v);
    }
    store::RecordWriter w(*log);
    // The copied fields first, then the log's own.
    XB_TRY(log->append(set));
    w.text("action", action)
        .dateTime("datetime", c_.clock.now())
        .text("user", c_.multi ? c_.appraiser : QStringLiteral("N/A"));
    // Completes the row appended above, on which the log still stands.
    return w.replace();
}

}  // namespace objects
