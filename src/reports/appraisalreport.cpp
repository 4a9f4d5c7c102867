#include "reports/appraisalreport.h"
#include "objects/labels.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

#include "appraisals/open.h"
#include "merge/mergecodes.h"
#include "objects/comparableprint.h"
#include "objects/groupings.h"
#include "objects/numbering.h"
#include "platform/clock.h"
#include "platform/errorlog.h"
#include "reportengine/runner.h"
#include "reportengine/scratch.h"
#include "reports/builtin.h"
#include "richtext/rtf.h"
#include "store/codepage.h"
#include "store/layouts.h"
#include "store/record.h"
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

QStringList prepareLayouts(appraisals::OpenAppraisal &open, const fs::path &root)
{
    const fs::path folder = root / "reports";
    (void)installLayouts(folder);
    const QStringList skipped =
        rewriteFonts(folder, store::firstRecordText(open.table("preferences"), "rep_font"));
    if (!skipped.isEmpty()) {
        platform::SystemClock clock;
        platform::ErrorLog log(root / "sharedfiles", clock);
        for (const QString &name : skipped)
            (void)log.add(
                {static_cast<int>(xbase::Err::NotATable),
                 QStringLiteral("The report layout %1 could not be read; its fonts were left as they are.")
                     .arg(name),
                 QStringLiteral("replace_fonts_in_reports"), QStringLiteral("createreport"), 0});
    }
    return skipped;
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
    // Stays empty when no appraiser is found or no picture is stored; the file check at the end
    // then chooses the missing-signature picture.
    QString sig;
    if (multiUser) {
        if (Table *people = appraisals::findAppraisalAppraiser(open))
            sig = store::RecordReader(*people).text("sig").value_or({}).trimmed();
    } else {
        sig = store::firstRecordText(open.table("company"), "sig").trimmed();
    }
    // The stored path must name an existing file. A folder or a picture that has since been moved
    // is treated like no signature at all.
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

std::function<QStringList(xbase::Table &)> libraryBookmarks(const QString &layout)
{
    auto field = [](Table &t, const char *name) {
        return store::RecordReader(t).text(name).value_or({}).simplified();
    };
    if (layout.startsWith(QLatin1String("glossary")))
        return [field](Table &t) { return QStringList{field(t, "type"), field(t, "term")}; };
    if (layout == QLatin1String("maker")) return [field](Table &t) { return QStringList{field(t, "term")}; };
    return {};
}

std::function<QStringList(xbase::Table &)> objectBookmarks(appraisals::OpenAppraisal &open)
{
    Table *prefs = open.table("preferences");
    std::vector<const char *> levels;
    for (const auto &[level, field] : std::vector<std::pair<const char *, const char *>>{
             {"use_chap", "chapter"}, {"use_cat", "category"}, {"use_sub", "subcat"}})
        if (store::firstRecordFlag(prefs, level)) levels.push_back(field);
    const bool own = store::firstRecordFlag(prefs, "use_number");
    return [levels, own](Table &t) {
        store::RecordReader r(t);
        QStringList path;
        for (const char *field : levels) path << r.text(field).value_or({}).simplified();
        const QString number =
            own ? r.text("id_own").value_or({}).trimmed() : QString::number(r.integer("id").value_or(0));
        QString name = r.text("idxentry").value_or({}).simplified();
        if (name.isEmpty()) name = r.text("type").value_or({}).simplified().left(100);
        path << (name.isEmpty() ? number : number + QStringLiteral(" ") + name);
        return path;
    };
}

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
    for (const auto &f : objects::labelFields()) {
        const QString own = have ? store::RecordReader(*labels).text(f.field).value_or({}) : QString();
        const std::string field = std::string(f.field) == "desc" ? "descriptio" : f.field;
        runner.setValue("_lbl_" + field, text(objects::shownLabel(own, f.defaultCaption)));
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

namespace {

// One section of the report: its contents entry, its layout, its records and
// what it prepares just before it is laid out (in both passes).
struct Section {
    QString caption;  // its table-of-contents entry; empty: none
    QString layout;
    Table *table;
    std::function<void()> prepare;
};

// One run of the appraisal report, step by step. The steps add the report's
// sections in report order; a section whose switch is off, or (in a document
// preview) that is not the document previewed, is not added.
class ReportRun {
public:
    ReportRun(appraisals::OpenAppraisal &open, const fs::path &reportsFolder, const ReportOptions &o,
              platform::Ui &ui)
        : open_(open),
          reportsFolder_(reportsFolder),
          o_(o),
          ui_(ui),
          object_(open.table("object")),
          prefs_(open.table("preferences")),
          customer_(open.table("customer")),
          preview_(o.only != DocumentPreview::None),
          scratch_(work_.path().toStdString())
    {
    }

    // The whole run: the objects made ready, the sections gathered, the two passes.
    Result<ReportResult> run();

private:
    bool flag(const char *f) const { return store::firstRecordFlag(prefs_, f); }
    // A section's switch; a preview shows only its own kind of document.
    bool wanted(const char *field, DocumentPreview kind = DocumentPreview::None) const
    {
        return preview_ ? kind == o_.only : flag(field);
    }
    // A title of the appraisal's settings, else the built-in one.
    QString caption(const char *field, const QString &fallback) const;
    QString customerText(const char *field, const QString &fallback) const;
    // A level's own name (chapter, category, subcategory), else the built-in one.
    QString label(const char *field, const QString &fallback) const;
    // An object's place in report order, from a row of a table that names it.
    QString objectKey(Table &t, const char *idField, const char *ownField) const;
    Table *keep(std::unique_ptr<Table> t)
    {
        keepOpen_.push_back(std::move(t));
        return keepOpen_.back().get();
    }

    // Objects numbered in report order, documents trimmed, groupings listed, comparables counted.
    Status prepareObjects();
    // The contents and the index, filled while the report is laid out.
    Status makeContentsAndIndex();
    // The appraisal's values for merging, collected once per pass (they walk every object).
    const merge::Values &currentValues();
    // A merged document of the client record: its own section, listed at the page it starts on.
    Status addDocument(const QString &title, const char *textField);
    // Title page, contents, transmittal, certification, additional appraisers, cover documents.
    Status addFrontMatter();
    Status addTitlePage();
    Status addAdditionalAppraisers();
    // The value summary, by chapter or in report order.
    Status addValueSummary();
    // Value totals by chapter, category and subcategory, for the levels in use.
    Status addLevelSummaries();
    // The object detail in the chosen format (an unknown format falls back, and says so).
    Status addDetail();
    // Comparables, set details, the pictures, the glossary and the makers, each in report order.
    Status addListings();
    // A listing copied from one of the appraisal's tables; left out when it has no rows.
    Status addListing(bool on, const char *table, const char *scratchName,
                      const std::vector<std::string> &fields, std::function<bool(Table &)> keepRow,
                      std::function<QString(Table &)> key, const QString &title, const QString &layout);
    Status addOlderComparables();
    // The addendum documents in the order of their order numbers, then the index.
    Status addAddendaAndIndex();
    // The sections whose layouts load, in order; the contents get one row per captioned section.
    Status chainLayouts();
    // The values every layout reads: the common ones, the section titles, the object counts.
    void setValues();
    // Two passes: the first counts the pages, the second prints with the total known;
    // between them the contents get their page numbers.
    Status paginate();
    // The codes in the documents that had nothing to print, named as warnings.
    void collectWarnings();

    appraisals::OpenAppraisal &open_;
    const fs::path &reportsFolder_;
    const ReportOptions &o_;
    platform::Ui &ui_;
    Table *object_, *prefs_, *customer_;
    const bool preview_;
    bool own_ = false;  // the appraiser's own object numbers
    std::size_t detailSection_ = std::size_t(-1);
    // The bookmark of a section that has no contents entry.
    static QString sectionMark(const Section &s);
    // The contents' entries and the index's page numbers, each a link to its page.
    void linkContentsAndIndex(Document &doc) const;
    void describePdf();
    std::string objectOrder_;
    QString format_;
    ReportResult result_;

    QTemporaryDir work_;
    const fs::path scratch_;
    std::vector<std::unique_ptr<Table>> keepOpen_;  // every scratch table a section reads
    Table *toc_ = nullptr;
    Table *index_ = nullptr;
    Table *detail_ = nullptr;  // the objects in groupings order, when the detail prints so
    std::vector<Section> sections_;

    // Merging: the total page count known in the second pass, the values of the pass under way.
    int totalForMerge_ = 0;
    std::optional<merge::Values> mergeValues_;
    int mergeValuesFor_ = -1;
    merge::Context mergeContext_;
    QString signature_;
    // Each document's codes that have nothing to print, by its title (the last pass's).
    std::map<QString, std::vector<merge::Unfilled>> unfilled_;

    std::vector<ChainEntry> chain_;
    std::vector<const Section *> inChain_;
    Runner runner_;
};

QString ReportRun::caption(const char *field, const QString &fallback) const
{
    const QString t = trimmed(prefs_, field);
    return t.isEmpty() ? fallback : t;
}

QString ReportRun::customerText(const char *field, const QString &fallback) const
{
    const QString t = trimmed(customer_, field);
    return t.isEmpty() ? fallback : t;
}

QString ReportRun::label(const char *field, const QString &fallback) const
{
    const QString l = store::firstRecordText(open_.table("labels"), field).trimmed();
    return l.isEmpty() ? fallback : l;
}

QString ReportRun::objectKey(Table &t, const char *idField, const char *ownField) const
{
    store::RecordReader r(t);
    if (flag("use_sort") && t.fieldIndex("sort_key") >= 0) return r.text("sort_key").value_or({});
    if (own_) return r.text(ownField).value_or({}).toUpper();
    return sortNumber(r.integer(idField).value_or(0));
}

Result<ReportResult> ReportRun::run()
{
    XB_TRY(installLayouts(reportsFolder_));
    if (!object_ || !prefs_) return xbase::Error{xbase::Err::FileNotFound, "The appraisal is not open"};
    own_ = flag("use_number");
    objectOrder_ = flag("use_sort") ? "sort_key" : own_ ? "id_own" : "id";
    format_ = trimmed(prefs_, "report_f");
    mergeContext_.multiUser = object_->mode() == xbase::OpenMode::Shared;
    mergeContext_.today = o_.date.isValid() ? o_.date : QDate::currentDate();
    // The electronic signature goes under the transmittal and the certification when asked for.
    signature_ = flag("use_certs") ? signaturePath(open_, mergeContext_.multiUser) : QString();

    if (!preview_) XB_TRY(prepareObjects());
    XB_TRY(makeContentsAndIndex());
    XB_TRY(addFrontMatter());
    XB_TRY(addValueSummary());
    XB_TRY(addLevelSummaries());
    XB_TRY(addDetail());
    XB_TRY(addListings());
    XB_TRY(addAddendaAndIndex());
    XB_TRY(chainLayouts());
    setValues();
    XB_TRY(paginate());
    describePdf();
    collectWarnings();
    (void)object_->setOrder(objectOrder_);
    (void)object_->goTop();
    return std::move(result_);
}

Status ReportRun::prepareObjects()
{
    // Objects are numbered in report order first (not in draft mode, not under a filter).
    if (auto r = objects::renumber(open_, o_.filterSet, ui_, &result_.reminders); !r) return r.error();
    XB_TRY(trimDocuments(customer_));
    // Every grouping an object uses is listed before the summaries are made.
    if (auto added = objects::addMissingGroupings(open_); !added) return added.error();
    // Each object's number of printed comparables, as the layouts read it.
    if (open_.table("comparable")) XB_TRY(objects::countComparables(open_, ui_));
    return {};
}

Status ReportRun::makeContentsAndIndex()
{
    auto toc = scratch(scratch_, "toc", "desc C(100), page N(5,0)", {});
    if (!toc) return toc.error();
    toc_ = keep(std::move(*toc));
    xbase::TagDef byPage;
    byPage.name = "pgno";
    byPage.keyExpr = "pgno";
    xbase::TagDef byText;
    byText.name = "desc";
    byText.keyExpr = "UPPER(desc)";
    auto indx = scratch(scratch_, "indx", "pgno N(5,0), desc C(100)", {byPage, byText});
    if (!indx) return indx.error();
    index_ = keep(std::move(*indx));
    return {};
}

const merge::Values &ReportRun::currentValues()
{
    if (!mergeValues_) {
        mergeContext_.totalPages = totalForMerge_;
        mergeValues_ = merge::collect(open_, mergeContext_);
        mergeValuesFor_ = totalForMerge_;
    } else if (mergeValuesFor_ != totalForMerge_) {
        merge::setTotalPages(*mergeValues_, totalForMerge_);
        mergeValuesFor_ = totalForMerge_;
    }
    return *mergeValues_;
}

Status ReportRun::addDocument(const QString &title, const char *textField)
{
    const QString body = store::onFirstRecord(customer_)
                             ? store::RecordReader(*customer_).text(textField).value_or({})
                             : QString();
    if (body.trimmed().isEmpty()) return {};
    auto t = scratch(scratch_, (std::string("doc_") + textField).c_str(),
                     "title C(85), body M, sig C(254), closing M", {});
    if (!t) return t.error();
    const bool signs = std::string_view(textField) == "uspap" || std::string_view(textField) == "cert";
    XB_TRY(store::RecordWriter(**t).text("sig", signs ? signature_ : QString()).append());
    Table *doc = keep(std::move(*t));
    // A signed document signs as letters are: the picture above the typed name and its line.
    const bool signedLayout =
        signs && !signature_.isEmpty() && fs::exists(reportsFolder_ / "document-signed.json");
    // Each is merged just before it is laid out, in both passes (the page total is known in the second).
    sections_.push_back(
        {title, signedLayout ? QStringLiteral("document-signed") : QStringLiteral("document"), doc,
         [this, doc, title, body, signedLayout] {
             const merge::Values &values = currentValues();
             unfilled_[title] = merge::unfilledCodes(title + QLatin1Char('\n') + body, values);
             // A client's page never shows a raw code; the preview keeps them, marked.
             auto merged = [&](const QString &t) {
                 return preview_ ? merge::mergeText(t, values) : merge::mergeForPrint(t, values);
             };
             (void)doc->go(1);
             const QString text = merged(body);
             if (!signedLayout) {
                 (void)store::RecordWriter(*doc).text("title", merged(title)).text("body", text).replace();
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
    return {};
}

Status ReportRun::addFrontMatter()
{
    if (wanted("use_title", DocumentPreview::Title)) XB_TRY(addTitlePage());
    if (!preview_ && flag("use_toc")) sections_.push_back({{}, QStringLiteral("toc"), toc_, {}});
    if (wanted("use_uspap", DocumentPreview::Transmittal))
        XB_TRY(addDocument(caption("ti_uspap", QStringLiteral("Letter of Transmittal")), "uspap"));
    if (wanted("use_uspap", DocumentPreview::Certification))
        XB_TRY(addDocument(caption("ti_cert", QStringLiteral("Certification")), "cert"));
    if (!preview_ && flag("p_addsig") && !trimmed(prefs_, "apprsig1").isEmpty())
        XB_TRY(addAdditionalAppraisers());
    if (wanted("use_cov_pg", DocumentPreview::Covers)) {
        XB_TRY(addDocument(customerText("scopet", QStringLiteral("Scope of Work")), "scope"));
        static const char *const kCovers[] = {"cover1", "cover2", "cover3", "cover4", "cover5"};
        for (int i = 1; i <= 5; ++i)
            XB_TRY(addDocument(customerText(("cover" + std::to_string(i) + "t").c_str(),
                                            QStringLiteral("Cover Document %1").arg(i)),
                               kCovers[i - 1]));
    }
    return {};
}

// The appraiser's rich text, merged (values escaped for RTF), no contents entry.
Status ReportRun::addTitlePage()
{
    const QByteArray stored = store::onFirstRecord(prefs_)
                                  ? store::RecordReader(*prefs_).bytes("titlepg").value_or({})
                                  : QByteArray();
    const QByteArray rtf = richtext::findRtf(stored);
    if (rtf.isEmpty()) {
        if (preview_)
            result_.problems << QStringLiteral(
                "There is no title page to preview.  Write one on the Title Page tab first.");
        return {};
    }
    auto t = scratch(scratch_, "titlesummary", "titlepg M", {});
    if (!t) return t.error();
    XB_TRY((*t)->append({}));
    Table *title = keep(std::move(*t));
    const QString source = store::decodeText(std::string_view(rtf.constData(), std::size_t(rtf.size())));
    sections_.push_back({{}, QStringLiteral("title"), title, [this, title, source] {
                             const merge::Values values = merge::forRtf(currentValues());
                             unfilled_[QStringLiteral("Title Page")] = merge::unfilledCodes(source, values);
                             (void)title->go(1);
                             (void)store::RecordWriter(*title)
                                 .text("titlepg", preview_ ? merge::mergeText(source, values)
                                                           : merge::mergeForPrint(source, values, true))
                                 .replace();
                         }});
    return {};
}

// The additional appraisers' names and signature pictures.
Status ReportRun::addAdditionalAppraisers()
{
    auto rows = copyRows(scratch_, "addsig", prefs_,
                         {"apprsig1", "apprsig2", "apprsig3", "sig1", "sig2", "sig3"}, {}, {});
    if (!rows) return rows.error();
    if (*rows) sections_.push_back({{}, QStringLiteral("additional-appraisers"), keep(std::move(*rows)), {}});
    return {};
}

Status ReportRun::addValueSummary()
{
    if (preview_ || !flag("use_valsum")) return {};
    const QString title = caption("ti_valsum", QStringLiteral("Value Summary"));
    if (!flag("use_chap")) {
        sections_.push_back({title, QStringLiteral("value_summary"), object_,
                             [this] { (void)object_->setOrder(objectOrder_); }});
        return {};
    }
    // By chapter: the objects in report order, each chapter together where it first appears.
    XB_TRY(object_->setOrder(objectOrder_));
    std::map<QString, qint64> firstSeen;
    XB_TRY(object_->goTop());
    while (!object_->eof()) {
        firstSeen.emplace(store::RecordReader(*object_).text("chapter").value_or({}).trimmed(),
                          qint64(firstSeen.size()));
        XB_TRY(object_->skip(1));
    }
    auto rows = copyRows(
        scratch_, "valsumchapter", object_,
        {"id", "id_own", "idxentry", "type", "chapter", "quantity", "value", "val1", "val2", "val3", "val4"},
        {}, [&firstSeen](Table &t) {
            return sortNumber(firstSeen[store::RecordReader(t).text("chapter").value_or({}).trimmed()]);
        });
    if (!rows) return rows.error();
    sections_.push_back({title, QStringLiteral("value_summary_chapter"), keep(std::move(*rows)), {}});
    return {};
}

Status ReportRun::addLevelSummaries()
{
    if (preview_) return {};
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
        if (!k.wanted) continue;
        // Without images, the category summary shows each category's subcategories when those are printed
        // too.
        const bool withSubcategories =
            std::string_view(k.key) == "category" && !o_.images && flag("print_sub") && flag("use_sub");
        auto t = summary(scratch_, k.cursor, *object_, k.key, withSubcategories ? "subcat" : nullptr);
        if (!t) return t.error();
        // The subcategory summary has no contents entry.
        const QString title = *k.titleField ? caption(k.titleField, QStringLiteral("Summary by ") + k.level)
                              : std::string_view(k.key) == "chapter"
                                  ? QStringLiteral("Summary Totals by ") + k.level
                                  : QString();
        sections_.push_back(
            {title,
             withSubcategories ? QStringLiteral("summary-by-category-sub") : QString::fromLatin1(k.layout),
             keep(std::move(*t)),
             {}});
    }
    return {};
}

Status ReportRun::addDetail()
{
    if (preview_ || !flag("print_det")) return {};
    const QString wanted = detailLayout(format_, o_.images, flag("p_newpage"));
    QString use = wanted;
    if (!fs::exists(reportsFolder_ / (wanted.toStdString() + ".json"))) {
        use = detailLayout(QString(), o_.images, flag("p_newpage"));
        result_.problems << QStringLiteral(
                                "The report layout %1 is not in the report layouts folder; %2 was used "
                                "for the object detail.")
                                .arg(wanted, use);
    }
    const QString title = caption("ti_det", QStringLiteral("Appraisal Detail"));
    if (!o_.groupingsOrder || !own_ || flag("use_sort")) {
        detailSection_ = sections_.size();
        sections_.push_back({title, use, object_, [this] { (void)object_->setOrder(objectOrder_); }});
        return {};
    }
    // Own numbers in groupings order: chapter, category, subcategory (the levels in use), then the number.
    XB_TRY(object_->setOrder(objectOrder_));
    auto rows = copyRows(scratch_, "detail", object_, {}, {}, [this](Table &t) {
        store::RecordReader r(t);
        QString key;
        for (const auto &[level, field] : std::vector<std::pair<const char *, const char *>>{
                 {"use_chap", "chapter"}, {"use_cat", "category"}, {"use_sub", "subcat"}})
            if (flag(level))
                key += r.text(field).value_or({}).trimmed().toUpper().leftJustified(60, QLatin1Char(' '));
        return key + r.text("id_own").value_or({}).trimmed().toUpper();
    });
    if (!rows) return rows.error();
    detail_ = keep(std::move(*rows));
    detailSection_ = sections_.size();
    sections_.push_back({title, use, detail_, {}});
    return {};
}

Status ReportRun::addListing(bool on, const char *table, const char *scratchName,
                             const std::vector<std::string> &fields, std::function<bool(Table &)> keepRow,
                             std::function<QString(Table &)> key, const QString &title, const QString &layout)
{
    if (!on || preview_) return {};
    auto rows =
        copyRows(scratch_, scratchName, open_.table(table), fields, std::move(keepRow), std::move(key));
    if (!rows) return rows.error();
    if (!*rows || (*rows)->recordCount() == 0) return {};  // a section without data is left out
    sections_.push_back({title, layout, keep(std::move(*rows)), {}});
    return {};
}

// The older comparable slots some objects still carry: one list of their own.
Status ReportRun::addOlderComparables()
{
    if (!flag("print_com") || preview_) return {};
    const auto older = objects::olderComparables(*object_, own_);
    if (older.empty()) return {};
    auto t = objects::comparableRows(scratch_, "comparableselect");
    if (!t) return t.error();
    for (const objects::LibraryEntry &c : older) XB_TRY(objects::appendComparableRow(**t, c));
    XB_TRY((*t)->goTop());
    sections_.push_back({caption("ti_com", QStringLiteral("Comparables")),
                         o_.images ? QStringLiteral("comparables-image") : QStringLiteral("comparables"),
                         keep(std::move(*t)),
                         {}});
    return {};
}

Status ReportRun::addListings()
{
    // Formats E, F and G with images print comparables and sets inside the detail.
    const bool insideDetail = o_.images && (format_ == QLatin1String("Use Report Format E") ||
                                            format_ == QLatin1String("Use Report Format F") ||
                                            format_ == QLatin1String("Use Report Format G"));
    XB_TRY(addListing(
        flag("print_com") && !insideDetail, "comparable", "comparablereport",
        {"serialno", "id", "id_own", "order", "name", "desc", "valuetype", "value", "date", "image",
         "sort_key"},
        [](Table &t) { return store::RecordReader(t).logical("print").value_or(false); },
        [this](Table &t) {
            return objectKey(t, "id", "id_own") +
                   sortNumber(store::RecordReader(t).integer("order").value_or(0));
        },
        caption("ti_com", QStringLiteral("Comparables")),
        o_.images ? QStringLiteral("comparables-image") : QStringLiteral("comparables")));
    XB_TRY(addOlderComparables());
    XB_TRY(addListing(
        flag("p_set") && !insideDetail, "objectset", "setreport",
        {"serialno", "id", "own_id", "desc", "quantity", "priceeach"}, {},
        [this](Table &t) { return objectKey(t, "id", "own_id") + sortNumber(t.recno()); },
        caption("ti_set", QStringLiteral("Set Details")), QStringLiteral("setdetail")));
    auto imageKey = [this](Table &t) {
        store::RecordReader r(t);
        if (own_) return r.text("obj_link_o").value_or({}).toUpper() + sortNumber(t.recno());
        return (r.isNull("obj_link").value_or(true) ? QStringLiteral("~")
                                                    : sortNumber(r.integer("obj_link").value_or(0))) +
               sortNumber(t.recno());
    };
    const std::vector<std::string> imageFields = {"id",       "image_loc",  "caption",
                                                  "obj_link", "obj_linksn", "obj_link_o"};
    // The more-images layout of the format; nine to a page when asked.
    const bool nine = flag("p_images_f");
    QString imagesLayout = nine ? QStringLiteral("image-summary1") : QStringLiteral("image-summary");
    if (format_ == QLatin1String("Vehicle Appraisal"))
        imagesLayout = !o_.images && nine ? QStringLiteral("vehicle-image-summary9")
                                          : QStringLiteral("vehicle-image-summary");
    else if (format_ == QLatin1String("Aircraft Appraisal"))
        imagesLayout =
            nine ? QStringLiteral("aircraft-image-summary9") : QStringLiteral("aircraft-image-summary");
    XB_TRY(addListing(flag("p_images"), "appraisalimages", "imagereport", imageFields, {}, imageKey,
                      caption("ti_img", QStringLiteral("Additional Images")), imagesLayout));
    XB_TRY(addListing(flag("p_addimg"), "addendumimages", "addendumimagereport", imageFields, {}, imageKey,
                      caption("ti_addimg", QStringLiteral("Addendum Images")),
                      QStringLiteral("addendum-images")));
    XB_TRY(addListing(
        flag("p_gloss"), "glossary", "glossaryreport", {"type", "term", "define"}, {},
        [](Table &t) {
            store::RecordReader r(t);
            return r.text("type").value_or({}).toUpper() + QChar(1) + r.text("term").value_or({}).toUpper();
        },
        caption("ti_glo", QStringLiteral("Glossary")), QStringLiteral("glossary")));
    XB_TRY(addListing(
        flag("p_maker"), "maker", "makerreport", {"maker", "term", "define", "date", "image"}, {},
        [](Table &t) { return store::RecordReader(t).text("term").value_or({}).toUpper(); },
        caption("ti_maker", QStringLiteral("Artist/Maker")), QStringLiteral("maker")));
    return {};
}

Status ReportRun::addAddendaAndIndex()
{
    if (wanted("p_addendum", DocumentPreview::Addenda)) {
        // In the order of their order numbers; equal numbers keep this order.
        std::vector<std::pair<qint64, const merge::AddendumDocument *>> ordered;
        for (const merge::AddendumDocument &a : merge::addendumDocuments())
            ordered.emplace_back(store::onFirstRecord(customer_)
                                     ? store::RecordReader(*customer_).integer(a.order).value_or(0)
                                     : 0,
                                 &a);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto &x, const auto &y) { return x.first < y.first; });
        for (const auto &[order, a] : ordered)
            XB_TRY(addDocument(customerText(a->title, QString::fromLatin1(a->fallback)), a->text));
    }
    if (!preview_ && flag("p_index")) {
        Table *index = index_;
        const bool alphabetical = flag("indx_ord");
        sections_.push_back(
            {caption("ti_index", QStringLiteral("Index")), QStringLiteral("index"), index,
             [index, alphabetical] { (void)index->setOrder(alphabetical ? "desc" : "pgno"); }});
    }
    return {};
}

Status ReportRun::chainLayouts()
{
    for (const Section &s : sections_) {
        auto layout = loadLayout(reportsFolder_, s.layout);
        if (!layout) {
            result_.problems << QString::fromStdString(layout.error().message);
            continue;
        }
        ChainEntry entry{*layout, s.table, s.prepare, true, false};
        entry.bookmark = s.caption.isEmpty() ? sectionMark(s) : s.caption;
        if (&s - sections_.data() == std::ptrdiff_t(detailSection_))
            entry.recordMarks = objectBookmarks(open_);
        else
            entry.recordMarks = libraryBookmarks(s.layout);
        chain_.push_back(std::move(entry));
        inChain_.push_back(&s);
    }
    // The table of contents has its rows from the start, so both passes paginate alike.
    for (const Section *s : inChain_)
        if (!s->caption.isEmpty())
            XB_TRY(store::RecordWriter(*toc_).text("desc", s->caption).number("page", 0).append());
    return {};
}

void ReportRun::setValues()
{
    setCommonValues(runner_, open_, o_.date.isValid() ? o_.date : QDate::currentDate());
    runner_.setValue("_ti_toc", text(QStringLiteral("Table of Contents")));
    runner_.setValue("_ti_valsum", text(caption("ti_valsum", QStringLiteral("Value Summary"))));
    runner_.setValue("_ti_det", text(caption("ti_det", QStringLiteral("Appraisal Detail"))));
    runner_.setValue("_ti_index", text(caption("ti_index", QStringLiteral("Index"))));
    runner_.setValue("_ti_cha",
                     text(QStringLiteral("Summary Totals by ") + label("chap", QStringLiteral("Chapter"))));
    runner_.setValue("_ti_sum", text(caption("ti_sum", QStringLiteral("Summary by ") +
                                                           label("cat", QStringLiteral("Category")))));
    runner_.setValue("_ti_scat",
                     text(QStringLiteral("Summary by ") + label("scat", QStringLiteral("Subcategory"))));
    runner_.setValue("_ti_glo", text(caption("ti_glo", QStringLiteral("Glossary"))));
    runner_.setValue("_ti_maker", text(caption("ti_maker", QStringLiteral("Artist/Maker"))));
    runner_.setValue("_ti_com", text(caption("ti_com", QStringLiteral("Comparables"))));
    runner_.setValue("_ti_set", text(caption("ti_set", QStringLiteral("Set Details"))));
    runner_.setValue("_ti_img", text(caption("ti_img", QStringLiteral("Additional Images"))));
    runner_.setValue("_ti_addimg", text(caption("ti_addimg", QStringLiteral("Addendum Images"))));
    qint64 count = 0, quantity = 0;
    if (object_->goTop()) {
        while (!object_->eof()) {
            ++count;
            quantity += store::RecordReader(*object_).integer("quantity").value_or(0);
            if (!object_->skip(1)) break;
        }
    }
    runner_.setValue("_numberofobjects", Value::number(double(count)));
    runner_.setValue("_quantityofobjects", Value::number(double(quantity)));
}

Status ReportRun::paginate()
{
    // Each printed object adds its index entry on the page it is printed.
    runner_.onCommand([this](const QString &command, int page) {
        Table *printed = detail_ ? detail_ : object_;
        if (command != QLatin1String("indexupdate") || printed->eof()) return;
        store::RecordReader r(*printed);
        QString entry = r.text("idxentry").value_or({}).trimmed();
        if (entry.isEmpty()) entry = r.text("type").value_or({}).simplified().left(100);
        (void)store::RecordWriter(*index_).number("pgno", page).text("desc", entry).append();
    });
    const int first = o_.startPages + 1;
    auto pass = [&](int total, bool counting) -> Result<Document> {
        XB_TRY(index_->zap());
        runner_.setValue("_grandtotal", Value::number(total));
        runner_.setValue("_totalreportpages", Value::number(total));
        return counting ? runner_.count(chain_, first) : runner_.run(chain_, first, total);
    };
    // A preview marks the codes that have nothing to print, in plain and rich text alike.
    if (preview_) runner_.setMarkedCodes(merge::codesWithNothingToPrint(currentValues()));
    ui_.status(QStringLiteral("Creating all the report sections so we can get a total page count..."));
    // Both passes wrap the same texts alike: the second takes the first's lines.
    runner_.keepLaidLines(true);
    struct Drop {
        Runner &r;
        ~Drop() { r.keepLaidLines(false); }
    } drop{runner_};
    auto counted = pass(0, true);
    if (!counted) return counted.error();
    const int last = counted->pages.empty() ? o_.startPages : counted->pages.back().number;
    const int total = last + o_.endPages;

    // The table of contents gets the pages where its sections start.
    std::uint32_t row = 1;
    for (std::size_t i = 0; i < inChain_.size(); ++i) {
        if (inChain_[i]->caption.isEmpty()) continue;
        const int start = i < counted->entryStarts.size() ? counted->entryStarts[i] : 0;
        XB_TRY(toc_->go(row++));
        XB_TRY(store::RecordWriter(*toc_).number("page", start).replace());
        result_.contents.emplace_back(inChain_[i]->caption, start);
    }
    totalForMerge_ = total;
    ui_.status(QStringLiteral("Got the total page count, will now create the report preview..."));
    auto doc = pass(total, false);
    if (!doc) return doc.error();
    linkContentsAndIndex(*doc);
    result_.document = std::move(*doc);
    result_.totalPages = total;
    result_.problems << runner_.problems();
    return {};
}

QString ReportRun::sectionMark(const Section &s)
{
    if (s.layout == QLatin1String("title")) return QStringLiteral("Title Page");
    if (s.layout == QLatin1String("toc")) return QStringLiteral("Table of Contents");
    if (s.layout == QLatin1String("additional-appraisers")) return QStringLiteral("Additional Appraisers");
    return {};
}

void ReportRun::linkContentsAndIndex(Document &doc) const
{
    auto pagesOf = [&](const QString &layout) -> std::pair<int, int> {
        for (std::size_t i = 0; i < inChain_.size() && i < doc.entryPages.size(); ++i) {
            if (inChain_[i]->layout != layout) continue;
            const int end = i + 1 < doc.entryPages.size() ? doc.entryPages[i + 1] : int(doc.pages.size());
            return {doc.entryPages[i], std::max(doc.entryPages[i] + 1, end)};
        }
        return {0, 0};
    };
    // The contents: each section's line, across the page to its number.
    std::map<QString, int> starts;
    for (std::size_t i = 0; i < inChain_.size() && i < doc.entryPages.size(); ++i)
        if (!inChain_[i]->caption.isEmpty())
            starts.emplace(inChain_[i]->caption.trimmed(), doc.entryPages[i]);
    const auto [tocFrom, tocTo] = pagesOf(QStringLiteral("toc"));
    for (int p = tocFrom; p < tocTo && p < int(doc.pages.size()); ++p)
        for (const PageItem &it : doc.pages[std::size_t(p)].items) {
            if (it.kind != PageItem::Kind::Text) continue;
            auto found = starts.find(it.text.trimmed());
            if (found == starts.end()) continue;
            PageLink l;
            l.page = p;
            l.rect = QRectF(it.rect.left(), it.rect.top(), doc.pageSize.width() - 2 * it.rect.left(),
                            it.rect.height());
            l.target = found->second;
            doc.links.push_back(l);
        }
    // The index: every page number it prints, to the first page of that number.
    const int first = doc.pages.empty() ? 0 : doc.pages.front().number;
    std::map<int, int> pageOf;
    for (std::size_t i = 0; i < doc.pages.size(); ++i) pageOf.emplace(doc.pages[i].number, int(i));
    const auto [indexFrom, indexTo] = pagesOf(QStringLiteral("index"));
    for (int p = indexFrom; p < indexTo && p < int(doc.pages.size()); ++p)
        for (const PageItem &it : doc.pages[std::size_t(p)].items) {
            if (it.kind != PageItem::Kind::Text) continue;
            bool number = false;
            const int n = it.text.trimmed().toInt(&number);
            if (!number || n < first) continue;
            const auto found = pageOf.find(n);
            if (found == pageOf.end() || found->second == p) continue;
            const int target = found->second;
            PageLink l;
            l.page = p;
            l.rect = it.rect;
            l.target = target;
            doc.links.push_back(l);
        }
}

void ReportRun::describePdf()
{
    const merge::Values &values = currentValues();
    auto code = [&](const char *c) {
        auto it = values.byCode.find(QString::fromLatin1(c));
        return it == values.byCode.end() ? QString() : it->second.simplified();
    };
    PdfInfo &info = result_.pdf;
    const QString client = code("<fullname>");
    const QString id = appraisals::appraisalId(open_).trimmed();
    info.title = QStringLiteral("Appraisal Report");
    if (!client.isEmpty()) info.title += QStringLiteral(" — ") + client;
    if (!id.isEmpty()) info.title += QStringLiteral(" — ") + id;
    info.author = code("<appraisername>");
    QStringList subject;
    if (const QString purpose = code("<purposeofappraisal>"); !purpose.isEmpty()) subject << purpose;
    if (const QString use = code("<intendeduse>"); !use.isEmpty()) subject << use;
    info.subject = subject.join(QStringLiteral("; "));
    const QDate date = o_.date.isValid() ? o_.date : QDate::currentDate();
    info.created = QDateTime(date, QTime::currentTime());
}

void ReportRun::collectWarnings()
{
    if (!preview_) result_.warnings = signingWarnings(open_, mergeContext_.multiUser);
    for (const auto &[title, codes] : unfilled_) {
        if (codes.empty()) continue;
        QStringList named;
        for (const merge::Unfilled &u : codes)
            if (!u.switchedOff) named << merge::describe(u);  // a value not in use prints nothing by choice
        if (!named.isEmpty())
            result_.warnings
                << QStringLiteral("%1: nothing prints for %2.").arg(title, named.join(QStringLiteral(", ")));
    }
}

}  // namespace

Result<ReportResult> runAppraisalReport(appraisals::OpenAppraisal &open, const fs::path &reportsFolder,
                                        const ReportOptions &o, platform::Ui &ui)
{
    ReportRun run(open, reportsFolder, o, ui);
    return run.run();
}

}  // namespace reports
