// curavel-cli [--data DIR] objects [--appraisal NAME] SUBCOMMAND: finding,
// filtering and changing many objects at once, for scripts.
//   list [CONDITIONS]                  the objects a filter shows, one line each, then the count
//   find ID                            the object with that id (own ID with own numbering)
//   replace FIELD VALUE [CONDITIONS]   every shown object's field gets the value
//   find-replace FIND WITH [CONDITIONS] every FIND in the long texts becomes WITH
//   swap FIELD FIELD [CONDITIONS]      the two fields change places
// CONDITIONS (all must hold): --where FIELD=TEXT (a grouping equals TEXT, a text
// begins with it; letter case ignored; TEXT empty: the field is empty),
// --value-from N, --value-to N, --acquired-from YYYY-MM-DD, --acquired-to YYYY-MM-DD,
// --order TAG.
//   show ID | add | edit ID | delete ID | clone ID | copy-to ID APPRAISAL | renumber | undo-renumber:
//                                      one object through the object editor (objectedit_command.cpp)
// curavel-cli [--data DIR] autotext list [--code CODE] | add CODE TEXT
#include <cstdio>

#include "appraisals/open.h"
#include "cli/command.h"
#include "cli/json.h"
#include "objects/fieldtools.h"
#include "objects/filter.h"
#include "objects/objects.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace cli {

namespace {

// Goes to standard error, which keeps standard output for the JSON lines a script reads.
int usageOf(const char *synopsis)
{
    std::fprintf(stderr, "usage: curavel-cli %s\n", synopsis);
    return kUsage;
}

// Reads the conditions out of args (what is left stays); false on a bad one.
bool takeConditions(QStringList &args, objects::ObjectFilter &f, bool &any)
{
    // args is replaced only once the whole list was read. On false it is unchanged, but `f` and
    // `any` may already hold earlier conditions, so the caller must drop them.
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        // Takes the word after the option and moves i past it, so the loop does not meet the value
        // as an argument of its own. An option that stands last has no value and fails.
        auto value = [&](QString &out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--where")) {
            if (!value(v) || !v.contains(QLatin1Char('='))) return false;
            // Splits at the first equals sign only: "Name=a=b" gives the field "name" and the text
            // "a=b", and "name=" gives an empty text. The field is trimmed and put in lower case,
            // the text is kept as typed.
            f.conditions.push_back({v.section(QLatin1Char('='), 0, 0).trimmed().toLower().toStdString(),
                                    v.section(QLatin1Char('='), 1)});
        } else if (a == QLatin1String("--value-from") || a == QLatin1String("--value-to")) {
            if (!value(v)) return false;
            // An amount that cannot be read refuses the whole command. Dropping the limit instead
            // would let a bulk change reach more objects than were meant. The ending of the option
            // then picks the lower or the upper limit.
            auto m = store::Money::parse(v);
            if (!m) return false;
            (a.endsWith(QLatin1String("from")) ? f.valueFrom : f.valueTo) = *m;
        } else if (a == QLatin1String("--acquired-from") || a == QLatin1String("--acquired-to")) {
            if (!value(v)) return false;
            // fromString gives an invalid date both for another notation and for a day that does
            // not exist, such as 2023-02-30.
            const QDate d = QDate::fromString(v, Qt::ISODate);
            if (!d.isValid()) return false;
            (a.endsWith(QLatin1String("from")) ? f.acquiredFrom : f.acquiredTo) = d;
        } else if (a == QLatin1String("--order")) {
            if (!value(v)) return false;
            f.order = v.toLower().toStdString();
        } else {
            // Words that are no condition keep their order, and the continue skips the line that
            // sets `any`, so they alone do not switch the filter on.
            rest << a;
            continue;
        }
        any = true;
    }
    args = rest;
    return true;
}

// The short form used by list and find, for the record the table stands on. A field that cannot be
// read becomes 0 or an empty text, so one odd record does not end a list.
void printObject(xbase::Table &t)
{
    store::RecordReader r(t);
    JsonObjectWriter w;
    w.integer("id", r.integer("id").value_or(0));
    w.string("id_own", r.text("id_own").value_or({}).trimmed());
    w.integer("serialno", r.integer("serialno").value_or(0));
    w.string("name", r.text("idxentry").value_or({}).trimmed());
    w.string("category", r.text("category").value_or({}).trimmed());
    // simplified() turns line breaks and runs of blanks into single spaces first, so the 80
    // characters are counted on the cleaned text.
    w.string("type", r.text("type").value_or({}).simplified().left(80));
    // Passed on raw, so the amount appears without quotes.
    w.raw("value", r.money("value").value_or(store::Money()).toString().toStdString());
    std::printf("%s\n", w.finish().c_str());
}

// The JSON line comes out in both cases and the error only when the result is not complete. A
// failing exit code therefore does not mean that nothing changed: `changed` may be above 0 beside
// a list of failed IDs.
int printBulk(const objects::BulkResult &r)
{
    auto list = [](const QStringList &ids) {
        std::string out = "[";
        for (int i = 0; i < ids.size(); ++i) out += (i ? "," : "") + jsonString(ids[i]);
        return out + "]";
    };
    JsonObjectWriter w;
    w.integer("changed", r.changed);
    w.raw("failed", list(r.failed));
    w.raw("too_long", list(r.tooLong));
    w.raw("same_own_id", list(r.sameOwnId));
    if (!r.refused.isEmpty()) w.string("refused", r.refused);
    std::printf("%s\n", w.finish().c_str());
    if (r.complete()) return kOk;
    printError(int(xbase::Err::InvalidArgument), objects::bulkReport(r));
    return kFailed;
}

// Offers each subcommand to objectChange first and itself handles list, find and the bulk changes,
// which share one filter set on the object table. It holds just the data folder and the picture
// step, so nothing carries over from one run to the next.
class ObjectsCmd : public Command {
public:
    ObjectsCmd(QString dataFolder, PictureStep pictures)
        : dataFolder_(std::move(dataFolder)), pictures_(pictures)
    {
    }
    const char *name() const override { return "objects"; }
    // Looks through all the arguments and not just the first, because --appraisal NAME may stand
    // ahead of the subcommand.
    bool drawsWith(const QStringList &args) const override
    {
        return args.contains(QStringLiteral("picture"));
    }
    const char *synopsis() const override
    {
        return "[--appraisal NAME] list [CONDITIONS] | find ID | show ID | add [--add-groupings] "
               "FIELD=VALUE... | "
               "edit ID [--add-groupings] FIELD=VALUE... | delete ID | clone ID [--copies N] | copy-to ID "
               "APPRAISAL | "
               "renumber | undo-renumber | set ID add|edit N|delete N [FIELD=VALUE...] | comparable ID "
               "add|edit "
               "N|delete N [FIELD=VALUE...] | picture ID SLOT FILE | picture ID --remove SLOT | replace "
               "FIELD VALUE "
               "[CONDITIONS] | find-replace FIND WITH [CONDITIONS] | swap FIELD FIELD [CONDITIONS]   "
               "(CONDITIONS: "
               "--where FIELD=TEXT, --value-from N, --value-to N, --acquired-from DATE, --acquired-to DATE, "
               "--order TAG)";
    }
    int run(const QStringList &argsIn) override
    {
        QStringList args = argsIn;
        const QString appraisal = takeAppraisalOption(args);
        if (args.isEmpty()) return usage();
        const QString sub = args.takeFirst();
        bool handled = false;
        // `handled` decides here, not rc, since kUsage comes back both for a mistake in a known
        // subcommand and for an unknown word. args is passed by value, so it is still whole for
        // the steps below.
        if (const int rc = objectChange(dataFolder_, appraisal, sub, args, pictures_, handled); handled)
            return rc;
        objects::ObjectFilter filter;
        bool filtered = false;
        // Conditions leave args before any subcommand counts its words. "replace title Clock
        // --where category=X" comes down to two arguments, the field and the value.
        if (!takeConditions(args, filter, filtered)) return usage();
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        // Collects what the editor and the bulk functions show; the output of this method is built
        // from their return values.
        platform::ScriptedUi quiet;
        appraisals::OpenAppraisal open;
        if (int rc = openForCommand(root, appraisal, open); rc != kOk) return rc;
        xbase::Table &object = *open.table("object");
        // The filter sits on the table itself and so limits every later step that walks the
        // visible records. Without a condition none is set, and a bulk change then covers all
        // visible objects.
        if (filtered)
            if (auto st = objects::setObjectFilter(object, filter); !st) return failedWith(st.error());
        platform::SystemClock clock;
        objects::ObjectEditor editor({open, quiet, clock, false, QStringLiteral("curavel-cli")});
        const bool own = editor.ownNumbering();

        if (sub == QLatin1String("list") && args.isEmpty()) {
            // The record numbers are gathered first and visited afterwards. The count comes last,
            // so a list that broke off partway ends without it.
            auto rows = store::visibleRecords(object);
            if (!rows) return failedWith(rows.error());
            for (std::uint32_t r : *rows) {
                if (auto st = object.go(r); !st) return failedWith(st.error());
                printObject(object);
            }
            JsonObjectWriter w;
            w.integer("count", static_cast<long long>(rows->size()));
            std::printf("%s\n", w.finish().c_str());
            return kOk;
        }
        if (sub == QLatin1String("find") && args.size() == 1) {
            const std::uint32_t r = objects::findObjectById(object, own, args[0]);
            if (!r) {
                printError(int(xbase::Err::EndOfFile),
                           QStringLiteral("Object not found with an ID of ") + args[0]);
                return kFailed;
            }
            if (auto st = object.go(r); !st) return failedWith(st.error());
            printObject(object);
            return kOk;
        }
        // Gives the field name in lower case, or an empty string when it is not among the fields
        // offered for replacing. id_own is turned away without own numbering, before the list is
        // searched. " Title " is looked up as "title".
        auto field = [&](const QString &named) -> std::string {
            const std::string f = named.trimmed().toLower().toStdString();
            if (f == "id_own" && !own) return {};
            for (const auto &c : objects::replaceChoices(open.table("labels"), own))
                if (c.field == f) return f;
            return {};
        };
        if (sub == QLatin1String("replace") && args.size() == 2) {
            const std::string f = field(args[0]);
            if (f.empty()) return unknownField(args[0]);
            auto r = objects::replaceWithValue(editor, f, args[1]);
            if (!r) return failedWith(r.error());
            return printBulk(*r);
        }
        if (sub == QLatin1String("find-replace") && args.size() == 2) {
            auto r = objects::findAndReplace(editor, args[0], args[1]);
            if (!r) return failedWith(r.error());
            return printBulk(*r);
        }
        if (sub == QLatin1String("swap") && args.size() == 2) {
            // Each name has to pass two lists: field() checks the replaceable fields and ok() the
            // swappable ones. The first name is tested first, so the error names the earlier of
            // two wrong ones.
            const std::string a = field(args[0]), b = field(args[1]);
            const auto swappable = objects::swapChoices(open.table("labels"), own);
            auto ok = [&](const std::string &f) {
                for (const auto &c : swappable)
                    if (c.field == f) return true;
                return false;
            };
            if (a.empty() || !ok(a)) return unknownField(args[0]);
            if (b.empty() || !ok(b)) return unknownField(args[1]);
            auto r = objects::swapFields(editor, a, b);
            if (!r) return failedWith(r.error());
            return printBulk(*r);
        }
        // Reached by an unknown word and also by a known one with the wrong number of arguments. A
        // misspelt condition ends here too: "replace title Clock --wher a=b" leaves four words, so
        // it does not run as a change without a filter.
        return usage();
    }

private:
    // The joined string lives until the end of the full expression, so the pointer stays valid
    // while usageOf prints it.
    int usage() const { return usageOf((std::string(name()) + " " + synopsis()).c_str()); }
    static int unknownField(const QString &f)
    {
        printError(int(xbase::Err::FieldNotFound),
                   QStringLiteral("The field %1 cannot be changed this way.").arg(f));
        return kFailed;
    }
    QString dataFolder_;
    PictureStep pictures_;
};

// Lists or adds phrases in one table under the data root, so no appraisal is opened. The table is
// opened before the subcommand is looked at; a failure to open is therefore reported ahead of an
// unknown word.
class AutotextCmd : public Command {
public:
    explicit AutotextCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "autotext"; }
    const char *synopsis() const override { return "list [--code CODE] | add CODE TEXT"; }
    int run(const QStringList &argsIn) override
    {
        QStringList args = argsIn;
        if (args.isEmpty()) return usageOf("autotext list [--code CODE] | add CODE TEXT");
        const QString sub = args.takeFirst();
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        // Shared mode lets others have the table open at the same time.
        auto t = xbase::Table::open(root / "sharedfiles" / "stdtext.dbf", xbase::OpenMode::Shared);
        if (!t) return failedWith(t.error());
        if (sub == QLatin1String("list") &&
            (args.isEmpty() || (args.size() == 2 && args[0] == QLatin1String("--code")))) {
            // An empty code stands for no restriction, so --code with an empty value lists the
            // same rows as no option at all.
            const QString code = args.size() == 2 ? args[1].toUpper() : QString();
            // A default Status means success and keeps the walk going. Returning it early for a
            // row with another code skips just that row.
            auto st = store::eachLiveRecord(**t, [&](xbase::Table &row) {
                store::RecordReader r(row);
                const QString c = r.text("ctxtcode").value_or({}).trimmed();
                if (!code.isEmpty() && c.compare(code, Qt::CaseInsensitive) != 0) return xbase::Status{};
                JsonObjectWriter w;
                w.integer("id", r.integer("itxtpk").value_or(0));
                w.string("code", c);
                w.string("text", r.text("ctxttext").value_or({}).trimmed());
                std::printf("%s\n", w.finish().c_str());
                return xbase::Status{};
            });
            if (!st) return failedWith(st.error());
            return kOk;
        }
        if (sub == QLatin1String("add") && args.size() == 2) {
            static const QStringList codes = {"TYP", "MAT", "DAT", "ORG", "MAK", "INS",
                                              "TIT", "DES", "FEA", "PRO", "CON", "MEA"};
            // The code is put in upper case for this check and again when it is stored, so "typ"
            // is accepted and filed as TYP. Checking before the write keeps out phrases under a
            // code outside this list.
            if (!codes.contains(args[0].toUpper())) {
                printError(int(xbase::Err::InvalidArgument),
                           QStringLiteral("No autotext list has the code %1 (%2).")
                               .arg(args[0], codes.join(QStringLiteral(", "))));
                return kFailed;
            }
            platform::ScriptedUi quiet;
            // TooLong and Failed are told apart below because they need different errors; an
            // outcome other than these two is reported as added.
            const auto added = objects::addAutotext(**t, args[0].toUpper(), args[1], quiet);
            if (added == objects::PhraseAdded::TooLong) {
                printError(int(xbase::Err::InvalidArgument),
                           QStringLiteral("Oops,Autotext is limited to 120 characters per entry..Try Again"));
                return kFailed;
            }
            if (added == objects::PhraseAdded::Failed) {
                printError(int(xbase::Err::WriteFailed), QStringLiteral("Error-Text not added"));
                return kFailed;
            }
            JsonObjectWriter w;
            w.string("added", args[1].trimmed());
            w.string("code", args[0].toUpper());
            std::printf("%s\n", w.finish().c_str());
            return kOk;
        }
        return usageOf("autotext list [--code CODE] | add CODE TEXT");
    }

private:
    QString dataFolder_;
};

}  // namespace

// `pictures` may be null: rowChange then refuses to store a picture, and the other subcommands
// work as usual.
std::unique_ptr<Command> objectsCommand(const QString &dataFolder, PictureStep pictures)
{
    return std::make_unique<ObjectsCmd>(dataFolder, pictures);
}
std::unique_ptr<Command> autotextCommand(const QString &dataFolder)
{
    return std::make_unique<AutotextCmd>(dataFolder);
}

}  // namespace cli
