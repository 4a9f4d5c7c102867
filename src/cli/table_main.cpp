// curavel-cli-table: the table commands, on the engine and Qt Core alone, so
// the many small calls of an office's scripts start fast (curavel-cli hands
// them on). Every other command (and the usage text) is the work of
// curavel-cli-full beside this program, which this process then becomes.
#include <QString>
#include <QStringList>
#include <cstring>

#include "cli/command.h"
#include "cli/options.h"
#include "xbase/table.h"

int main(int argc, char *argv[])
{
    // research search [--data DIR first]: the research library's search, on the engine and Qt Core.
    const int at = argc >= 3 && std::strcmp(argv[1], "--data") == 0 ? 3 : 1;
    if (argc > at + 1 && std::strcmp(argv[at], "research") == 0 && std::strcmp(argv[at + 1], "search") == 0) {
        QStringList args;
        for (int i = at + 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        xbase::Table::setDefaultDeletedHidden(true);
        auto c = cli::researchSearchCommand(at == 3 ? QString::fromLocal8Bit(argv[2]) : QString());
        return cli::runChecked(*c, args, QStringLiteral("curavel-cli research"));
    }
    if (argc >= 3 && std::strcmp(argv[1], "table") == 0) {
        QStringList args;
        for (int i = 3; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        xbase::Table::setDefaultDeletedHidden(true);
        xbase::Table::setLostMemoReadable(true);
        for (const auto &c : cli::tableCommands())
            if (std::strcmp(argv[2], c->name()) == 0)
                return cli::runChecked(*c, args,
                                       QStringLiteral("curavel-cli table ") + QLatin1String(c->name()));
        // An unknown subcommand: the full program gives the error with the usage.
    }
    return cli::becomeProgram("curavel-cli-full", argv);
}
