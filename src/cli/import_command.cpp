// Objects from a file, and undoing the last such import:
//   curavel-cli [--data DIR] import objects FILE --appraisal NAME [--header] [--calculate] [--dry-run]
//   curavel-cli [--data DIR] import undo --appraisal NAME
// One JSON line per row read (imported with its serial number, or the problem
// and its line), a summary last; rows that were not imported make the exit 1.
#include <QFile>
#include <cstdio>

#include "appraisals/open.h"
#include "backup/backup.h"
#include "cli/command.h"
#include "cli/json.h"
#include "importexport/excelexport.h"
#include "importexport/objectimport.h"
#include "importexport/priorversion.h"
#include "platform/clock.h"
#include "store/datafolder.h"

namespace cli {

namespace {

// Brings objects into an appraisal, undoes the last import, takes over an appraisal of an earlier
// version, and exports an appraisal to a workbook. ImportCmd::run reads the file into good rows
// and problems before anything is written, then backs up the appraisal, opens it and imports the
// rows. prior() keeps the same order, because the quick backup has to be made while the
// appraisal's tables are still closed. ExportCmd only opens the appraisal and hands it to
// exportWorkbook. Results go out through line(), one JSON object each.
void line(JsonObjectWriter &w)
{
    std::printf("%s\n", w.finish().c_str());
}

class ImportCmd : public Command {
public:
    explicit ImportCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "import"; }
    const char *synopsis() const override
    {
        return "objects FILE --appraisal NAME [--header] [--calculate] [--dry-run] | undo --appraisal NAME | "
               "prior FOLDER --appraisal NAME [--pictures DIR]";
    }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        if (args.isEmpty()) return usage();
        const QString what = args.takeFirst();
        QString file;
        // Leaves before the shared options are read, since prior has its own set: it takes
        // --pictures and none of the flags below.
        if (what == QLatin1String("prior")) return prior(args);
        if (what == QLatin1String("objects")) {
            // An option where the file belongs is refused, so "objects --header list.csv" is a
            // usage error and not an attempt to read a file called "--header".
            if (args.isEmpty() || args[0].startsWith(QLatin1String("--"))) return usage();
            file = args.takeFirst();
        } else if (what != QLatin1String("undo")) {
            return usage();
        }
        const QString appraisal = takeAppraisalOption(args);
        const bool header = args.removeAll(QStringLiteral("--header")) > 0;
        const bool calculate = args.removeAll(QStringLiteral("--calculate")) > 0;
        const bool dryRun = args.removeAll(QStringLiteral("--dry-run")) > 0;
        // The appraisal must be named: these commands change data and do not fall back on the last
        // one opened. Whatever the steps above did not take out of args is refused as well.
        if (appraisal.isEmpty() || !args.isEmpty()) return usage();
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        platform::SystemClock clock;
        appraisals::OpenAppraisal open;
        if (what == QLatin1String("undo")) {
            if (int rc = openForCommand(root, appraisal, open); rc != kOk) return rc;
            auto last = importexport::lastImport(root / "sharedfiles", open.global);
            if (!last) return failedWith(last.error());
            // Two levels: the outer result fails when the log cannot be used, while an empty
            // optional inside a good result means there is no import to undo.
            if (!last->has_value()) {
                printError(static_cast<int>(xbase::Err::EndOfFile),
                           QStringLiteral("No imports in import log to undo..."));
                return kFailed;
            }
            auto removed = importexport::undoImport(open, root / "sharedfiles", **last);
            if (!removed) return failedWith(removed.error());
            JsonObjectWriter w;
            w.integer("removed", *removed);
            w.integer("startsn", (*last)->startSn);
            w.integer("endsn", (*last)->endSn);
            line(w);
            return kOk;
        }
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            printError(static_cast<int>(xbase::Err::FileNotFound),
                       QStringLiteral("Cannot read %1").arg(file));
            return kFailed;
        }
        // Sorts the whole file into rows that can be imported and problems with their line
        // numbers. Nothing has been written yet, so a dry run can report from this alone.
        const importexport::ImportFile read = importexport::readImport(in.readAll(), header);
        // With a dry run or no usable row nothing will be written, so no backup is made.
        if (!dryRun && !read.rows.empty()) {
            // A quick backup of the appraisal first (before its tables are opened):
            // an import can be undone, but a backup is sure.
            const auto folder = store::appraisalFolder(root, appraisal);
            std::error_code ec;
            // The backup runs before openForCommand could report a wrong name, so the name is
            // checked here by its object table. With ec given, exists() does not throw; a folder
            // that cannot be looked at counts as not there.
            if (!std::filesystem::exists(folder / "object.dbf", ec)) {
                printError(static_cast<int>(xbase::Err::FileNotFound),
                           QStringLiteral("There is no appraisal named %1").arg(appraisal));
                return kFailed;
            }
            // A failed backup ends the command before the appraisal is touched.
            if (auto kept = backup::quickBackup(folder, clock.now()); !kept) return failedWith(kept.error());
        }
        // A dry run opens the appraisal too, so a wrong name is reported there as it would be in
        // the real import.
        if (int rc = openForCommand(root, appraisal, open); rc != kOk) return rc;
        qint64 serial = 0;
        if (!dryRun && !read.rows.empty()) {
            // Only the good rows are handed over; problems in other lines do not hold them back.
            auto done = importexport::importRows(open, read.rows, read.rowsRead, clock, calculate);
            if (!done) return failedWith(done.error());
            // The first number given. The output below counts up from it, one per row, so it
            // relies on importRows numbering the rows consecutively in this order: a start of 41
            // and three rows print 41, 42 and 43.
            serial = done->startSn;
        }
        // The rows in file order: each imported one with its serial number, each other with its problem.
        std::size_t p = 0;
        auto problemLine = [&](const importexport::ImportProblem &pr) {
            JsonObjectWriter w;
            w.integer("line", pr.line);
            w.string("problem", pr.reason);
            line(w);
        };
        for (const auto &row : read.rows) {
            while (p < read.problems.size() && read.problems[p].line < row.line)
                problemLine(read.problems[p++]);
            JsonObjectWriter w;
            w.integer("line", row.line);
            w.boolean("imported", !dryRun);
            if (!dryRun) w.integer("serialno", serial++);
            line(w);
        }
        while (p < read.problems.size()) problemLine(read.problems[p++]);
        JsonObjectWriter w;
        w.integer("rows_read", read.rowsRead);
        // The key itself changes for a dry run, so a script cannot take a trial count for a real
        // one.
        w.integer(dryRun ? "would_import" : "imported", static_cast<long long>(read.rows.size()));
        w.integer("not_imported", static_cast<long long>(read.problems.size()));
        line(w);
        // The good rows stay imported even though the exit code is 1. A dry run with problems also
        // ends this way, so it can be used to test a file.
        if (!read.problems.empty()) {
            printError(static_cast<int>(xbase::Err::InvalidArgument),
                       QStringLiteral("%1 rows were not imported").arg(read.problems.size()));
            return kFailed;
        }
        return kOk;
    }

private:
    // An appraisal of an earlier version pulled into this one, after a quick backup.
    int prior(QStringList args)
    {
        if (args.isEmpty() || args[0].startsWith(QLatin1String("--"))) return usage();
        const std::filesystem::path folder(args.takeFirst().toStdString());
        const QString appraisal = takeAppraisalOption(args);
        QString pictures;
        // --pictures is accepted only as the last remaining pair. Anything else stays in args and
        // is refused just below.
        if (args.size() == 2 && args[0] == QLatin1String("--pictures")) {
            pictures = args[1];
            args.clear();
        }
        if (appraisal.isEmpty() || !args.isEmpty()) return usage();
        // Checks the source folder first, so a wrong one is reported before the data folder is
        // resolved or a backup made.
        if (!importexport::isPriorAppraisal(folder)) {
            printError(
                static_cast<int>(xbase::Err::FileNotFound),
                QStringLiteral(" Cannot find a previous version appraisal in this folder.....try again"));
            return kFailed;
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        platform::SystemClock clock;
        const auto target = store::appraisalFolder(root, appraisal);
        std::error_code ec;
        if (!std::filesystem::exists(target / "object.dbf", ec)) {
            printError(static_cast<int>(xbase::Err::FileNotFound),
                       QStringLiteral("There is no appraisal named %1").arg(appraisal));
            return kFailed;
        }
        // Same order as for objects: the target is known to exist, is backed up while closed, and
        // is opened only after the backup succeeded.
        if (auto kept = backup::quickBackup(target, clock.now()); !kept) return failedWith(kept.error());
        appraisals::OpenAppraisal open;
        if (int rc = openForCommand(root, appraisal, open); rc != kOk) return rc;
        // Without --pictures the last argument is an empty path.
        auto done =
            importexport::importPriorAppraisal(open, folder, std::filesystem::path(pictures.toStdString()));
        if (!done) return failedWith(done.error());
        JsonObjectWriter w;
        w.integer("objects", done->objects);
        w.integer("sets", done->sets);
        w.integer("pictures", done->pictures);
        w.integer("contacts", done->contacts);
        w.boolean("client", done->client);
        w.boolean("labels", done->labels);
        w.boolean("preferences", done->preferences);
        line(w);
        return kOk;
    }
    QString dataFolder_;
};

class ExportCmd : public Command {
public:
    explicit ExportCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "export"; }
    const char *synopsis() const override
    {
        return "xlsx --appraisal NAME --to FILE [--layout part|import] [--comparables]";
    }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        // takeFirst() also removes "xlsx" from args, leaving just the options; the test for an
        // empty list has to come first because there would be nothing to take.
        if (args.isEmpty() || args.takeFirst() != QLatin1String("xlsx")) return usage();
        const QString appraisal = takeAppraisalOption(args);
        // Taken out before the loop below, which reads names and values in pairs and would stop at
        // a lone flag.
        const bool comparables = args.removeAll(QStringLiteral("--comparables")) > 0;
        QString to, layout = QStringLiteral("part");
        // i stays at 0, because each recognised pair is removed from the front. The loop stops at
        // an unknown name or when fewer than two arguments are left: "--to a.xlsx --layout" leaves
        // "--layout", and the check below refuses it.
        for (int i = 0; i + 1 < args.size();) {
            if (args[i] == QLatin1String("--to"))
                to = args[i + 1];
            else if (args[i] == QLatin1String("--layout"))
                layout = args[i + 1];
            else
                break;
            args.remove(i, 2);
        }
        if (appraisal.isEmpty() || to.isEmpty() || !args.isEmpty() ||
            (layout != QLatin1String("part") && layout != QLatin1String("import")))
            return usage();
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        appraisals::OpenAppraisal open;
        if (int rc = openForCommand(root, appraisal, open); rc != kOk) return rc;
        // The layout was checked above to be one of two words, so whatever is not "import" here is
        // "part", which stands for the Titled layout.
        auto done = importexport::exportWorkbook(open, std::filesystem::path(to.toStdString()),
                                                 layout == QLatin1String("import")
                                                     ? importexport::ExportLayout::Import
                                                     : importexport::ExportLayout::Titled,
                                                 comparables);
        if (!done) return failedWith(done.error());
        // Notes go to standard error so that standard output holds nothing but the JSON line.
        for (const QString &n : done->notes) std::fprintf(stderr, "%s\n", n.toUtf8().constData());
        JsonObjectWriter w;
        w.string("xlsx", to);
        w.integer("objects", done->objects);
        w.integer("comparables", done->comparables);
        line(w);
        return kOk;
    }

private:
    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> exportCommand(const QString &dataFolder)
{
    return std::make_unique<ExportCmd>(dataFolder);
}

std::unique_ptr<Command> importCommand(const QString &dataFolder)
{
    return std::make_unique<ImportCmd>(dataFolder);
}

}  // namespace cli
