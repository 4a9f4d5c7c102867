// curavel-cli init: the first-run installation, headless.
#include <cstdio>

#include "appraisals/open.h"
#include "cli/command.h"
#include "cli/json.h"
#include "platform/scripted_ui.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/record.h"
#include "xbase/table.h"

namespace cli {

namespace {

// Reports what store::install did as one JSON object on standard output, for example
// {"data":"/srv/data","installed":["templates"],"files":12}. Errors go through printError, and the
// exit code tells a usage mistake (kUsage) from a failed install (kFailed).
class InitCmd : public Command {
public:
    explicit InitCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "init"; }
    const char *synopsis() const override { return "(installs the data tree where it is missing)"; }
    int run(const QStringList &args) override
    {
        if (!args.isEmpty()) {
            printError(11, QStringLiteral("init takes no arguments"));
            return kUsage;
        }
        std::filesystem::path root;
        // A code other than kOk is handed on unchanged, so nothing is installed until the root is
        // known.
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        auto report = store::install(root);
        if (!report) {
            printError(report.error().number(), QString::fromStdString(report.error().message));
            return kFailed;
        }
        // A part is listed only if its flag is set in the report. With no flag set, "installed" is
        // an empty array and the command still ends with kOk.
        QStringList parts;
        if (report->templates) parts << QStringLiteral("templates");
        if (report->shared) parts << QStringLiteral("shared-files");
        if (report->sample) parts << QStringLiteral("sample");
        JsonObjectWriter w;
        w.string("data", QString::fromStdString(root.string()));
        w.raw("installed", jsonStrings(parts));
        w.integer("files", qint64(report->created.size()));
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

private:
    QString dataFolder_;
};

}  // namespace

// Picks the appraisal in a fixed order: the name given, then lastdb from the first record of
// company.dbf, then "Sample". A company table that can't be opened counts as an empty lastdb, so
// no error is reported here and the result is not empty.
QString appraisalOrLast(const std::filesystem::path &root, const QString &named)
{
    if (!named.isEmpty()) return named;
    auto company = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
    const QString last = company ? store::firstRecordText(company->get(), "lastdb").trimmed() : QString();
    return last.isEmpty() ? QStringLiteral("Sample") : last;
}

// Looks only at the front of args and removes what it uses: ["--appraisal", "Oak", "list"] returns
// "Oak" and leaves ["list"]. An option without a name stays in args for the caller to deal with.
// An empty result lets appraisalOrLast choose.
QString takeAppraisalOption(QStringList &args)
{
    if (args.size() < 2 || args[0] != QLatin1String("--appraisal")) return {};
    const QString name = args[1];
    args = args.mid(2);
    return name;
}

int openForCommand(const std::filesystem::path &root, const QString &named, appraisals::OpenAppraisal &open,
                   bool shared)
{
    const QString name = appraisalOrLast(root, named);
    platform::ScriptedUi quiet;
    auto opened = appraisals::openAppraisal(root, name, shared, quiet, open);
    if (!opened) {
        printError(opened.error());
        return kFailed;
    }
    // Falling back to Sample counts as success for openAppraisal, but a command must not work on
    // an appraisal other than the one chosen. The fallback is already open at this point, so it is
    // closed before failing. Asking for "sample" in any letter case is accepted.
    if (opened->fellBackToSample && name.compare(QStringLiteral("Sample"), Qt::CaseInsensitive) != 0) {
        open.closeAll();
        printError(static_cast<int>(xbase::Err::FileNotFound),
                   QStringLiteral("There is no appraisal named %1").arg(name));
        return kFailed;
    }
    return kOk;
}

int openAsItsMode(const QString &dataFolder, const QString &appraisal, std::filesystem::path &root,
                  bool &multi, appraisals::OpenAppraisal &open)
{
    // The root has to come first, since companyMulti reads the mode from it, and that mode then
    // decides whether the appraisal is opened shared. Both root and multi are already set for the
    // caller if the open itself fails.
    if (int rc = resolveRoot(dataFolder, root); rc != kOk) return rc;
    multi = companyMulti(root);
    return openForCommand(root, appraisal, open, multi);
}

std::unique_ptr<Command> initCommand(const QString &dataFolder)
{
    return std::make_unique<InitCmd>(dataFolder);
}

}  // namespace cli
