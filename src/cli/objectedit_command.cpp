// curavel-cli [--data DIR] objects [--appraisal NAME]
// add|edit|delete|renumber|undo-renumber|clone|copy-to|show: one object at a time, through the object editor
// the Objects page uses (its numbering, carried-forward classification, value rules, object log and, in
// multi-user mode, its record locks). What the page would tell the user goes
// to standard error: a refusal as the error, a reminder as a note.
#include <algorithm>
#include <cstdio>

#include "appraisals/open.h"
#include "cli/command.h"
#include "cli/json.h"
#include "images/images.h"
#include "objects/assignments.h"
#include "objects/comparables.h"
#include "objects/copying.h"
#include "objects/numbering.h"
#include "objects/objects.h"
#include "objects/sets.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/record.h"
#include "xbase/table.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// What the page showed: notes on standard error, from `from` on.
void tellNotes(const platform::ScriptedUi &ui, std::size_t from = 0)
{
    // ui.events() keeps the events in the order they happened, so a caller that passes a count
    // taken earlier skips what was shown up to then. With `from` at 2 and five events, indexes 2,
    // 3 and 4 are looked at.
    for (std::size_t i = from; i < ui.events().size(); ++i) {
        const auto &e = ui.events()[i];
        // Questions were answered by the command itself; what it was told stays.
        if ((e.kind != platform::ScriptedUi::Event::Kind::Message &&
             e.kind != platform::ScriptedUi::Event::Kind::Notice) ||
            e.icon == platform::Icon::Question)
            continue;
        std::fprintf(stderr, "Note: %s\n", e.text.toUtf8().constData());
    }
}

// A refusal the page showed (its last message) as the command's error.
int refusedBy(const platform::ScriptedUi &ui)
{
    // The general text stands only when no message was recorded. Each message replaces the one
    // before it, so the last one wins; notices are not considered here, though tellNotes does
    // print them.
    QString text = QStringLiteral("The change was refused");
    for (const auto &e : ui.events())
        if (e.kind == platform::ScriptedUi::Event::Kind::Message) text = e.text;
    // The text itself tells the two cases apart: only objects::kInEdit gives RecordInUse, and
    // other refusals give InvalidArgument. The comparison must stay on that constant, or a held
    // record would be reported under the wrong code.
    printError(int(text == objects::kInEdit ? xbase::Err::RecordInUse : xbase::Err::InvalidArgument), text);
    return kFailed;
}

// The current object with what hangs on it: every field, its set lines and comparables.
int printObjectWhole(appraisals::OpenAppraisal &open)
{
    // Prints the record the object table stands on, so the caller has to move the table there
    // first.
    xbase::Table &t = *open.table("object");
    xbase::Error e;
    std::string line = recordJson(t, jsonKeys(t), e);
    // An empty string is how recordJson reports failure, with the reason left in e.
    if (line.empty()) return failedWith(e);
    // The serial number links set lines and comparables to their object, whatever ID the user
    // typed to find it.
    const qint64 serial = store::serialOf(t);
    // Builds one JSON array from the rows of a child table that carry this serial number. A table
    // that is not open gives [], and a row that cannot be reached or read is left out without
    // failing the command. `first` turns false only after a row was added, so skipped rows leave
    // no stray comma: A, unreadable, C gives [A,C].
    auto rows = [&](const char *table) {
        std::string out = "[";
        xbase::Table *rowsTable = open.table(table);
        if (!rowsTable) return out + "]";
        bool first = true;
        for (std::uint32_t r : store::recordsWith(*rowsTable, "serialno", serial)) {
            if (!rowsTable->go(r)) continue;
            const std::string row = recordJson(*rowsTable, jsonKeys(*rowsTable), e);
            if (row.empty()) continue;
            out += (first ? "" : ",") + row;
            first = false;
        }
        return out + "]";
    };
    // The object's own fields, then its lines: {"object": {…}, "set_lines": […], "comparables": […]}.
    std::printf("{\"object\":%s,\"set_lines\":%s,\"comparables\":%s}\n", line.c_str(),
                rows("objectset").c_str(), rows("comparable").c_str());
    return kOk;
}

// objects set ID add FIELD=VALUE… | set ID edit LINE FIELD=VALUE… | set ID delete LINE
// objects comparable ID add FIELD=VALUE… | comparable ID edit N FIELD=VALUE… | comparable ID delete N
// objects picture ID SLOT FILE | picture ID --remove SLOT
// The object is taken for editing first (its record lock in multi-user mode),
// as the page does before its sub-pages may change; LINE and N count from 1
// in the page's order (set lines as entered, comparables by print order).
int rowChange(const QString &dataFolder, const QString &appraisal, const QString &sub, QStringList args,
              PictureStep pictures)
{
    // The flag is looked for only with picture. It has to leave args before they are counted
    // below, since the two picture forms differ in their number of arguments.
    const bool remove = sub == QLatin1String("picture") && takeFlag(args, QStringLiteral("--remove"));
    // Only storing a picture calls the step, so --remove goes on without one.
    if (sub == QLatin1String("picture") && !remove && !pictures) {
        printError(1, QStringLiteral("objects picture: pictures are stored by curavel-cli-full"));
        return kFailed;
    }
    // Two words are needed because both the ID and the action are taken off the list, and
    // takeFirst must not run on an empty one.
    if (args.size() < 2) {
        printError(11, QStringLiteral("objects %1 needs the object's ID and what to do").arg(sub));
        return kUsage;
    }
    const QString id = args.takeFirst();
    QString action, file;
    int which = 0;
    // Reads a position counted from 1 into `which`. toInt refuses "abc" through ok, while "0" and
    // "-1" parse and fall to the lower bound. The upper bound is left to the callers, as it
    // differs between picture slots and lines.
    auto number = [&](const QString &t) {
        bool ok = false;
        which = t.toInt(&ok);
        return ok && which >= 1;
    };
    if (sub == QLatin1String("picture")) {
        // number() sets `which` inside the condition, so it must come before the comparison with
        // 6. "3 photo.jpg" passes with `which` at 3 and "7 photo.jpg" is refused here; --remove 7
        // gets through this test and is stopped by the next one.
        if (remove ? (args.size() != 1 || !number(args[0]))
                   : (args.size() != 2 || !number(args[0]) || which > 6)) {
            printError(
                11, QStringLiteral("objects picture ID SLOT FILE | picture ID --remove SLOT (slots 1 to 6)"));
            return kUsage;
        }
        if (which > 6) {
            printError(11, QStringLiteral("the picture slots are 1 to 6"));
            return kUsage;
        }
        if (!remove) file = args[1];
        // The slot and file are not FIELD=VALUE pairs, so the list is emptied before
        // parseFieldValues sees it.
        args.clear();
    } else {
        action = args.takeFirst();
        const bool needsLine = action == QLatin1String("edit") || action == QLatin1String("delete");
        // takeFirst removes the line number in the same step that checks it, so what remains in
        // args is the FIELD=VALUE part. The isEmpty test has to come first. For add nothing is
        // taken and `which` stays 0.
        if ((action != QLatin1String("add") && !needsLine) ||
            (needsLine && (args.isEmpty() || !number(args.takeFirst())))) {
            printError(11,
                       QStringLiteral("objects %1 ID add FIELD=VALUE... | edit N FIELD=VALUE... | delete N")
                           .arg(sub));
            return kUsage;
        }
        if (action == QLatin1String("delete") && !args.isEmpty()) {
            printError(11, QStringLiteral("objects %1 ID delete N takes nothing more").arg(sub));
            return kUsage;
        }
    }
    // Parsing comes before the appraisal is opened, so a malformed pair ends as a usage error with
    // no data touched. For delete and picture the list is empty by now.
    auto parsed = objects::parseFieldValues(args);
    if (!parsed) {
        printError(11, QString::fromStdString(parsed.error().message));
        return kUsage;
    }

    fs::path root;
    bool multi = false;
    appraisals::OpenAppraisal open;
    if (int rc = openAsItsMode(dataFolder, appraisal, root, multi, open); rc != kOk) return rc;
    xbase::Table &object = *open.table("object");
    // Picture also lands on the comparable table here, but none of its steps use `rows`.
    xbase::Table &rows = *open.table(sub == QLatin1String("set") ? "objectset" : "comparable");
    // The values are checked against the table's fields before the object is taken for editing, so
    // a bad one leaves no lock to release and no half-made line.
    if (sub != QLatin1String("picture"))
        if (auto st = objects::checkFieldValues(rows, *parsed); !st) return failedWith(st.error());
    platform::ScriptedUi ui;
    platform::SystemClock clock;
    const QString appraiser = companyAppraiser(root);
    objects::ObjectEditor editor({open, ui, clock, multi, appraiser});
    // The editor says whether own numbering applies, so it has to exist before the ID can be
    // looked up. Record numbers start at 1, which leaves 0 free to mean not found.
    const std::uint32_t r = objects::findObjectById(object, editor.ownNumbering(), id);
    if (!r) {
        printError(int(xbase::Err::EndOfFile), QStringLiteral("Object not found with an ID of ") + id);
        return kFailed;
    }
    if (auto st = object.go(r); !st) return failedWith(st.error());
    // The line or comparable the command names, among the object's own.
    const qint64 serial = store::serialOf(object);
    // Turns the number the user typed into a record number: entry `which` - 1 is the line or
    // comparable meant. It stays empty for picture.
    std::vector<std::uint32_t> own;
    if (sub == QLatin1String("set")) {
        for (const auto &line : objects::setLines(rows, serial)) own.push_back(line.recno);
    } else if (sub == QLatin1String("comparable")) {
        own = store::recordsWith(rows, "serialno", serial);
        // A stable sort keeps comparables with equal order values in the sequence recordsWith gave
        // them. Records 12, 15 and 18 with orders 2, 1 and 1 become 15, 18, 12, so N = 1 names
        // record 15. A record without a readable order counts as 0.
        std::stable_sort(own.begin(), own.end(), [&](std::uint32_t a, std::uint32_t b) {
            auto order = [&](std::uint32_t rec) {
                // Each comparison moves the table, so after the sort `rows` stands on no
                // particular record. Later steps must go to theirs explicitly.
                return rows.go(rec) ? store::RecordReader(rows).integer("order").value_or(0) : 0;
            };
            return order(a) < order(b);
        });
    }
    if (action == QLatin1String("edit") || action == QLatin1String("delete")) {
        // number() already made sure that `which` is at least 1, so past this test own[which - 1]
        // is within range: with three lines, 3 gives index 2 and 4 is refused. It runs before the
        // lock is taken, so a plain return is enough.
        if (which > int(own.size())) {
            printError(int(xbase::Err::EndOfFile),
                       QStringLiteral("Object %1 has %2 %3")
                           .arg(id)
                           .arg(own.size())
                           .arg(sub == QLatin1String("set") ? QStringLiteral("set lines")
                                                            : QStringLiteral("comparables")));
            return kFailed;
        }
    }
    // Three outcomes are possible: an error, a refusal (false) whose reason is in ui, or true,
    // after which the object is held for this command.
    auto taken = editor.edit();
    if (!taken) return failedWith(taken.error());
    if (!*taken) return refusedBy(ui);
    // Counted once the edit is granted, so tellNotes later prints what the change and the save
    // showed and leaves out what came before.
    const std::size_t shown = ui.events().size();
    xbase::Status st;
    // Releases the object's record before reporting a change that failed after the edit was
    // granted. The result of the unlock is dropped so that the first error is the one told.
    auto failed = [&](const xbase::Error &e) {
        (void)object.unlockRecord(object.recno());
        return failedWith(e);
    };
    if (sub == QLatin1String("picture")) {
        if (remove) {
            st = images::clearObjectImage(object, which);
        } else {
            // The step gives back the text to store in the slot, or nothing when it turned the
            // file down. The reason is then a message in ui, hence refusedBy and not failedWith.
            const auto checked = pictures(open, file, ui);
            if (!checked) {
                (void)object.unlockRecord(object.recno());
                return refusedBy(ui);
            }
            st = images::setObjectImage(object, which, *checked);
        }
    } else if (action == QLatin1String("add")) {
        if (sub == QLatin1String("set")) {
            if (!objects::isSet(object)) {
                // Answers have to be given ahead of the call that may ask for them, since nobody
                // is there to reply.
                ui.answer(platform::Answer::Yes);
                auto on = objects::setUseSet(open, true, ui);
                if (!on) return failed(on.error());
            }
            // No go() follows, unlike in the comparable branch: the write below relies on
            // addSetLine leaving `rows` on the new line.
            auto row = objects::addSetLine(open, objects::setTitle(rows, serial), 0);
            if (!row) return failed(row.error());
            st = objects::writeFieldValues(rows, *parsed);
            if (st) {
                // Has to follow the write, because the object's figures are refreshed from the
                // lines as they stand.
                auto totals = objects::refreshFromSet(open);
                if (!totals) st = totals.error();
            }
        } else {
            auto row = objects::addComparable(open);
            if (!row) return failed(row.error());
            // Each step runs only while `st` is still good, so the first failure is the one
            // reported after the branches and nothing is written on top of it.
            if (*row) st = rows.go(*row);
            if (st) st = objects::writeFieldValues(rows, *parsed);
            if (st) st = objects::countComparables(open, ui);
        }
    } else if (action == QLatin1String("edit")) {
        st = rows.go(own[std::size_t(which - 1)]);
        if (st) st = objects::writeFieldValues(rows, *parsed);
        // Editing a comparable does not change how many there are, so only a set line calls for a
        // refresh of the object here.
        if (st && sub == QLatin1String("set")) {
            auto totals = objects::refreshFromSet(open);
            if (!totals) st = totals.error();
        }
    } else {
        ui.answer(platform::Answer::Yes);  // the command is the confirmation
        auto gone = sub == QLatin1String("set")
                        ? objects::deleteSetLine(open, own[std::size_t(which - 1)], ui)
                        : objects::deleteComparable(open, own[std::size_t(which - 1)],
                                                    QStringLiteral("curavel-cli"), ui);
        if (!gone) return failed(gone.error());
        if (sub == QLatin1String("comparable")) st = objects::countComparables(open, ui);
    }
    if (!st) return failed(st.error());
    // The calls above may have moved the object table. It must stand on the named object again,
    // because printObjectWhole prints the current record and the save belongs to this object.
    if (auto st2 = object.go(r); !st2) return failedWith(st2.error());
    if (auto saved = editor.save(); !saved) return failedWith(saved.error());
    tellNotes(ui, shown);
    return printObjectWhole(open);
}

}  // namespace

// Runs the subcommands that concern one object or its numbering, for ObjectsCmd::run. When
// `handled` comes back false the return value carries no meaning and the caller goes on with its
// own subcommands. Arguments are read in full before the appraisal is opened, then values are
// checked, the object is found, and only then is anything changed.
int objectChange(const QString &dataFolder, const QString &appraisal, const QString &sub, QStringList args,
                 PictureStep pictures, bool &handled)
{
    static const QStringList subs = {"add",     "edit", "delete", "renumber",   "undo-renumber", "clone",
                                     "copy-to", "show", "set",    "comparable", "picture"};
    handled = subs.contains(sub);
    if (!handled) return kUsage;
    // These three read their arguments in their own way, so they branch off before the options
    // below are taken out of args.
    if (sub == QLatin1String("set") || sub == QLatin1String("comparable") || sub == QLatin1String("picture"))
        return rowChange(dataFolder, appraisal, sub, args, pictures);
    // Both options are removed first so that the counts below see only the ID, pairs or target.
    // The flag matters to add and edit, the number of copies to clone.
    const bool addGroupings = takeFlag(args, QStringLiteral("--add-groupings"));
    QString copiesText = QStringLiteral("1");
    if (!takeOption(args, QStringLiteral("--copies"), copiesText)) return kUsage;
    // An added object has no ID to look up yet, and the two renumbering subcommands work on the
    // appraisal as a whole.
    const bool needsId = sub != QLatin1String("add") && sub != QLatin1String("renumber") &&
                         sub != QLatin1String("undo-renumber");
    if (needsId && args.isEmpty()) {
        printError(11, QStringLiteral("objects %1 needs the object's ID").arg(sub));
        return kUsage;
    }
    const QString id = needsId ? args.takeFirst() : QString();
    // Stays empty for anything but add and edit, which lets the check after opening run for every
    // subcommand.
    std::vector<objects::FieldValue> values;
    if (sub == QLatin1String("add") || sub == QLatin1String("edit")) {
        auto parsed = objects::parseFieldValues(args);
        if (!parsed) {
            printError(11, QString::fromStdString(parsed.error().message));
            return kUsage;
        }
        values = *parsed;
    } else if ((sub == QLatin1String("copy-to") && args.size() != 1) ||
               (sub != QLatin1String("copy-to") && !args.isEmpty())) {
        printError(11, QStringLiteral("objects %1: unexpected %2").arg(sub, args.join(QLatin1Char(' '))));
        return kUsage;
    }
    bool copiesOk = false;
    // toInt clears the flag for text such as "x", while "0" and "1000" parse and fail the range.
    // The preset "1" passes, so subcommands without the option are not held up.
    const int copies = copiesText.toInt(&copiesOk);
    if (!copiesOk || copies < 1 || copies > 999) {
        printError(11, QStringLiteral("--copies is 1 to 999"));
        return kUsage;
    }

    fs::path root;
    bool multi = false;
    appraisals::OpenAppraisal open;
    if (int rc = openAsItsMode(dataFolder, appraisal, root, multi, open); rc != kOk) return rc;
    xbase::Table &object = *open.table("object");
    // The values are checked before anything is written.
    if (auto st = objects::checkFieldValues(object, values); !st) return failedWith(st.error());
    platform::ScriptedUi ui;
    platform::SystemClock clock;
    objects::ObjectEditor editor({open, ui, clock, multi, companyAppraiser(root)});

    if (needsId) {
        const std::uint32_t r = objects::findObjectById(object, editor.ownNumbering(), id);
        if (!r) {
            printError(int(xbase::Err::EndOfFile), QStringLiteral("Object not found with an ID of ") + id);
            return kFailed;
        }
        if (auto st = object.go(r); !st) return failedWith(st.error());
    }
    // Leaves before editor.edit() is called, so showing an object does not take it for editing.
    if (sub == QLatin1String("show")) return printObjectWhole(open);

    if (sub == QLatin1String("add") || sub == QLatin1String("edit")) {
        const bool adding = sub == QLatin1String("add");
        // Either call must leave the object table on the record to be filled: the write, the
        // clean-up after a refusal and the final printout all go by the current record.
        auto taken = adding ? editor.add() : editor.edit();
        if (!taken) return failedWith(taken.error());
        if (!*taken) return refusedBy(ui);
        const std::size_t shown = ui.events().size();
        // Groupings are settled first, and the write runs only if that went well, so a refused
        // value never reaches the record.
        xbase::Status st = objects::acceptGroupings(open, values, addGroupings, ui);
        if (st) st = objects::writeFieldValues(object, values);
        if (!st) {
            // Nothing of a refused add stays; an edit keeps what the object held.
            if (adding)
                (void)objects::deleteObject(open, object.recno());
            else
                (void)object.unlockRecord(object.recno());
            return failedWith(st.error());
        }
        if (auto saved = editor.save(); !saved) return failedWith(saved.error());
        tellNotes(ui, shown);
        return printObjectWhole(open);
    }
    if (sub == QLatin1String("delete")) {
        ui.answer(platform::Answer::Yes);  // the command is the confirmation
        // The name has to be read before remove(), while the object it belongs to is still there.
        const QString name = editor.currentName();
        auto removed = editor.remove();
        if (!removed) return failedWith(removed.error());
        if (!*removed) return refusedBy(ui);
        JsonObjectWriter w;
        w.string("deleted", name);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }
    if (sub == QLatin1String("renumber") || sub == QLatin1String("undo-renumber")) {
        // Both calls return the same kind of result, so one printout serves them. tellNotes gets
        // no starting point here and tells everything that was shown.
        auto r = sub == QLatin1String("renumber") ? objects::renumber(open, false, ui)
                                                  : objects::undoRenumber(open, ui);
        if (!r) return failedWith(r.error());
        tellNotes(ui);
        JsonObjectWriter w;
        w.boolean("renumbered", r->ran);
        w.integer("objects", r->numbered);
        std::string skipped = "[";
        // Writes the serial numbers as a plain JSON array: 17 and 42 give [17,42], and none gives
        // [].
        for (std::size_t i = 0; i < r->skippedSerials.size(); ++i)
            skipped += (i ? "," : "") + std::to_string(r->skippedSerials[i]);
        w.raw("held_by_others", skipped + "]");
        std::printf("%s\n", w.finish().c_str());
        // The result is printed either way, but one skipped object is enough for a failing exit
        // code, so a script notices that the numbering is not complete.
        return r->skippedSerials.empty() ? kOk : kFailed;
    }
    if (sub == QLatin1String("clone")) {
        // Set lines and comparables go with the copies, as the page offers.
        for (int i = 0; i < 4; ++i) ui.answer(platform::Answer::Yes);
        auto made = objects::cloneObject(open, copies, ui);
        if (!made) return failedWith(made.error());
        // At least one copy was asked for, so a count of 0 can only mean a refusal. What is
        // printed is the number made, not the number asked for.
        if (*made == 0) return refusedBy(ui);
        JsonObjectWriter w;
        w.integer("copies", *made);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }
    // copy-to
    auto copied = objects::copyObjectTo(open, args[0], ui);
    // args[0] is certain to exist: the argument check above lets copy-to through only with exactly
    // one word left after the ID.
    if (!copied) return failedWith(copied.error());
    if (!*copied) return refusedBy(ui);
    JsonObjectWriter w;
    w.string("copied_to", args[0]);
    std::printf("%s\n", w.finish().c_str());
    return kOk;
}

}  // namespace cli
