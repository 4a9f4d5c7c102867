// curavel-cli [--data DIR] users list | add NAME [--admin] --password-file FILE | delete NAME
//                              | reset-admin NAME --password-file FILE:
// the logins of the installation's mode (single-user logins, or the
// appraisers' accounts in multi-user mode). A password is read from a file,
// never from the command line, stored hashed and never printed.
#include <QFile>
#include <cstdio>

#include "admin/login.h"
#include "cli/command.h"
#include "cli/json.h"
#include "platform/clock.h"
#include "store/record.h"
#include "xbase/table.h"

namespace cli {

namespace {

// Every action works on the same pair, the sharedfiles folder and the installation's mode, both
// worked out afresh in run. The class holds no accounts or passwords between runs.
class UsersCmd : public Command {
public:
    explicit UsersCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "users"; }
    const char *synopsis() const override
    {
        return "list | add NAME [--admin] --password-file FILE | delete NAME | reset-admin NAME "
               "--password-file FILE";
    }
    int run(const QStringList &args) override
    {
        if (args.isEmpty()) return usage();
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        const std::filesystem::path shared = root / "sharedfiles";
        const bool multi = companyMulti(root);
        const QString what = args[0];
        // Each word is matched together with its number of arguments, so "list extra" matches no
        // branch and falls through to the usage text.
        if (what == QLatin1String("list") && args.size() == 1) {
            auto accounts = admin::listAccounts(shared, multi);
            if (!accounts) return failedWith(accounts.error());
            for (const auto &a : *accounts) {
                JsonObjectWriter w;
                w.string("user", a.userId);
                w.string("name", a.name);
                w.boolean("admin", a.admin);
                // Tells whether a password is set, not what is stored for it.
                w.boolean("password", a.hasPassword);
                std::printf("%s\n", w.finish().c_str());
            }
            return kOk;
        }
        if (what == QLatin1String("delete") && args.size() == 2) {
            if (auto st = admin::deleteAccount(shared, multi, args[1]); !st) return failedWith(st.error());
            return kOk;
        }
        // Four is the shortest valid form: the word, the name, --password-file and the file.
        if ((what == QLatin1String("add") || what == QLatin1String("reset-admin")) && args.size() >= 4) {
            const int at = int(args.indexOf(QStringLiteral("--password-file")));
            // Positions 0 and 1 hold the word and the name, so the option can stand at 2 at the
            // earliest, and a file must follow it. In "add Ann --admin --password-file p" it is
            // found at 3 and the file is args[4].
            if (at < 2 || at + 1 >= args.size()) return usage();
            const bool admin = args.contains(QStringLiteral("--admin"));
            // The exact count, five with --admin and four without, refuses stray words.
            // reset-admin does not accept --admin at all.
            if (args.size() != (admin ? 5 : 4) || (what == QLatin1String("reset-admin") && admin))
                return usage();
            QString password;
            // readPasswordFile has already printed its error, so only the status is returned.
            if (!readPasswordFile(args[at + 1], password)) return kFailed;
            xbase::Status st;
            if (what == QLatin1String("add")) {
                st = admin::addAccount(shared, multi, args[1], password, admin);
            } else {
                platform::SystemClock clock;
                st = admin::resetAdministrator(shared, multi, args[1], password, clock);
            }
            if (!st) return failedWith(st.error());
            return kOk;
        }
        return usage();
    }

private:
    QString dataFolder_;
};

}  // namespace

// Lies outside the unnamed namespace, so other commands can call it. On failure it prints the
// error and leaves password untouched. "secret\r\n" gives "secret"; spaces are kept. An empty file
// or a blank first line gives an empty password and still returns true, so a caller that needs one
// must test for it.
bool readPasswordFile(const QString &path, QString &password)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        printError(1, QStringLiteral("The password file %1 cannot be read").arg(path));
        return false;
    }
    // The first line of the file, its line break left out.
    password = QString::fromUtf8(f.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return true;
}

std::unique_ptr<Command> usersCommand(const QString &dataFolder)
{
    return std::make_unique<UsersCmd>(dataFolder);
}

}  // namespace cli
