// curavel-cli: the headless tool for support and scripting.
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>
#include <memory>
#include <cstdio>

#include "cli/command.h"
#include "xbase/table.h"

namespace {

void usage(const std::vector<std::unique_ptr<cli::Command>> &table)
{
    std::fprintf(stderr, "usage: curavel-cli table SUBCOMMAND FILE.dbf ...\n");
    std::fprintf(stderr, "       curavel-cli tables          (the table catalogue as JSON)\n");
    std::fprintf(stderr, "       curavel-cli [--data DIR] init   (install the data tree where missing)\n");
    std::fprintf(stderr, "       curavel-cli [--data DIR] appraisal list | create NAME [--description TEXT]\n");
    std::fprintf(stderr, "       curavel-cli [--data DIR] backup quick [NAME] | appraisal NAME [--pictures] [--shared] | all | shared  [--to DIR]\n");
    std::fprintf(stderr, "       curavel-cli [--data DIR] restore ARCHIVE-OR-FOLDER [--appraisal NAME] [--pictures DIR]\n");
    std::fprintf(stderr, "       curavel-cli [--data DIR] spell \"TEXT\"   (suspect words as JSON lines)\n");
    std::fprintf(stderr, "       curavel-cli [--data DIR] report [--appraisal NAME] [--no-images] [--start-pages N] [--end-pages N] [--date YYYY-MM-DD] --pdf FILE\n");
    for (const auto &c : table) std::fprintf(stderr, "  curavel-cli table %s %s\n", c->name(), c->synopsis());
}

}  // namespace

int main(int argc, char *argv[])
{
    // Installing the data tree draws pictures: that takes a GUI application
    // object (offscreen, no window is shown); everything else a plain one.
    bool drawing = false;
    for (int i = 1; i < argc; ++i) drawing |= std::strcmp(argv[i], "init") == 0 || std::strcmp(argv[i], "report") == 0;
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
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        usage(table);
        return args.isEmpty() ? cli::kUsage : cli::kOk;
    }
    if (args[0] == QLatin1String("tables")) return cli::tablesCommand()->run(args.mid(1));
    if (args[0] == QLatin1String("init")) return cli::initCommand(dataFolder)->run(args.mid(1));
    if (args[0] == QLatin1String("appraisal")) return cli::appraisalCommand(dataFolder)->run(args.mid(1));
    if (args[0] == QLatin1String("backup")) return cli::backupCommand(dataFolder)->run(args.mid(1));
    if (args[0] == QLatin1String("restore")) return cli::restoreCommand(dataFolder)->run(args.mid(1));
    if (args[0] == QLatin1String("spell")) return cli::spellCommand(dataFolder)->run(args.mid(1));
    if (args[0] == QLatin1String("report")) return cli::reportCommand(dataFolder)->run(args.mid(1));
    if (args[0] != QLatin1String("table")) {
        cli::printError(11, QStringLiteral("unknown command '%1'").arg(args[0]));
        usage(table);
        return cli::kUsage;
    }
    if (args.size() < 2) {
        usage(table);
        return cli::kUsage;
    }
    for (const auto &c : table)
        if (args[1] == QLatin1String(c->name())) return c->run(args.mid(2));
    cli::printError(11, QStringLiteral("unknown table subcommand '%1'").arg(args[1]));
    usage(table);
    return cli::kUsage;
}
