// curavel-cli [--data DIR] update check [--url URL] | layouts [--url URL]
// (URL: the update server for this run instead of the setting updates/server)
#include <QDate>
#include <QDateTime>
#include <cstdio>

#include "cli/command.h"
#include "cli/json.h"
#include "updates/updates.h"

namespace cli {

namespace {

// Both subcommands talk to the same update server and fill one JSON object, which is printed once
// at the end of run; a failure returns before that, so no half-filled object is printed.
class UpdateCmd : public Command {
public:
    explicit UpdateCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "update"; }
    const char *synopsis() const override { return "check [--url URL] | layouts [--url URL]"; }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        QString url;
        // Once --url is taken out, exactly one word must remain, the subcommand.
        if (!takeOption(args, QStringLiteral("--url"), url) || args.size() != 1) return usage();
        // A missing --url leaves the string empty, and the stored setting then applies.
        if (url.isEmpty()) url = updates::serverSetting();
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        const QString installed = QStringLiteral(CURAVEL_VERSION);
        JsonObjectWriter w;
        if (args[0] == QLatin1String("check")) {
            auto r = updates::checkForUpdates(url, installed, root, QDate::currentDate());
            if (!r) return failedWith(r.error());
            // Here "installed" is the version as text; layouts writes a number under the same key,
            // so a reader must know which subcommand ran.
            w.string("installed", r->installed);
            w.string("latest", r->latest);
            w.boolean("newer", r->newer);
            // Left out when empty, so the key's presence tells a script that there is something to
            // fetch.
            if (!r->download.isEmpty()) w.string("download", r->download);
        } else if (args[0] == QLatin1String("layouts")) {
            // The layouts go into the reports folder under the data folder resolved above.
            auto r = updates::downloadLayouts(url, installed, root / "reports", updates::layoutKey(),
                                              QDateTime::currentDateTime());
            if (!r) return failedWith(r.error());
            w.integer("installed", r->installed);
            w.string("kept_aside", QString::fromStdString(r->keptAside.string()));
        } else {
            return usage();
        }
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

private:
    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> updateCommand(const QString &dataFolder)
{
    return std::make_unique<UpdateCmd>(dataFolder);
}

}  // namespace cli
