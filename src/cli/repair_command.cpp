// The data's health from the command line:
//   curavel-cli [--data DIR] upgrade              the data upgrades that are due, a line per step
//   curavel-cli [--data DIR] verify-data          every upgrade step, then every table to the current layout
//   curavel-cli [--data DIR] reindex [--appraisal NAME]
//   curavel-cli [--data DIR] repair appraisal NAME | repair list
//   curavel-cli [--data DIR] check [--appraisal NAME]   a JSON line per problem; exit 1 when any
#include <QDateTime>
#include <cstdio>

#include "cli/command.h"
#include "cli/json.h"
#include "platform/clock.h"
#include "repair/check.h"
#include "repair/fixes.h"
#include "repair/reindex.h"
#include "repair/upgrade.h"

namespace cli {

namespace {

// Ends the object and prints it on one line, so that a caller can parse the output line by line.
void line(JsonObjectWriter &w)
{
    std::printf("%s\n", w.finish().c_str());
}

// Prints a run in the order steps, changes, notes, then failures. The steps that ran are shown
// even when others failed. Only failures decide the exit code; notes leave it at kOk.
int printRun(const repair::UpgradeRun &run, bool details)
{
    for (const QString &s : run.ran) {
        JsonObjectWriter w;
        w.string("step", s);
        line(w);
    }
    // Changes are listed only for verify-data; a plain upgrade prints its steps and notes.
    if (details) {
        for (const QString &c : run.report.changes) {
            JsonObjectWriter w;
            w.string("change", c);
            line(w);
        }
    }
    for (const QString &n : run.report.notes) {
        JsonObjectWriter w;
        w.string("note", n);
        line(w);
    }
    for (const QString &f : run.failures) printError(static_cast<int>(xbase::Err::WriteFailed), f);
    return run.failures.empty() ? kOk : kFailed;
}

// One class serves two commands. all_ picks the name it answers to, is handed to runUpgrades to
// set the extent of the work, and makes printRun list each change.
class UpgradeCmd : public Command {
public:
    UpgradeCmd(QString dataFolder, bool all) : dataFolder_(std::move(dataFolder)), all_(all) {}
    const char *name() const override { return all_ ? "verify-data" : "upgrade"; }
    // Empty, so optionsOf finds no options and runChecked refuses any "--word" before run is
    // called. The test in run catches what is left, such as "upgrade now".
    const char *synopsis() const override { return ""; }
    int run(const QStringList &args) override
    {
        if (!args.isEmpty()) {
            printError(11, QStringLiteral("%1 takes no arguments").arg(QString::fromLatin1(name())));
            return kUsage;
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        platform::SystemClock clock;
        return printRun(repair::runUpgrades(root, clock.now(), nullptr, all_), all_);
    }

private:
    QString dataFolder_;
    // True for verify-data, false for upgrade.
    bool all_;
};

// Rebuilds the indexes of one appraisal and reports the number of tables, then any files that were
// missing.
class ReindexCmd : public Command {
public:
    explicit ReindexCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "reindex"; }
    const char *synopsis() const override { return "[--appraisal NAME]"; }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        // Takes the option out of args, so anything left over is a word this command does not
        // know.
        const QString named = takeAppraisalOption(args);
        if (!args.isEmpty()) {
            printError(11, QStringLiteral("reindex takes only --appraisal NAME"));
            return kUsage;
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        // With no name given, the choice falls to appraisalOrLast. The output below carries this
        // resolved name, so the user sees which appraisal was worked on.
        const QString name = appraisalOrLast(root, named);
        auto r = repair::reindexAppraisal(root, name);
        if (!r) return failedWith(r.error());
        JsonObjectWriter w;
        w.string("appraisal", name);
        w.integer("tables", r->tables);
        line(w);
        // Missing files do not undo or hide the work: the table count has already been printed,
        // and the missing names follow as an error with the failed exit code.
        if (r->missing.empty()) return kOk;
        QStringList missing;
        for (const auto &m : r->missing) missing << QString::fromStdString(m);
        printError(static_cast<int>(xbase::Err::FileNotFound),
                   QStringLiteral("The %1 appraisal is missing files: %2")
                       .arg(name, missing.join(QStringLiteral(", "))));
        return kFailed;
    }

private:
    QString dataFolder_;
};

// Has two forms with different results: "list" repairs the list of appraisals and prints how many
// were added, and "appraisal NAME" rebuilds one appraisal and prints a line per rebuilt table and
// then a summary.
class RepairCmd : public Command {
public:
    explicit RepairCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "repair"; }
    const char *synopsis() const override { return "appraisal NAME | list"; }
    int run(const QStringList &args) override
    {
        // The two forms differ in word count as well as in the first word, so an appraisal that is
        // itself called "list" can still be named: "repair appraisal list" has two words and takes
        // the second form.
        const bool list = args.size() == 1 && args[0] == QLatin1String("list");
        const bool one = args.size() == 2 && args[0] == QLatin1String("appraisal");
        if (!list && !one) {
            printError(11, QStringLiteral("repair needs 'appraisal NAME' or 'list'"));
            return kUsage;
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        platform::SystemClock clock;
        if (list) {
            // Zero added is a success too; only an error from the repair gives a failed exit code.
            auto added = repair::repairAppraisalList(root, clock.today());
            if (!added) return failedWith(added.error());
            JsonObjectWriter w;
            w.integer("added", *added);
            line(w);
            return kOk;
        }
        auto r = repair::repairAppraisal(root, args[1], clock.now());
        if (!r) return failedWith(r.error());
        // When no table had to be rebuilt this prints nothing, and the summary line below is the
        // whole output.
        for (const auto &t : r->rebuilt) {
            JsonObjectWriter w;
            w.string("table", t.table);
            w.integer("records", t.records);
            w.integer("memos", t.memos);
            QStringList lost;
            std::string list = "[";
            // The array is built by hand and passed through raw, so it is not quoted as a string.
            // A comma is added only once the text is longer than the opening bracket: nothing lost
            // gives [], and two entries a and b give ["a","b"].
            for (const QString &l : t.lost) list += (list.size() > 1 ? "," : "") + jsonString(l);
            w.raw("lost", list + "]");
            // Tells the user where the table's earlier files were put.
            w.string("kept_aside", QString::fromStdString(t.keptAside.string()));
            line(w);
        }
        JsonObjectWriter w;
        w.string("appraisal", args[1]);
        w.integer("reindexed", r->reindexed);
        w.boolean("clean", r->clean);
        line(w);
        // What remains goes to standard error after the summary. The exit code follows clean, not
        // the length of this list.
        for (const QString &p : r->remaining) printError(static_cast<int>(xbase::Err::WriteFailed), p);
        return r->clean ? kOk : kFailed;
    }

private:
    QString dataFolder_;
};

// Prints a JSON line for each problem and turns their presence into the exit code.
class CheckCmd : public Command {
public:
    explicit CheckCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "check"; }
    const char *synopsis() const override { return "[--appraisal NAME]"; }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        const QString named = takeAppraisalOption(args);
        if (!args.isEmpty()) {
            printError(11, QStringLiteral("check takes only --appraisal NAME"));
            return kUsage;
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        // Unlike reindex, this does not put the last appraisal in place of an omitted name;
        // checkData gets the option's result as it is.
        const auto problems = repair::checkData(root, named);
        for (const auto &p : problems) {
            JsonObjectWriter w;
            w.string("folder", p.folder);
            w.string("table", p.table);
            w.string("problem", p.problem);
            line(w);
        }
        // No problems means no output at all, so a script has to go by the exit code.
        return problems.empty() ? kOk : kFailed;
    }

private:
    QString dataFolder_;
};

}  // namespace

// UpgradeCmd is added twice: false gives "upgrade", true gives "verify-data". The two must keep
// different names to be told apart.
std::vector<std::unique_ptr<Command>> repairCommands(const QString &dataFolder)
{
    std::vector<std::unique_ptr<Command>> v;
    v.push_back(std::make_unique<UpgradeCmd>(dataFolder, false));
    v.push_back(std::make_unique<UpgradeCmd>(dataFolder, true));
    v.push_back(std::make_unique<ReindexCmd>(dataFolder));
    v.push_back(std::make_unique<RepairCmd>(dataFolder));
    v.push_back(std::make_unique<CheckCmd>(dataFolder));
    return v;
}

}  // namespace cli
