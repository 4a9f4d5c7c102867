// What the data program and the full program share: their list of the
// commands on Qt Core, Qt's set-up before the application object, a command
// run with Qt's messages logged.
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "cli/command.h"
#include "cli/options.h"
#include "platform/clock.h"
#include "platform/errorlog.h"
#include "store/datafolder.h"

namespace {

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

namespace cli {

std::vector<std::unique_ptr<Command>> dataCommands(const QString &dataFolder, PictureStep pictures)
{
    std::vector<std::unique_ptr<Command>> v;
    v.push_back(tablesCommand());
    v.push_back(initCommand(dataFolder));
    v.push_back(appraisalCommand(dataFolder));
    v.push_back(customersCommand(dataFolder));
    v.push_back(logCommand(dataFolder));
    v.push_back(usersCommand(dataFolder));
    for (auto &c : officeCommands(dataFolder)) v.push_back(std::move(c));
    v.push_back(backupCommand(dataFolder));
    v.push_back(restoreCommand(dataFolder));
    v.push_back(spellCommand(dataFolder));
    v.push_back(libraryCommand(dataFolder));
    v.push_back(objectsCommand(dataFolder, pictures));
    for (auto &c : setupCommands(dataFolder)) v.push_back(std::move(c));
    v.push_back(autotextCommand(dataFolder));
    v.push_back(glossaryCommand(dataFolder));
    for (auto &c : repairCommands(dataFolder)) v.push_back(std::move(c));
    for (auto &c : timeExpenseCommands(dataFolder)) v.push_back(std::move(c));
    v.push_back(importCommand(dataFolder));
    v.push_back(exportCommand(dataFolder));
    v.push_back(transferCommand(dataFolder));
    v.push_back(researchCommand(dataFolder));
    return v;
}

void prepareQt()
{
    runtimeFolder();
    qInstallMessageHandler(collectQtMessage);
}

int runLogged(Command &command, const QStringList &args, const QString &dataFolder)
{
    const int rc = runChecked(command, args, QStringLiteral("curavel-cli ") + QLatin1String(command.name()));
    logQtMessages(dataFolder);
    return rc;
}

}  // namespace cli
