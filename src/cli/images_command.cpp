// curavel-cli [--data DIR] images [--appraisal NAME] SUBCOMMAND: the pictures of
// an appraisal, for scripts.
//   links                      every picture link, with whether its file is here
//   count                      the number of attached pictures
//   relink FOLDER              point every link at the folder the pictures moved to
//   copy FOLDER                copy the object pictures there and point the objects at the copies
//   rotate OBJECT SLOT         turn an object's picture a quarter clockwise (OBJECT: its id,
//                              or its own id with own numbering)
//   copy-folder SOURCE TARGET  copy a folder with everything in it into another
//   index-sheets --pdf FILE [--start N] [--count N] [--name TEXT]
#include <cstdio>

#include "appraisals/open.h"
#include "cli/command.h"
#include "cli/json.h"
#include "images/images.h"
#include "images/reports.h"
#include "images/tools.h"
#include "platform/scripted_ui.h"
#include "reports/builtin.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace cli {

namespace {

// Answers the images subcommands and prints each result as JSON, one object per line.
// ImagesCmd::run sorts them by what they need: copy-folder needs no data folder, index-sheets
// needs only the root, and the others work on an appraisal opened first. Relinking, copying and
// counting are left to the images functions, while links and rotate read the tables here. links
// goes through eachRow, idOf and printLink, so its lines have the same fields whichever table they
// come from.
void printLink(const char *kind, const QString &id, const QString &slot, const QString &path)
{
    JsonObjectWriter w;
    w.string("kind", QString::fromLatin1(kind));
    w.string("id", id);
    w.string("slot", slot);
    w.string("path", path);
    w.boolean("found", images::pictureExists(path));
    std::printf("%s\n", w.finish().c_str());
}

// Calls f with the table standing on each live record. A null table is passed over, so a caller
// can hand in the result of open.table() unchecked and simply gets no rows. f returns nothing; the
// wrapper answers with an empty Status, which lets the walk go on.
template <class F>
void eachRow(xbase::Table *t, F &&f)
{
    if (t)
        (void)store::eachLiveRecord(*t, [&f](xbase::Table &row) {
            f(row);
            return xbase::Status{};
        });
}

// Tries the id as a number first and falls back to its trimmed text, so tables with either kind of
// id field can share printLink. The result is empty when neither can be read.
QString idOf(xbase::Table &t)
{
    store::RecordReader r(t);
    if (auto n = r.integer("id")) return QString::number(*n);
    return r.text("id").value_or({}).trimmed();
}

class ImagesCmd : public Command {
public:
    explicit ImagesCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "images"; }
    const char *synopsis() const override
    {
        return "[--appraisal NAME] links | count | relink FOLDER | copy FOLDER | rotate OBJECT SLOT | "
               "copy-folder SOURCE "
               "TARGET | index-sheets --pdf FILE [--start N] [--count N] [--name TEXT]";
    }
    int run(const QStringList &argsIn) override
    {
        QStringList args = argsIn;
        // Has to come off before the subcommand is taken, because it stands in front of it:
        // "--appraisal X count" must leave "count" as the first argument.
        const QString appraisal = takeAppraisalOption(args);
        if (args.isEmpty()) return usage();
        const QString sub = args.takeFirst();
        // Handled before resolveRoot because both folders are given in full by the arguments, so
        // it works without a data folder.
        if (sub == QLatin1String("copy-folder")) {
            if (args.size() != 2) return usage();
            auto r = images::copyFolder(args[0], args[1]);
            if (!r) return failedWith(r.error());
            JsonObjectWriter w;
            w.integer("files", r->files);
            w.integer("folders", r->folders);
            w.integer("kept", r->kept);
            w.integer("skipped", r->skipped);
            std::printf("%s\n", w.finish().c_str());
            return kOk;
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        // Branches off before the appraisal is opened: the sheets are made from the reports folder
        // and the options alone, and an --appraisal given with them has no effect.
        if (sub == QLatin1String("index-sheets")) return indexSheets(root, args);
        platform::ScriptedUi quiet;
        appraisals::OpenAppraisal open;
        if (int rc = openForCommand(root, appraisal, open); rc != kOk) return rc;
        // The argument count is part of each test from here on, so a known subcommand with too few
        // or too many arguments matches nothing and ends at usage() below.
        if (sub == QLatin1String("links") && args.isEmpty()) return links(open);
        if (sub == QLatin1String("count") && args.isEmpty()) {
            JsonObjectWriter w;
            w.integer("images", images::countAllImages(open));
            std::printf("%s\n", w.finish().c_str());
            return kOk;
        }
        if (sub == QLatin1String("relink") && args.size() == 1) {
            auto r = images::relinkImages(open, args[0], quiet);
            if (!r) return failedWith(r.error());
            // Each link whose picture was not found gets its own line before the summary. These do
            // not change the exit code; a script has to look at not_found.
            for (const images::FolderChange &c : r->notFound) {
                JsonObjectWriter w;
                w.string("id", c.id);
                w.string("slot", c.loc);
                w.string("file", c.filename);
                w.string("message", c.message.trimmed());
                std::printf("%s\n", w.finish().c_str());
            }
            JsonObjectWriter w;
            w.integer("relinked", r->relinked);
            w.integer("not_found", static_cast<long long>(r->notFound.size()));
            std::printf("%s\n", w.finish().c_str());
            return kOk;
        }
        if (sub == QLatin1String("copy") && args.size() == 1) {
            auto r = images::copyImages(open, args[0], quiet);
            if (!r) return failedWith(r.error());
            JsonObjectWriter w;
            w.integer("copied", r->copied);
            w.integer("existing", r->existing);
            w.integer("missing", r->missing);
            w.integer("failed", r->failed);
            std::printf("%s\n", w.finish().c_str());
            // Only failed copies make the exit code 1. Pictures counted as missing or already
            // existing are reported in the summary and still give kOk.
            return r->failed ? kFailed : kOk;
        }
        if (sub == QLatin1String("rotate") && args.size() == 2) return rotate(open, args[0], args[1]);
        return usage();
    }

private:
    // Prints the links table by table: objects, comparables, then the two further image tables.
    // Empty fields are skipped, so an object with only image1 and image3 filled gives two lines,
    // slots 1 and 3. The other tables have one picture field per record and print "NA" as the
    // slot.
    static int links(appraisals::OpenAppraisal &open)
    {
        eachRow(open.table("object"), [](xbase::Table &t) {
            store::RecordReader r(t);
            for (int n = 1; n <= 6; ++n) {
                const QString p = r.text("image" + std::to_string(n)).value_or({}).trimmed();
                if (!p.isEmpty()) printLink("object", idOf(t), QString::number(n), p);
            }
        });
        eachRow(open.table("comparable"), [](xbase::Table &t) {
            const QString p = store::RecordReader(t).text("image").value_or({}).trimmed();
            if (!p.isEmpty()) printLink("comparable", idOf(t), QStringLiteral("NA"), p);
        });
        // Pairs each table with the kind printed for it, since the table names themselves do not
        // appear in the output.
        for (const auto &[table, kind] :
             {std::pair{"appraisalimages", "more"}, std::pair{"addendumimages", "addendum"}})
            eachRow(open.table(table), [kind](xbase::Table &t) {
                const QString p = store::RecordReader(t).text("image_loc").value_or({}).trimmed();
                if (!p.isEmpty()) printLink(kind, idOf(t), QStringLiteral("NA"), p);
            });
        return kOk;
    }

    // Finds the object, takes the path from the slot's field and turns the file at that path. The
    // table is only read here. Each check has its own message, so an unknown object, an empty slot
    // and a file that is not there can be told apart.
    static int rotate(appraisals::OpenAppraisal &open, const QString &objectId, const QString &slotText)
    {
        bool ok = false;
        const int slot = slotText.toInt(&ok);
        // The slot becomes part of a field name, image1 to image6, so anything outside that range
        // would ask for a field links() does not know either. A bad slot is a usage error; the
        // later checks give kFailed.
        if (!ok || slot < 1 || slot > 6) {
            printError(11, QStringLiteral("The picture slot must be 1 to 6"));
            return kUsage;
        }
        xbase::Table *object = open.table("object");
        // The appraisal's preference decides which number OBJECT means: id_own when use_number is
        // set, otherwise id. Only that one is compared.
        const bool own = store::firstRecordFlag(open.table("preferences"), "use_number");
        bool found = false;
        // The search stops as soon as found is set and before another go(), which leaves the table
        // on the matching record; the path is read from that position below. With duplicate
        // numbers the first live record wins. A null table skips the loop and ends as "no object".
        for (std::uint32_t rec = 1; object && !found && rec <= object->recordCount(); ++rec) {
            if (!object->go(rec) || object->deleted()) continue;
            store::RecordReader r(*object);
            const QString id =
                own ? r.text("id_own").value_or({}).trimmed() : QString::number(r.integer("id").value_or(0));
            // Spaces around the argument and letter case do not matter, so "a12" finds an own
            // number stored as "A12".
            found = id.compare(objectId.trimmed(), Qt::CaseInsensitive) == 0;
        }
        if (!found) {
            printError(static_cast<int>(xbase::Err::RecordOutOfRange),
                       QStringLiteral("There is no object %1").arg(objectId));
            return kFailed;
        }
        const QString path =
            store::RecordReader(*object).text("image" + std::to_string(slot)).value_or({}).trimmed();
        if (path.isEmpty()) {
            printError(static_cast<int>(xbase::Err::FileNotFound), images::kNoImageToRotate);
            return kFailed;
        }
        if (!images::pictureExists(path)) {
            printError(static_cast<int>(xbase::Err::FileNotFound),
                       images::kRotateNotFound + QStringLiteral(": ") + path);
            return kFailed;
        }
        if (auto st = images::rotatePicture(path); !st) return failedWith(st.error());
        JsonObjectWriter w;
        w.string("rotated", path);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

    static int indexSheets(const std::filesystem::path &root, QStringList args)
    {
        QString pdf, name;
        int start = 1, count = 1;
        // Takes the options as name and value pairs, in any order; a repeated one overrides the
        // earlier. A name left without a value stays in args: "--pdf a.pdf --start" uses up the
        // first pair, leaves "--start" and is refused after the loop.
        while (args.size() >= 2) {
            const QString key = args.takeFirst(), value = args.takeFirst();
            bool ok = true;
            if (key == QLatin1String("--pdf"))
                pdf = value;
            else if (key == QLatin1String("--name"))
                name = value;
            else if (key == QLatin1String("--start"))
                start = value.toInt(&ok);
            else if (key == QLatin1String("--count"))
                count = value.toInt(&ok);
            else
                ok = false;
            // Reached for an unknown option as well as for a --start or --count value that is not
            // a whole number.
            if (!ok) {
                printError(
                    11, QStringLiteral(
                            "usage: images index-sheets --pdf FILE [--start N] [--count N] [--name TEXT]"));
                return kUsage;
            }
        }
        if (pdf.isEmpty() || !args.isEmpty()) {
            printError(11,
                       QStringLiteral(
                           "usage: images index-sheets --pdf FILE [--start N] [--count N] [--name TEXT]"));
            return kUsage;
        }
        auto doc = images::imageIndexSheets(root / "reports", start, name, count);
        if (!doc) return failedWith(doc.error());
        if (auto st = doc->writePdf(pdf.toStdString(), QStringLiteral("Picture Index Sheets")); !st)
            return failedWith(st.error());
        JsonObjectWriter w;
        w.string("pdf", pdf);
        // Counted from the finished document, not echoed from --count.
        w.integer("pages", static_cast<long long>(doc->pages.size()));
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> imagesCommand(const QString &dataFolder)
{
    return std::make_unique<ImagesCmd>(dataFolder);
}

}  // namespace cli
