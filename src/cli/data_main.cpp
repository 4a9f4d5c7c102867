// curavel-cli-data: the commands that need neither pictures decoded nor fonts
// (the records, the libraries, backups, transfers, imports and exports, the
// office's set-up), on the engine and Qt Core alone, so that an office's
// scripts do not wait for Qt Gui to load. curavel-cli hands them here; a
// command that draws (a report, pictures, a layout download, the field
// companion), one whose arguments need a picture decoded, help and anything
// unknown go on to curavel-cli-full beside this program, which this process
// then becomes before anything is read or written.
#include <QCoreApplication>
#include <QStringList>
#include <cstring>

#include "cli/command.h"
#include "xbase/table.h"

int main(int argc, char *argv[])
{
    const int at = argc >= 3 && std::strcmp(argv[1], "--data") == 0 ? 3 : 1;
    if (argc > at) {
        const QString dataFolder = at == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
        QStringList args;
        for (int i = at + 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        for (const auto &c : cli::dataCommands(dataFolder, nullptr)) {
            if (std::strcmp(argv[at], c->name()) != 0) continue;
            if (c->drawsWith(args)) break;
            cli::prepareQt();
            QCoreApplication app(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("curavel-cli"));
            xbase::Table::setDefaultDeletedHidden(true);
            return cli::runLogged(*c, args, dataFolder);
        }
    }
    return cli::becomeProgram("curavel-cli-full", argv);
}
