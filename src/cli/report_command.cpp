// curavel-cli [--data DIR] report [--appraisal NAME] [--no-images] [--groupings-order] [--start-pages N]
//   [--end-pages N] [--date YYYY-MM-DD] --pdf FILE; the other kinds (time, expenses, prospects) are the
//   time and expense commands' own.
#include <QDate>
#include <cstdio>

#include "appraisals/open.h"
#include "cli/command.h"
#include "cli/json.h"
#include "platform/scripted_ui.h"
#include "reports/appraisalreport.h"
#include "store/record.h"
#include "xbase/table.h"

namespace cli {

namespace {

class ReportCmd : public Command {
public:
    explicit ReportCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "report"; }
    const char *synopsis() const override
    {
        return "[--kind appraisal] [--appraisal NAME] [--no-images] [--groupings-order] [--start-pages N] [--end-pages N] "
               "[--date YYYY-MM-DD] --pdf FILE | --kind time|expenses|prospects ...";
    }
    int run(const QStringList &given) override
    {
        QStringList args = given;
        QString appraisal, pdf, date, start = QStringLiteral("0"), end = QStringLiteral("0");
        reports::ReportOptions o;
        auto take = [&](const char *opt, QString &into) {
            const int i = args.indexOf(QLatin1String(opt));
            if (i < 0) return true;
            if (i + 1 >= args.size()) return false;
            into = args[i + 1];
            args.remove(i, 2);
            return true;
        };
        QString kind;
        if (!take("--kind", kind)) return usage();
        if (!kind.isEmpty() && kind != QLatin1String("appraisal")) return timeExpenseReport(kind, args, dataFolder_);
        o.images = args.removeAll(QStringLiteral("--no-images")) == 0;
        o.groupingsOrder = args.removeAll(QStringLiteral("--groupings-order")) > 0;
        bool okStart = true, okEnd = true;
        if (!take("--appraisal", appraisal) || !take("--pdf", pdf) || !take("--date", date) || !take("--start-pages", start) ||
            !take("--end-pages", end) || !args.isEmpty() || pdf.isEmpty()) {
            return usage();
        }
        o.startPages = start.toInt(&okStart);
        o.endPages = end.toInt(&okEnd);
        if (!okStart || !okEnd || o.startPages < 0 || o.startPages > 999 || o.endPages < 0 || o.endPages > 999) {
            printError(11, QStringLiteral("page counts are 0 to 999"));
            return kUsage;
        }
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
        auto r = reports::runAppraisalReport(open, root / "reports", o, quiet);
        if (!r) {
            printError(r.error());
            return kFailed;
        }
        if (r->document.pages.empty()) {
            printError(static_cast<int>(xbase::Err::InvalidArgument), reports::kNothingToPrint);
            return kFailed;
        }
        if (auto st = r->document.writePdf(pdf.toStdString(), QStringLiteral("Appraisal Report")); !st) {
            printError(st.error());
            return kFailed;
        }
        for (const QString &p : r->problems) std::fprintf(stderr, "%s\n", p.toUtf8().constData());
        std::string contents = "[";
        for (std::size_t i = 0; i < r->contents.size(); ++i) {
            JsonObjectWriter e;
            e.string("section", r->contents[i].first);
            e.integer("page", r->contents[i].second);
            contents += (i ? "," : "") + e.finish();
        }
        contents += "]";
        JsonObjectWriter w;
        w.string("pdf", pdf);
        w.integer("pages", static_cast<long long>(r->document.pages.size()));
        w.integer("total_pages", r->totalPages);
        w.raw("contents", contents);
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }

private:
    int usage() const
    {
        printError(11, QStringLiteral("usage: report %1").arg(QString::fromLatin1(synopsis())));
        return kUsage;
    }
    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> reportCommand(const QString &dataFolder) { return std::make_unique<ReportCmd>(dataFolder); }

}  // namespace cli
