// curavel-cli: the headless tool for support and scripting.
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/command.h"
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
    v.push_back(cli::autotextCommand(dataFolder));
    v.push_back(cli::glossaryCommand(dataFolder));
    for (auto &c : cli::repairCommands(dataFolder)) v.push_back(std::move(c));
    for (auto &c : cli::timeExpenseCommands(dataFolder)) v.push_back(std::move(c));
    v.push_back(cli::importCommand(dataFolder));
    v.push_back(cli::exportCommand(dataFolder));
    v.push_back(cli::transferCommand(dataFolder));
    v.push_back(cli::researchCommand(dataFolder));
    v.push_back(cli::updateCommand(dataFolder));
    return v;
}

void usage(const std::vector<std::unique_ptr<cli::Command>> &top,
           const std::vector<std::unique_ptr<cli::Command>> &table)
{
    std::fprintf(stderr, "usage: curavel-cli table SUBCOMMAND FILE.dbf ...\n");
    for (const auto &c : top)
        std::fprintf(stderr, "       curavel-cli %s%s %s\n",
                     std::strcmp(c->name(), "tables") ? "[--data DIR] " : "", c->name(), c->synopsis());
    for (const auto &c : table) std::fprintf(stderr, "  curavel-cli table %s %s\n", c->name(), c->synopsis());
}

}  // namespace

int main(int argc, char *argv[])
{
    // Installing the data tree draws pictures, and reading report layouts
    // (reports, layout downloads) measures fonts: that takes a GUI application
    // object (offscreen, no window is shown); everything else a plain one.
    bool drawing = false;
    for (int i = 1; i < argc; ++i)
        drawing |= std::strcmp(argv[i], "init") == 0 || std::strcmp(argv[i], "report") == 0 ||
                   std::strcmp(argv[i], "images") == 0 || std::strcmp(argv[i], "update") == 0;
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
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        usage(top, table);
        return args.isEmpty() ? cli::kUsage : cli::kOk;
    }
    for (const auto &c : top)
        if (args[0] == QLatin1String(c->name())) return c->run(args.mid(1));
    // The table commands read a table that lost its memo file without its texts, and say so.
    xbase::Table::setLostMemoReadable(true);
    if (args[0] != QLatin1String("table")) {
        cli::printError(11, QStringLiteral("unknown command '%1'").arg(args[0]));
        usage(top, table);
        return cli::kUsage;
    }
    if (args.size() < 2) {
        usage(top, table);
        return cli::kUsage;
    }
    for (const auto &c : table)
        if (args[1] == QLatin1String(c->name())) return c->run(args.mid(2));
    cli::printError(11, QStringLiteral("unknown table subcommand '%1'").arg(args[1]));
    usage(top, table);
    return cli::kUsage;
}
