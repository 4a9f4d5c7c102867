// curavel-cli [--data DIR] objects [--appraisal NAME]
// add|edit|delete|renumber|undo-renumber|clone|copy-to|show: one object at a time, through the object editor
// the Objects page uses (its numbering, carried-forward classification, value rules, object log and, in
// multi-user mode, its record locks). What the page would tell the user goes
// to standard error: a refusal as the error, a reminder as a note.
#include <cstdio>

#include "appraisals/open.h"
#include "cli/command.h"
#include "cli/json.h"
#include "objects/assignments.h"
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
    for (std::size_t i = from; i < ui.events().size(); ++i) {
        const auto &e = ui.events()[i];
        if (e.kind != platform::ScriptedUi::Event::Kind::Message &&
            e.kind != platform::ScriptedUi::Event::Kind::Notice)
            continue;
        std::fprintf(stderr, "Note: %s\n", e.text.toUtf8().constData());
    }
}

// A refusal the page showed (its last message) as the command's error.
int refusedBy(const platform::ScriptedUi &ui)
{
    QString text = QStringLiteral("The change was refused");
    for (const auto &e : ui.events())
        if (e.kind == platform::ScriptedUi::Event::Kind::Message) text = e.text;
    printError(int(xbase::Err::RecordInUse), text);
    return kFailed;
}

// The current object with what hangs on it: every field, its set lines and comparables.
int printObjectWhole(appraisals::OpenAppraisal &open)
{
    xbase::Table &t = *open.table("object");
    xbase::Error e;
    std::string line = recordJson(t, jsonKeys(t), e);
    if (line.empty()) return failedWith(e);
    const qint64 serial = store::serialOf(t);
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

bool companyMulti(const fs::path &root)
{
    auto company = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
    return company && store::firstRecordFlag(company->get(), "multi");
}

}  // namespace

int objectChange(const QString &dataFolder, const QString &appraisal, const QString &sub, QStringList args,
                 bool &handled)
{
    static const QStringList subs = {"add",           "edit",  "delete",  "renumber",
                                     "undo-renumber", "clone", "copy-to", "show"};
    handled = subs.contains(sub);
    if (!handled) return kUsage;
    const bool addGroupings = takeFlag(args, QStringLiteral("--add-groupings"));
    QString copiesText = QStringLiteral("1");
    if (!takeOption(args, QStringLiteral("--copies"), copiesText)) return kUsage;
    const bool needsId = sub != QLatin1String("add") && sub != QLatin1String("renumber") &&
                         sub != QLatin1String("undo-renumber");
    if (needsId && args.isEmpty()) {
        printError(11, QStringLiteral("objects %1 needs the object's ID").arg(sub));
        return kUsage;
    }
    const QString id = needsId ? args.takeFirst() : QString();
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
    const int copies = copiesText.toInt(&copiesOk);
    if (!copiesOk || copies < 1 || copies > 999) {
        printError(11, QStringLiteral("--copies is 1 to 999"));
        return kUsage;
    }

    fs::path root;
    if (int rc = resolveRoot(dataFolder, root); rc != kOk) return rc;
    const bool multi = companyMulti(root);
    appraisals::OpenAppraisal open;
    if (int rc = openForCommand(root, appraisal, open, multi); rc != kOk) return rc;
    xbase::Table &object = *open.table("object");
    // The values are checked before anything is written.
    if (auto st = objects::checkFieldValues(object, values); !st) return failedWith(st.error());
    platform::ScriptedUi ui;
    platform::SystemClock clock;
    QString appraiser;
    if (xbase::Table *company = open.table("company"))
        appraiser = (store::firstRecordText(company, "firstname") + QLatin1Char(' ') +
                     store::firstRecordText(company, "lastname"))
                        .trimmed();
    objects::ObjectEditor editor({open, ui, clock, multi, appraiser});

    if (needsId) {
        const std::uint32_t r = objects::findObjectById(object, editor.ownNumbering(), id);
        if (!r) {
            printError(int(xbase::Err::EndOfFile), QStringLiteral("Object not found with an ID of ") + id);
            return kFailed;
        }
        if (auto st = object.go(r); !st) return failedWith(st.error());
    }
    if (sub == QLatin1String("show")) return printObjectWhole(open);

    if (sub == QLatin1String("add") || sub == QLatin1String("edit")) {
        const bool adding = sub == QLatin1String("add");
        auto taken = adding ? editor.add() : editor.edit();
        if (!taken) return failedWith(taken.error());
        if (!*taken) return refusedBy(ui);
        const std::size_t shown = ui.events().size();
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
        auto r = sub == QLatin1String("renumber") ? objects::renumber(open, false, ui)
                                                  : objects::undoRenumber(open, ui);
        if (!r) return failedWith(r.error());
        tellNotes(ui);
        JsonObjectWriter w;
        w.boolean("renumbered", r->ran);
        w.integer("objects", r->numbered);
        std::string skipped = "[";
        for (std::size_t i = 0; i < r->skippedSerials.size(); ++i)
            skipped += (i ? "," : "") + std::to_string(r->skippedSerials[i]);
        w.raw("held_by_others", skipped + "]");
        std::printf("%s\n", w.finish().c_str());
        return r->skippedSerials.empty() ? kOk : kFailed;
    }
    if (sub == QLatin1String("clone")) {
        // Set lines and comparables go with the copies, as the page offers.
        for (int i = 0; i < 4; ++i) ui.answer(platform::Answer::Yes);
        auto made = objects::cloneObject(open, copies, ui);
        if (!made) return failedWith(made.error());
        if (*made == 0) return refusedBy(ui);
        JsonObjectWriter w;
        w.integer("copies", *made);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }
    // copy-to
    auto copied = objects::copyObjectTo(open, args[0], ui);
    if (!copied) return failedWith(copied.error());
    if (!*copied) return refusedBy(ui);
    JsonObjectWriter w;
    w.string("copied_to", args[0]);
    std::printf("%s\n", w.finish().c_str());
    return kOk;
}

}  // namespace cli
