#include "reports/appraisalreport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

#include "appraisals/open.h"
#include "merge/mergecodes.h"
#include "objects/comparables.h"
#include "objects/groupings.h"
#include "objects/numbering.h"
#include "reports/builtin.h"
#include "reports/engine/runner.h"
#include "reports/scratch.h"
#include "richtext/rtf.h"
#include "store/codepage.h"
#include "store/layouts.h"
#include "store/record.h"
#include "workspace/setup.h"
#include "xbase/field.h"
#include "xbase/table.h"

namespace reports {

namespace fs = std::filesystem;
using xbase::Result;
using xbase::Status;
using xbase::Table;
using xbase::Value;

xbase::Status installLayouts(const fs::path &reportsFolder)
{
    return store::installLayouts(reportsFolder);
}

namespace {

Value text(const QString &s)
{
    return Value::text(store::encodeText(s));
}

QString trimmed(Table *t, const char *f)
{
    return store::firstRecordText(t, f).trimmed();
}

// The detail layout of a report format.
QString detailLayout(const QString &format, bool images, bool onePerPage)
{
    static const std::vector<std::pair<QString, QString>> letters = {
        {"Use Report Format A", "a"}, {"Use Report Format B", "b"}, {"Use Report Format C", "c"},
        {"Use Report Format D", "d"}, {"Use Report Format E", "e"}, {"Use Report Format H", "h"}};
    const QString f = format.trimmed();
    for (const auto &[caption, letter] : letters)
        if (f == caption)
            return letter + (onePerPage ? QStringLiteral("-one") : QStringLiteral("-cont")) +
                   (images ? QStringLiteral("-image") : QString());
    if (f == QLatin1String("Use Report Format F"))
        return images ? QStringLiteral("f-one-image") : QStringLiteral("f-one");
    if (f == QLatin1String("Use Report Format G"))
        return images ? QStringLiteral("g-one-chapter-image") : QStringLiteral("g-one-chapter");
    if (f == QLatin1String("Vehicle Appraisal")) return QStringLiteral("vehicle");
    if (f == QLatin1String("Aircraft Appraisal"))
        return images ? QStringLiteral("aircraft-image") : QStringLiteral("aircraft");
    if (f == QLatin1String("Condensed (Table)"))
        return images ? QStringLiteral("inventory_list_image") : QStringLiteral("inventory_list");
    return QStringLiteral("a") + (onePerPage ? QStringLiteral("-one") : QStringLiteral("-cont")) +
           (images ? QStringLiteral("-image") : QString());
}

// Value totals of the objects by one grouping field: one row per value (an
// empty value is a group too), exact money sums, in order of the name.
Result<std::unique_ptr<Table>> summary(const fs::path &folder, const char *name, Table &object,
                                       const char *key, const char *subKey = nullptr)
{
    struct Sums {
        qint64 count = 0;
        std::int64_t value[5] = {0, 0, 0, 0, 0};
    };
    std::map<QString, Sums> groups;
    XB_TRY(object.goTop());
    while (!object.eof()) {
        store::RecordReader r(object);
        // With a second key the group is both, kept apart by a separator below every letter.
        QString k = r.text(key).value_or({}).trimmed();
        if (subKey) k += QChar(1) + r.text(subKey).value_or({}).trimmed();
        Sums &g = groups[k];
        ++g.count;
        const char *fields[] = {"value", "val1", "val2", "val3", "val4"};
        for (int i = 0; i < 5; ++i) g.value[i] += r.money(fields[i]).value_or(store::Money()).raw();
        XB_TRY(object.skip(1));
    }
    auto t = scratch(
        folder, name,
        "name C(60), count N(6,0), value Y, value1 Y, value2 Y, value3 Y, value4 Y, subcat C(60)", {});
    if (!t) return t.error();
    for (const auto &[k, g] : groups) {
        const QStringList parts = k.split(QChar(1));
        std::vector<xbase::Assignment> set = {{0, text(parts.value(0))}, {1, Value::number(double(g.count))}};
        for (int i = 0; i < 5; ++i) set.emplace_back(2 + i, Value::currency(xbase::Currency{g.value[i]}));
        set.emplace_back(7, text(parts.value(1)));
        XB_TRY((*t)->append(set));
    }
    return t;
}

// The stored documents lose their trailing blanks and empty lines before a
// report; the bibliography keeps them.
Status trimDocuments(Table *customer)
{
    if (!store::onFirstRecord(customer)) return {};
    store::RecordWriter w(*customer);
    bool any = false;
    for (const char *f : {"resources", "addendum1", "addendum2", "privacy", "limit", "addendum3", "uspap",
                          "cert", "scope", "cover1", "cover2", "cover3", "cover4", "cover5"}) {
        if (customer->fieldIndex(f) < 0) continue;
        const QString t = store::RecordReader(*customer).text(f).value_or({});
        int n = int(t.size());
        while (n > 0 && (t[n - 1] == QLatin1Char(' ') || t[n - 1] == QLatin1Char('\r') ||
                         t[n - 1] == QLatin1Char('\n')))
            --n;
        if (n != t.size()) {
            w.text(f, t.left(n));
            any = true;
        }
    }
    return any ? w.replace() : Status{};
}

// The signature printed under the transmittal and the certification: the
// appraisal's appraiser's (multi-user) or the company's; the missing-signature
// picture when none is stored or its file is gone.
QString signaturePath(appraisals::OpenAppraisal &open, bool multiUser)
{
    QString sig;
    if (multiUser) {
        if (Table *people = appraisals::findAppraisalAppraiser(open))
            sig = store::RecordReader(*people).text("sig").value_or({}).trimmed();
    } else {
        sig = store::firstRecordText(open.table("company"), "sig").trimmed();
    }
    if (!sig.isEmpty() && QFileInfo(sig).isFile()) return sig;
    return QString::fromStdString((open.root / "sharedfiles" / "sigmissing.jpg").string());
}

// A signed text split where the signer's typed name begins (its last line that
// is the name): what stands above the signature, and the name with what follows.
// Without such a line the whole text stands above it.
std::pair<QString, QString> splitAtSigner(const QString &text, const QString &name)
{
    const QString signer = name.trimmed();
    if (signer.isEmpty()) return {text, {}};
    QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = lines.size(); i-- > 0;) {
        if (lines[i].trimmed().compare(signer, Qt::CaseInsensitive) != 0) continue;
        const QString closing = lines.mid(i).join(QLatin1Char('\n')).trimmed();
        return {lines.mid(0, i).join(QLatin1Char('\n')).trimmed(), closing};
    }
    return {text, {}};
}

}  // namespace

QStringList signingWarnings(appraisals::OpenAppraisal &open, bool multiUser)
{
    QStringList out;
    Table *company = open.table("company");
    Table *prefs = open.table("preferences");
    Table *customer = open.table("customer");
    if (store::firstRecordText(company, "orgname").isEmpty())
        out << QStringLiteral(
            "The company name is empty: the report prints without it.  Enter it in Setup - Appraiser "
            "Information.");
    QString appraiser;
    if (multiUser) {
        appraiser = store::firstRecordText(prefs, "appraiser");
    } else {
        appraiser = (store::firstRecordText(company, "firstname") + QLatin1Char(' ') +
                     store::firstRecordText(company, "lastname"))
                        .trimmed();
    }
    if (appraiser.isEmpty())
        out << (multiUser
                    ? QStringLiteral(
                          "The appraisal has no primary appraiser: the report is signed by nobody.  Choose "
                          "one in Appraisal Setup.")
                    : QStringLiteral(
                          "The appraiser's name is empty: the report is signed by nobody.  Enter it in "
                          "Setup - Appraiser Information."));
    const bool certification = store::firstRecordFlag(prefs, "use_uspap") && store::onFirstRecord(customer) &&
                               !store::RecordReader(*customer).text("cert").value_or({}).trimmed().isEmpty();
    if (certification && store::firstRecordFlag(prefs, "use_certs")) {
        const QString sig = signaturePath(open, multiUser);
        if (QFileInfo(sig).fileName() == QLatin1String("sigmissing.jpg"))
            out << QStringLiteral(
                "The certification prints without a signature: none is chosen, or its picture is gone.  "
                "Choose one in Setup - Appraiser Information.");
    }
    return out;
}

void setCommonValues(Runner &runner, appraisals::OpenAppraisal &open, const QDate &date)
{
    Table *prefs = open.table("preferences");
    Table *customer = open.table("customer");
    auto flag = [&](const char *f) { return store::firstRecordFlag(prefs, f); };
    auto label = [&](const char *field, const QString &fallback) {
        const QString l = store::firstRecordText(open.table("labels"), field).trimmed();
        return l.isEmpty() ? fallback : l;
    };
    runner.setAliases([&open](std::string_view alias) { return open.table(std::string(alias)); });
    const fs::path shared = open.root / "sharedfiles";
    runner.setMissingPicture(QString::fromStdString((shared / "imagemissing.jpg").string()));
    const QString client =
        (trimmed(customer, "firstname") + QLatin1Char(' ') + trimmed(customer, "lastname")).trimmed() +
        (trimmed(customer, "company").isEmpty() ? QString()
                                                : QStringLiteral(", ") + trimmed(customer, "company"));
    QString valueType = trimmed(prefs, "appr_type");
    if (valueType.compare(QStringLiteral("OTHER"), Qt::CaseInsensitive) == 0)
        valueType = trimmed(prefs, "appr_typeo");
    const QString title = trimmed(prefs, "rep_title");
    runner.setValue("_reporttitle", text(title.isEmpty() ? QStringLiteral("Appraisal Report") : title));
    runner.setValue("_client", text(client));
    runner.setValue("_alt_date", text(date.toString(QStringLiteral("MMMM d, yyyy"))));
    // The page footer's left text; with "Print the effective date on the footer", the date follows the id.
    QString footer = QStringLiteral("Appraisal ID: ") + trimmed(customer, "customerid");
    const QDate effective = store::onFirstRecord(customer)
                                ? store::RecordReader(*customer).date("eff_date").value_or(QDate())
                                : QDate();
    if (flag("p_effdate") && effective.isValid())
        footer += QStringLiteral("    Effective Date: ") + effective.toString(QStringLiteral("MM/dd/yyyy"));
    runner.setValue("_appraisalid", text(footer));
    runner.setValue("_folder", text(open.global));
    runner.setValue("_usenumber", Value::logical(flag("use_number")));
    runner.setValue("_useitems", Value::logical(flag("p_itm_obj")));
    runner.setValue("_usealt", Value::logical(flag("use_alt")));
    runner.setValue("_prepared", Value::logical(flag("p_prepared")));
    runner.setValue("_showappid", Value::logical(flag("p_app_id")));
    runner.setValue("_values", Value::logical(flag("p_values")));
    runner.setValue("_qty", Value::logical(flag("p_qty")));
    runner.setValue("_usesub", Value::logical(flag("use_sub")));
    runner.setValue("_usechap", Value::logical(flag("use_chap")));
    runner.setValue("_valtype", text(valueType.isEmpty() ? QStringLiteral("Value") : valueType));
    // The other valuations: their captions and whether they print.
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        runner.setValue("_use_val" + n, Value::logical(flag(("use_val" + n).c_str())));
        runner.setValue("_val" + n + "caption", text(trimmed(prefs, ("val" + n).c_str())));
    }
    runner.setValue("_grp_chap", text(label("chap", QStringLiteral("Chapter"))));
    runner.setValue("_grp_cat", text(label("cat", QStringLiteral("Category"))));
    runner.setValue("_grp_scat", text(label("scat", QStringLiteral("Subcategory"))));
    // The object fields' captions: the appraisal's own labels, else the built-in ones.
    Table *labels = open.table("labels");
    const bool have = store::onFirstRecord(labels);
    for (const auto &f : workspace::labelFields()) {
        const QString own = have ? store::RecordReader(*labels).text(f.field).value_or({}) : QString();
        const std::string field = std::string(f.field) == "desc" ? "descriptio" : f.field;
        runner.setValue("_lbl_" + field, text(workspace::shownLabel(own, f.defaultCaption)));
    }
    // The banner: the company's picture when it is set and the appraisal prints it.
    QString banner;
    const QString companyBanner = store::firstRecordText(open.table("company"), "banner").trimmed();
    if (!companyBanner.isEmpty() && flag("p_banner"))
        banner = QFileInfo(companyBanner).isFile()
                     ? companyBanner
                     : QString::fromStdString((shared / "bannermissing.jpg").string());
    runner.setValue("_banner", text(banner));
}

Result<ReportResult> runAppraisalReport(appraisals::OpenAppraisal &open, const fs::path &reportsFolder,
                                        const ReportOptions &o, platform::Ui &ui)
{
    ReportResult result;
    XB_TRY(installLayouts(reportsFolder));
    Table *object = open.table("object");
    Table *prefs = open.table("preferences");
    Table *customer = open.table("customer");
    if (!object || !prefs) return xbase::Error{xbase::Err::FileNotFound, "The appraisal is not open"};
    auto flag = [&](const char *f) { return store::firstRecordFlag(prefs, f); };

    const bool preview = o.only != DocumentPreview::None;
    if (!preview) {
        // Objects are numbered in report order first (not in draft mode, not under a filter).
        if (auto r = objects::renumber(open, o.filterSet, ui, &result.reminders); !r) return r.error();
        XB_TRY(trimDocuments(customer));
        // Every grouping an object uses is listed before the summaries are made.
        if (auto added = objects::addMissingGroupings(open); !added) return added.error();
        // Each object's number of printed comparables, as the layouts read it.
        if (open.table("comparable")) XB_TRY(objects::countComparables(open, ui));
    }
    // A section's switch; a preview shows only its own kind of document.
    auto wanted = [&](const char *field, DocumentPreview kind = DocumentPreview::None) {
        return preview ? kind == o.only : flag(field);
    };

    QTemporaryDir work;
    const fs::path scratchFolder(work.path().toStdString());
    auto toc = scratch(scratchFolder, "toc", "desc C(100), page N(5,0)", {});
    if (!toc) return toc.error();
    xbase::TagDef byPage;
    byPage.name = "pgno";
    byPage.keyExpr = "pgno";
    xbase::TagDef byText;
    byText.name = "desc";
    byText.keyExpr = "UPPER(desc)";
    auto indx = scratch(scratchFolder, "indx", "pgno N(5,0), desc C(100)", {byPage, byText});
    if (!indx) return indx.error();

    // The sections, in report order; a section whose layout is missing is left out and said.
    struct Section {
        QString caption;  // its table-of-contents entry; empty: none
        QString layout;
        Table *table;
        std::function<void()> prepare;
    };
    std::vector<Section> sections;
    auto caption = [&](const char *field, const QString &fallback) {
        const QString t = trimmed(prefs, field);
        return t.isEmpty() ? fallback : t;
    };
    // The merged documents: each its own section, so each is listed at the page it starts on.
    // Each is merged just before it is laid out, in both passes (the page total is known in the second).
    int totalForMerge = 0;
    std::optional<merge::Values> mergeValues;  // the appraisal's values for the pass under way
    int mergeValuesFor = -1;
    merge::Context mergeContext;
    mergeContext.multiUser = object->mode() == xbase::OpenMode::Shared;
    mergeContext.today = o.date.isValid() ? o.date : QDate::currentDate();
    std::vector<std::unique_ptr<Table>> documents;
    // Each document's codes that have nothing to print, by its title (the last pass's).
    std::map<QString, std::vector<merge::Unfilled>> unfilled;
    // Collected once per pass (they walk every object), not once per document.
    auto currentValues = [&]() -> const merge::Values & {
        if (mergeValuesFor != totalForMerge || !mergeValues) {
            mergeContext.totalPages = totalForMerge;
            mergeValues = merge::collect(open, mergeContext);
            mergeValuesFor = totalForMerge;
        }
        return *mergeValues;
    };
    // The electronic signature goes under the transmittal and the certification when asked for.
    const QString signature = flag("use_certs") ? signaturePath(open, mergeContext.multiUser) : QString();
    auto document = [&](const QString &title, const char *textField) -> Status {
        const QString body = store::onFirstRecord(customer)
                                 ? store::RecordReader(*customer).text(textField).value_or({})
                                 : QString();
        if (body.trimmed().isEmpty()) return {};
        auto t = scratch(scratchFolder, (std::string("doc_") + textField).c_str(),
                         "title C(85), body M, sig C(254), closing M", {});
        if (!t) return t.error();
        const bool signs = std::string_view(textField) == "uspap" || std::string_view(textField) == "cert";
        XB_TRY(store::RecordWriter(**t).text("sig", signs ? signature : QString()).append());
        Table *doc = t->get();
        // A signed document signs as letters are: the picture above the typed name and its line.
        const bool signedLayout =
            signs && !signature.isEmpty() && fs::exists(reportsFolder / "document-signed.json");
        sections.push_back(
            {title, signedLayout ? QStringLiteral("document-signed") : QStringLiteral("document"), doc,
             [doc, title, body, preview, signedLayout, &currentValues, &unfilled] {
                 const merge::Values &values = currentValues();
                 unfilled[title] = merge::unfilledCodes(title + QLatin1Char('\n') + body, values);
                 // A client's page never shows a raw code; the preview keeps them, marked.
                 auto merged = [&](const QString &t) {
                     return preview ? merge::mergeText(t, values) : merge::mergeForPrint(t, values);
                 };
                 (void)doc->go(1);
                 const QString text = merged(body);
                 if (!signedLayout) {
                     (void)store::RecordWriter(*doc)
                         .text("title", merged(title))
                         .text("body", text)
                         .replace();
                     return;
                 }
                 const auto name = values.byCode.find(QStringLiteral("<appraisername>"));
                 const auto [above, closing] =
                     splitAtSigner(text, name == values.byCode.end() ? QString() : name->second);
                 (void)store::RecordWriter(*doc)
                     .text("title", merged(title))
                     .text("body", above)
                     .text("closing", closing)
                     .replace();
             }});
        documents.push_back(std::move(*t));
        return {};
    };
    auto customerText = [&](const char *f, const QString &fallback) {
        const QString t = trimmed(customer, f);
        return t.isEmpty() ? fallback : t;
    };
    // The title page: the appraiser's rich text, merged (values escaped for RTF), no contents entry.
    std::unique_ptr<Table> titleTable;
    if (wanted("use_title", DocumentPreview::Title)) {
        const QByteArray stored = store::onFirstRecord(prefs)
                                      ? store::RecordReader(*prefs).bytes("titlepg").value_or({})
                                      : QByteArray();
        const QByteArray rtf = richtext::findRtf(stored);
        if (!rtf.isEmpty()) {
            auto t = scratch(scratchFolder, "titlesummary", "titlepg M", {});
            if (!t) return t.error();
            XB_TRY((*t)->append({}));
            Table *title = t->get();
            const QString source =
                store::decodeText(std::string_view(rtf.constData(), std::size_t(rtf.size())));
            sections.push_back(
                {{}, QStringLiteral("title"), title, [title, source, preview, &currentValues, &unfilled] {
                     const merge::Values values = merge::forRtf(currentValues());
                     unfilled[QStringLiteral("Title Page")] = merge::unfilledCodes(source, values);
                     (void)title->go(1);
                     (void)store::RecordWriter(*title)
                         .text("titlepg", preview ? merge::mergeText(source, values)
                                                  : merge::mergeForPrint(source, values, true))
                         .replace();
                 }});
            titleTable = std::move(*t);
        } else if (preview) {
            result.problems << QStringLiteral(
                "There is no title page to preview.  Write one on the Title Page tab first.");
        }
    }
    if (!preview && flag("use_toc")) sections.push_back({{}, QStringLiteral("toc"), toc->get(), {}});
    if (wanted("use_uspap", DocumentPreview::Transmittal))
        XB_TRY(document(caption("ti_uspap", QStringLiteral("Letter of Transmittal")), "uspap"));
    if (wanted("use_uspap", DocumentPreview::Certification))
        XB_TRY(document(caption("ti_cert", QStringLiteral("Certification")), "cert"));
    // The additional appraisers' names and signature pictures.
    std::unique_ptr<Table> signers;
    if (!preview && flag("p_addsig") && !trimmed(prefs, "apprsig1").isEmpty()) {
        auto rows = copyRows(scratchFolder, "addsig", prefs,
                             {"apprsig1", "apprsig2", "apprsig3", "sig1", "sig2", "sig3"}, {}, {});
        if (!rows) return rows.error();
        if (*rows) {
            sections.push_back({{}, QStringLiteral("additional-appraisers"), rows->get(), {}});
            signers = std::move(*rows);
        }
    }
    if (wanted("use_cov_pg", DocumentPreview::Covers)) {
        XB_TRY(document(customerText("scopet", QStringLiteral("Scope of Work")), "scope"));
        for (int i = 1; i <= 5; ++i) {
            const std::string n = std::to_string(i);
            XB_TRY(document(
                customerText(("cover" + n + "t").c_str(), QStringLiteral("Cover Document %1").arg(i)),
                i == 1   ? "cover1"
                : i == 2 ? "cover2"
                : i == 3 ? "cover3"
                : i == 4 ? "cover4"
                         : "cover5"));
        }
    }
    const bool own = flag("use_number");
    const std::string objectOrder = flag("use_sort") ? "sort_key" : own ? "id_own" : "id";
    std::unique_ptr<Table> byChapter;
    if (!preview && flag("use_valsum") && flag("use_chap")) {
        // By chapter: the objects in report order, each chapter together where it first appears.
        XB_TRY(object->setOrder(objectOrder));
        std::map<QString, qint64> firstSeen;
        XB_TRY(object->goTop());
        while (!object->eof()) {
            firstSeen.emplace(store::RecordReader(*object).text("chapter").value_or({}).trimmed(),
                              qint64(firstSeen.size()));
            XB_TRY(object->skip(1));
        }
        auto rows = copyRows(
            scratchFolder, "valsumchapter", object,
            {"id", "id_own", "idxentry", "type", "chapter", "quantity", "value", "val1", "val2", "val3",
             "val4"},
            {}, [&firstSeen](Table &t) {
                return sortNumber(firstSeen[store::RecordReader(t).text("chapter").value_or({}).trimmed()]);
            });
        if (!rows) return rows.error();
        sections.push_back({caption("ti_valsum", QStringLiteral("Value Summary")),
                            QStringLiteral("value_summary_chapter"),
                            rows->get(),
                            {}});
        byChapter = std::move(*rows);
    } else if (!preview && flag("use_valsum")) {
        sections.push_back({caption("ti_valsum", QStringLiteral("Value Summary")),
                            QStringLiteral("value_summary"), object,
                            [object, objectOrder] { (void)object->setOrder(objectOrder); }});
    }
    // Value totals by chapter, category and subcategory, for the levels in use.
    std::vector<std::unique_ptr<Table>> summaries;
    auto label = [&](const char *field, const QString &fallback) {
        const QString l = store::firstRecordText(open.table("labels"), field).trimmed();
        return l.isEmpty() ? fallback : l;
    };
    const struct {
        bool wanted;
        const char *cursor, *key, *titleField, *layout;
        QString level;
    } kSummaries[] = {{flag("print_chap") && flag("use_chap"), "tempchapter", "chapter", "",
                       "summary-by-chapter", label("chap", QStringLiteral("Chapter"))},
                      {flag("use_summ") && flag("use_cat"), "tempsum", "category", "ti_sum",
                       "summary-by-category", label("cat", QStringLiteral("Category"))},
                      {flag("print_sub") && flag("use_sub"), "tempsubcat", "subcat", "",
                       "summary-by-subcategory", label("scat", QStringLiteral("Subcategory"))}};
    for (const auto &k : kSummaries) {
        if (!k.wanted || preview) continue;
        // Without images, the category summary shows each category's subcategories when those are printed
        // too.
        const bool withSubcategories =
            std::string_view(k.key) == "category" && !o.images && flag("print_sub") && flag("use_sub");
        auto t = summary(scratchFolder, k.cursor, *object, k.key, withSubcategories ? "subcat" : nullptr);
        if (!t) return t.error();
        // The subcategory summary has no contents entry.
        const QString title = *k.titleField ? caption(k.titleField, QStringLiteral("Summary by ") + k.level)
                              : std::string_view(k.key) == "chapter"
                                  ? QStringLiteral("Summary Totals by ") + k.level
                                  : QString();
        sections.push_back(
            {title,
             withSubcategories ? QStringLiteral("summary-by-category-sub") : QString::fromLatin1(k.layout),
             t->get(),
             {}});
        summaries.push_back(std::move(*t));
    }
    std::unique_ptr<Table> detailTable;  // the objects in groupings order, when asked for
    if (!preview && flag("print_det")) {
        const QString wanted = detailLayout(trimmed(prefs, "report_f"), o.images, flag("p_newpage"));
        QString use = wanted;
        if (!fs::exists(reportsFolder / (wanted.toStdString() + ".json"))) {
            use = detailLayout(QString(), o.images, flag("p_newpage"));
            result.problems
                << QStringLiteral(
                       "The report layout %1 is not in the report layouts folder; %2 was used for the "
                       "object detail.")
                       .arg(wanted, use);
        }
        if (o.groupingsOrder && own && !flag("use_sort")) {
            // Own numbers in groupings order: chapter, category, subcategory (the levels in use), then the
            // number.
            XB_TRY(object->setOrder(objectOrder));
            auto rows = copyRows(scratchFolder, "detail", object, {}, {}, [&](Table &t) {
                store::RecordReader r(t);
                QString key;
                for (const auto &[level, field] : std::vector<std::pair<const char *, const char *>>{
                         {"use_chap", "chapter"}, {"use_cat", "category"}, {"use_sub", "subcat"}})
                    if (flag(level))
                        key += r.text(field).value_or({}).trimmed().toUpper().leftJustified(60,
                                                                                            QLatin1Char(' '));
                return key + r.text("id_own").value_or({}).trimmed().toUpper();
            });
            if (!rows) return rows.error();
            detailTable = std::move(*rows);
            sections.push_back(
                {caption("ti_det", QStringLiteral("Appraisal Detail")), use, detailTable.get(), {}});
        } else {
            sections.push_back({caption("ti_det", QStringLiteral("Appraisal Detail")), use, object,
                                [object, objectOrder] { (void)object->setOrder(objectOrder); }});
        }
    }
    // Comparables, set details and the appraisal's and addendum pictures, each in the report's order.
    const QString format = trimmed(prefs, "report_f");
    const bool insideDetail = o.images && (format == QLatin1String("Use Report Format E") ||
                                           format == QLatin1String("Use Report Format F") ||
                                           format == QLatin1String("Use Report Format G"));
    auto objectKey = [&](Table &t, const char *idField, const char *ownField) {
        store::RecordReader r(t);
        if (flag("use_sort") && t.fieldIndex("sort_key") >= 0) return r.text("sort_key").value_or({});
        if (own) return r.text(ownField).value_or({}).toUpper();
        return sortNumber(r.integer(idField).value_or(0));
    };
    std::vector<std::unique_ptr<Table>> keepOpen;
    auto add = [&](bool on, const char *table, const char *scratchName,
                   const std::vector<std::string> &fields, std::function<bool(Table &)> keep,
                   std::function<QString(Table &)> key, const QString &title,
                   const QString &layout) -> Status {
        if (!on || preview) return {};
        auto rows =
            copyRows(scratchFolder, scratchName, open.table(table), fields, std::move(keep), std::move(key));
        if (!rows) return rows.error();
        if (!*rows || (*rows)->recordCount() == 0) return {};  // a section without data is left out
        sections.push_back({title, layout, rows->get(), {}});
        keepOpen.push_back(std::move(*rows));
        return {};
    };
    XB_TRY(add(
        flag("print_com") && !insideDetail, "comparable", "comparablereport",
        {"serialno", "id", "id_own", "order", "name", "desc", "valuetype", "value", "date", "image",
         "sort_key"},
        [](Table &t) { return store::RecordReader(t).logical("print").value_or(false); },
        [&](Table &t) {
            return objectKey(t, "id", "id_own") +
                   sortNumber(store::RecordReader(t).integer("order").value_or(0));
        },
        caption("ti_com", QStringLiteral("Comparables")),
        o.images ? QStringLiteral("comparables-image") : QStringLiteral("comparables")));
    // The older comparable slots some objects still carry: one list of their own.
    if (flag("print_com") && !preview) {
        const auto older = objects::olderComparables(*object, own);
        if (!older.empty()) {
            auto t = comparableRows(scratchFolder, "comparableselect");
            if (!t) return t.error();
            for (const objects::LibraryEntry &c : older) XB_TRY(appendComparableRow(**t, c));
            XB_TRY((*t)->goTop());
            sections.push_back(
                {caption("ti_com", QStringLiteral("Comparables")),
                 o.images ? QStringLiteral("comparables-image") : QStringLiteral("comparables"),
                 t->get(),
                 {}});
            keepOpen.push_back(std::move(*t));
        }
    }
    XB_TRY(add(
        flag("p_set") && !insideDetail, "objectset", "setreport",
        {"serialno", "id", "own_id", "desc", "quantity", "priceeach"}, {},
        [&](Table &t) { return objectKey(t, "id", "own_id") + sortNumber(t.recno()); },
        caption("ti_set", QStringLiteral("Set Details")), QStringLiteral("setdetail")));
    auto imageKey = [&](Table &t) {
        store::RecordReader r(t);
        if (own) return r.text("obj_link_o").value_or({}).toUpper() + sortNumber(t.recno());
        return (r.isNull("obj_link").value_or(true) ? QStringLiteral("~")
                                                    : sortNumber(r.integer("obj_link").value_or(0))) +
               sortNumber(t.recno());
    };
    const std::vector<std::string> imageFields = {"id",       "image_loc",  "caption",
                                                  "obj_link", "obj_linksn", "obj_link_o"};
    // The more-images layout of the format; nine to a page when asked.
    const bool nine = flag("p_images_f");
    QString imagesLayout = nine ? QStringLiteral("image-summary1") : QStringLiteral("image-summary");
    if (format == QLatin1String("Vehicle Appraisal"))
        imagesLayout = !o.images && nine ? QStringLiteral("vehicle-image-summary9")
                                         : QStringLiteral("vehicle-image-summary");
    else if (format == QLatin1String("Aircraft Appraisal"))
        imagesLayout =
            nine ? QStringLiteral("aircraft-image-summary9") : QStringLiteral("aircraft-image-summary");
    XB_TRY(add(flag("p_images"), "appraisalimages", "imagereport", imageFields, {}, imageKey,
               caption("ti_img", QStringLiteral("Additional Images")), imagesLayout));
    XB_TRY(add(flag("p_addimg"), "addendumimages", "addendumimagereport", imageFields, {}, imageKey,
               caption("ti_addimg", QStringLiteral("Addendum Images")), QStringLiteral("addendum-images")));

    XB_TRY(add(
        flag("p_gloss"), "glossary", "glossaryreport", {"type", "term", "define"}, {},
        [](Table &t) {
            store::RecordReader r(t);
            return r.text("type").value_or({}).toUpper() + QChar(1) + r.text("term").value_or({}).toUpper();
        },
        caption("ti_glo", QStringLiteral("Glossary")), QStringLiteral("glossary")));
    XB_TRY(add(
        flag("p_maker"), "maker", "makerreport", {"maker", "term", "define", "date", "image"}, {},
        [](Table &t) { return store::RecordReader(t).text("term").value_or({}).toUpper(); },
        caption("ti_maker", QStringLiteral("Artist/Maker")), QStringLiteral("maker")));

    if (wanted("p_addendum", DocumentPreview::Addenda)) {
        // In the order of their order numbers; equal numbers keep this order.
        std::vector<std::pair<qint64, const merge::AddendumDocument *>> ordered;
        for (const merge::AddendumDocument &a : merge::addendumDocuments())
            ordered.emplace_back(store::onFirstRecord(customer)
                                     ? store::RecordReader(*customer).integer(a.order).value_or(0)
                                     : 0,
                                 &a);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto &x, const auto &y) { return x.first < y.first; });
        for (const auto &[order, a] : ordered)
            XB_TRY(document(customerText(a->title, QString::fromLatin1(a->fallback)), a->text));
    }

    Table *index = indx->get();
    const bool alphabetical = flag("indx_ord");
    if (!preview && flag("p_index"))
        sections.push_back(
            {caption("ti_index", QStringLiteral("Index")), QStringLiteral("index"), index,
             [index, alphabetical] { (void)index->setOrder(alphabetical ? "desc" : "pgno"); }});

    std::vector<ChainEntry> chain;
    std::vector<const Section *> inChain;
    for (const Section &s : sections) {
        auto layout = loadLayout(reportsFolder, s.layout);
        if (!layout) {
            result.problems << QString::fromStdString(layout.error().message);
            continue;
        }
        chain.push_back({*layout, s.table, s.prepare, true, false});
        inChain.push_back(&s);
    }
    // The table of contents has its rows from the start, so both passes paginate alike.
    for (const Section *s : inChain)
        if (!s->caption.isEmpty())
            XB_TRY(store::RecordWriter(**toc).text("desc", s->caption).number("page", 0).append());

    Runner runner;
    const QDate date = o.date.isValid() ? o.date : QDate::currentDate();
    setCommonValues(runner, open, date);
    runner.setValue("_ti_toc", text(QStringLiteral("Table of Contents")));
    runner.setValue("_ti_valsum", text(caption("ti_valsum", QStringLiteral("Value Summary"))));
    runner.setValue("_ti_det", text(caption("ti_det", QStringLiteral("Appraisal Detail"))));
    runner.setValue("_ti_index", text(caption("ti_index", QStringLiteral("Index"))));
    runner.setValue("_ti_cha",
                    text(QStringLiteral("Summary Totals by ") + label("chap", QStringLiteral("Chapter"))));
    runner.setValue("_ti_sum", text(caption("ti_sum", QStringLiteral("Summary by ") +
                                                          label("cat", QStringLiteral("Category")))));
    runner.setValue("_ti_scat",
                    text(QStringLiteral("Summary by ") + label("scat", QStringLiteral("Subcategory"))));
    runner.setValue("_ti_glo", text(caption("ti_glo", QStringLiteral("Glossary"))));
    runner.setValue("_ti_maker", text(caption("ti_maker", QStringLiteral("Artist/Maker"))));
    runner.setValue("_ti_com", text(caption("ti_com", QStringLiteral("Comparables"))));
    runner.setValue("_ti_set", text(caption("ti_set", QStringLiteral("Set Details"))));
    runner.setValue("_ti_img", text(caption("ti_img", QStringLiteral("Additional Images"))));
    runner.setValue("_ti_addimg", text(caption("ti_addimg", QStringLiteral("Addendum Images"))));
    qint64 count = 0, quantity = 0;
    if (object->goTop()) {
        while (!object->eof()) {
            ++count;
            quantity += store::RecordReader(*object).integer("quantity").value_or(0);
            if (!object->skip(1)) break;
        }
    }
    runner.setValue("_numberofobjects", Value::number(double(count)));
    runner.setValue("_quantityofobjects", Value::number(double(quantity)));

    // Each printed object adds its index entry on the page it is printed.
    runner.onCommand([&](const QString &command, int page) {
        Table *printed = detailTable ? detailTable.get() : object;
        if (command != QLatin1String("indexupdate") || printed->eof()) return;
        store::RecordReader r(*printed);
        QString entry = r.text("idxentry").value_or({}).trimmed();
        if (entry.isEmpty()) entry = r.text("type").value_or({}).simplified().left(100);
        (void)store::RecordWriter(*index).number("pgno", page).text("desc", entry).append();
    });

    const int first = o.startPages + 1;
    auto pass = [&](int total) -> Result<Document> {
        XB_TRY(index->zap());
        runner.setValue("_grandtotal", Value::number(total));
        runner.setValue("_totalreportpages", Value::number(total));
        return runner.run(chain, first, total);
    };
    // A preview marks the codes that have nothing to print, in plain and rich text alike.
    if (preview) runner.setMarkedCodes(merge::codesWithNothingToPrint(currentValues()));
    ui.status(QStringLiteral("Creating all the report sections so we can get a total page count..."));
    auto counted = pass(0);
    if (!counted) return counted.error();
    const int last = counted->pages.empty() ? o.startPages : counted->pages.back().number;
    const int total = last + o.endPages;

    // The table of contents gets the pages where its sections start.
    std::uint32_t row = 1;
    for (std::size_t i = 0; i < inChain.size(); ++i) {
        if (inChain[i]->caption.isEmpty()) continue;
        const int start = i < counted->entryStarts.size() ? counted->entryStarts[i] : 0;
        XB_TRY((*toc)->go(row++));
        XB_TRY(store::RecordWriter(**toc).number("page", start).replace());
        result.contents.emplace_back(inChain[i]->caption, start);
    }
    totalForMerge = total;
    ui.status(QStringLiteral("Got the total page count, will now create the report preview..."));
    auto doc = pass(total);
    if (!doc) return doc.error();
    result.document = std::move(*doc);
    result.totalPages = total;
    result.problems << runner.problems();
    if (!preview) result.warnings = signingWarnings(open, mergeContext.multiUser);
    for (const auto &[title, codes] : unfilled) {
        if (codes.empty()) continue;
        QStringList named;
        for (const merge::Unfilled &u : codes)
            if (!u.switchedOff) named << merge::describe(u);  // a value not in use prints nothing by choice
        if (!named.isEmpty())
            result.warnings
                << QStringLiteral("%1: nothing prints for %2.").arg(title, named.join(QStringLiteral(", ")));
    }
    (void)object->setOrder(objectOrder);
    (void)object->goTop();
    return result;
}

}  // namespace reports
