/*
 * Rewrites the id field of the objects as 1, 2, 3 and so on, then brings the copies of the id in
 * dependent tables into line. renumberOnRequest asks the user and hands over to renumber or
 * undoRenumber; both build a list of record numbers, pass it to number() and end in finish(). The
 * list is complete before the first id is written. Rows are matched to objects by serialno, which
 * nothing here changes. The object table must be open before either run starts, as both
 * dereference it directly.
 */
#include "objects/numbering.h"

#include <map>

#include "appraisals/open.h"
#include "objects/objects.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using xbase::Result;
using xbase::Status;
using xbase::Table;
using xbase::Value;

// A sort key in use overrides the three levels. Subcategories without categories match no case,
// with or without chapters, and give nothing, so renumber falls back on the order already set.
std::optional<std::string> renumberOrder(bool useSort, bool chap, bool cat, bool sub)
{
    if (useSort) return "sort_key";
    if (chap && cat && sub) return "chacatscat";
    if (chap && cat && !sub) return "chacat";
    if (chap && !cat && !sub) return "chapter";
    if (!chap && cat && sub) return "catsub";
    if (!chap && cat && !sub) return "category";
    if (!chap && !cat && !sub) return "id";
    return std::nullopt;  // chapters and subcategories without categories
}

namespace {

// Gives ids 1, 2, 3 ... to the records in the given order; a record another user
// holds keeps its number and uses none.
Result<RenumberResult> number(Table &object, const std::vector<std::uint32_t> &order, bool multi)
{
    RenumberResult res;
    res.ran = true;
    // Moves on only when a record is numbered, so the ids given out have no gaps: for records 4, 9
    // and 2 with 9 held elsewhere, record 4 gets 1, record 2 gets 2 and record 9 keeps its old id.
    qint64 next = 1;
    object.setLockRetries(3);
    for (std::uint32_t r : order) {
        XB_TRY(object.go(r));
        // A lock held before the walk, such as that of an object open for editing, is neither
        // taken again nor released below; its holder still relies on it.
        const bool alreadyMine = object.isRecordLocked(r);
        if (multi && !alreadyMine && !object.lockRecord(r)) {
            auto sn = object.get("serialno");
            res.skippedSerials.push_back(sn ? static_cast<qint64>(sn->num()) : 0);
            continue;
        }
        XB_TRY(object.go(r));
        auto id = object.get("id");
        // A record that already has the right id is not written again; one whose id cannot be read
        // is.
        if (!id || static_cast<qint64>(id->num()) != next)
            XB_TRY(object.replace("id", Value::number(double(next))));
        if (multi && !alreadyMine) (void)object.unlockRecord(r);
        ++next;
        ++res.numbered;
    }
    return res;
}

// Common ending of both runs. The order argument is the one the caller found on the table, not the
// one the walk used.
Status finish(appraisals::OpenAppraisal &open, const RenumberResult &res, const std::string &order,
              platform::Ui &ui, bool undo, QStringList *reminders = nullptr)
{
    Table &object = *open.table("object");
    // Twelve numbered objects leave 13 as the next object number.
    if (Table *prefs = open.table("preferences"); store::onFirstRecord(prefs))
        XB_TRY(store::RecordWriter(*prefs).number("nextobjno", double(res.numbered + 1)).replace());
    // Has to follow the numbering, because it copies the ids as they now stand.
    XB_TRY(relinkIds(open));
    // After this the table stands on the first record of the restored order, not on the object
    // that was current before the run.
    XB_TRY(object.setOrder(order));
    XB_TRY(object.goTop());
    // Skipped objects are a success with a warning: the completion notice is left out, and the
    // caller finds the serials in the result.
    if (!res.skippedSerials.empty()) {
        QStringList serials;
        for (qint64 s : res.skippedSerials) serials << QString::number(s);
        const QString text =
            QStringLiteral(
                "%1 object(s) were being edited by another user and kept their numbers (serial "
                "numbers %2).  Run the renumbering again when they are saved.")
                .arg(res.skippedSerials.size())
                .arg(serials.join(QStringLiteral(", ")));
        if (reminders)
            *reminders << text;
        else
            ui.message({text, QStringLiteral("Renumbering incomplete"), platform::Icon::Exclamation,
                        platform::Buttons::Ok, 0, 0});
        return {};
    }
    if (undo)
        ui.notice(QStringLiteral("Renumbering Complete"), 1);
    else if (reminders)
        ui.status(QStringLiteral("All done renumbering..."));
    else
        ui.notice(QStringLiteral("All done renumbering..."), 0.5);
    return {};
}

// A table opened exclusively has no other users, so number() then does without record locks.
bool multiUser(appraisals::OpenAppraisal &open)
{
    Table *object = open.table("object");
    return object && object->mode() != xbase::OpenMode::Exclusive;
}

}  // namespace

Result<RenumberResult> renumber(appraisals::OpenAppraisal &open, bool filterSet, platform::Ui &ui,
                                QStringList *reminders)
{
    Table &object = *open.table("object");
    Table *prefs = open.table("preferences");
    auto flag = [&](const char *f) { return store::firstRecordFlag(prefs, f); };
    // Own numbering stops the run without a word, while draft mode and a filter each leave a
    // reminder. In all three cases ran stays false and no id is touched.
    if (flag("use_number")) return RenumberResult{};
    auto remind = [&](const QString &text, const QString &title) {
        if (reminders)
            *reminders << text;
        else
            ui.message({text, title, platform::Icon::Information, platform::Buttons::Ok, 0, 3});
    };
    if (store::firstRecordFlag(open.table("customer"), "draftmode")) {
        remind(kDraftReminder, QStringLiteral("Draft Mode Reminder"));
        return RenumberResult{};
    }
    if (filterSet) {
        remind(kFilterReminder, QStringLiteral("Filter Reminder"));
        return RenumberResult{};
    }
    const std::string was = object.order();
    const std::string order =
        renumberOrder(flag("use_sort"), flag("use_chap"), flag("use_cat"), flag("use_sub")).value_or(was);
    // The walk's order is fixed first: rewriting ids moves records within the id order.
    XB_TRY(object.setOrder(order));
    auto walk = visibleRecords(object);
    if (!walk) return walk.error();
    auto res = number(object, *walk, multiUser(open));
    if (!res) return res.error();
    XB_TRY(finish(open, *res, was, ui, false, reminders));
    return res;
}

// An empty optional means no object table or a closed question. A result with ran false means the
// user agreed but a setting stopped the run.
Result<std::optional<RenumberResult>> renumberOnRequest(appraisals::OpenAppraisal &open, platform::Ui &ui,
                                                        bool undo, bool filterSet)
{
    if (!open.table("object")) return std::optional<RenumberResult>();
    const QString text =
        undo ? QStringLiteral(
                   "This will undo the automatic renumbering of the objects.  The objects will be renumbered "
                   "in the order you entered the objects.  ")
             : QStringLiteral(
                   "This will sequentially renumber all objects in the appraisal.  Click OK to continue or "
                   "Close "
                   "to cancel.\n\nNote:  If you are using your own numbering system on this appraisal, there "
                   "is no "
                   "need to run this.");
    const platform::Message m{
        text,
        undo ? QStringLiteral("Undo Automatic Renumbering") : QStringLiteral("Renumber Objects"),
        platform::Icon::Question,
        platform::Buttons::OkCancel,
        0,
        0};
    if (ui.message(m, {QStringLiteral("OK"), QStringLiteral("Close")}) != platform::Answer::Ok)
        return std::optional<RenumberResult>();
    // The filter flag goes to renumber alone; undoRenumber has no such stop and judges each record
    // by visible().
    auto r = undo ? undoRenumber(open, ui) : renumber(open, filterSet, ui);
    if (!r) return r.error();
    return std::optional<RenumberResult>(*r);
}

Result<RenumberResult> undoRenumber(appraisals::OpenAppraisal &open, platform::Ui &ui)
{
    Table &object = *open.table("object");
    if (store::firstRecordFlag(open.table("preferences"), "use_number")) {
        ui.message(
            {QStringLiteral(
                 "You are using your own numbering system so there is no automatic renumbering to undo"),
             QStringLiteral("Using own numbering"), platform::Icon::Information, platform::Buttons::Ok, 0,
             4});
        return RenumberResult{};
    }
    const std::string was = object.order();
    std::vector<std::uint32_t> walk;
    // Record numbers follow the order of entry, whatever index is active. Records 1, 2 and 3 with
    // ids 3, 1 and 2 get 1, 2 and 3 again; records that are not visible are passed over and keep
    // their id.
    for (std::uint32_t r = 1; r <= object.recordCount(); ++r) {
        XB_TRY(object.go(r));
        if (object.visible()) walk.push_back(r);
    }
    auto res = number(object, walk, multiUser(open));
    if (!res) return res.error();
    XB_TRY(finish(open, *res, was, ui, true));
    return res;
}

// Leaves the object table where it stood, but the dependent tables are moved and not put back.
Status relinkIds(appraisals::OpenAppraisal &open)
{
    Table &object = *open.table("object");
    std::map<qint64, qint64> idOf;  // serialno -> id
    const std::uint32_t at = object.recno();
    XB_TRY(object.goTop());
    while (!object.eof()) {
        auto sn = object.get("serialno");
        auto id = object.get("id");
        if (sn && id) idOf[static_cast<qint64>(sn->num())] = static_cast<qint64>(id->num());
        XB_TRY(object.skip(1));
    }
    if (at >= 1 && at <= object.recordCount()) XB_TRY(object.go(at));

    // Handles one dependent table: key is its serial number field and copy the field holding the
    // id. A table that is not open or lacks either field is passed over without an error.
    auto relink = [&](const char *name, const char *key, const char *copy) -> Status {
        Table *t = open.table(name);
        if (!t || t->fieldIndex(key) < 0 || t->fieldIndex(copy) < 0) return {};
        // Changes are collected first and written after the walk, since writing a field the active
        // order is built on could move a row and make skip miss or repeat others.
        std::vector<std::pair<std::uint32_t, qint64>> changes;
        XB_TRY(t->goTop());
        while (!t->eof()) {
            auto sn = t->get(key);
            if (sn && !sn->isNull()) {
                auto it = idOf.find(static_cast<qint64>(sn->num()));
                auto cur = t->get(copy);
                // With serial 57 now at id 3, a row holding 57 and the old id 8 is listed for 3.
                // Rows with an empty key or an unknown serial stay as they are, and a missing copy
                // is filled in.
                if (it != idOf.end() &&
                    (!cur || cur->isNull() || static_cast<qint64>(cur->num()) != it->second))
                    changes.emplace_back(t->recno(), it->second);
            }
            XB_TRY(t->skip(1));
        }
        for (const auto &[r, id] : changes) {
            XB_TRY(t->go(r));
            XB_TRY(t->replace(copy, Value::number(double(id))));
        }
        return {};
    };
    XB_TRY(relink("appraisalimages", "obj_linksn", "obj_link"));
    XB_TRY(relink("addendumimages", "obj_linksn", "obj_link"));
    XB_TRY(relink("objectset", "serialno", "id"));
    XB_TRY(relink("comparable", "serialno", "id"));
    XB_TRY(relink("objectval", "serialno", "id"));
    return {};
}

}  // namespace objects
