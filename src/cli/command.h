// A command of curavel-cli: one small class per (sub)command.
#pragma once

#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}
namespace platform {
class Ui;
}

namespace cli {

// Exit codes.
constexpr int kOk = 0;
constexpr int kFailed = 1;  // the command ran and failed, or found problems
constexpr int kUsage = 2;   // bad arguments

class Command {
public:
    virtual ~Command() = default;
    virtual const char *name() const = 0;
    virtual const char *synopsis() const = 0;  // arguments, for the usage text
    // args: what follows the command name.
    virtual int run(const QStringList &args) = 0;
    // Whether the command checks its options itself (report: each kind has
    // its own); otherwise runChecked refuses any its synopsis does not name.
    virtual bool checksOwnOptions() const { return false; }
    // Whether these arguments need pictures decoded or fonts (Qt Gui): the data
    // program, which starts without Qt Gui, hands such a command to the full one.
    virtual bool drawsWith(const QStringList &args) const
    {
        (void)args;
        return false;
    }

protected:
    // "Error 11: usage: NAME SYNOPSIS" on standard error; gives kUsage.
    int usage() const;
};

// "Error 11: ..." on standard error.
void printError(int number, const QString &message);
// The same for an engine error (its number and its message, said once).
void printError(const xbase::Error &e);
// Says the error and gives the exit code of a failed command.
int failedWith(const xbase::Error &e);

std::vector<std::unique_ptr<Command>> tableCommands();
std::unique_ptr<Command> tablesCommand();
// dataFolder: the --data option, or empty for the program's own resolution.
std::unique_ptr<Command> initCommand(const QString &dataFolder);
std::unique_ptr<Command> appraisalCommand(const QString &dataFolder);
std::unique_ptr<Command> customersCommand(const QString &dataFolder);
std::unique_ptr<Command> logCommand(const QString &dataFolder);
std::unique_ptr<Command> usersCommand(const QString &dataFolder);
// "appraisal show NAME" and "appraisal set NAME FIELD=VALUE...": the client
// record and the appraisal's setup (args from the subcommand on).
int appraisalSettings(const std::filesystem::path &root, const QStringList &args);
// quality-check, register, groupings, settings.
std::vector<std::unique_ptr<Command>> setupCommands(const QString &dataFolder);
// location show|set, multiuser on|off|status, check-share.
std::vector<std::unique_ptr<Command>> officeCommands(const QString &dataFolder);
// The first line of a password file (its line break left out); false after
// saying why when it cannot be read.
bool readPasswordFile(const QString &path, QString &password);
std::unique_ptr<Command> backupCommand(const QString &dataFolder);
std::unique_ptr<Command> restoreCommand(const QString &dataFolder);
std::unique_ptr<Command> spellCommand(const QString &dataFolder);
std::unique_ptr<Command> reportCommand(const QString &dataFolder);
// companion --listen HOST:PORT: the field companion's web server.
std::unique_ptr<Command> companionCommand(const QString &dataFolder);

std::unique_ptr<Command> imagesCommand(const QString &dataFolder);
std::unique_ptr<Command> libraryCommand(const QString &dataFolder);
std::unique_ptr<Command> glossaryCommand(const QString &dataFolder);
// How `objects picture` stores a picture: every check of the Objects page's
// picture dialog and, for an oversized one, its reduced copy (Qt Gui decodes
// it). The full program passes storedObjectPicture; the data program passes
// none and hands `objects picture` to the full one.
using PictureStep = std::optional<QString> (*)(appraisals::OpenAppraisal &open, const QString &file,
                                               platform::Ui &ui);
std::optional<QString> storedObjectPicture(appraisals::OpenAppraisal &open, const QString &file,
                                           platform::Ui &ui);
std::unique_ptr<Command> objectsCommand(const QString &dataFolder, PictureStep pictures);
std::unique_ptr<Command> autotextCommand(const QString &dataFolder);
// upgrade, verify-data, reindex, repair, check.
std::vector<std::unique_ptr<Command>> repairCommands(const QString &dataFolder);
// import objects|undo.
std::unique_ptr<Command> importCommand(const QString &dataFolder);
// export xlsx.
std::unique_ptr<Command> exportCommand(const QString &dataFolder);
// update check|layouts.
std::unique_ptr<Command> updateCommand(const QString &dataFolder);
// research rebuild|search.
std::unique_ptr<Command> researchCommand(const QString &dataFolder);
// research search alone (the engine-only program answers it); the search itself.
std::unique_ptr<Command> researchSearchCommand(const QString &dataFolder);
int researchSearch(const QString &dataFolder, QStringList args);
// transfer create|retrieve|append|check.
std::unique_ptr<Command> transferCommand(const QString &dataFolder);
// time, expense.
std::vector<std::unique_ptr<Command>> timeExpenseCommands(const QString &dataFolder);
// report --kind time|expenses|prospects (the arguments after the kind).
int timeExpenseReport(const QString &kind, const QStringList &args, const QString &dataFolder);

// Takes "--name VALUE" out of args into value (left as it was when the option is
// not there); false when the option is there without a value.
inline bool takeOption(QStringList &args, const QString &name, QString &value)
{
    const int i = args.indexOf(name);
    if (i < 0) return true;
    if (i + 1 >= args.size()) return false;
    value = args[i + 1];
    args.remove(i, 2);
    return true;
}
// Takes a flag out of args; true when it was there.
inline bool takeFlag(QStringList &args, const QString &name)
{
    return args.removeAll(name) > 0;
}

// The root data folder: --data when given, else the program's own resolution.
// kOk, or kFailed after printing why (nothing is written then).
int resolveRoot(const QString &dataFolder, std::filesystem::path &root);

// From the data folder's company record: whether it is in multi-user mode,
// and its appraiser's name ("First Last"; empty when the record has none).
bool companyMulti(const std::filesystem::path &root);
QString companyAppraiser(const std::filesystem::path &root);

// The appraisal a command works on: the one named, else the last one opened
// (Sample when none was).
QString appraisalOrLast(const std::filesystem::path &root, const QString &named);
// A leading "--appraisal NAME": the name, taken out of args; empty when not given.
QString takeAppraisalOption(QStringList &args);
// Opens that appraisal for a command (exclusively, without questions). kOk, or
// kFailed after printing why; an appraisal that is not there is an error, never
// the Sample in its place.
// shared: opened as multi-user mode opens it (other programs may hold it).
int openForCommand(const std::filesystem::path &root, const QString &named, appraisals::OpenAppraisal &open,
                   bool shared = false);
// The same as the installation's mode opens it: shared, under record locks,
// in multi-user mode; root and multi say which data folder and mode.
int openAsItsMode(const QString &dataFolder, const QString &appraisal, std::filesystem::path &root,
                  bool &multi, appraisals::OpenAppraisal &open);
// The objects command's changes of one object (add, edit, delete, clone, copy-to,
// show, renumber, undo-renumber); handled is false for any other subcommand.
int objectChange(const QString &dataFolder, const QString &appraisal, const QString &sub, QStringList args,
                 PictureStep pictures, bool &handled);

// The commands that run on Qt Core alone, in the usage's order (the full
// program adds those that draw).
std::vector<std::unique_ptr<Command>> dataCommands(const QString &dataFolder, PictureStep pictures);
// Before the Qt application object: Qt's private runtime folder, and its
// messages collected rather than said on the console.
void prepareQt();
// The command run as the program runs it; Qt's messages then go to the data
// folder's error log.
int runLogged(Command &command, const QStringList &args, const QString &dataFolder);
// This process becomes the program of that name beside it, with the same
// arguments; returns (after saying why) only when it cannot.
int becomeProgram(const char *name, char **argv);

}  // namespace cli
