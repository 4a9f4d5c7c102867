// curavel-cli: the headless tool for support and scripting.
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/command.h"
#include "cli/options.h"
#include "platform/clock.h"
#include "platform/errorlog.h"
#include "store/datafolder.h"
#include "xbase/table.h"

namespace {

// The commands besides `table`, each registered by its subsystem's file; the
// usage text is made from their own synopses, so it lists every option.
std::vector<std::unique_ptr<cli::Command>> topCommands(const QString &dataFolder)
{
    std::vector<std::unique_ptr<cli::Command>> v;
    v.push_back(cli::tablesCommand());
    v.push_back(cli::initCommand(dataFolder));
    v.push_back(cli::appraisalCommand(dataFolder));
    v.push_back(cli::customersCommand(dataFolder));
    v.push_back(cli::logCommand(dataFolder));
    v.push_back(cli::usersCommand(dataFolder));
    for (auto &c : cli::officeCommands(dataFolder)) v.push_back(std::move(c));
    v.push_back(cli::backupCommand(dataFolder));
    v.push_back(cli::restoreCommand(dataFolder));
    v.push_back(cli::spellCommand(dataFolder));
    v.push_back(cli::reportCommand(dataFolder));
    v.push_back(cli::imagesCommand(dataFolder));
    v.push_back(cli::libraryCommand(dataFolder));
    v.push_back(cli::objectsCommand(dataFolder));
    for (auto &c : cli::setupCommands(dataFolder)) v.push_back(std::move(c));
    v.push_back(cli::autotextCommand(dataFolder));
    v.push_back(cli::glossaryCommand(dataFolder));
    for (auto &c : cli::repairCommands(dataFolder)) v.push_back(std::move(c));
    for (auto &c : cli::timeExpenseCommands(dataFolder)) v.push_back(std::move(c));
    v.push_back(cli::importCommand(dataFolder));
    v.push_back(cli::exportCommand(dataFolder));
    v.push_back(cli::transferCommand(dataFolder));
    v.push_back(cli::researchCommand(dataFolder));
    v.push_back(cli::updateCommand(dataFolder));
    v.push_back(cli::companionCommand(dataFolder));
    return v;
}

void usage(FILE *out, const std::vector<std::unique_ptr<cli::Command>> &top,
           const std::vector<std::unique_ptr<cli::Command>> &table)
{
    std::fprintf(
        out, "usage: curavel-cli [--data DIR] COMMAND ARGUMENTS   (curavel-cli help COMMAND; --version)\n");
    for (const auto &c : top)
        std::fprintf(out, "       curavel-cli %s%s %s\n",
                     std::strcmp(c->name(), "tables") ? "[--data DIR] " : "", c->name(), c->synopsis());
    std::fprintf(out, "       curavel-cli table SUBCOMMAND FILE.dbf ...\n");
    for (const auto &c : table) std::fprintf(out, "  curavel-cli table %s %s\n", c->name(), c->synopsis());
}

// "help COMMAND": that command's usage on standard output.
int help(const QString &name, const std::vector<std::unique_ptr<cli::Command>> &top,
         const std::vector<std::unique_ptr<cli::Command>> &table)
{
    if (name == QLatin1String("table")) {
        for (const auto &c : table) std::printf("usage: curavel-cli table %s %s\n", c->name(), c->synopsis());
        return cli::kOk;
    }
    for (const auto &c : top)
        if (name == QLatin1String(c->name())) {
            std::printf("usage: curavel-cli %s%s %s\n",
                        std::strcmp(c->name(), "tables") ? "[--data DIR] " : "", c->name(), c->synopsis());
            return cli::kOk;
        }
    cli::printError(11, QStringLiteral("unknown command '%1'").arg(name));
    return cli::kUsage;
}

// Qt needs a private runtime folder; without one it would say so on standard
// error, which carries this program's own messages only.
void runtimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const std::string dir = "/tmp/curavel-cli-" + std::to_string(::getuid());
    struct stat st {};
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
}

// Qt's own messages (a font it stands in for, a plugin's limits) go to the
// data folder's error log when the command is over, never to the console.
std::vector<platform::ErrorReport> &qtMessages()
{
    static std::vector<platform::ErrorReport> m;
    return m;
}

void collectQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        std::abort();
    }
    if (type == QtDebugMsg || type == QtInfoMsg || qtMessages().size() >= 50) return;
    qtMessages().push_back({0, message, QString::fromLatin1(context.category ? context.category : "qt"),
                            QStringLiteral("curavel-cli"), context.line});
}

void logQtMessages(const QString &dataFolder)
{
    if (qtMessages().empty()) return;
    std::filesystem::path root(dataFolder.toStdString());
    if (dataFolder.isEmpty()) {
        const auto where = store::resolveDataFolder();
        if (!where.ok()) return;
        root = where.folder;
    }
    std::error_code ec;
    if (!std::filesystem::exists(root / "sharedfiles" / "company.dbf", ec)) return;
    platform::SystemClock clock;
    platform::ErrorLog log(root / "sharedfiles", clock);
    for (const auto &m : qtMessages()) (void)log.add(m);
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("curavel-cli %s\n", CURAVEL_VERSION);
        return 0;
    }
    runtimeFolder();
    qInstallMessageHandler(collectQtMessage);
    // Installing the data tree draws pictures, and reading report layouts
    // (reports, layout downloads) measures fonts: that takes a GUI application
    // object (offscreen, no window is shown); everything else a plain one.
    bool drawing = false;
    for (int i = 1; i < argc; ++i)
        drawing |= std::strcmp(argv[i], "init") == 0 || std::strcmp(argv[i], "report") == 0 ||
                   std::strcmp(argv[i], "images") == 0 || std::strcmp(argv[i], "update") == 0 ||
                   std::strcmp(argv[i], "companion") == 0;
    std::unique_ptr<QCoreApplication> app;
    if (drawing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("curavel-cli"));
    xbase::Table::setDefaultDeletedHidden(true);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString dataFolder;
    if (args.size() >= 2 && args[0] == QLatin1String("--data")) {
        dataFolder = args[1];
        args = args.mid(2);
    }
    auto table = cli::tableCommands();
    const auto top = topCommands(dataFolder);
    if (args.isEmpty()) {
        usage(stderr, top, table);
        return cli::kUsage;
    }
    if (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") ||
        (args[0] == QLatin1String("help") && args.size() == 1)) {
        usage(stdout, top, table);
        return cli::kOk;
    }
    if (args[0] == QLatin1String("--version")) {
        std::printf("curavel-cli %s\n", CURAVEL_VERSION);
        return cli::kOk;
    }
    if (args[0] == QLatin1String("help")) return help(args[1], top, table);
    if (args[0].startsWith(QLatin1String("--"))) {
        cli::printError(11, QStringLiteral("unknown option '%1'").arg(args[0]));
        usage(stderr, top, table);
        return cli::kUsage;
    }
    for (const auto &c : top)
        if (args[0] == QLatin1String(c->name())) {
            const int rc =
                cli::runChecked(*c, args.mid(1), QStringLiteral("curavel-cli ") + QLatin1String(c->name()));
            logQtMessages(dataFolder);
            return rc;
        }
    // The table commands read a table that lost its memo file without its texts, and say so.
    xbase::Table::setLostMemoReadable(true);
    if (args[0] != QLatin1String("table")) {
        cli::printError(11, QStringLiteral("unknown command '%1'").arg(args[0]));
        usage(stderr, top, table);
        return cli::kUsage;
    }
    if (args.size() < 2) {
        usage(stderr, top, table);
        return cli::kUsage;
    }
    for (const auto &c : table)
        if (args[1] == QLatin1String(c->name()))
            return cli::runChecked(*c, args.mid(2),
                                   QStringLiteral("curavel-cli table ") + QLatin1String(c->name()));
    cli::printError(11, QStringLiteral("unknown table subcommand '%1'").arg(args[1]));
    usage(stderr, top, table);
    return cli::kUsage;
}
