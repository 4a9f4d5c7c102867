// curavel-cli: the headless tool for support and scripting.
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/command.h"
#include "cli/options.h"
#include "xbase/table.h"

namespace {

// The commands besides `table`, each registered by its subsystem's file: those
// on Qt Core (which the data program runs too), then those that draw. The usage
// text is made from their own synopses, so it lists every option.
std::vector<std::unique_ptr<cli::Command>> topCommands(const QString &dataFolder)
{
    auto v = cli::dataCommands(dataFolder, cli::storedObjectPicture);
    v.push_back(cli::reportCommand(dataFolder));
    v.push_back(cli::imagesCommand(dataFolder));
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

}  // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("curavel-cli %s\n", CURAVEL_VERSION);
        return 0;
    }
    cli::prepareQt();
    // Reading report layouts (reports, layout downloads) measures fonts, and
    // pictures are decoded and drawn: that takes a GUI application object
    // (offscreen, no window is shown); everything else a plain one.
    bool drawing = false;
    for (int i = 1; i < argc; ++i)
        drawing |= std::strcmp(argv[i], "report") == 0 || std::strcmp(argv[i], "images") == 0 ||
                   std::strcmp(argv[i], "update") == 0 || std::strcmp(argv[i], "companion") == 0;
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
        if (args[0] == QLatin1String(c->name())) return cli::runLogged(*c, args.mid(1), dataFolder);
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
