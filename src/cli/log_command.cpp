// curavel-cli [--data DIR] log show object|signin|transfer|update|search|error [--since YYYY-MM-DD]:
// a system log as JSON lines, one entry each, under the viewer's column names.
#include <QDate>
#include <cstdio>

#include "admin/logs.h"
#include "cli/command.h"
#include "cli/json.h"
#include "importexport/excelexport.h"
#include "platform/clock.h"
#include "platform/errorlog.h"
#include "xbase/table.h"

namespace cli {

namespace {

// Turns a column heading into a JSON key, so "Date/Time" becomes "date_time". Trimming comes
// first, as outer spaces would otherwise turn into underscores. Two headings that differ only in
// case or in these separators would give the same key.
std::string key(const QString &heading)
{
    QString k = heading.trimmed().toLower();
    k.replace(QLatin1Char(' '), QLatin1Char('_'))
        .replace(QLatin1Char('/'), QLatin1Char('_'))
        .replace(QLatin1Char('-'), QLatin1Char('_'));
    return k.toStdString();
}

// Handles three routes: export of the object log to a workbook, show for the error log, which is
// read through platform::ErrorLog, and show for the other logs, which go through the admin
// functions and take their keys from the column headings.
class LogCmd : public Command {
public:
    explicit LogCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "log"; }
    const char *synopsis() const override
    {
        return "show object|signin|transfer|update|search|error [--since YYYY-MM-DD] | export object "
               "FILE.xlsx";
    }
    int run(const QStringList &args) override
    {
        // Has to come before the argument count is checked below, because three arguments are a
        // usage error for show.
        if (args.size() == 3 && args[0] == QLatin1String("export") && args[1] == QLatin1String("object"))
            return exportObjects(args[2]);
        // Stays invalid when --since is not given, which means no lower limit. A date that doesn't
        // exist, such as 2024-02-30, also parses as invalid and is therefore refused here, or it
        // would silently show the whole log.
        QDate since;
        if (args.size() == 4 && args[2] == QLatin1String("--since")) {
            since = QDate::fromString(args[3], Qt::ISODate);
            if (!since.isValid()) return usage();
        } else if (args.size() != 2) {
            return usage();
        }
        if (args[0] != QLatin1String("show")) return usage();
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        const std::filesystem::path shared = root / "sharedfiles";
        // Must be handled before the logKind lookup, since this log has its own reader and fixed
        // keys.
        if (args[1] == QLatin1String("error")) {
            platform::SystemClock clock;
            platform::ErrorLog log(shared, clock);
            auto entries = log.entries();
            if (!entries) {
                printError(entries.error());
                return kFailed;
            }
            for (const auto &e : *entries) {
                // Compares whole days, so with --since 2024-05-02 an entry from 00:00 on that day
                // is still shown.
                if (since.isValid() && e.when.date() < since) continue;
                JsonObjectWriter w;
                w.string("datetime", e.when.toString(Qt::ISODate));
                w.string("error", e.error);
                w.string("message", e.message);
                w.string("message1", e.message1);
                w.string("program", e.program);
                w.string("lineno", e.lineno);
                w.string("what", e.what);
                std::printf("%s\n", w.finish().c_str());
            }
            return kOk;
        }
        // A null kind means the word names no log, which is a usage error. The data folder is
        // resolved earlier, so a problem there is reported first.
        const admin::LogKind *kind = admin::logKind(args[1]);
        if (!kind) return usage();
        auto log = admin::openLog(shared, *kind);
        if (!log) {
            printError(log.error());
            return kFailed;
        }
        // The date limit is passed on to readLog, so the loop below prints the rows it gets
        // without filtering.
        auto rows = admin::readLog(**log, *kind, since);
        if (!rows) {
            printError(rows.error());
            return kFailed;
        }
        for (const admin::LogRow &r : *rows) {
            JsonObjectWriter w;
            // A row without a valid time keeps the "when" key with an empty string, so the lines
            // of one log have the same keys.
            w.string("when", r.when.isValid() ? r.when.toString(Qt::ISODate) : QString());
            // Column c of the kind supplies the key for cell c of the row, so both must keep the
            // same order. value() gives an empty text where a row has fewer cells than there are
            // columns.
            for (std::size_t c = 0; c < kind->columns.size(); ++c)
                w.string(key(kind->columns[c].second).c_str(), r.cells.value(int(c)));
            std::printf("%s\n", w.finish().c_str());
        }
        return kOk;
    }

private:
    // The object change log as a workbook, oldest change first; prints the rows written.
    int exportObjects(const QString &file)
    {
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        // The lookup result is dereferenced directly, so "object" has to remain a kind that
        // logKind knows.
        auto log = admin::openLog(root / "sharedfiles", *admin::logKind(QStringLiteral("object")));
        if (!log) {
            printError(log.error());
            return kFailed;
        }
        QStringList notes;
        auto written = importexport::exportObjectLog(**log, file.toStdString(), &notes);
        if (!written) {
            printError(written.error());
            return kFailed;
        }
        // Notes go to standard error and don't change the exit code. Standard output gets one
        // object with the file name as it was typed and the row count.
        for (const QString &n : notes) std::fprintf(stderr, "Note: %s\n", n.toUtf8().constData());
        JsonObjectWriter w;
        w.string("workbook", file);
        w.integer("rows", *written);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> logCommand(const QString &dataFolder)
{
    return std::make_unique<LogCmd>(dataFolder);
}

}  // namespace cli
