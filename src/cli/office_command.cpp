// curavel-cli [--data DIR] location show | set FOLDER [--copy]
//              multiuser on [--admin NAME --password-file FILE] | off | status
//              check-share
// The office's set-up: where the data live, the mode, and whether the data
// folder keeps record locks between programs.
#include <cstdio>

#include "admin/login.h"
#include "admin/office.h"
#include "cli/command.h"
#include "cli/json.h"
#include "platform/clock.h"
#include "store/datafolder.h"
#include "store/sharecheck.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// Reads the path's bytes as UTF-8, because that is how fromStdString decodes them.
QString shown(const fs::path &p)
{
    return QString::fromStdString(p.string());
}

// Show only reads. Set works in a fixed order: copy if asked, store the new location, warn when
// the target is empty, then read the setting back for the output. Each step returns on failure, so
// a later one never runs on a half-done earlier one.
class LocationCmd : public Command {
public:
    explicit LocationCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "location"; }
    const char *synopsis() const override { return "show | set FOLDER [--copy]"; }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        const fs::path config = store::configurationFolder();
        // The whole list is compared, so "show --copy" does not match here. It falls through to
        // the set branch and ends in the usage text, as one word is left where two are needed.
        if (args == QStringList{QStringLiteral("show")}) {
            auto l = admin::readLocation(config);
            if (!l) return failedWith(l.error());
            const auto where = store::resolveDataFolder();
            JsonObjectWriter w;
            w.string("config", shown(l->table));
            w.boolean("configured", l->configured);
            w.string("location", l->location);
            // "data" is the folder this run works on, which can differ from the stored "location":
            // --data wins, then the resolved folder, and null says that neither gave one. An
            // unresolved folder is therefore no error for show.
            if (!dataFolder_.isEmpty()) {
                w.string("data", dataFolder_);
            } else if (where.ok()) {
                w.string("data", shown(where.folder));
            } else {
                w.null("data");
            }
            std::printf("%s\n", w.finish().c_str());
            return kOk;
        }
        // The flag is taken out before the words are counted, so "set --copy /srv/data" and "set
        // /srv/data --copy" both leave exactly "set" and the folder.
        const bool copy = takeFlag(args, QStringLiteral("--copy"));
        // A folder that starts with "--" is refused, so a mistyped flag such as "set --cpy" does
        // not become the new location.
        if (args.size() != 2 || args[0] != QLatin1String("set") || args[1].startsWith(QLatin1String("--")))
            return usage();
        // A relative folder is tied to the current directory now, since a program that reads the
        // setting later may start elsewhere. The folder need not exist for this.
        const fs::path target = fs::absolute(fs::path(args[1].toStdString()));
        // The copy must come before setLocation: its source is the folder in use now, and a copy
        // that fails returns with the location unchanged. It prints a JSON line of its own, so a
        // successful "set FOLDER --copy" prints two.
        if (copy) {
            fs::path root;
            if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
            auto plan = admin::copyDataFolder(root, target);
            if (!plan) return failedWith(plan.error());
            JsonObjectWriter w;
            w.string("copied", shown(root));
            w.string("to", shown(target));
            w.integer("files", qint64(plan->files));
            w.integer("bytes", qint64(plan->bytes));
            std::printf("%s\n", w.finish().c_str());
        }
        if (auto st = admin::setLocation(config, target); !st) return failedWith(st.error());
        // Only a note: the location is already stored and the exit code stays kOk. It goes to
        // standard error so that standard output holds nothing but JSON.
        if (!admin::holdsAppraisals(target))
            std::fprintf(stderr,
                         "note: %s holds no appraisals yet: copy the data folder there first (location set "
                         "FOLDER --copy), or the next start makes a new, empty one there\n",
                         target.string().c_str());
        // Read back from the configuration, so the output shows what was stored and not merely
        // what was asked for.
        auto l = admin::readLocation(config);
        if (!l) return failedWith(l.error());
        JsonObjectWriter w;
        w.string("config", shown(l->table));
        w.string("location", l->location);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

private:
    // Empty when no folder was given; show then falls back to store::resolveDataFolder.
    QString dataFolder_;
};

// One command for three words. All of them resolve the data folder first; "on" may also set up an
// administrator before it switches the mode.
class MultiUserCmd : public Command {
public:
    explicit MultiUserCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "multiuser"; }
    const char *synopsis() const override { return "on [--admin NAME --password-file FILE] | off | status"; }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        QString adminName, passwordFile;
        // Both options are taken out wherever they stand, and exactly one word must remain: on,
        // off or status.
        if (!takeOption(args, QStringLiteral("--admin"), adminName) ||
            !takeOption(args, QStringLiteral("--password-file"), passwordFile) || args.size() != 1)
            return usage();
        // The name and the password file go together, and only with "on". The first test compares
        // two emptiness flags, so "on --admin ANNA" alone gives false != true and is refused; the
        // second refuses the full pair with off or status.
        if (adminName.isEmpty() != passwordFile.isEmpty() || (!adminName.isEmpty() && args[0] != "on"))
            return usage();
        fs::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        const QString what = args[0];
        if (what == QLatin1String("status")) {
            auto s = admin::modeState(root);
            if (!s) return failedWith(s.error());
            // The location is an extra here. When it cannot be read, "configured" and "location"
            // are left out and the mode is still reported with kOk, so a reader of this JSON must
            // expect them to be absent.
            auto l = admin::readLocation(store::configurationFolder());
            JsonObjectWriter w;
            w.boolean("multi", s->multi);
            w.boolean("uselog", s->uselog);
            w.integer("administrators", s->administrators);
            if (l) {
                w.boolean("configured", l->configured);
                w.string("location", l->location);
            }
            std::printf("%s\n", w.finish().c_str());
            return kOk;
        }
        if (what == QLatin1String("off")) {
            if (auto st = admin::disableMultiUser(root); !st) return failedWith(st.error());
            std::printf("{\"multi\":false}\n");
            return kOk;
        }
        // Stands before the administrator is touched, so an unknown word changes nothing.
        if (what != QLatin1String("on")) return usage();
        if (!adminName.isEmpty()) {
            QString password;
            if (!readPasswordFile(passwordFile, password)) return kFailed;
            platform::SystemClock clock;
            // The administrator is written before the mode is switched, because enableMultiUser
            // can refuse for want of one. If this step fails, the mode is left as it was.
            if (auto st = admin::resetAdministrator(root / "sharedfiles", true, adminName, password, clock);
                !st)
                return failedWith(st.error());
        }
        if (auto st = admin::enableMultiUser(root, store::configurationFolder()); !st) {
            // This error code is taken to mean that there is no administrator, so the note names
            // the options that make one. The error itself is still printed and returned below.
            if (st.error().code == xbase::Err::InvalidArgument)
                std::fprintf(stderr, "note: give --admin NAME --password-file FILE to make one\n");
            return failedWith(st.error());
        }
        std::printf("{\"multi\":true}\n");
        // The text for people goes to standard error, and the JSON line above stays alone on
        // standard output.
        std::fprintf(stderr, "%s\n", admin::kMultiUserEnabled.toUtf8().constData());
        return kOk;
    }

private:
    QString dataFolder_;
};

// The answer is given twice, as JSON for a program and as the exit code for a shell: kOk when
// locks are honoured, kFailed when they are not.
class CheckShareCmd : public Command {
public:
    explicit CheckShareCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "check-share"; }
    const char *synopsis() const override { return "(whether the data folder keeps record locks)"; }
    int run(const QStringList &args) override
    {
        if (!args.isEmpty()) return usage();
        fs::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        const store::ShareCheck c = store::checkShare(root);
        JsonObjectWriter w;
        w.string("folder", shown(root));
        w.boolean("honoured", c.honoured);
        w.string("filesystem", c.fileSystem);
        w.string("mount", c.mountPoint);
        // These two fields appear only when the locks are not honoured, so a reader tests
        // "honoured" before it looks for them.
        if (!c.honoured) {
            w.string("problem", c.problem);
            w.string("fix", c.fix);
        }
        std::printf("%s\n", w.finish().c_str());
        // The JSON is already out at this point, so a failing check still delivers its details
        // before the error message and the failed exit code.
        if (c.honoured) return kOk;
        printError(int(xbase::Err::InUseByAnother), c.message(root));
        return kFailed;
    }

private:
    QString dataFolder_;
};

}  // namespace

// Each command keeps its own copy of the folder, so the list does not depend on the argument's
// lifetime. The caller owns the commands.
std::vector<std::unique_ptr<Command>> officeCommands(const QString &dataFolder)
{
    std::vector<std::unique_ptr<Command>> v;
    v.push_back(std::make_unique<LocationCmd>(dataFolder));
    v.push_back(std::make_unique<MultiUserCmd>(dataFolder));
    v.push_back(std::make_unique<CheckShareCmd>(dataFolder));
    return v;
}

}  // namespace cli
