// curavel-cli transfer create NAME [--pictures] [--maker-pictures] [--shared] [--originals] --to FILE-OR-DIR
// curavel-cli transfer retrieve FILE [--merge-lists] [--pictures DIR] [--maker-pictures DIR]
// [--replace-settings] curavel-cli transfer append FILE --appraisal NAME [--pictures DIR]     (a client data
// set) curavel-cli transfer check NAME                                         (pictures outside the image
// folder)
#include <QDateTime>
#include <cstdio>

#include "appraisals/open.h"
#include "backup/backup.h"
#include "backup/restore.h"
#include "cli/command.h"
#include "cli/json.h"
#include "platform/scripted_ui.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "transfer/transferset.h"
#include "xbase/table.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// Reads the "multi" logical from the first record of the company table in sharedfiles. A table
// that does not open, one with no first record and a field without a value all give false, so the
// caller sees single-user mode and no error.
bool multiUser(const fs::path &root)
{
    auto company =
        xbase::Table::open(store::tablePath(root / "sharedfiles", "company"), xbase::OpenMode::ReadOnly);
    // The order of the tests matters: the table must be open before it is dereferenced, and it
    // must stand on a record before RecordReader takes a field from it.
    return company && store::onFirstRecord(company->get()) &&
           store::RecordReader(**company).logical("multi").value_or(false);
}

// Each run resolves the data folder, picks a subcommand by its first word and hands it the
// remaining words. Standard output carries JSON alone from the code here: one object from create,
// retrieve and append, one per row from check. Notes and problems go to standard error, so a
// script can parse the output unfiltered.
class TransferCmd : public Command {
public:
    explicit TransferCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "transfer"; }
    const char *synopsis() const override
    {
        return "create NAME [--pictures] [--maker-pictures] [--shared] [--originals] --to FILE-OR-DIR | "
               "retrieve FILE [--merge-lists] "
               "[--pictures DIR] [--maker-pictures DIR] [--replace-settings] | append FILE --appraisal NAME "
               "[--pictures "
               "DIR] | check NAME";
    }
    // The data folder is resolved before the subcommand is recognised, so an unknown word together
    // with an unusable folder returns the folder's error and not the usage text.
    int run(const QStringList &given) override
    {
        // A copy, because the first word is taken off here and the subcommands take their flags
        // and options out of what is left.
        QStringList args = given;
        if (args.isEmpty()) return usage();
        const QString what = args.takeFirst();
        fs::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        platform::ScriptedUi quiet;
        // The time is read once, so whatever one run stamps with c.now agrees. The context points
        // at quiet on this stack frame and must not be kept beyond run.
        transfer::Context c{root, QDateTime::currentDateTime(), QStringLiteral(CURAVEL_VERSION), &quiet};
        if (what == QLatin1String("create")) return create(c, args);
        if (what == QLatin1String("retrieve")) return retrieve(c, args);
        if (what == QLatin1String("append")) return append(c, args);
        if (what == QLatin1String("check") && args.size() == 1) return check(root, args[0]);
        return usage();
    }

private:
    // The flags and --to are taken out of args first, and exactly one word, the appraisal's name,
    // must remain. "create Smith --pictures --to out" leaves "Smith"; a misspelt flag stays
    // behind, makes the count two and ends in the usage text.
    int create(const transfer::Context &c, QStringList args)
    {
        QString to;
        transfer::CreateOptions o;
        o.pictures = takeFlag(args, QStringLiteral("--pictures"));
        o.makerPictures = takeFlag(args, QStringLiteral("--maker-pictures"));
        o.shared = takeFlag(args, QStringLiteral("--shared"));
        o.originals = takeFlag(args, QStringLiteral("--originals"));
        // A missing --to leaves the string empty, which is refused here; retrieve makes the same
        // call for its folders and lets an empty one stand.
        if (!takeOption(args, QStringLiteral("--to"), to) || to.isEmpty() || args.size() != 1) return usage();
        // Made absolute before parent_path is taken: a bare "set.zip" would otherwise have an
        // empty parent.
        fs::path target = fs::absolute(fs::path(to.toStdString()));
        std::error_code ec;
        fs::path dir = target;
        // An existing directory receives the set and o.archive stays unset. Anything else, a path
        // that does not exist yet included, is taken as the archive file: with /tmp/set.zip the
        // archive is that path and dir is /tmp. The error_code form keeps an unreadable path from
        // throwing.
        if (!fs::is_directory(target, ec)) {
            o.archive = target;
            dir = target.parent_path();
        }
        // The pictures the set cannot carry are named before it is made.
        if (o.pictures)
            if (auto rows = transfer::imageCheck(store::appraisalFolder(c.root, args[0]));
                rows && !rows->empty())
                for (const auto &r : *rows)
                    std::fprintf(stderr, "Not carried (%s): %s/%s\n",
                                 r.missing ? "the file is gone" : "outside the picture folder",
                                 r.actualPath.toUtf8().constData(), r.image.toUtf8().constData());
        auto made = transfer::createSet(c, args[0], dir, o);
        if (!made) return failedWith(made.error());
        for (const QString &n : made->notes) std::fprintf(stderr, "%s\n", n.toUtf8().constData());
        JsonObjectWriter w;
        // Read back from the result, since with a directory as --to no file name was chosen here.
        w.string("archive", QString::fromStdString(made->archive.string()));
        w.integer("objects", made->objects);
        w.integer("tables", made->tables);
        w.integer("records", made->records);
        w.integer("pictures", made->pictures);
        w.integer("maker_pictures", made->makerPictures);
        w.integer("shared_tables", made->sharedTables);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

    // Brings a set into the data folder and prints what changed. The choices a user could be asked
    // about are settled beforehand by the flags, and o.ask is off.
    int retrieve(const transfer::Context &c, QStringList args)
    {
        transfer::RetrieveOptions o;
        o.ask = false;
        o.mergeLists = takeFlag(args, QStringLiteral("--merge-lists"));
        o.replaceSettings = takeFlag(args, QStringLiteral("--replace-settings"));
        // Both folders are optional: one left out stays an empty string and passes this test. What
        // remains must be the set's file alone.
        if (!takeOption(args, QStringLiteral("--pictures"), o.pictures) ||
            !takeOption(args, QStringLiteral("--maker-pictures"), o.makerPictures) || args.size() != 1)
            return usage();
        // The loop goes through pointers to change the options in place. An empty string is
        // skipped, so that a folder left out still reads as left out and does not turn into a
        // path.
        for (QString *p : {&o.pictures, &o.makerPictures})
            if (!p->isEmpty()) *p = QString::fromStdString(fs::absolute(fs::path(p->toStdString())).string());
        // The mode comes from the data folder being retrieved into, not from the set.
        o.multi = multiUser(c.root);
        auto got = transfer::retrieveSet(c, fs::absolute(fs::path(args[0].toStdString())), o);
        if (!got) return failedWith(got.error());
        JsonObjectWriter w;
        w.string("appraisal", got->appraisal);
        w.boolean("existed", got->existed);
        // Just the file name is printed, without the folder the backup lies in.
        w.string("backup", QString::fromStdString(got->backup.filename().string()));
        w.string("created", got->info.created.toString(Qt::ISODate));
        w.string("version", got->info.version);
        w.integer("tables", got->tables);
        w.integer("records", got->records);
        w.integer("pictures", got->pictures);
        w.string("pictures_folder", got->picturesFolder);
        w.integer("maker_pictures", got->makerPictures);
        w.string("maker_pictures_folder", got->makerPicturesFolder);
        w.boolean("settings_replaced", got->settingsReplaced);
        // Built by hand as a JSON object of list name to count added. The text starts as "{" with
        // length 1, so the first entry gets no comma and later ones do: "a" with 2 and "b" with 3
        // give {"a":2,"b":3}. With nothing merged it is still written, as {}, whereas "skipped"
        // and "problems" are left out when empty.
        std::string merged = "{";
        for (const auto &m : got->merged)
            merged += (merged.size() > 1 ? "," : "") + jsonString(m.list) + ":" + std::to_string(m.added);
        w.raw("merged", merged + "}");
        if (!got->skipped.isEmpty()) {
            std::string list = "[";
            for (const QString &n : got->skipped) list += (list.size() > 1 ? "," : "") + jsonString(n);
            w.raw("skipped", list + "]");
        }
        // Problems do not undo the retrieval: they are told on standard error and in the JSON, and
        // the command still returns kOk.
        if (!got->problems.isEmpty()) {
            for (const QString &p : got->problems)
                std::fprintf(stderr, "Retrieved; %s\n", p.toUtf8().constData());
            w.raw("problems", jsonStrings(got->problems));
        }
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

    // Adds a client's data set to an existing appraisal. The order is fixed: confirm the appraisal
    // exists, keep a copy, open it, then append, with each step ending the command if it fails.
    int append(const transfer::Context &c, QStringList args)
    {
        QString appraisal, pictures;
        if (!takeOption(args, QStringLiteral("--appraisal"), appraisal) || appraisal.isEmpty() ||
            !takeOption(args, QStringLiteral("--pictures"), pictures) || args.size() != 1)
            return usage();
        const fs::path folder = store::appraisalFolder(c.root, appraisal);
        std::error_code ec;
        // The object table stands for the whole appraisal: a folder without it counts as no
        // appraisal. Testing this first stops a mistyped name before a copy is attempted.
        if (!fs::exists(store::tablePath(folder, "object"), ec)) {
            printError(int(xbase::Err::FileNotFound),
                       QStringLiteral("There is no appraisal named %1").arg(appraisal));
            return kFailed;
        }
        // The appraisal as it was, kept before anything is appended.
        if (auto kept = backup::keepAsItIs(folder, c.now); !kept) return failedWith(kept.error());
        appraisals::OpenAppraisal open;
        if (int rc = openForCommand(c.root, appraisal, open); rc != kOk) return rc;
        if (!pictures.isEmpty())
            pictures = QString::fromStdString(fs::absolute(fs::path(pictures.toStdString())).string());
        auto got =
            transfer::appendClientSet(c, fs::absolute(fs::path(args[0].toStdString())), open, pictures);
        if (!got) return failedWith(got.error());
        JsonObjectWriter w;
        w.string("appraisal", open.global);
        w.integer("objects", got->objects);
        w.integer("sets", got->sets);
        w.integer("pictures", got->pictures);
        w.string("pictures_folder", got->picturesFolder);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

    // Lists the picture rows imageCheck finds and changes nothing itself. Rows found do not affect
    // the exit status: it is kOk with or without them, so a script must look at the output, which
    // is empty when there is nothing to report.
    int check(const fs::path &root, const QString &appraisal)
    {
        const fs::path folder = store::appraisalFolder(root, appraisal);
        std::error_code ec;
        if (!fs::exists(store::tablePath(folder, "object"), ec)) {
            printError(int(xbase::Err::FileNotFound),
                       QStringLiteral("There is no appraisal named %1").arg(appraisal));
            return kFailed;
        }
        auto rows = transfer::imageCheck(folder);
        if (!rows) return failedWith(rows.error());
        // A new writer for each row makes every line a complete JSON object, readable line by
        // line.
        for (const auto &r : *rows) {
            JsonObjectWriter w;
            w.integer("id", r.id);
            w.string("id_own", r.idOwn);
            w.string("entity", r.entity);
            w.string("actualpath", r.actualPath);
            w.string("image", r.image);
            std::printf("%s\n", w.finish().c_str());
        }
        return kOk;
    }

    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> transferCommand(const QString &dataFolder)
{
    return std::make_unique<TransferCmd>(dataFolder);
}

}  // namespace cli
