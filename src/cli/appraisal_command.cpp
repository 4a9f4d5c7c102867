// curavel-cli appraisal list | create NAME [--description TEXT]
#include <cstdio>

#include "appraisals/create.h"
#include "appraisals/list.h"
#include "cli/command.h"
#include "cli/json.h"
#include "platform/clock.h"
#include "platform/desktop.h"

namespace cli {

namespace {

class AppraisalCmd : public Command {
public:
    explicit AppraisalCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "appraisal"; }
    const char *synopsis() const override { return "list | create NAME [--description TEXT]"; }
    int run(const QStringList &args) override
    {
        if (args.isEmpty()) {
            printError(11, QStringLiteral("appraisal needs list or create"));
            return kUsage;
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        if (args[0] == QLatin1String("list") && args.size() == 1) return list(root);
        if (args[0] == QLatin1String("create") && (args.size() == 2 || (args.size() == 4 && args[2] == QLatin1String("--description"))))
            return create(root, args[1], args.size() == 4 ? args[3] : QString());
        printError(11, QStringLiteral("usage: appraisal %1").arg(QString::fromLatin1(synopsis())));
        return kUsage;
    }

private:
    static std::string date(const QDate &d) { return d.isValid() ? jsonString(d.toString(Qt::ISODate)) : "null"; }

    int list(const std::filesystem::path &root)
    {
        auto all = appraisals::listAppraisals(root);
        if (!all) {
            printError(all.error());
            return kFailed;
        }
        std::string out = "[";
        bool first = true;
        for (const auto &a : *all) {
            JsonObjectWriter w;
            w.string("name", a.row.name);
            w.string("description", a.row.description);
            w.string("client", a.client);
            w.raw("start", date(a.start));
            w.raw("end", date(a.end));
            if (a.objects >= 0)
                w.integer("objects", a.objects);
            else
                w.null("objects");
            if (a.row.lastOpen.isValid())
                w.string("last_opened", a.row.lastOpen.toString(Qt::ISODate));
            else
                w.null("last_opened");
            w.boolean("folder", a.folderFound);
            out += (first ? "\n  " : ",\n  ") + w.finish();
            first = false;
        }
        out += first ? "]\n" : "\n]\n";
        std::fputs(out.c_str(), stdout);
        return kOk;
    }

    int create(const std::filesystem::path &root, const QString &typed, const QString &description)
    {
        platform::SystemClock clock;
        appraisals::CreateOptions o;
        o.description = description;
        o.picturesFolder = platform::ShellFolders::system().pictures.toStdString();
        const QString name = appraisals::cleanName(typed);
        auto registered = appraisals::readRegister(root);
        if (!registered) {
            printError(registered.error());
            return kFailed;
        }
        QStringList names;
        for (const auto &row : *registered) names << row.name;
        if (auto problem = appraisals::checkName(name, names, root)) {
            // A refused name prints the words the program shows.
            std::fprintf(stderr, "%s\n", problem->message.toUtf8().constData());
            return kFailed;
        }
        auto st = appraisals::createAppraisal(root, name, o, clock);
        if (!st) {
            printError(st.error());
            return kFailed;
        }
        std::printf("%s\n", appraisals::createdMessage(name).toUtf8().constData());
        return kOk;
    }

    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> appraisalCommand(const QString &dataFolder) { return std::make_unique<AppraisalCmd>(dataFolder); }

}  // namespace cli
