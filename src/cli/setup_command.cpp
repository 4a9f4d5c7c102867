// curavel-cli [--data DIR] quality-check [--appraisal NAME]
//              register list | set NAME FIELD=VALUE...   (show, include, noadd: yes|no; descript: text)
//              groupings [--appraisal NAME] list [LEVEL] | add LEVEL NAME [--description TEXT]
//                        | edit LEVEL NAME [--name NEW] [--description TEXT] [--show yes|no] | delete LEVEL
//                        NAME
//              settings company show | set FIELD=VALUE...   settings appraiser [--user NAME] show | set
//              FIELD=VALUE...
// The appraisal's set-up as its pages keep it: the Quality Stats page's
// checks, Appraisal Maintenance's register rows, the Groupings page's lists,
// and Appraiser Information (the company record; in multi-user mode each
// appraiser's own record with --user).
#include <cstdio>

#include "admin/appraisers.h"
#include "admin/company.h"
#include "admin/login.h"
#include "appraisals/create.h"
#include "appraisals/open.h"
#include "cli/command.h"
#include "cli/json.h"
#include "images/images.h"
#include "objects/assignments.h"
#include "objects/groupings.h"
#include "objects/objects.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "workspace/quality.h"
#include "xbase/table.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// Runs the quality checks, lists and edits the register, the grouping lists and the company and
// appraiser records, and shows or sets an appraisal's client and setup records. The paths that
// change records follow one order: parse the words, find the folder, open the table, check the
// values, then write, so that a bad value is refused before a record changes. Results go to stdout
// as JSON, and the returned number tells success, failure or wrong usage. setupCommands() makes
// the command objects, which resolve the data folder on each run; appraisalSettings() stands apart
// and is given a root already resolved.
class QualityCmd : public Command {
public:
    explicit QualityCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "quality-check"; }
    const char *synopsis() const override { return "[--appraisal NAME]"; }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        const QString appraisal = takeAppraisalOption(args);
        // takeAppraisalOption() works on the copy in args, so a word still there is one the
        // command does not take.
        if (!args.isEmpty()) return usage();
        fs::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        appraisals::OpenAppraisal open;
        if (int rc = openForCommand(root, appraisal, open); rc != kOk) return rc;
        platform::ScriptedUi quiet;
        platform::SystemClock clock;
        // Every check of the page, ticked; the issues go to its list as there.
        auto issues =
            workspace::checkQuality(open, workspace::QualityChecks{}, companyAppraiser(root), quiet, clock);
        // This is for checks that could not be carried out. Issues that were found are a good
        // result here and turn into kFailed only at the end.
        if (!issues) return failedWith(issues.error());
        for (const auto &i : *issues) {
            JsonObjectWriter w;
            w.integer("id", i.id);
            w.string("id_own", i.idOwn.trimmed());
            w.string("issue", i.error.trimmed());
            std::printf("%s\n", w.finish().c_str());
        }
        // Exit status 0 only when there is nothing to mend.
        if (issues->empty()) return kOk;
        // The count goes to stderr, which leaves stdout with nothing but one JSON object per
        // issue.
        std::fprintf(stderr, "%zu issues found\n", issues->size());
        return kFailed;
    }

private:
    QString dataFolder_;
};

// Reads a typed switch, ignoring case and outer blanks. Anything outside the six words, such as
// "1" or an empty text, gives nullopt and not false, so that callers can refuse a mistyped value
// instead of switching something off.
std::optional<bool> yesNo(const QString &t)
{
    const QString v = t.trimmed().toLower();
    if (v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("y")) return true;
    if (v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("n")) return false;
    return std::nullopt;
}

// Lists the register, or changes one row of the "database" table in sharedfiles. A set finds the
// row by name, gathers the new values in a RecordWriter, and writes them with a single replace()
// under a record lock.
class RegisterCmd : public Command {
public:
    explicit RegisterCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "register"; }
    const char *synopsis() const override
    {
        return "list | set NAME FIELD=VALUE...   (show=yes|no: in the open list, include=yes|no: in the "
               "research "
               "library, noadd=yes|no: objects locked, descript=TEXT)";
    }
    int run(const QStringList &args) override
    {
        fs::path root;
        // The whole argument list is compared, so "list" must stand alone; "list x" falls through
        // to the test for set and ends in usage().
        if (args == QStringList{QStringLiteral("list")}) {
            if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
            auto rows = appraisals::readRegister(root);
            if (!rows) return failedWith(rows.error());
            for (const auto &r : *rows) print(r);
            return kOk;
        }
        // A set needs three words at least: "set", the appraisal's name and one FIELD=VALUE.
        if (args.size() < 3 || args[0] != QLatin1String("set")) return usage();
        auto values = objects::parseFieldValues(args.mid(2));
        if (!values) {
            printError(11, QString::fromStdString(values.error().message));
            return kUsage;
        }
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        auto t =
            xbase::Table::open(store::tablePath(root / "sharedfiles", "database"), xbase::OpenMode::Shared);
        if (!t) return failedWith(t.error());
        xbase::Table &reg = **t;
        reg.setDeletedHidden(true);
        // Records are numbered from 1, so 0 can mean "not found yet". It also keeps the loop
        // running, which ends at the first row whose trimmed name matches in any case.
        std::uint32_t at = 0;
        for (std::uint32_t r = 1; r <= reg.recordCount() && !at; ++r) {
            // A row that cannot be reached or is marked deleted is passed over; it does not end
            // the scan.
            if (!reg.go(r) || reg.deleted()) continue;
            if (store::RecordReader(reg)
                    .text("database")
                    .value_or({})
                    .trimmed()
                    .compare(args[1].trimmed(), Qt::CaseInsensitive) == 0)
                at = r;
        }
        if (!at) {
            printError(int(xbase::Err::FileNotFound),
                       QStringLiteral("There is no appraisal named %1").arg(args[1]));
            return kFailed;
        }
        // The values are gathered here and written by replace() further down. With "show=yes
        // colour=no" the second pair is refused and the command returns before show is written.
        store::RecordWriter w(reg);
        for (const auto &v : *values) {
            if (v.field == "descript") {
                // Free text is checked against the table's own field, while the three switches
                // below need only yesNo().
                if (auto st = objects::checkFieldValues(reg, {v}); !st) return failedWith(st.error());
                w.text("descript", v.text);
                continue;
            }
            const auto flag = yesNo(v.text);
            // An unknown field and a switch value that is neither yes nor no end in the same
            // message, which names both rules.
            if ((v.field != "show" && v.field != "include" && v.field != "noadd") || !flag) {
                printError(
                    int(xbase::Err::FieldNotFound),
                    QStringLiteral("%1: the register sets show, include and noadd (yes or no) and descript")
                        .arg(QString::fromStdString(v.field)));
                return kFailed;
            }
            w.logical(v.field, *flag);
        }
        // replace() is given no record number, so the table must stand on the row that was found
        // when it is called.
        if (auto st = reg.go(at); !st) return failedWith(st.error());
        if (auto st = reg.lockRecord(at); !st) return failedWith(st.error());
        // The status is kept, not returned at once, so that the record is unlocked before a failed
        // write is reported.
        const xbase::Status st = w.replace();
        (void)reg.unlockRecord(at);
        if (!st) return failedWith(st.error());
        // The row is looked up again after the write, so the line shows what the register holds
        // and not merely what was asked for. If the lookup finds nothing, the command still
        // returns kOk without a line.
        if (auto row = appraisals::findRegistered(root, args[1])) print(*row);
        return kOk;
    }

private:
    static void print(const appraisals::RegisterRow &r)
    {
        JsonObjectWriter w;
        w.string("name", r.name.trimmed());
        w.string("description", r.description.trimmed());
        w.boolean("show", r.show);
        w.boolean("include", r.include);
        w.boolean("noadd", r.noadd);
        std::printf("%s\n", w.finish().c_str());
    }
    QString dataFolder_;
};

// Lists, adds, edits and deletes rows in the grouping lists of one appraisal. The shape of the
// command is judged before the appraisal is opened. After that, list and delete return on their
// own, while add and edit meet at the end to print the row as it now stands.
class GroupingsCmd : public Command {
public:
    explicit GroupingsCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "groupings"; }
    const char *synopsis() const override
    {
        return "[--appraisal NAME] list [chapter|category|subcategory] | add LEVEL NAME [--description TEXT] "
               "| "
               "edit LEVEL NAME [--name NEW] [--description TEXT] [--show yes|no] | delete LEVEL NAME";
    }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        const QString appraisal = takeAppraisalOption(args);
        QString description, newName, show;
        // Noted before takeOption() removes the option, because an empty description alone cannot
        // tell "not given" from "given as empty". An edit keeps the old description only in the
        // first case.
        const bool hasDescription = args.contains(QStringLiteral("--description"));
        if (!takeOption(args, QStringLiteral("--description"), description) ||
            !takeOption(args, QStringLiteral("--name"), newName) ||
            !takeOption(args, QStringLiteral("--show"), show))
            return usage();
        if (args.isEmpty()) return usage();
        const QString what = args.takeFirst();
        std::vector<objects::Level> levels;
        // levels gets the one level that was named, or all three for a bare "list". A bare "add"
        // leaves it empty, and the size test below refuses that.
        if (!args.isEmpty()) {
            const auto l = level(args.takeFirst());
            if (!l) {
                printError(11, QStringLiteral("the levels are chapter, category and subcategory"));
                return kUsage;
            }
            levels.push_back(*l);
        } else if (what == QLatin1String("list")) {
            levels = {objects::Level::Chapter, objects::Level::Category, objects::Level::Subcategory};
        }
        const bool list = what == QLatin1String("list") && args.isEmpty();
        // Exactly one word must be left for the name, so a name with blanks has to be quoted. "add
        // chapter Furniture" leaves one level and the single word Furniture; "add chapter Old
        // Furniture" leaves two words and is refused.
        const bool one = (what == QLatin1String("add") || what == QLatin1String("edit") ||
                          what == QLatin1String("delete")) &&
                         levels.size() == 1 && args.size() == 1;
        // showFlag is empty both when --show is absent and when its value cannot be read. The next
        // test tells the two apart by looking at the text itself.
        const auto showFlag = show.isEmpty() ? std::optional<bool>() : yesNo(show);
        if ((!list && !one) || (!show.isEmpty() && !showFlag)) return usage();
        fs::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        appraisals::OpenAppraisal open;
        if (int rc = openForCommand(root, appraisal, open); rc != kOk) return rc;
        if (list) {
            for (objects::Level l : levels)
                for (const auto &row : objects::groupingRows(open, l)) print(l, row);
            return kOk;
        }
        const objects::Level l = levels.front();
        xbase::Table *table = objects::groupingTable(open, l);
        if (!table) {
            printError(int(xbase::Err::FileNotFound),
                       QStringLiteral("This appraisal has no %1 list").arg(levelName(l)));
            return kFailed;
        }
        // A name and description the list's table can hold, checked first.
        std::vector<objects::FieldValue> texts;
        if (what != QLatin1String("delete")) {
            // For add the name to check is the word after the level. For edit that word only says
            // which row is meant, and the name to check is the one from --name, if given.
            const QString named = what == QLatin1String("add") ? args[0] : newName;
            if (!named.isEmpty()) texts.push_back({objects::groupingNameField(l), named});
            if (hasDescription) texts.push_back({objects::groupingDescField(l), description});
            if (auto st = objects::checkFieldValues(*table, texts); !st) return failedWith(st.error());
        }
        // The list's row of a name (any case), as the list holds it now.
        auto found = [&](const QString &name) -> std::optional<objects::GroupingRow> {
            for (const auto &row : objects::groupingRows(open, l))
                if (row.name.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) return row;
            return std::nullopt;
        };
        platform::ScriptedUi ui;
        if (what == QLatin1String("add")) {
            // A quoted blank counts as one word above, so it gets this far; it is refused before a
            // row is made for it.
            if (args[0].trimmed().isEmpty()) return usage();
            // found() ignores case and outer blanks, so "chairs" is refused when the list has
            // "Chairs".
            if (found(args[0])) {
                printError(int(xbase::Err::FileExists),
                           QStringLiteral("The %1 list has %2 already").arg(levelName(l), args[0].trimmed()));
                return kFailed;
            }
            // Adding takes two steps: addGrouping() makes the row and returns its record number,
            // and renameGrouping() gives that row its name and description. The description is
            // empty when the option was not given.
            auto rec = objects::addGrouping(open, l);
            if (!rec) return failedWith(rec.error());
            if (auto st = objects::renameGrouping(open, l, *rec, args[0].trimmed(), description); !st)
                return failedWith(st.error());
        } else {
            // A copy of the row before the change. Its record number tells the calls below which
            // row to work on, and its name and description stand in for options that were not
            // given.
            const std::optional<objects::GroupingRow> was = found(args[0]);
            if (!was) {
                printError(int(xbase::Err::FileNotFound),
                           QStringLiteral("The %1 list has no %2").arg(levelName(l), args[0].trimmed()));
                return kFailed;
            }
            if (what == QLatin1String("delete")) {
                // The answers have to be in place before ui is handed to deleteGrouping(), since
                // nobody is there to be asked.
                for (int i = 0; i < 3; ++i)
                    ui.answer(platform::Answer::Yes);  // the command is the confirmation
                auto gone = objects::deleteGrouping(open, l, was->recno, ui);
                if (!gone) return failedWith(gone.error());
                // The row is gone by now and cannot be looked up again, so the reply takes its
                // name from the copy made earlier.
                JsonObjectWriter w;
                w.string("deleted", was->name.trimmed());
                w.string("level", levelName(l));
                std::printf("%s\n", w.finish().c_str());
                return kOk;
            }
            // Name and description are written together, so the one that was not given is passed
            // back as it was. An edit with only --show also goes through here, with both old
            // texts.
            if (auto st = objects::renameGrouping(open, l, was->recno,
                                                  newName.isEmpty() ? was->name : newName.trimmed(),
                                                  hasDescription ? description : was->description);
                !st)
                return failedWith(st.error());
            if (showFlag)
                if (auto st = objects::setShow(open, l, was->recno, *showFlag); !st)
                    return failedWith(st.error());
        }
        // A renamed row no longer answers to its old name, so the final lookup uses the new one
        // when --name was given.
        const QString shownName =
            what == QLatin1String("add") ? args[0] : (newName.isEmpty() ? args[0] : newName);
        if (const auto row = found(shownName)) print(l, *row);
        return kOk;
    }

private:
    // Levels are matched exactly and in lower case: "Chapter" gives nullopt, and run() then prints
    // the list of levels.
    static std::optional<objects::Level> level(const QString &t)
    {
        if (t == QLatin1String("chapter")) return objects::Level::Chapter;
        if (t == QLatin1String("category")) return objects::Level::Category;
        if (t == QLatin1String("subcategory")) return objects::Level::Subcategory;
        return std::nullopt;
    }
    // The reverse of level(), used for messages and for the "level" key, so the output can be
    // typed back as input.
    static QString levelName(objects::Level l)
    {
        return l == objects::Level::Chapter    ? QStringLiteral("chapter")
               : l == objects::Level::Category ? QStringLiteral("category")
                                               : QStringLiteral("subcategory");
    }
    static void print(objects::Level l, const objects::GroupingRow &row)
    {
        JsonObjectWriter w;
        w.string("level", levelName(l));
        w.string("name", row.name.trimmed());
        w.string("description", row.description.trimmed());
        w.boolean("show", row.show);
        std::printf("%s\n", w.finish().c_str());
    }
    QString dataFolder_;
};

// Appraiser Information from the command line: the fields its form edits,
// each checked as the form checks it, pictures by file and checked as pictures.
class SettingsCmd : public Command {
public:
    explicit SettingsCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "settings"; }
    const char *synopsis() const override
    {
        return "company show | company set FIELD=VALUE... | appraiser [--user NAME] show | appraiser [--user "
               "NAME] "
               "set FIELD=VALUE...   (pictures: banner=FILE, sig=FILE, image=FILE; an empty value takes one "
               "off)";
    }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        QString user;
        // Two words must remain once --user is out: whose settings are meant, and whether to show
        // or set them.
        if (!takeOption(args, QStringLiteral("--user"), user) || args.size() < 2) return usage();
        const QString which = args.takeFirst(), what = args.takeFirst();
        // --user goes with "appraiser" only, show takes no further words, and set needs at least
        // one FIELD=VALUE. Other combinations are refused before a table is opened.
        if ((which != QLatin1String("company") && which != QLatin1String("appraiser")) ||
            (which == QLatin1String("company") && !user.isEmpty()) ||
            (what == QLatin1String("show") && !args.isEmpty()) ||
            (what != QLatin1String("show") && what != QLatin1String("set")) ||
            (what == QLatin1String("set") && args.isEmpty()))
            return usage();
        auto values = objects::parseFieldValues(args);
        if (!values) {
            printError(11, QString::fromStdString(values.error().message));
            return kUsage;
        }
        fs::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        const fs::path shared = root / "sharedfiles";
        // The user name decides the table, not the word "appraiser". Without --user, "appraiser"
        // works on the company record as "company" does, only with a shorter list of fields.
        const bool appraiserRecord = !user.isEmpty();
        auto t = xbase::Table::open(shared / (appraiserRecord ? "appraiserinfo.dbf" : "company.dbf"),
                                    xbase::OpenMode::Shared);
        if (!t) return failedWith(t.error());
        xbase::Table &table = **t;
        // The record: the company's one, or the appraiser's of that user name.
        if (appraiserRecord) {
            table.setDeletedHidden(true);
            bool found = false;
            // The loop stops as soon as a row matches, which leaves the table standing on it. The
            // checks, the write and show() below all work on that current record, so nothing in
            // between may move the table.
            for (std::uint32_t r = 1; r <= table.recordCount() && !found; ++r)
                found = table.go(r) && !table.deleted() &&
                        store::RecordReader(table)
                                .text("username")
                                .value_or({})
                                .trimmed()
                                .compare(user.trimmed(), Qt::CaseInsensitive) == 0;
            if (!found) {
                printError(int(xbase::Err::FileNotFound),
                           QStringLiteral("There is no appraiser with the user name %1").arg(user));
                return kFailed;
            }
        } else if (auto st = store::goFirstRecord(table); !st || table.eof()) {
            // A table without a record counts as missing too: eof() is tested even when
            // goFirstRecord() reports success.
            printError(int(xbase::Err::EndOfFile), QStringLiteral("The company record is missing"));
            return kFailed;
        }
        // One list governs both directions: show prints the fields in it, and set refuses a field
        // that is not in it.
        const std::vector<Allowed> allowed = fieldsOf(which, appraiserRecord);
        if (what == QLatin1String("show")) return show(table, allowed);
        // Taken by reference because checkSpecial() may rewrite the text, and the changed text is
        // what gets written later.
        for (auto &v : *values) {
            const Allowed *a = find(allowed, v.field);
            if (!a) {
                printError(int(xbase::Err::FieldNotFound),
                           QStringLiteral("%1: not a field of %2 (settings %2 show lists them)")
                               .arg(QString::fromStdString(v.field), which));
                return kFailed;
            }
            // A maxLength of 0 means no limit at this point; the value still has to pass
            // checkFieldValues() below. With a limit of 30, a text of 30 characters passes and one
            // of 31 is refused.
            if (a->maxLength > 0 && v.text.size() > a->maxLength) {
                printError(int(xbase::Err::NumericOverflow),
                           QStringLiteral("%1: %2 characters do not fit in %3")
                               .arg(QString::fromStdString(v.field))
                               .arg(v.text.size())
                               .arg(a->maxLength));
                return kFailed;
            }
            if (int rc = checkSpecial(v); rc != kOk) return rc;
            // Logins switched on with no login to sign in with would lock the office out.
            if (v.field == "uselog" && v.text.trimmed().toLower().startsWith(QLatin1Char('y')) &&
                !admin::hasAccounts(shared, false)) {
                printError(
                    int(xbase::Err::InvalidArgument),
                    QStringLiteral("uselog: there is no login to sign in with; add one first (users add NAME "
                                   "--admin --password-file FILE)"));
                return kFailed;
            }
        }
        // Reached only when each value has passed its own checks. Nothing is written so far, so a
        // refusal here leaves the record as it was.
        if (auto st = objects::checkFieldValues(table, *values); !st) return failedWith(st.error());
        // The number is kept so that the record unlocked is the same one that was locked.
        const std::uint32_t recno = table.recno();
        if (auto st = table.lockRecord(recno); !st) return failedWith(st.error());
        // The result is held until the record is unlocked. An empty company name after the write
        // brings only the note on stderr: the change stands and the command goes on to show().
        xbase::Status st = objects::writeFieldValues(table, *values);
        // The name signs every report: a record left without one is refused.
        if (st && which == QLatin1String("company") &&
            store::RecordReader(table).text("firstname").value_or({}).trimmed().isEmpty() &&
            store::RecordReader(table).text("lastname").value_or({}).trimmed().isEmpty())
            std::fprintf(stderr, "Note: the appraiser's name is empty: reports are signed by nobody\n");
        (void)table.unlockRecord(recno);
        if (!st) return failedWith(st.error());
        // Prints from the record just written, so the reply has the same form as that of "show".
        return show(table, allowed);
    }

private:
    // A field the command may show and set, with the most characters it takes; 0 sets no limit
    // here.
    struct Allowed {
        std::string field;
        int maxLength = 0;
    };
    // The pointer leads into the caller's vector and holds only while that vector lives unchanged.
    // Names are compared exactly, and null means the field is not allowed.
    static const Allowed *find(const std::vector<Allowed> &all, const std::string &f)
    {
        for (const auto &a : all)
            if (a.field == f) return &a;
        return nullptr;
    }
    // Builds the list for one of three cases: an appraiser's own record, the appraiser's part of
    // the company record, or the company form. The order in which fields are added is the order in
    // which show() prints them.
    static std::vector<Allowed> fieldsOf(const QString &which, bool appraiserRecord)
    {
        std::vector<Allowed> out;
        if (appraiserRecord) {
            for (const auto &f : admin::appraiserFields()) out.push_back({f.field, 0});
            out.push_back({"sig", 0});
            out.push_back({"image", 0});
            return out;
        }
        if (which == QLatin1String("appraiser")) {
            // The outer loop fixes the order and the inner one fetches each field's length limit
            // from companyTextFields(). A name that is not found there is simply left out.
            for (const char *f : {"firstname", "lastname", "suffix", "affiliate"})
                for (const auto &c : admin::companyTextFields())
                    if (c.field == std::string(f)) out.push_back({c.field, c.maxLength});
            out.push_back({"sigd", 0});
            out.push_back({"sig", 0});
            return out;
        }
        for (const auto &c : admin::companyTextFields()) out.push_back({c.field, c.maxLength});
        for (const auto &c : admin::companySwitches())
            if (c.shown) out.push_back({c.field, 0});
        for (const char *f : {"sigd", "search_web", "banner", "sig", "m_img_loc", "m_timg_loc"})
            out.push_back({f, 0});
        return out;
    }
    // Pictures are checked as pictures (the banner at its width), folders as folders, the engine by name.
    static int checkSpecial(objects::FieldValue &v)
    {
        // The tests below use the trimmed text, and each skips an empty one. That is how "sig="
        // gets through to take a picture off without being tested as a file.
        const QString t = v.text.trimmed();
        if ((v.field == "banner" || v.field == "sig" || v.field == "image") && !t.isEmpty()) {
            if (!images::readablePicture(t)) {
                printError(int(xbase::Err::InvalidArgument),
                           QStringLiteral("%1: %2 is not a picture that can be shown")
                               .arg(QString::fromStdString(v.field), t));
                return kFailed;
            }
            // Only the banner has a rule about size. A size that cannot be read is passed on as an
            // empty QSize, which leaves the verdict to bannerSizeProblem().
            if (v.field == "banner")
                if (auto problem = admin::bannerSizeProblem(images::pictureSize(t).value_or(QSize()))) {
                    printError(int(xbase::Err::InvalidArgument),
                               QStringLiteral("banner: ") + problem->simplified());
                    return kFailed;
                }
            // Made absolute so that the value no longer depends on where the command was run: from
            // /home/office, "sig=name.png" becomes /home/office/name.png.
            v.text = QString::fromStdString(fs::absolute(fs::path(t.toStdString())).string());
        }
        // A folder is only tested for being there; unlike a picture's path, its text is left as
        // typed.
        if ((v.field == "m_img_loc" || v.field == "m_timg_loc") && !t.isEmpty() &&
            !fs::is_directory(fs::path(t.toStdString()))) {
            printError(
                int(xbase::Err::FileNotFound),
                QStringLiteral("%1: the folder %2 does not exist").arg(QString::fromStdString(v.field), t));
            return kFailed;
        }
        if (v.field == "search_web" && !t.isEmpty()) {
            bool known = false;
            // A match in any case replaces the typed text with the spelling of the list, so other
            // code can compare the stored name with the list directly.
            for (const QString &e : admin::kSearchEngines)
                if (e.compare(t, Qt::CaseInsensitive) == 0) {
                    v.text = e;
                    known = true;
                }
            if (!known) {
                printError(int(xbase::Err::InvalidArgument),
                           QStringLiteral("search_web: one of %1")
                               .arg(admin::kSearchEngines.join(QStringLiteral(", "))));
                return kFailed;
            }
        }
        return kOk;
    }
    // Only what the form shows (a password's hash never), as one JSON line.
    static int show(xbase::Table &table, const std::vector<Allowed> &allowed)
    {
        JsonObjectWriter w;
        store::RecordReader r(table);
        for (const auto &a : allowed) {
            const int fi = table.fieldIndex(a.field);
            // A listed field that this table does not have is skipped, so the line has one key
            // fewer and the command does not fail.
            if (fi < 0) continue;
            // Logical fields become JSON booleans and the others trimmed text. A value that cannot
            // be read is printed as false or as an empty text.
            if (table.field(fi).spec.type == xbase::FieldType::Logical)
                w.boolean(a.field.c_str(), r.logical(a.field).value_or(false));
            else
                w.string(a.field.c_str(), r.text(a.field).value_or({}).trimmed());
        }
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }
    QString dataFolder_;
};

}  // namespace

// Shows or sets the client and setup records of one appraisal, held in its customer and
// preferences tables. args[0] is the action and args[1] the appraisal; the caller must pass both,
// as they are read without a size test. An action other than "show" is taken as a set, with the
// remaining words as FIELD=VALUE.
int appraisalSettings(const fs::path &root, const QStringList &args)
{
    // Read once and used twice: it tells openForCommand() how to open the appraisal and decides
    // below whether records are locked.
    const bool multi = companyMulti(root);
    appraisals::OpenAppraisal open;
    if (int rc = openForCommand(root, args[1], open, multi); rc != kOk) return rc;
    xbase::Table *client = open.table("customer");
    xbase::Table *setup = open.table("preferences");
    // Both records must be there even if only one is to be changed, because print() puts the two
    // into one object.
    if (!store::onFirstRecord(client) || !store::onFirstRecord(setup)) {
        printError(int(xbase::Err::EndOfFile),
                   QStringLiteral("The appraisal's client or setup record is missing"));
        return kFailed;
    }
    // Both halves are built before anything is printed, so a failure in the second cannot leave
    // half an object on stdout. An empty string is the sign of failure, with the reason in e.
    auto print = [&] {
        xbase::Error e;
        const std::string c = recordJson(*client, jsonKeys(*client), e),
                          p = recordJson(*setup, jsonKeys(*setup), e);
        if (c.empty() || p.empty()) return failedWith(e);
        std::printf("{\"client\":%s,\"setup\":%s}\n", c.c_str(), p.c_str());
        return kOk;
    };
    if (args[0] == QLatin1String("show")) return print();
    auto values = objects::parseFieldValues(args.mid(2));
    if (!values) {
        printError(11, QString::fromStdString(values.error().message));
        return kUsage;
    }
    // Each field to its record: client.FIELD, setup.FIELD, or the one record that has it.
    std::vector<objects::FieldValue> toClient, toSetup;
    // A copy, because the field name loses its prefix before the value joins one of the two lists.
    for (auto v : *values) {
        std::string f = v.field;
        xbase::Table *into = nullptr;
        if (f.rfind("client.", 0) == 0) {
            into = client;
            // 7 is the length of "client.", so "client.city" becomes "city"; the 6 below does the
            // same for "setup.".
            f = f.substr(7);
        } else if (f.rfind("setup.", 0) == 0) {
            into = setup;
            f = f.substr(6);
        } else {
            const bool inClient = client->fieldIndex(f) >= 0, inSetup = setup->fieldIndex(f) >= 0;
            // A bare name that both tables have is refused, since picking one could change the
            // wrong record without a word.
            if (inClient && inSetup) {
                printError(
                    int(xbase::Err::InvalidArgument),
                    QStringLiteral("%1: both the client and the setup have it; say client.%1 or setup.%1")
                        .arg(QString::fromStdString(f)));
                return kFailed;
            }
            // A name that neither table has goes to the client's list, so that checkFieldValues()
            // on the client table gives the verdict on it.
            into = inSetup ? setup : client;
        }
        v.field = f;
        (into == client ? toClient : toSetup).push_back(v);
    }
    // Both lists are checked before either is written; otherwise a bad setup value would come to
    // light with the client record already changed.
    if (auto st = objects::checkFieldValues(*client, toClient); !st) return failedWith(st.error());
    if (auto st = objects::checkFieldValues(*setup, toSetup); !st) return failedWith(st.error());
    for (auto [table, list] : {std::pair{client, &toClient}, std::pair{setup, &toSetup}}) {
        // A record with nothing to change is neither locked nor written.
        if (list->empty()) continue;
        if (auto st = store::goFirstRecord(*table); !st) return failedWith(st.error());
        const std::uint32_t recno = table->recno();
        // Locks are taken in multi-user mode only, and the unlock below follows the same
        // condition.
        if (multi)
            if (auto st = table->lockRecord(recno); !st) return failedWith(st.error());
        const xbase::Status st = objects::writeFieldValues(*table, *list);
        if (multi) (void)table->unlockRecord(recno);
        if (!st) return failedWith(st.error());
    }
    // print() reads the two tables again, so the reply shows both records after the change, in the
    // same form as "show".
    return print();
}

// The caller owns the commands. Each one stores its own QString, so dataFolder need not outlive
// this call.
std::vector<std::unique_ptr<Command>> setupCommands(const QString &dataFolder)
{
    std::vector<std::unique_ptr<Command>> v;
    v.push_back(std::make_unique<QualityCmd>(dataFolder));
    v.push_back(std::make_unique<RegisterCmd>(dataFolder));
    v.push_back(std::make_unique<GroupingsCmd>(dataFolder));
    v.push_back(std::make_unique<SettingsCmd>(dataFolder));
    return v;
}

}  // namespace cli
