// curavel-cli [--data DIR] research search TEXT [--field NAME] [--appraisal NAME] [--limit N]
// curavel-cli [--data DIR] research search --where CRITERIA [--appraisal NAME] [--limit N]
// The research library's search, on the engine and Qt Core: curavel-cli-table
// answers it without loading Qt Gui; curavel-cli-full's research command
// hands its searches here too.
#include <QDateTime>
#include <cstdio>

#include "cli/command.h"
#include "cli/json.h"
#include "research/search.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

// Turns a search command line into a research::Query, runs it over one table and prints a JSON
// object for each hit. ResearchSearchCmd only takes off the leading "search" word;
// researchSearch() does the work. It judges the arguments before it looks for the data folder,
// then chooses and opens the table, logs the search, runs it, and goes back to each hit's record
// for the values to print.
constexpr const char *kSearchSynopsis =
    "search TEXT [--field NAME] [--appraisal NAME] [--limit N] | search --where CRITERIA [--appraisal NAME] "
    "[--limit N]";

int searchUsage()
{
    printError(11, QStringLiteral("usage: curavel-cli research ") + QLatin1String(kSearchSynopsis));
    return kUsage;
}

void line(JsonObjectWriter &w)
{
    std::printf("%s\n", w.finish().c_str());
}

class ResearchSearchCmd : public Command {
public:
    explicit ResearchSearchCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "research"; }
    const char *synopsis() const override { return kSearchSynopsis; }
    int run(const QStringList &args) override
    {
        if (args.isEmpty() || args[0] != QLatin1String("search")) return searchUsage();
        return researchSearch(dataFolder_, args.mid(1));
    }

private:
    QString dataFolder_;
};

}  // namespace

int researchSearch(const QString &dataFolder, QStringList args)
{
    QString field = QStringLiteral("all"), appraisal, limitText, where;
    // The options are taken out of args first, so that what is left can be counted as the search
    // text.
    if (!takeOption(args, QStringLiteral("--field"), field) ||
        !takeOption(args, QStringLiteral("--appraisal"), appraisal) ||
        !takeOption(args, QStringLiteral("--limit"), limitText) ||
        !takeOption(args, QStringLiteral("--where"), where))
        return searchUsage();
    bool ok = true;
    // -1 stands for no limit, and --limit -1 says the same. --limit 0 prints no hits, while -2 or
    // "ten" is a usage error.
    const qint64 limit = limitText.isEmpty() ? -1 : limitText.toLongLong(&ok);
    // Without --where exactly one word must remain, so a text of several words has to be quoted.
    // With --where no word may remain.
    if (!ok || limit < -1 || (where.isEmpty() ? args.size() != 1 : !args.isEmpty())) return searchUsage();
    research::Query q;
    if (!where.isEmpty()) {
        auto parsed = research::parseWhere(where);
        if (!parsed) return failedWith(parsed.error());
        q = *parsed;
    } else {
        research::Criterion c;
        // Lower-cased before check() sees it, so --field TYPE and --field type ask for the same
        // field.
        c.field = field.toLower().toStdString();
        c.text = args[0];
        q.rows.push_back(c);
        if (auto st = research::check(q); !st) return failedWith(st.error());
    }
    fs::path root;
    if (int rc = resolveRoot(dataFolder, root); rc != kOk) return rc;
    fs::path table;
    if (appraisal.isEmpty()) {
        table = store::tablePath(root / "sharedfiles", "objectarchive");
        // With an error_code exists() returns false on a file system error instead of throwing, so
        // a path that cannot be examined ends in the same message as one that is absent.
        std::error_code ec;
        // The table file alone is not enough: lastBuilt() must also give a valid time before the
        // library counts as built.
        if (!fs::exists(table, ec) || !research::lastBuilt(root).isValid()) {
            printError(
                int(xbase::Err::FileNotFound),
                QStringLiteral("The research library has not been built yet (curavel-cli research rebuild)"));
            return kFailed;
        }
    } else {
        table = store::tablePath(store::appraisalFolder(root, appraisal), "object");
        std::error_code ec;
        if (!fs::exists(table, ec)) {
            printError(int(xbase::Err::FileNotFound),
                       QStringLiteral("There is no appraisal named %1").arg(appraisal));
            return kFailed;
        }
    }
    auto t = xbase::Table::open(table, xbase::OpenMode::ReadOnly);
    if (!t) return failedWith(t.error());
    // Into the search log, as the desktop's searches go: by the company's
    // appraiser, or the account that runs the command.
    QString who = companyAppraiser(root);
    // companyAppraiser() trims the joined names, so a record with neither name gives an empty
    // string and the account's name is used.
    if (who.isEmpty()) who = qEnvironmentVariable("USER");
    (void)research::logSearch(
        root / "sharedfiles", q,
        appraisal.isEmpty() ? QStringLiteral("objectarchive") : QStringLiteral("object"), who,
        QDateTime::currentDateTime());
    // The log call comes before the search and its result is dropped, so trouble with the log does
    // not stop the search.
    auto hits = research::run(**t, q);
    if (!hits) return failedWith(hits.error());
    qint64 shown = 0;
    for (const auto &h : *hits) {
        // The limit cuts the output, not the search: with five hits and --limit 2, run() has found
        // all five and the first two are printed.
        if (limit >= 0 && shown >= limit) break;
        // The hits come in record order: read a block at a time.
        if (auto st = (*t)->goAscending(h.recno); !st) return failedWith(st.error());
        store::RecordReader r(**t);
        JsonObjectWriter w;
        // A column that cannot be read gives an empty text or 0 here, and the hit is still
        // printed.
        w.string("appraisal", r.text("app_id").value_or({}).trimmed());
        w.integer("id", r.integer("id").value_or(0));
        w.integer("serialno", r.integer("serialno").value_or(0));
        w.string("type", r.text("type").value_or({}).trimmed());
        w.string("field", QString::fromUtf8(h.field.data(), qsizetype(h.field.size())));
        // A hit without a field name has no column to read, so its line has an empty "field" and
        // no "value" key.
        if (!h.field.empty()) w.string("value", r.text(h.field).value_or({}).trimmed());
        line(w);
        ++shown;
    }
    return kOk;
}

std::unique_ptr<Command> researchSearchCommand(const QString &dataFolder)
{
    return std::make_unique<ResearchSearchCmd>(dataFolder);
}

}  // namespace cli
