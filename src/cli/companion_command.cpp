// curavel-cli companion --appraisal NAME --listen HOST:PORT [--https]: the
// field companion without the desktop, for scripts and tests. One JSON line
// with the address and token, then it serves until SIGTERM or SIGINT.
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>

#include "appraisals/open.h"
#include "cli/command.h"
#include "cli/json.h"
#include "cli/options.h"
#include "companion/server.h"
#include "companion/service.h"
#include "platform/clock.h"

namespace cli {

namespace {

// Runs the field companion's server from the command line until a signal ends it.
// CompanionCmd::run checks the options, opens the appraisal, starts listening, prints one JSON
// line and then stays in the Qt event loop. The file-level stopPipe links the signals to that
// loop: onStop writes a byte into one end, and a notifier on the other end quits the loop. The
// pair must therefore exist before the handlers are installed, and the handlers must be gone
// before it is closed.
int stopPipe[2] = {-1, -1};

// Runs inside a signal handler, where Qt calls are not allowed but write() is, so it leaves a byte
// for the notifier in run().
void onStop(int)
{
    const char c = 1;
    (void)!::write(stopPipe[1], &c, 1);
}

class CompanionCmd : public Command {
public:
    explicit CompanionCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "companion"; }
    const char *synopsis() const override { return "[--appraisal NAME] --listen HOST:PORT [--https]"; }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        const bool https = takeFlag(args, QStringLiteral("--https"));
        QString appraisal, listen;
        if (!takeOption(args, QStringLiteral("--appraisal"), appraisal) ||
            !takeOption(args, QStringLiteral("--listen"), listen) || listen.isEmpty() || !args.isEmpty())
            return usage();
        // HOST:PORT, the host an address of this computer (never every interface unless said: 0.0.0.0).
        const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
        bool portOk = false;
        // The last colon splits the text, so an IPv6 host keeps its own: "[::1]:8080" gives port
        // 8080 and host "[::1]". With no colon, or nothing before it, portOk stays false and the
        // check below refuses it.
        const int port = colon > 0 ? listen.mid(colon + 1).toInt(&portOk) : -1;
        QString host = colon > 0 ? listen.left(colon) : QString();
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        // Parses literal addresses without looking names up, so "localhost" gives a null address
        // and is refused.
        const QHostAddress address(host);
        if (!portOk || port < 0 || port > 65535 || address.isNull()) {
            printError(11, QStringLiteral("--listen is HOST:PORT, the host an IP address (127.0.0.1:8080)"));
            return kUsage;
        }
        std::filesystem::path root;
        bool multi = false;
        appraisals::OpenAppraisal open;
        if (int rc = openAsItsMode(dataFolder_, appraisal, root, multi, open); rc != kOk) return rc;
        platform::SystemClock clock;
        companion::Service service({open, clock, multi, companyAppraiser(root), {}, {}});
        companion::Server server(service, root / "sharedfiles", clock);
        QString fingerprint;
        if (https) {
            fingerprint = server.useHttps(std::filesystem::path(
                QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString()));
            // An empty fingerprint is how useHttps reports failure; the command then stops rather
            // than serving plain HTTP.
            if (fingerprint.isEmpty()) {
                printError(1,
                           QStringLiteral("HTTPS cannot be set up here (no TLS support or no certificate)"));
                return kFailed;
            }
        }
        if (!server.start(address, quint16(port))) {
            printError(int(xbase::Err::FileInUse), QStringLiteral("Cannot listen on %1").arg(listen));
            return kFailed;
        }
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0) return kFailed;
        QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
        QObject::connect(&stop, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
        std::signal(SIGTERM, onStop);
        std::signal(SIGINT, onStop);
        JsonObjectWriter w;
        w.string("url", server.url());
        w.string("token", server.token());
        w.string("appraisal", open.global);
        w.integer("port", server.port());
        if (!fingerprint.isEmpty()) w.string("fingerprint", fingerprint);
        std::printf("%s\n", w.finish().c_str());
        // Standard output to a pipe is buffered, so without the flush a waiting script would not
        // see the address while the server runs.
        std::fflush(stdout);
        QCoreApplication::exec();
        // Default handling comes back before the ends are closed, so a late signal cannot make
        // onStop write to a closed descriptor.
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        ::close(stopPipe[0]);
        ::close(stopPipe[1]);
        return kOk;
    }

private:
    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> companionCommand(const QString &dataFolder)
{
    return std::make_unique<CompanionCmd>(dataFolder);
}

}  // namespace cli
