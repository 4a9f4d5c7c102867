// curavel-cli [--data DIR] library import glossary FILE | list glossary|maker|biblio|documents
// curavel-cli [--data DIR] glossary build [--appraisal NAME] [--all-texts]
// The shared reference libraries, and building an appraisal's glossary.
#include <cstdio>

#include "appraisals/open.h"
#include "cli/command.h"
#include "cli/json.h"
#include "library/glossary.h"
#include "platform/scripted_ui.h"
#include "store/record.h"
#include "xbase/table.h"

namespace cli {

namespace {

// Prints the error itself and returns null, so callers only need to return kFailed without
// reporting again. Deleted records are hidden on the table it hands back.
std::unique_ptr<xbase::Table> openShared(const std::filesystem::path &root, const char *name,
                                         xbase::OpenMode mode)
{
    auto t = xbase::Table::open(root / "sharedfiles" / (std::string(name) + ".dbf"), mode);
    if (!t) {
        printError(t.error());
        return nullptr;
    }
    (*t)->setDeletedHidden(true);
    return std::move(*t);
}

// Every field of every live record, as JSON lines (memo texts whole).
int listTable(xbase::Table &t)
{
    // Goes by record number, which starts at 1, so the output follows the order of the records in
    // the table and not an index. Deleted records, and those that go can't reach, are passed over.
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        if (!t.go(r) || t.deleted()) continue;
        JsonObjectWriter w;
        store::RecordReader rd(t);
        for (int f = 0; f < t.fieldCount(); ++f) {
            const xbase::FieldSpec &spec = t.field(f).spec;
            const std::string name = QString::fromStdString(spec.name).toLower().toStdString();
            // Null is tested before the type, so a null field prints as null and not as the false,
            // 0 or empty text used as fallbacks below. If the test itself fails, the field is
            // treated as not null.
            if (rd.isNull(spec.name).value_or(false)) {
                w.null(name.c_str());
                continue;
            }
            switch (spec.type) {
                case xbase::FieldType::Logical:
                    w.boolean(name.c_str(), rd.logical(name).value_or(false));
                    break;
                case xbase::FieldType::Integer:
                    w.integer(name.c_str(), rd.integer(name).value_or(0));
                    break;
                case xbase::FieldType::Date: {
                    // An empty or unreadable date gives an invalid QDate and prints as null. A
                    // valid one prints in ISO form, such as "2024-03-05".
                    const QDate d = rd.date(name).value_or(QDate());
                    if (d.isValid())
                        w.string(name.c_str(), d.toString(Qt::ISODate));
                    else
                        w.null(name.c_str());
                    break;
                }
                case xbase::FieldType::DateTime: {
                    const QDateTime d = rd.dateTime(name).value_or(QDateTime());
                    if (d.isValid())
                        w.string(name.c_str(), d.toString(Qt::ISODate));
                    else
                        w.null(name.c_str());
                    break;
                }
                default:
                    // Types without a case above are written as trimmed text in quotes, so their
                    // values reach the reader as JSON strings even where they hold digits.
                    w.string(name.c_str(), rd.text(name).value_or({}).trimmed());
                    break;
            }
        }
        std::printf("%s\n", w.finish().c_str());
    }
    return kOk;
}

// Serves two forms: import adds a glossary file to the shared library and prints one summary
// object, while list prints one of the shared tables through listTable, one object per record.
class LibraryCmd : public Command {
public:
    explicit LibraryCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "library"; }
    const char *synopsis() const override
    {
        return "import glossary FILE | list glossary|maker|biblio|documents";
    }
    int run(const QStringList &args) override
    {
        std::filesystem::path root;
        // The form of the arguments is checked before the data folder is resolved, so a mistyped
        // command gets the usage text and opens no table.
        const bool import =
            args.size() == 3 && args[0] == QLatin1String("import") && args[1] == QLatin1String("glossary");
        const bool list = args.size() == 2 && args[0] == QLatin1String("list");
        if (!import && !list) return usage();
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        if (import) {
            // The import takes both tables exclusively, so it fails if either can't be had that
            // way. The second is tried only when the first opened, which means a failure prints
            // one error and not two.
            auto lib = openShared(root, "glossarylib", xbase::OpenMode::Exclusive);
            auto types = lib ? openShared(root, "glossarylibtype", xbase::OpenMode::Exclusive) : nullptr;
            if (!lib || !types) return kFailed;
            auto r = library::importGlossary(*lib, *types, args[2]);
            if (!r) {
                printError(r.error());
                return kFailed;
            }
            // Problems go to standard error so that standard output holds just the summary object.
            // They don't make the command fail: the exit code stays kOk, and a script has to look
            // at rows_not_imported to notice them.
            for (const QString &p : r->problems) std::fprintf(stderr, "%s\n", p.toUtf8().constData());
            JsonObjectWriter w;
            w.integer("appended", r->appended);
            w.integer("types_added", r->typesAdded);
            w.boolean("header_skipped", r->headerSkipped);
            w.integer("rows_not_imported", static_cast<long long>(r->problems.size()));
            std::printf("%s\n", w.finish().c_str());
            return kOk;
        }
        // Maps the word typed by the user to the table's file name, which may differ: "documents"
        // lists template.dbf. A new kind needs a row here and a mention in synopsis. A word not
        // found falls through to the usage text.
        const struct {
            const char *what, *table;
        } kinds[] = {{"glossary", "glossarylib"},
                     {"maker", "makerlib"},
                     {"biblio", "biblio"},
                     {"documents", "template"}};
        for (const auto &k : kinds) {
            if (args[1] != QLatin1String(k.what)) continue;
            // Reading is enough for a listing, so the table is opened read-only, unlike for the
            // import.
            auto t = openShared(root, k.table, xbase::OpenMode::ReadOnly);
            return t ? listTable(*t) : kFailed;
        }
        return usage();
    }

private:
    QString dataFolder_;
};

// Builds the glossary of one appraisal and then prints that appraisal's glossary table as JSON
// lines, entries that were there before included.
class GlossaryCmd : public Command {
public:
    explicit GlossaryCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "glossary"; }
    const char *synopsis() const override { return "build [--appraisal NAME] [--all-texts]"; }
    int run(const QStringList &argsIn) override
    {
        QStringList args = argsIn;
        // Both options may stand before or after the word build, so each is taken out of a copy of
        // the arguments first. For ["--all-texts", "build", "--appraisal", "Oak"], this line
        // leaves ["build", "--appraisal", "Oak"] and the next step leaves ["build"].
        const bool all = args.removeAll(QStringLiteral("--all-texts")) > 0;
        QString appraisal;
        const qsizetype at = args.indexOf(QStringLiteral("--appraisal"));
        if (at >= 0 && at + 1 < args.size()) {
            appraisal = args[at + 1];
            args.remove(at, 2);
        }
        // Whatever was not used up above makes the lists differ. This also catches --appraisal
        // without a name and a second --appraisal, as only the first pair is removed.
        if (args != QStringList{QStringLiteral("build")}) {
            return usage();
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        platform::ScriptedUi quiet;
        appraisals::OpenAppraisal open;
        // An empty name is allowed here: openForCommand then takes the last used appraisal or
        // Sample.
        if (int rc = openForCommand(root, appraisal, open); rc != kOk) return rc;
        library::ExtraTexts extra;
        if (all) extra = {true, true, true, true, true, true};
        auto n = library::buildGlossary(open, extra, quiet);
        if (!n) {
            printError(n.error());
            return kFailed;
        }
        // The entries are read back from the table of the open appraisal, so this has to follow
        // buildGlossary. The result of setOrder is dropped: the order affects only the sequence of
        // the lines, not which fields are printed.
        xbase::Table &g = *open.table("glossary");
        (void)g.setOrder("typtrm");
        if (g.goTop()) {
            while (!g.eof()) {
                store::RecordReader r(g);
                JsonObjectWriter w;
                w.string("type", r.text("type").value_or({}).trimmed());
                w.string("term", r.text("term").value_or({}).trimmed());
                w.boolean("manual", r.logical("manual").value_or(false));
                std::printf("%s\n", w.finish().c_str());
                // Stopping when the move fails keeps the loop from printing the same record again
                // and again without reaching the end.
                if (!g.skip(1)) break;
            }
        }
        // The count goes to standard error, leaving only JSON lines on standard output for scripts
        // to read.
        std::fprintf(stderr, "Glossary build is complete. %d Glossary entries added to this appraisal.\n",
                     *n);
        return kOk;
    }

private:
    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> libraryCommand(const QString &dataFolder)
{
    return std::make_unique<LibraryCmd>(dataFolder);
}
std::unique_ptr<Command> glossaryCommand(const QString &dataFolder)
{
    return std::make_unique<GlossaryCmd>(dataFolder);
}

}  // namespace cli
