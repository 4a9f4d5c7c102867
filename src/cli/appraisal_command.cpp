// curavel-cli appraisal list | create NAME [--description TEXT]
#include <cstdio>

#include "appraisals/create.h"
#include "appraisals/lifecycle.h"
#include "appraisals/list.h"
#include "cli/command.h"
#include "cli/json.h"
#include "platform/clock.h"
#include "platform/desktop.h"

namespace cli {

namespace {

// Prints one JSON line per client row, read directly from the data folder; "list" is its sole
// subcommand.
class CustomersCmd : public Command {
public:
    explicit CustomersCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "customers"; }
    const char *synopsis() const override { return "list"; }
    int run(const QStringList &args) override
    {
        // The whole argument list must equal "list", so a missing word or an extra one both end in
        // the usage text.
        if (args != QStringList{QStringLiteral("list")}) {
            return usage();
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        for (const appraisals::ClientRow &r : appraisals::clientList(root)) {
            JsonObjectWriter w;
            w.string("appraisal", r.appraisal);
            // clientFields sets the order of the keys, so lines keep the same order whatever the
            // order inside the row.
            for (const auto &[field, caption] : appraisals::clientFields()) {
                (void)caption;
                // A field the row does not hold is left out of the line, not written as null.
                auto it = r.text.find(field);
                if (it != r.text.end()) w.string(field, it->second);
            }
            std::printf("%s\n", w.finish().c_str());
        }
        return kOk;
    }

private:
    QString dataFolder_;
};

// Turns each subcommand into calls on the appraisals library and prints the outcome: JSON on
// stdout, errors through printError, and an exit code of kOk, kFailed or kUsage.
class AppraisalCmd : public Command {
public:
    explicit AppraisalCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "appraisal"; }
    const char *synopsis() const override
    {
        return "list | create NAME [--description TEXT] | delete NAME [--keep-backups | --delete-backups] | "
               "clone NAME NEW [--description TEXT] | show NAME | set NAME FIELD=VALUE...   (the Client "
               "page's "
               "fields and the Appraisal Setup page's; client.FIELD or setup.FIELD where both have one)";
    }
    // Picks the subcommand by its first word together with the exact number of arguments, so a
    // known word with the wrong count falls through to the usage text at the end.
    int run(const QStringList &args) override
    {
        if (args.isEmpty()) {
            printError(11, QStringLiteral("appraisal needs list or create"));
            return kUsage;
        }
        std::filesystem::path root;
        // The data folder is resolved before the subcommand is looked at, so a folder that cannot
        // be resolved is reported ahead of a mistyped word.
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        if (args[0] == QLatin1String("list") && args.size() == 1) return list(root);
        // Options are accepted at a fixed place only: "create Smith" has 2 arguments, "create
        // Smith --description Text" has 4 with the option third.
        if (args[0] == QLatin1String("create") &&
            (args.size() == 2 || (args.size() == 4 && args[2] == QLatin1String("--description"))))
            return create(root, args[1], args.size() == 4 ? args[3] : QString());
        if (args[0] == QLatin1String("delete") && (args.size() == 2 || args.size() == 3)) {
            appraisals::DeleteOptions o;
            if (args.size() == 3) {
                // --keep-backups just spells out the default, so it changes nothing in the
                // options; any other third word is a usage error.
                if (args[2] == QLatin1String("--delete-backups"))
                    o.deleteBackups = true;
                else if (args[2] != QLatin1String("--keep-backups"))
                    return usage();
            }
            return remove(root, args[1], o);
        }
        if (args[0] == QLatin1String("clone") &&
            (args.size() == 3 || (args.size() == 5 && args[3] == QLatin1String("--description"))))
            return clone(root, args[1], args[2], args.size() == 5 ? args[4] : QString());
        // The full list is passed on, subcommand word included, because one function serves both.
        // For set the minimum of 3 is the word, the name and one FIELD=VALUE.
        if ((args[0] == QLatin1String("show") && args.size() == 2) ||
            (args[0] == QLatin1String("set") && args.size() >= 3))
            return appraisalSettings(root, args);
        return usage();
    }

private:
    // The backups are kept (in archive/) unless --delete-backups.
    static int remove(const std::filesystem::path &root, const QString &name,
                      const appraisals::DeleteOptions &o)
    {
        platform::SystemClock clock;
        auto r = appraisals::deleteAppraisal(root, name, o, clock);
        if (!r) {
            printError(r.error());
            return kFailed;
        }
        JsonObjectWriter w;
        w.string("deleted", name.trimmed());
        w.integer("objects", r->objects);
        // The two path keys are present in each answer, as null when the path is empty, so a
        // script can read them without testing for the key.
        if (r->backupsKeptIn.empty())
            w.null("backups_kept_in");
        else
            w.string("backups_kept_in", QString::fromStdString(r->backupsKeptIn.string()));
        if (r->folderKeptAs.empty())
            w.null("folder_kept_as");
        else
            w.string("folder_kept_as", QString::fromStdString(r->folderKeptAs.string()));
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

    static int clone(const std::filesystem::path &root, const QString &source, const QString &typed,
                     const QString &description)
    {
        platform::SystemClock clock;
        // Only the new name is cleaned. The source goes to cloneAppraisal as typed and is trimmed
        // just for the printed line.
        const QString name = appraisals::cleanName(typed);
        appraisals::CloneOptions o;
        o.description = description;
        // Unlike create, no register is read and checkName is not called here; a refusal reaches
        // the user through the returned status.
        if (auto st = appraisals::cloneAppraisal(root, source, name, o, clock); !st) {
            printError(st.error());
            return kFailed;
        }
        JsonObjectWriter w;
        w.string("cloned", source.trimmed());
        w.string("into", name);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

    // Returns a finished JSON token, either a quoted ISO date such as "2024-03-05" with its quotes
    // or the bare word null. It therefore has to go through raw(); string() would quote it a
    // second time.
    static std::string date(const QDate &d)
    {
        return d.isValid() ? jsonString(d.toString(Qt::ISODate)) : "null";
    }

    int list(const std::filesystem::path &root)
    {
        auto all = appraisals::listAppraisals(root);
        if (!all) {
            printError(all.error());
            return kFailed;
        }
        // One JSON line each, as every list of the command line.
        for (const auto &a : *all) {
            JsonObjectWriter w;
            w.string("name", a.row.name);
            w.string("description", a.row.description);
            w.string("client", a.client);
            w.raw("start", date(a.start));
            w.raw("end", date(a.end));
            // A negative count stands for no count and becomes null, while 0 is printed as a real
            // number.
            if (a.objects >= 0)
                w.integer("objects", a.objects);
            else
                w.null("objects");
            if (a.row.lastOpen.isValid())
                w.string("last_opened", a.row.lastOpen.toString(Qt::ISODate));
            else
                w.null("last_opened");
            w.boolean("folder", a.folderFound);
            std::printf("%s\n", w.finish().c_str());
        }
        return kOk;
    }

    // Cleans the name, tests it against the register, then creates. The test comes first so that a
    // bad name gets its own message and createAppraisal is not called.
    int create(const std::filesystem::path &root, const QString &typed, const QString &description)
    {
        platform::SystemClock clock;
        appraisals::CreateOptions o;
        o.description = description;
        // From here on the cleaned name is used throughout, so the test, the new appraisal and
        // both messages agree on it.
        const QString name = appraisals::cleanName(typed);
        auto registered = appraisals::readRegister(root);
        if (!registered) {
            printError(registered.error());
            return kFailed;
        }
        // checkName wants plain names, so they are copied out of the register rows.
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
        JsonObjectWriter w;
        w.string("created", name);
        std::printf("%s\n", w.finish().c_str());
        // The sentence for people goes to stderr, leaving stdout with the single JSON line that
        // scripts parse.
        std::fprintf(stderr, "%s\n", appraisals::createdMessage(name).toUtf8().constData());
        return kOk;
    }

    QString dataFolder_;
};

}  // namespace

// The command classes are local to this file; callers get them through these functions and see
// only the Command interface.
std::unique_ptr<Command> customersCommand(const QString &dataFolder)
{
    return std::make_unique<CustomersCmd>(dataFolder);
}

std::unique_ptr<Command> appraisalCommand(const QString &dataFolder)
{
    return std::make_unique<AppraisalCmd>(dataFolder);
}

}  // namespace cli
