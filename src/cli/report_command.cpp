// curavel-cli [--data DIR] report [--appraisal NAME] [--no-images] [--groupings-order] [--start-pages N]
//   [--end-pages N] [--date YYYY-MM-DD] --pdf FILE; the other kinds (time, expenses, prospects) are the
//   time and expense commands' own.
#include <QDate>
#include <cstdio>

#include "appraisals/open.h"
#include "cli/command.h"
#include "cli/json.h"
#include "cli/options.h"
#include "platform/scripted_ui.h"
#include "reportengine/odt.h"
#include "reports/appraisalreport.h"
#include "reports/kinds.h"
#include "store/record.h"
#include "xbase/table.h"

namespace cli {

namespace {

// run sorts the call into four paths: the list of kinds, the time and expense kinds, the other
// kinds through otherKind, and the appraisal report, which it makes itself. As checksOwnOptions is
// true, runChecked does not test the synopsis; checkKindOptions does that job for the chosen kind,
// so each path that makes a report must call it first.
class ReportCmd : public Command {
public:
    explicit ReportCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "report"; }
    bool checksOwnOptions() const override { return true; }  // each kind has its own
    const char *synopsis() const override
    {
        return "--kinds | [--kind appraisal] [--appraisal NAME] [--no-images] [--groupings-order] "
               "[--start-pages N] "
               "[--end-pages N] [--date YYYY-MM-DD] [--pdfa] --pdf FILE [--odt FILE] | --kind KIND "
               "[--appraisal NAME] [options] [--pdfa] --pdf FILE | "
               "--kind time|expenses|prospects ...";
    }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        // The page counts start as "0" and not empty, so that toInt below succeeds when the
        // options are left out.
        QString appraisal, pdf, date, start = QStringLiteral("0"), end = QStringLiteral("0");
        reports::ReportOptions o;
        // False only when the option is the last word and has no value; an absent option is fine
        // and leaves its target as it was. A found pair is removed, so "--pdf a.pdf" leaves
        // nothing behind. Only the first pair goes: a second --pdf stays in args and ends in the
        // usage text.
        auto take = [&](const char *opt, QString &into) {
            const int i = args.indexOf(QLatin1String(opt));
            if (i < 0) return true;
            if (i + 1 >= args.size()) return false;
            into = args[i + 1];
            args.remove(i, 2);
            return true;
        };
        QString kind;
        // Accepted only as the single argument; with other words --kinds reaches checkKindOptions
        // as an option no kind names.
        if (args == QStringList{QStringLiteral("--kinds")}) return listKinds();
        if (!take("--kind", kind)) return usage();
        // These three are described in ownKinds and not by the report library, so they must branch
        // off before findKind is asked.
        if (kind == QLatin1String("time") || kind == QLatin1String("expenses") ||
            kind == QLatin1String("prospects")) {
            // The check sees a copy with --kind put back, while timeExpenseReport gets args
            // without it and the kind as its own parameter.
            QStringList all = args;
            all.prepend(kind);
            all.prepend(QStringLiteral("--kind"));
            // needsAppraisal is false even for time, and must be: the shared text would then add
            // "[--appraisal NAME]", and optionsOf, merging it with the bare "--appraisal NAME" of
            // the time kind, would make the option optional.
            if (int rc = checkKindOptions(kind, ownKindOptions(kind), false, all); rc != kOk) return rc;
            return timeExpenseReport(kind, args, dataFolder_);
        }
        {
            // No --kind means the appraisal report. The check below has to run while args is still
            // whole, since the lines after it take options out one by one.
            const reports::ReportKind *k =
                reports::findKind(kind.isEmpty() ? QStringLiteral("appraisal") : kind);
            if (!k) {
                printError(
                    11, QStringLiteral("%1 is not a kind of report (report --kinds lists them)").arg(kind));
                return kUsage;
            }
            if (int rc = checkKindOptions(kind.isEmpty() ? QStringLiteral("appraisal") : kind,
                                          QString::fromLatin1(k->options), k->needsAppraisal, args);
                rc != kOk)
                return rc;
        }
        // Taken out before the paths part, because both the appraisal report and otherKind accept
        // it; otherKind gets it as a parameter.
        const bool archival = args.removeAll(QStringLiteral("--pdfa")) > 0;
        if (!kind.isEmpty() && kind != QLatin1String("appraisal")) return otherKind(kind, args, archival);
        // removeAll returns how many it removed, so images stay on when the flag was absent (0
        // removed).
        o.images = args.removeAll(QStringLiteral("--no-images")) == 0;
        QString odt;
        o.groupingsOrder = args.removeAll(QStringLiteral("--groupings-order")) > 0;
        bool okStart = true, okEnd = true;
        // Each take shortens args, so the emptiness test must come after them all: a word still
        // there was not understood. At least one of --pdf and --odt has to name a file.
        if (!take("--appraisal", appraisal) || !take("--pdf", pdf) || !take("--date", date) ||
            !take("--start-pages", start) || !take("--end-pages", end) || !take("--odt", odt) ||
            !args.isEmpty() || (pdf.isEmpty() && odt.isEmpty())) {
            return usage();
        }
        // toInt gives 0 for text such as "abc", which would pass as a valid count; the flags tell
        // the two apart.
        o.startPages = start.toInt(&okStart);
        o.endPages = end.toInt(&okEnd);
        if (!okStart || !okEnd || o.startPages < 0 || o.startPages > 999 || o.endPages < 0 ||
            o.endPages > 999) {
            printError(11, QStringLiteral("page counts are 0 to 999"));
            return kUsage;
        }
        // Without --date the option's own default stays. A date that does not exist, such as
        // 2023-02-30, is refused before any data are opened.
        if (!date.isEmpty()) {
            o.date = QDate::fromString(date, Qt::ISODate);
            if (!o.date.isValid()) {
                printError(11, QStringLiteral("the date is YYYY-MM-DD"));
                return kUsage;
            }
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        appraisals::OpenAppraisal open;
        if (int rc = openForCommand(root, appraisal, open); rc != kOk) return rc;
        platform::ScriptedUi quiet;
        // As the Create Report page does: the appraisal's report font first.
        const QStringList skipped = reports::prepareLayouts(open, root);
        auto r = reports::runAppraisalReport(open, root / "reports", o, quiet);
        if (!r) {
            printError(r.error());
            return kFailed;
        }
        // Tested before anything is written, so an empty report leaves no file behind.
        if (r->document.pages.empty()) {
            printError(static_cast<int>(xbase::Err::InvalidArgument), reports::kNothingToPrint);
            return kFailed;
        }
        // Set before both writers run, as each of them is given r->pdf.
        r->pdf.archival = archival;
        if (!pdf.isEmpty())
            if (auto st = r->document.writePdf(pdf.toStdString(), r->pdf); !st) {
                printError(st.error());
                return kFailed;
            }
        // Written after the PDF, so a failure here leaves a PDF already on disk although the
        // command fails.
        if (!odt.isEmpty())
            if (auto st = reports::writeOdt(r->document, odt.toStdString(), r->pdf); !st) {
                printError(st.error());
                return kFailed;
            }
        // From here on the files are written. Warnings, reminders and problems go to standard
        // error, and none of them changes the exit code.
        for (const QString &w : r->warnings) std::fprintf(stderr, "Warning: %s\n", w.toUtf8().constData());
        // Layouts that prepareLayouts could not read were passed over, and the report was still
        // made; this is where the user learns of it.
        for (const QString &s : skipped)
            std::fprintf(stderr,
                         "Warning: The layout %s could not be read; its fonts were left as they are.\n",
                         s.toUtf8().constData());
        for (const QString &n : r->reminders) std::fprintf(stderr, "Note: %s\n", n.toUtf8().constData());
        for (const QString &p : r->problems) std::fprintf(stderr, "%s\n", p.toUtf8().constData());
        // The table of contents as a JSON array made by hand. The comma goes before each entry but
        // the first (i is 0 there), and a report without sections gives [].
        std::string contents = "[";
        for (std::size_t i = 0; i < r->contents.size(); ++i) {
            JsonObjectWriter e;
            e.string("section", r->contents[i].first);
            e.integer("page", r->contents[i].second);
            contents += (i ? "," : "") + e.finish();
        }
        contents += "]";
        JsonObjectWriter w;
        // Only the files asked for are named, so a reader must expect either key to be absent.
        if (!pdf.isEmpty()) w.string("pdf", pdf);
        if (!odt.isEmpty()) w.string("odt", odt);
        w.integer("pages", static_cast<long long>(r->document.pages.size()));
        w.integer("total_pages", r->totalPages);
        w.raw("contents", contents);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

private:
    // The kinds the time and expense commands print, with their own options.
    struct OwnKind {
        const char *name, *description, *options;
    };
    // Built at the first call and kept for the whole run. Both the --kinds list and the option
    // check read it. The options are synopsis text that optionsOf parses, so the brackets count:
    // --last-name stands bare and is required, while --from and --to are not.
    static const std::vector<OwnKind> &ownKinds()
    {
        static const std::vector<OwnKind> k = {
            {"time", "time entries of an appraisal (all dates when none is given)",
             "--appraisal NAME [--from DATE] [--to DATE] [--non-billable]"},
            {"expenses", "expense items (all dates when none is given)", "[--from DATE] [--to DATE]"},
            {"prospects", "one prospect, found by last name", "--last-name TEXT"}};
        return k;
    }

    // Each kind with what it prints and its options, bare when required.
    int listKinds() const
    {
        auto line = [](const char *name, const QString &what, const QString &options) {
            JsonObjectWriter w;
            w.string("kind", QString::fromLatin1(name));
            w.string("description", what);
            w.string("options", options);
            std::printf("%s\n", w.finish().c_str());
        };
        // The library's kinds come first, then those of the time and expense commands, in one
        // format, so a reader of the list need not know the difference.
        for (const auto &k : reports::reportKinds())
            line(k.name, k.description, QString::fromLatin1(k.options));
        for (const OwnKind &k : ownKinds())
            line(k.name, QString::fromLatin1(k.description), QString::fromLatin1(k.options));
        return kOk;
    }

public:
    // A kind's options and those every kind takes: an option it does not name,
    // or a required one left out, is a usage error that names it.
    static int checkKindOptions(const QString &kind, const QString &own, bool appraisal,
                                const QStringList &args)
    {
        // The appraisal report may be written as a document alone.
        const QString pdf = kind == QLatin1String("appraisal") && args.contains(QLatin1String("--odt"))
                                ? QStringLiteral("[--pdfa] [--pdf FILE]")
                                : QStringLiteral("[--pdfa] --pdf FILE");
        // The shared options are written as a synopsis, so the same parser handles them and the
        // kind's own. --appraisal is in brackets: left out, it is no usage error, and
        // openForCommand deals with the empty name.
        const QString common = appraisal ? QStringLiteral("[--appraisal NAME] [--date YYYY-MM-DD] ") + pdf
                                         : QStringLiteral("[--date YYYY-MM-DD] ") + pdf;
        // For expenses the text becomes "[--kind KIND] [--date YYYY-MM-DD] [--pdfa] --pdf FILE
        // [--from DATE] [--to DATE]", so only --pdf is required. An option that appears in both
        // parts is merged, and one bracketed mention makes it optional.
        const auto options = optionsOf(QStringLiteral("[--kind KIND] ") + common + QLatin1Char(' ') + own);
        if (const QString unknown = unknownOption(options, args); !unknown.isEmpty()) {
            printError(11,
                       QStringLiteral("unknown option '%1' for report --kind %2 (report --kinds lists each "
                                      "kind's options)")
                           .arg(unknown, kind));
            return kUsage;
        }
        // The message carries the value's name too: "report --kind time needs --appraisal NAME".
        if (const QString missing = missingOption(options, args); !missing.isEmpty()) {
            printError(11, QStringLiteral("report --kind %1 needs %2").arg(kind, missing));
            return kUsage;
        }
        return kOk;
    }

    // Empty for a kind not in the table; run calls it only for the three names listed there.
    static QString ownKindOptions(const QString &kind)
    {
        for (const OwnKind &k : ownKinds())
            if (kind == QLatin1String(k.name)) return QString::fromLatin1(k.options);
        return {};
    }

private:
    // Makes the library's kinds other than the appraisal report. It reads the options of all such
    // kinds into one KindOptions and lets the kind's make function use what it needs. It does not
    // itself refuse an option foreign to the kind; checkKindOptions in run has done so by then.
    // args is a copy, used up as options are taken out.
    int otherKind(const QString &kind, QStringList args, bool archival)
    {
        const reports::ReportKind *k = reports::findKind(kind);
        if (!k) {
            printError(11,
                       QStringLiteral("%1 is not a kind of report (report --kinds lists them)").arg(kind));
            return kUsage;
        }
        QString appraisal, pdf, date, from, to, used, month, start, count, name, object, category;
        reports::KindOptions o;
        o.values = args.removeAll(QStringLiteral("--no-values")) == 0;
        // Values are shown by default, so --values only has to be removed. When both flags are
        // given, --no-values wins.
        args.removeAll(QStringLiteral("--values"));
        o.code = args.removeAll(QStringLiteral("--code")) > 0;
        o.thumbnails = args.removeAll(QStringLiteral("--thumbnails")) > 0;
        o.images = args.removeAll(QStringLiteral("--no-images")) == 0;
        // Pairs each option with the variable that receives it. A variable stays empty when its
        // option is absent, and the code below reads that as "use the default".
        for (const auto &[opt, into] :
             std::vector<std::pair<const char *, QString *>>{{"--appraisal", &appraisal},
                                                             {"--pdf", &pdf},
                                                             {"--date", &date},
                                                             {"--from", &from},
                                                             {"--to", &to},
                                                             {"--used", &used},
                                                             {"--month", &month},
                                                             {"--start", &start},
                                                             {"--count", &count},
                                                             {"--name", &name},
                                                             {"--object", &object},
                                                             {"--category", &category}})
            if (!takeOption(args, QString::fromLatin1(opt), *into)) return usage();
        // These kinds are written as PDF only, so --pdf has no substitute here.
        if (!args.isEmpty() || pdf.isEmpty()) return usage();
        // An empty text passes and leaves the date untouched; the result is false only for a text
        // that is no real date.
        auto isoDate = [](const QString &t, QDate &d) {
            if (t.isEmpty()) return true;
            d = QDate::fromString(t, Qt::ISODate);
            return d.isValid();
        };
        bool ok = isoDate(date, o.date);
        // Labels take the ID range; the history report takes dates.
        if (kind == QLatin1String("history"))
            ok = ok && isoDate(from, o.from) && isoDate(to, o.to);
        else {
            // As IDs the two are passed on as plain text, so no date format is asked of them.
            o.fromId = from;
            o.toId = to;
        }
        // An empty text keeps the option's default; anything but a whole number from 0 up clears
        // ok. The unary plus makes decltype name a plain value type and not a reference, so the
        // cast works for each numeric field: for an int it is int.
        auto number = [&](const QString &t, auto &into) {
            if (t.isEmpty()) return;
            bool good = false;
            const qint64 v = t.toLongLong(&good);
            if (!good || v < 0)
                ok = false;
            else
                into = decltype(+into)(v);
        };
        number(used, o.used);
        number(start, o.start);
        number(count, o.count);
        number(object, o.object);
        // A day is put in front so that QDate can judge the month: "03/2024" is read as 01/03/2024
        // and passes, "13/2024" as 01/13/2024 and fails. The option itself keeps the text as
        // typed.
        if (!month.isEmpty() &&
            !QDate::fromString(QStringLiteral("01/") + month, QStringLiteral("dd/MM/yyyy")).isValid())
            ok = false;
        // The tests above only clear ok, so one message covers dates, month and counts, and
        // nothing has been opened yet.
        if (!ok) {
            printError(11, QStringLiteral("dates are YYYY-MM-DD, the month MM/YYYY, counts whole numbers"));
            return kUsage;
        }
        o.month = month;
        o.name = name;
        o.category = category;
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        appraisals::OpenAppraisal open;
        // A kind that needs no appraisal leaves open unused and gets a null pointer in its
        // context, so its make function has only the data folder to work from.
        if (k->needsAppraisal)
            if (int rc = openForCommand(root, appraisal, open); rc != kOk) return rc;
        platform::ScriptedUi quiet;
        if (k->needsAppraisal) (void)reports::prepareLayouts(open, root);
        // Holds pointers to the local open and quiet, so it must not be kept beyond this call.
        reports::KindContext c{root, k->needsAppraisal ? &open : nullptr, &quiet, {}, o};
        c.appraiser = companyAppraiser(root);
        auto doc = k->make(c);
        if (!doc) return failedWith(doc.error());
        // Stops before writePdf, so no empty file is made.
        if (doc->pages.empty()) {
            printError(static_cast<int>(xbase::Err::InvalidArgument),
                       QStringLiteral("The report has no pages"));
            return kFailed;
        }
        reports::PdfInfo info;
        // Raises the first letter only, as the kinds' descriptions serve both as list text and as
        // the PDF title.
        info.title = k->description.left(1).toUpper() + k->description.mid(1);
        info.author = c.appraiser;
        info.archival = archival;
        if (auto st = doc->writePdf(pdf.toStdString(), info); !st) return failedWith(st.error());
        JsonObjectWriter w;
        w.string("kind", kind);
        w.string("pdf", pdf);
        w.integer("pages", static_cast<long long>(doc->pages.size()));
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

    // Passed to resolveRoot, or to timeExpenseReport for its three kinds.
    QString dataFolder_;
};

}  // namespace

// The class is local to this unit, so callers get it only as a Command, which they own.
std::unique_ptr<Command> reportCommand(const QString &dataFolder)
{
    return std::make_unique<ReportCmd>(dataFolder);
}

}  // namespace cli
