// curavel-cli backup quick [NAME] | appraisal NAME [--pictures] [--originals] [--shared] | all | shared [--to
// DIR] curavel-cli restore ARCHIVE-OR-FOLDER [--appraisal NAME] [--pictures DIR]
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "appraisals/create.h"
#include "backup/backup.h"
#include "backup/restore.h"
#include "cli/command.h"
#include "cli/json.h"
#include "platform/scripted_ui.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// The appraisal the program would open: the company's last one, else Sample.
QString lastAppraisal(const fs::path &root)
{
    // Opened read-only, as nothing is changed. If the table cannot be opened, the name stays empty
    // and the fallback applies, so this function reports no error.
    auto company = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
    const QString last = company ? store::firstRecordText(company->get(), "lastdb").trimmed() : QString();
    return last.isEmpty() ? QStringLiteral("Sample") : last;
}

void printResult(const backup::BackupResult &r)
{
    // Only failed entries are listed, on stderr. An id that is empty or "n/a" is dropped: id "P12"
    // gives "not backed up: P12: ..." and "n/a" gives the message alone.
    for (const auto &l : r.log)
        if (!l.success)
            std::fprintf(stderr, "not backed up: %s%s\n",
                         l.id.isEmpty() || l.id == "n/a" ? "" : (l.id + ": ").toUtf8().constData(),
                         l.msg.toUtf8().constData());
    JsonObjectWriter w;
    w.string("archive", QString::fromStdString(r.archive.string()));
    w.integer("failures", r.failures());
    std::printf("%s\n", w.finish().c_str());
}

// Runs one of four kinds of backup. The quick kind makes a folder and answers by itself; the other
// three make an archive and share the reporting at the end of run.
class BackupCmd : public Command {
public:
    explicit BackupCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "backup"; }
    const char *synopsis() const override
    {
        return "quick [NAME] | appraisal NAME [--pictures] [--originals] [--shared] | all | shared  [--to "
               "DIR]";
    }
    int run(const QStringList &given) override
    {
        // Works on a copy because options and flags are taken out of the list as they are found.
        // What remains is the kind and its names, which the size tests below rely on.
        QStringList args = given;
        // The default when --to is not given: the folder the command was started in.
        QString to = QDir::currentPath();
        if (!takeOption(args, QStringLiteral("--to"), to) || args.isEmpty()) return usage();
        const bool pictures = takeFlag(args, QStringLiteral("--pictures"));
        const bool shared = takeFlag(args, QStringLiteral("--shared"));
        const bool originals = takeFlag(args, QStringLiteral("--originals"));
        fs::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        // The context keeps a pointer to this object, so it is declared first and lives until run
        // returns.
        platform::ScriptedUi quiet;
        // The time is read once, so whatever this run stamps carries the same moment. The
        // last-used appraisal is looked up here too and serves "quick" without a name.
        backup::RunContext c{root, QDateTime::currentDateTime(), QStringLiteral(CURAVEL_VERSION),
                             lastAppraisal(root), &quiet};
        const fs::path target = fs::absolute(fs::path(to.toStdString()));
        const QString kind = args.takeFirst();
        // A quick backup takes no target folder, only the appraisal's own folder and the time, and
        // its answer has the key "folder" where the others have "archive".
        if (kind == QLatin1String("quick") && args.size() <= 1) {
            const QString name = args.isEmpty() ? c.current : args[0];
            auto made = backup::quickBackup(store::appraisalFolder(root, name), c.now);
            if (!made) return failedWith(made.error());
            JsonObjectWriter w;
            w.string("folder", QString::fromStdString(made->string()));
            std::printf("%s\n", w.finish().c_str());
            return kOk;
        }
        // Starts as an error only because a Result needs some value; each branch below either
        // assigns it or returns.
        xbase::Result<backup::BackupResult> r = xbase::Error{};
        if (kind == QLatin1String("appraisal") && args.size() == 1) {
            // The pictures it cannot carry are named before it is made.
            if (pictures)
                for (const QString &m : backup::missingPictures(store::appraisalFolder(root, args[0])))
                    std::fprintf(stderr, "Not carried (the file is not here): %s\n", m.toUtf8().constData());
            r = backup::backupAppraisal(c, args[0], target, {pictures, shared, originals});
        } else if (kind == QLatin1String("all") && args.isEmpty())
            r = backup::backupAll(c, target);
        else if (kind == QLatin1String("shared") && args.isEmpty())
            r = backup::backupShared(c, target);
        else
            return usage();
        if (!r) return failedWith(r.error());
        printResult(*r);
        // An archive can be made and still lack some items. The line with its path is printed
        // either way, but one failed entry is enough for kFailed.
        return r->failures() ? kFailed : kOk;
    }

private:
    QString dataFolder_;
};

// Restores from either a quick backup folder or an archive, telling them apart by what is on disk
// and, for archives, by the marker tables inside.
class RestoreCmd : public Command {
public:
    explicit RestoreCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "restore"; }
    const char *synopsis() const override { return "ARCHIVE-OR-FOLDER [--appraisal NAME] [--pictures DIR]"; }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        QString appraisal, pictures;
        // After both options are taken out exactly one argument may remain, the path to restore
        // from.
        if (!takeOption(args, QStringLiteral("--appraisal"), appraisal) ||
            !takeOption(args, QStringLiteral("--pictures"), pictures) || args.size() != 1) {
            return usage();
        }
        fs::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        platform::ScriptedUi quiet;
        backup::RestoreContext c;
        c.root = root;
        c.now = QDateTime::currentDateTime();
        c.ui = &quiet;
        // There is nobody to answer questions on the command line, so the restore is told not to
        // ask.
        c.ask = false;
        c.picturesTo = pictures;
        // The restore functions fill these two lists through the pointers in the context. They are
        // read only after the restore has returned, and must outlive it.
        QStringList skipped, problems;
        c.skipped = &skipped;
        c.problems = &problems;
        // A restore that stands but met a problem afterwards: said on stderr and in its line.
        auto tell = [&problems](JsonObjectWriter &w) {
            if (problems.isEmpty()) return;
            for (const QString &p : problems) std::fprintf(stderr, "Restored; %s\n", p.toUtf8().constData());
            w.raw("problems", jsonStrings(problems));
        };
        const fs::path source = fs::absolute(fs::path(args[0].toStdString()));
        std::error_code ec;
        JsonObjectWriter w;
        if (fs::is_directory(source, ec)) {
            // A quick backup: <appraisal>/backup/<entry>.
            const fs::path folder = source.lexically_normal().parent_path();
            // With "/data/Smith/backup/e1" the parent is "/data/Smith/backup". Its last part must
            // be "backup", or the layout does not tell which appraisal the folder belongs to.
            if (folder.filename() != "backup") {
                printError(1, QStringLiteral("%1 is not a quick backup folder").arg(args[0]));
                return kFailed;
            }
            // The appraisal is read from the path, two levels above the entry: "Smith" for
            // "/data/Smith/backup/e1". The last part, "e1", is passed as the entry to restore.
            const QString name = QString::fromStdString(folder.parent_path().filename().string());
            if (auto st =
                    backup::restoreQuickBackup(c, name, QString::fromStdString(source.filename().string()));
                !st)
                return failedWith(st.error());
            w.string("restored", name);
            tell(w);
            std::printf("%s\n", w.finish().c_str());
            return kOk;
        }
        auto entries = backup::listArchive(source);
        if (!entries) return failedWith(entries.error());
        // Compares the whole entry name without regard to case, so "BACKUPALL.DBF" counts and
        // "sub/backupall.dbf" does not: the marker has to be at the top of the archive.
        auto has = [&](const char *n) {
            for (const auto &e : *entries)
                if (e.name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        // The marker decides the kind: backupall.dbf is looked for first, then backupshared.dbf,
        // and an archive with neither is handled as a single appraisal.
        if (has("backupall.dbf")) {
            if (appraisal.isEmpty()) {
                // Without a name there is nothing to choose by, so the names in the archive are
                // read and shown in the message. This is a usage error and nothing is restored.
                auto names = backup::appraisalsInAllArchive(source);
                if (!names) return failedWith(names.error());
                printError(11, QStringLiteral("an all-appraisals backup: name one with --appraisal (%1)")
                                   .arg(names->join(QStringLiteral(", "))));
                return kUsage;
            }
            // The name is passed in capitals, so it can be typed in either case; the answer shows
            // the name the restore returns.
            auto r = backup::restoreFromAll(c, source, appraisal.toUpper());
            if (!r) return failedWith(r.error());
            w.string("restored", *r);
        } else if (has("backupshared.dbf")) {
            if (auto st = backup::restoreShared(c, source); !st) return failedWith(st.error());
            w.string("restored", QStringLiteral("sharedfiles"));
        } else {
            auto r = backup::restoreArchive(c, source);
            if (!r) return failedWith(r.error());
            w.string("restored", *r);
        }
        // Files the archive carried that are no pictures or tables: left out, and named.
        if (!skipped.isEmpty()) {
            // Builds the JSON array by hand. While the text is just "[" its size is 1 and no comma
            // is added; from the second name on it is longer and a comma goes first.
            std::string list = "[";
            for (const QString &n : skipped) {
                list += (list.size() > 1 ? "," : "") + jsonString(n);
                std::fprintf(stderr, "Not restored (not a picture or table): %s\n", n.toUtf8().constData());
            }
            w.raw("skipped", list + "]");
        }
        // Called after the restore has finished, as the problems list is complete only then, and
        // before finish() closes the line.
        tell(w);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

private:
    QString dataFolder_;
};

}  // namespace

// Hands out the file-local class as a plain Command, with its own copy of the data folder setting.
std::unique_ptr<Command> backupCommand(const QString &dataFolder)
{
    return std::make_unique<BackupCmd>(dataFolder);
}
std::unique_ptr<Command> restoreCommand(const QString &dataFolder)
{
    return std::make_unique<RestoreCmd>(dataFolder);
}

}  // namespace cli
