// curavel-cli research rebuild
// curavel-cli research search TEXT [--field NAME] [--appraisal NAME] [--limit N]
// curavel-cli research search --where CRITERIA [--appraisal NAME] [--limit N]
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>

#include <QDateTime>
#include "cli/command.h"
#include "cli/json.h"

#include "research/library.h"
#include "research/search.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// Rebuilds the research library and reports the outcome as JSON lines, and passes searches on to
// researchSearch(). run() takes the first word as the action and resolves the data folder before
// it branches, so a folder that cannot be found is reported even when the action is unknown. A
// rebuild prints one object for each appraisal and then one of totals, all through line().
void line(JsonObjectWriter &w)
{
    std::printf("%s\n", w.finish().c_str());
}

class ResearchCmd : public Command {
public:
    explicit ResearchCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "research"; }
    const char *synopsis() const override
    {
        return "rebuild | search TEXT [--field NAME] [--appraisal NAME] [--limit N] | search --where "
               "CRITERIA "
               "[--appraisal NAME] [--limit N]";
    }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        if (args.isEmpty()) return usage();
        const QString what = args.takeFirst();
        fs::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        // A rebuild takes no further words: "rebuild x" fails this test and the next one and ends
        // in usage().
        if (what == QLatin1String("rebuild") && args.isEmpty()) return rebuild(root);
        // researchSearch() resolves the folder again from dataFolder_, so root serves the rebuild
        // alone.
        if (what == QLatin1String("search")) return researchSearch(dataFolder_, args);
        return usage();
    }

private:
    int rebuild(const fs::path &root)
    {
        auto built = research::buildLibrary(root, QDate::currentDate());
        // The result lines are printed only after the whole build has returned, so a failed build
        // prints none of them.
        if (!built) return failedWith(built.error());
        for (const auto &a : built->appraisals) {
            JsonObjectWriter w;
            w.string("appraisal", a.appraisal);
            w.integer("objects", a.objects);
            w.integer("comparables", a.comparables);
            w.integer("sets", a.sets);
            line(w);
        }
        // The totals line carries an "appraisals" count where the lines above carry an "appraisal"
        // name; a reader can tell them apart by that key.
        JsonObjectWriter w;
        w.integer("appraisals", qint64(built->appraisals.size()));
        w.integer("objects", built->objects);
        w.integer("comparables", built->comparables);
        w.integer("sets", built->sets);
        w.number("seconds", built->seconds);
        line(w);
        return kOk;
    }

    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> researchCommand(const QString &dataFolder)
{
    return std::make_unique<ResearchCmd>(dataFolder);
}

}  // namespace cli
