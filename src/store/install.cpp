#include "store/install.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/layouts.h"
#include "store/money.h"
#include "store/password.h"
#include "store/record.h"
#include "store/starter.h"

// The trade word list and the pictures an installation starts with are
// resources of this library: registered before their first use.
static void initTradeWordResources()
{
    Q_INIT_RESOURCE(tradewords);
}
static void initPictureResources()
{
    Q_INIT_RESOURCE(pictures);
}

namespace store {

namespace fs = std::filesystem;
using xbase::OpenMode;
using xbase::Status;
using xbase::Table;

namespace {

// The Sample appraisal's title page, as the title-page editor writes it.
const QByteArray kSampleTitlePage =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
    "{\\fonttbl{\\f0\\fnil\\fcharset0 Times New Roman;}}\n"
    "{\\colortbl ;\\red31\\green56\\blue100;\\red90\\green90\\blue90;}\n"
    "\\pard\\qc\\sb2880\\sa120 {\\f0\\fs56\\b\\cf1 APPRAISAL REPORT}\\par\n"
    "\\pard\\qc\\sa1440 {\\f0\\fs32\\i\\cf2 of Personal Property}\\par\n"
    "\\pard\\qc\\sa120 {\\f0\\fs24\\cf2 Prepared for}\\par\n"
    "\\pard\\qc {\\f0\\fs36\\b <fullname>}\\par\n"
    "\\pard\\qc {\\f0\\fs24 <address1>}\\par\n"
    "\\pard\\qc\\sa1440 {\\f0\\fs24 <city>, <state> <zip>}\\par\n"
    "\\pard\\qc {\\f0\\fs24 <valuationtype>}\\par\n"
    "\\pard\\qc\\sa1440 {\\f0\\fs24 Effective date: <effectivedate>}\\par\n"
    "\\pard\\qc\\sa120 {\\f0\\fs24\\cf2 Prepared by}\\par\n"
    "\\pard\\qc {\\f0\\fs28\\b <appraisername>}\\par\n"
    "\\pard\\qc {\\f0\\fs24 <appraisertitle>}\\par\n"
    "\\pard\\qc {\\f0\\fs24 <appraisercompany>}\\par\n"
    "}\n";

// The Sample's folder and what every step of making it needs.
struct SampleFolder {
    fs::path dir;
    QString folder;  // the folder with a trailing separator, where its pictures are made
    QString appId;
    QDate today;
    xbase::Result<std::unique_ptr<Table>> open(const char *name) const
    {
        return Table::open(dir / (std::string(name) + ".dbf"), OpenMode::Exclusive);
    }
};

struct Installer {
    fs::path root;
    InstallReport report;

    // Paths in the report are relative to the root and use forward slashes on every platform, such
    // as sharedfiles/company.dbf.
    std::string relative(const fs::path &p) const { return fs::relative(p, root).generic_string(); }

    void noteCreated(const fs::path &p) { report.created.push_back(relative(p)); }

    Status makeFolder(const fs::path &p)
    {
        // A folder already there counts as success without entering the report. Both calls take an
        // error code, so a failure becomes a Status and not an exception; create_directories also
        // makes missing parents.
        std::error_code ec;
        if (fs::is_directory(p, ec)) return {};
        fs::create_directories(p, ec);
        if (ec) return xbase::makeError(xbase::Err::WriteFailed, p.string() + ": " + ec.message());
        noteCreated(p);
        return {};
    }

    Status copyTable(const fs::path &from, const fs::path &to, const std::string &name, bool overwrite)
    {
        // Table, memo file and index are copied one by one, and those missing in the source are
        // left out by tableFiles. Without overwrite the test is made for each file, so an existing
        // one keeps its content while its absent companions are filled in.
        for (const auto &src : tableFiles(from, name)) {
            const fs::path dst = to / src.filename();
            std::error_code ec;
            if (!overwrite && fs::exists(dst, ec)) continue;
            fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
            if (ec) return xbase::makeError(xbase::Err::WriteFailed, dst.string() + ": " + ec.message());
            noteCreated(dst);
        }
        return {};
    }

    Status templates()
    {
        const fs::path dir = root / "default";
        XB_TRY(makeFolder(dir));
        std::error_code fec;
        const bool fresh = !fs::exists(tablePath(dir, "preferences"), fec);
        for (const auto &def : catalogue()) {
            if (def.home != Home::Appraisal && def.home != Home::SharedAndTemplate &&
                def.home != Home::TemplateOnly)
                continue;
            std::error_code ec;
            if (fs::exists(tablePath(dir, def.name), ec)) continue;
            XB_TRY(createTable(def, dir));
            if (def.name == "master_structure") XB_TRY(fillMasterStructure(dir));
            for (const auto &f : tableFiles(dir, def.name)) noteCreated(f);
            report.templates = true;
        }
        // A new installation's template starts with lists, documents and report settings.
        if (fresh) XB_TRY(fillTemplate(dir));
        return {};
    }

    // The expected structure of every table, one row per field, from the catalogue.
    Status fillMasterStructure(const fs::path &dir)
    {
        auto t = Table::open(tablePath(dir, "master_structure"), OpenMode::Exclusive);
        if (!t) return t.error();
        // This runs over the whole catalogue, not just the tables with a template, and includes
        // the fields of master_structure itself. A table with 10 fields gives 10 rows, in
        // catalogue order.
        for (const auto &def : catalogue()) {
            const bool shared = def.home == Home::Shared || def.home == Home::SharedAndTemplate;
            for (const auto &f : def.fields)
                XB_TRY(RecordWriter(**t)
                           .text("table_name", QString::fromStdString(def.name))
                           .text("field_name", QString::fromStdString(f.name).toLower())
                           .text("field_type", QString(QChar(static_cast<char>(f.type))))
                           .number("field_len", f.length)
                           .number("field_dec", f.decimals)
                           .number("autoinc_st", f.autoinc ? f.autoincStep : 0)
                           .logical("shared", shared)
                           .append());
        }
        return (*t)->sync();
    }

    // A picture the installation starts with (the placeholders shown where a
    // picture file is missing, the Sample's pictures): the program's own of
    // that name copied into the folder, never replacing one that is there.
    Status picture(const fs::path &folder, const QString &name)
    {
        const fs::path path = folder / name.toStdString();
        std::error_code ec;
        if (fs::exists(path, ec)) return {};
        initPictureResources();
        QFile from(QStringLiteral(":/install/") + name);
        QSaveFile to(QString::fromStdString(path.string()));
        if (!from.open(QIODevice::ReadOnly))
            return xbase::makeError(xbase::Err::ReadFailed, name.toStdString());
        if (!to.open(QIODevice::WriteOnly) || to.write(from.readAll()) != from.size() || !to.commit())
            return xbase::makeError(xbase::Err::WriteFailed, path.string());
        noteCreated(path);
        return {};
    }

    Status shared()
    {
        const fs::path dir = root / "sharedfiles";
        XB_TRY(makeFolder(dir));
        std::error_code ec;
        // An installation's shared data are never replaced, whatever else is missing.
        if (fs::exists(dir / "company.dbf", ec)) return {};
        report.shared = true;
        for (const auto &def : catalogue()) {
            if (def.home == Home::SharedAndTemplate) {
                XB_TRY(copyTable(root / "default", dir, def.name, false));
            } else if (def.home == Home::Shared && !fs::exists(tablePath(dir, def.name), ec)) {
                XB_TRY(createTable(def, dir));
                for (const auto &f : tableFiles(dir, def.name)) noteCreated(f);
            }
        }
        // Placeholder pictures shown where a picture file is missing, and the Sample's signature.
        for (const char *name : {"imagemissing.jpg", "sigmissing.jpg", "bannermissing.jpg", "samplesig.jpg"})
            XB_TRY(picture(dir, QString::fromLatin1(name)));
        return companyRecord(dir);
    }

    Status companyRecord(const fs::path &dir)
    {
        auto company = Table::open(dir / "company.dbf", OpenMode::Exclusive);
        if (!company) return company.error();
        // A record that came with the table is kept; the defaults go into an empty table alone, so
        // the program finds a record here from the first start.
        if ((*company)->recordCount() == 0) {
            // Who the appraiser is, the user says: no example person signs a
            // real report (the Sample appraisal keeps its own example people).
            XB_TRY(RecordWriter(**company)
                       .logical("backuprem", true)
                       .logical("pic_copy", true)
                       .logical("img_prmpt", true)
                       .logical("first_time", true)
                       .text("search_web", QStringLiteral("Google"))
                       .date("update", QDate::currentDate())
                       .integer("wstate", 2)
                       .append());
        }
        XB_TRY((*company)->sync());
        // The appraisers' list starts empty too: the user adds the office's own.
        return {};
    }

    // The Sample appraisal, made once: its folder from the templates, then each step.
    Status sample();
    Status sampleClient(const SampleFolder &s);
    Status samplePreferences(const SampleFolder &s);
    Status sampleLabels(const SampleFolder &s);
    Status sampleObjects(const SampleFolder &s);
    Status sampleComparables(const SampleFolder &s);
    Status samplePictures(const SampleFolder &s);
    Status sampleLists(const SampleFolder &s);
    Status sampleRegister(const SampleFolder &s);
};

// ---------------------------------------------------------------- the Sample appraisal

struct SampleObject {
    const char *chapter, *category, *subcat, *title, *description, *maker, *date, *material, *measure,
        *condition;
    const char *value;  // primary value
    int quantity;
    const char *valueEach;  // when the value is quantity x value each
};

const SampleObject kObjects[] = {
    {"Fine Art", "Paintings", "Oil on Canvas", "Harbor at Dusk",
     "Harbor view at dusk with moored sailing vessels, a lighthouse on the far point and figures on the "
     "quay. "
     "Warm palette, loose brushwork in the sky, tight detail in the rigging.",
     "Thomas Whitcombe (attributed)", "c. 1850", "Oil on canvas", "24 x 36 in. (sight)",
     "Relined; minor inpainting in the sky, lower left; varnish even.", "12500", 1, nullptr},
    {"Fine Art", "Paintings", "Watercolor", "Spring Garden",
     "Garden path bordered by tulips and flowering fruit trees; signed and dated lower right.",
     "Eleanor Hart", "1924", "Watercolor on paper", "14 x 20 in. (sight)", "Light toning; no foxing.", "1800",
     1, nullptr},
    {"Fine Art", "Prints", "Etching", "Cathedral Steps",
     "Etching of a cathedral portal with figures on the steps; pencil signed, numbered 12/50.", "J. Pennell",
     "1910", "Etching on laid paper", "10 x 8 in. (plate)", "Good impression; margins full.", "650", 1,
     nullptr},
    {"Silver", "Hollowware", "Bowls", "Revere Bowl",
     "Sterling silver footed bowl in the Revere pattern, plain polished body with everted rim.", "Gorham",
     "1915", "Sterling silver, 18.4 troy oz.", "9 in. diameter",
     "Light surface scratches consistent with use.", "920", 1, nullptr},
    {"Silver", "Hollowware", "Tea Services", "Five-Piece Tea and Coffee Service",
     "Sterling silver service of teapot, coffeepot, creamer, covered sugar and waste bowl; fluted bodies, "
     "ebonized "
     "handles. Valued as a set from its components.",
     "Reed & Barton", "c. 1930", "Sterling silver", "Coffeepot 10 in. high", "Minor dents to the waste bowl.",
     "0", 1, nullptr},
    {"Silver", "Flatware", "Sterling", "Chantilly Flatware Service for Twelve",
     "Sterling silver flatware in the Chantilly pattern: twelve place settings of five pieces and eight "
     "serving pieces, "
     "in a fitted chest.",
     "Gorham", "20th century", "Sterling silver", "68 pieces", "Excellent.", "4200", 1, nullptr},
    {"Furniture", "Case Pieces", "Chests", "Chippendale Chest of Drawers",
     "Mahogany chest with four graduated drawers, molded top, ogee bracket feet and original brasses.", "",
     "c. 1780", "Mahogany, secondary woods pine and poplar", "34 x 38 x 20 in.",
     "Old finish; one foot restored; brasses original.", "8500", 1, nullptr},
    {"Furniture", "Seating", "Chairs", "Pair of Windsor Side Chairs",
     "Bow-back Windsor side chairs with seven spindles, saddle seats and turned legs joined by an "
     "H-stretcher.",
     "", "c. 1800", "Ash, pine and maple", "37 in. high", "Later paint; sound.", "2200", 2, "1100"},
    {"Jewelry", "Rings", "Diamond", "Platinum Diamond Solitaire Ring",
     "Platinum ring set with a round brilliant-cut diamond of about 1.52 ct, G color, VS2 clarity, in a "
     "six-prong head.",
     "", "Contemporary", "Platinum, diamond", "Size 6", "Excellent.", "14000", 1, nullptr},
    {"Jewelry", "Watches", "Pocket Watches", "Gold Pocket Watch",
     "18k gold open-face pocket watch, 17 jewels, white enamel dial with Roman numerals and subsidiary "
     "seconds.",
     "Waltham", "1899", "18k gold", "50 mm case", "Running; crystal replaced.", "2300", 1, nullptr},
    {"Fine Art", "Paintings", "Oil on Canvas", "Portrait of a Lady",
     "Half-length portrait of a lady in a black dress with lace collar, against a dark ground.",
     "American School", "c. 1840", "Oil on canvas", "30 x 25 in.", "Craquelure throughout; stable.", "5400",
     1, nullptr},
    {"Furniture", "Seating", "Chairs", "Victorian Walnut Armchair",
     "Carved walnut armchair with crest rail of fruit and leaves, upholstered seat and back.", "", "c. 1870",
     "Walnut, upholstery", "40 in. high", "Later upholstery; minor losses to carving.", "750", 1, nullptr},
};

Status Installer::sample()
{
    const fs::path dir = root / "sample";
    std::error_code ec;
    if (fs::exists(dir / "object.dbf", ec)) return {};
    report.sample = true;
    XB_TRY(makeFolder(dir));
    for (const auto &def : catalogue())
        if (def.home == Home::Appraisal && def.name != "transfer")
            XB_TRY(copyTable(root / "default", dir, def.name, true));
    const SampleFolder s{dir, QString::fromStdString(dir.string()) + QLatin1Char('/'),
                         QStringLiteral("Sample"), QDate::currentDate()};
    XB_TRY(sampleClient(s));
    XB_TRY(samplePreferences(s));
    XB_TRY(sampleLabels(s));
    XB_TRY(sampleObjects(s));
    XB_TRY(sampleComparables(s));
    XB_TRY(samplePictures(s));
    XB_TRY(sampleLists(s));
    return sampleRegister(s);
}

// The Sample's client: Mrs. Ellison, her assignment and her documents.
Status Installer::sampleClient(const SampleFolder &s)
{
    const QString &appId = s.appId;
    const QDate &today = s.today;
    auto open = [&s](const char *table) { return s.open(table); };
    {
        auto t = open("customer");
        if (!t) return t.error();
        XB_TRY((*t)->zap());  // the Sample's own client, not the template's starter record
        XB_TRY(
            RecordWriter(**t)
                .text("customerid", appId)
                .text("conttitle", QStringLiteral("Mrs."))
                .text("firstname", QStringLiteral("Margaret"))
                .text("lastname", QStringLiteral("Ellison"))
                .text("address1", QStringLiteral("42 Linden Avenue"))
                .text("city", QStringLiteral("Springfield"))
                .text("state", QStringLiteral("IL"))
                .text("zip", QStringLiteral("62704"))
                .text("country", QStringLiteral("USA"))
                .text("phone1", QStringLiteral("(217) 555-0142"))
                .text("email", QStringLiteral("m.ellison@example.com"))
                .text("note", QStringLiteral(
                                  "Client asked for the silver and the chest to be photographed in place."))
                .date("datestart", today.addDays(-14))
                .date("eff_date", today.addDays(-7))
                .date("insp_date", today.addDays(-7))
                .logical("draftmode", true)
                .money("fee", Money::fromCents(85000))
                .money("rate", Money::fromCents(17500))
                .text("capp_use", QStringLiteral("Insurance"))
                .text("cpurp", QStringLiteral("To estimate replacement value for insurance scheduling"))
                .text("cint_use", QStringLiteral("Scheduling of personal property on a homeowner's policy"))
                .text("cint_usr", QStringLiteral("The client and her insurance carrier."))
                .text("cpremise", QStringLiteral("Replacement Value"))
                .text("cprop_type",
                      QStringLiteral("Household contents: fine art, silver, furniture, jewelry"))
                .text("cprop_name", QStringLiteral("Ellison residence"))
                .text("cprop_add", QStringLiteral("42 Linden Avenue"))
                .text("cprop_city", QStringLiteral("Springfield"))
                .text("cprop_st", QStringLiteral("IL"))
                .text("cprop_zip", QStringLiteral("62704"))
                .text("m_ocond",
                      QStringLiteral("The property is well kept; condition is noted object by object."))
                .text("cover1t", QStringLiteral("Cover Letter"))
                .text(
                    "cover1",
                    QStringLiteral(
                        "<currentdate>\n\n<fullname>\n<address1>\n<city>, <state> <zip>\n\nDear "
                        "<firstname>,\n\n"
                        "Enclosed is the appraisal of the <numberofobjects> objects inspected on "
                        "<inspectiondate>, valued as of <effectivedate>. The total value is <totalvalue>.\n\n"
                        "Sincerely,\n\n<appraisername>\n<appraisertitle>\n<appraisercompany>"))
                .text("uspap",
                      QStringLiteral(
                          "This letter transmits the appraisal prepared for <fullname> of the personal "
                          "property at <address1>, <city>, <state>."))
                .text("cert",
                      QStringLiteral(
                          "I certify that, to the best of my knowledge and belief, the statements of fact "
                          "contained in this report are true and correct.\n\n<appraisername>"))
                .text("scopet", QStringLiteral("Scope of Work"))
                .text("scope",
                      QStringLiteral(
                          "Each object was inspected, measured and photographed; values were researched "
                          "in the appropriate replacement market."))
                .text("limitt", QStringLiteral("Limiting Conditions"))
                .text("limit",
                      QStringLiteral("This appraisal is valid only for the stated purpose and date."))
                .append());
    }
    return {};
}

// The Sample's settings: groupings, values, report sections, its title page.
Status Installer::samplePreferences(const SampleFolder &s)
{
    const QString &folder = s.folder;
    auto open = [&s](const char *table) { return s.open(table); };
    {
        auto t = open("preferences");
        if (!t) return t.error();
        XB_TRY((*t)->zap());
        XB_TRY(RecordWriter(**t)
                   .logical("use_chap", true)
                   .logical("use_cat", true)
                   .logical("use_sub", true)
                   .number("nextobjno", 13)
                   .number("nextserial", 13)
                   .text("img_loc", folder)
                   .text("appr_type", QStringLiteral("Replacement Value"))
                   .text("val1", QStringLiteral("Fair Market Value"))
                   .logical("use_val", true)
                   .logical("calc_val", true)
                   .text("appraiser", QStringLiteral("Pat Example"))
                   .text("report_f", QStringLiteral("Use Report Format A"))
                   .text("rep_font", QStringLiteral("Times New Roman"))
                   .text("col2", QStringLiteral("title"))
                   .logical("use_title", true)
                   .logical("use_toc", true)
                   .logical("use_cov_pg", true)
                   .logical("use_uspap", true)
                   .logical("use_valsum", true)
                   .logical("print_det", true)
                   .logical("use_summ", true)
                   .logical("p_set", true)
                   .logical("print_com", true)
                   .logical("p_images", true)
                   .logical("p_index", true)
                   .logical("p_addendum", true)
                   .logical("p_qty", true)
                   .logical("p_values", true)
                   .text("ti_cert", QStringLiteral("Certification"))
                   .text("rep_title", QStringLiteral("Appraisal Report"))
                   .bytes("titlepg", kSampleTitlePage)
                   .append());
    }
    return {};
}

// The Sample's captions: the built-in names.
Status Installer::sampleLabels(const SampleFolder &s)
{
    auto open = [&s](const char *table) { return s.open(table); };
    {
        auto t = open("labels");
        if (!t) return t.error();
        XB_TRY(RecordWriter(**t).append());  // empty captions: the built-in names
    }
    return {};
}

// The Sample's objects with their pictures, and the tea service valued from its set lines.
Status Installer::sampleObjects(const SampleFolder &s)
{
    const QString &folder = s.folder;
    const QString &appId = s.appId;
    auto open = [&s](const char *table) { return s.open(table); };
    // Objects, with their pictures beside the tables.
    auto objects = open("object");
    if (!objects) return objects.error();
    const QString appraiser = QStringLiteral("Pat Example");
    int n = 0;
    for (const auto &o : kObjects) {
        ++n;
        const QString name = QStringLiteral("object%1.jpg").arg(n);
        const QString picture = folder + name;
        XB_TRY(this->picture(s.dir, name));
        Money value = *Money::parse(QString::fromLatin1(o.value));
        RecordWriter w(**objects);
        w.number("serialno", n)
            .text("guid", QUuid::createUuid().toString(QUuid::WithBraces).toUpper())
            .text("app_id", appId)
            .text("cappserial", appId + QString::number(n))
            .text("appraiser", appraiser)
            .number("id", n)
            .text("chapter", QString::fromUtf8(o.chapter))
            .text("category", QString::fromUtf8(o.category))
            .text("subcat", QString::fromUtf8(o.subcat))
            .text("idxentry", QString::fromUtf8(o.title))
            .text("title", QString::fromUtf8(o.title))
            .text("ititle", QString::fromUtf8(o.title))
            .text("descriptio", QString::fromUtf8(o.description))
            .text("idesc", QString::fromUtf8(o.description).left(200))
            .text("maker", QString::fromUtf8(o.maker))
            .text("imaker", QString::fromUtf8(o.maker))
            .logical("inc_maker", *o.maker != 0)
            .text("date", QString::fromUtf8(o.date))
            .text("idate", QString::fromUtf8(o.date))
            .text("material", QString::fromUtf8(o.material))
            .text("imat", QString::fromUtf8(o.material))
            .text("measure", QString::fromUtf8(o.measure))
            .text("imeas", QString::fromUtf8(o.measure))
            .text("condition", QString::fromUtf8(o.condition))
            .text("icond", QString::fromUtf8(o.condition))
            .text("image1", picture)
            .text("image1c", QString::fromUtf8(o.title))
            .integer("quantity", o.quantity)
            .text("approach", QStringLiteral("Comparable sales"));
        if (o.valueEach) {
            const Money each = *Money::parse(QString::fromLatin1(o.valueEach));
            w.money("val_each", each).logical("use_calc", true);
            value = each.times(o.quantity);
        }
        if (n == 5) w.logical("use_set", true);
        if (n == 4) {
            w.number("weight", 18.4)
                .text("wmeas", QStringLiteral("troy oz"))
                .money("perweight", Money::fromCents(5000));
        }
        w.money("value", value);
        w.money("val1", Money::fromRaw(value.raw() * 3 / 4));
        XB_TRY(w.append());
    }

    // The tea service is valued from its components.
    {
        auto sets = open("objectset");
        if (!sets) return sets.error();
        Money total;
        const struct {
            const char *desc;
            const char *each;
        } parts[] = {{"Teapot", "1450"},
                     {"Coffeepot", "1600"},
                     {"Creamer", "380"},
                     {"Covered sugar bowl", "420"},
                     {"Waste bowl", "300"}};
        for (const auto &part : parts) {
            const Money each = *Money::parse(QString::fromLatin1(part.each));
            total += each;
            XB_TRY(RecordWriter(**sets)
                       .number("serialno", 5)
                       .number("id", 5)
                       .text("desc", QString::fromLatin1(part.desc))
                       .number("quantity", 1)
                       .money("priceeach", each)
                       .text("settitle", QStringLiteral("Five-Piece Tea and Coffee Service"))
                       .text("app_id", appId)
                       .text("cappserial", appId + QStringLiteral("5"))
                       .append());
        }
        XB_TRY((*objects)->go(5));
        XB_TRY(RecordWriter(**objects)
                   .money("value", total)
                   .money("val1", Money::fromRaw(total.raw() * 3 / 4))
                   .replace());
    }
    XB_TRY((*objects)->sync());
    return {};
}

// Comparable sales for the chest and the ring.
Status Installer::sampleComparables(const SampleFolder &s)
{
    const fs::path &dir = s.dir;
    const QString &folder = s.folder;
    const QString &appId = s.appId;
    const QDate &today = s.today;
    auto open = [&s](const char *table) { return s.open(table); };
    {
        auto comps = open("comparable");
        if (!comps) return comps.error();
        const struct {
            int object;
            const char *name, *desc, *value;
            int daysAgo;
        } sales[] = {
            {7, "Regional auction, lot 214",
             "Mahogany chest of drawers, Massachusetts, c. 1780; restored feet.", "7800", 120},
            {7, "Dealer offering", "Chippendale mahogany chest, original brasses, similar size.", "9200", 60},
            {9, "Jeweler's retail price", "Platinum solitaire, 1.50 ct round brilliant, G/VS2.", "14500", 30},
            {9, "Online retail listing", "Platinum solitaire, 1.55 ct round brilliant, H/VS1.", "13600", 45},
        };
        int order = 0, last = 0, k = 0;
        for (const auto &s : sales) {
            order = s.object == last ? order + 1 : 1;
            last = s.object;
            const QString name = QStringLiteral("comparable%1.jpg").arg(++k);
            const QString picture = folder + name;
            XB_TRY(this->picture(dir, name));
            XB_TRY(RecordWriter(**comps)
                       .number("serialno", s.object)
                       .number("id", s.object)
                       .number("order", order)
                       .text("name", QString::fromLatin1(s.name))
                       .text("desc", QString::fromLatin1(s.desc))
                       .text("valuetype", QStringLiteral("Replacement Value"))
                       .money("value", *Money::parse(QString::fromLatin1(s.value)))
                       .date("date", today.addDays(-s.daysAgo))
                       .text("image", picture)
                       .logical("print", true)
                       .text("app_id", appId)
                       .text("cappserial", appId + QString::number(s.object))
                       .append());
        }
        XB_TRY((*comps)->sync());
    }
    return {};
}

// A picture of the residence, and an addendum picture linked to the chest.
Status Installer::samplePictures(const SampleFolder &s)
{
    const QString &folder = s.folder;
    const QString &appId = s.appId;
    auto open = [&s](const char *table) { return s.open(table); };
    {
        const QString house = folder + QStringLiteral("residence.jpg");
        XB_TRY(this->picture(s.dir, QStringLiteral("residence.jpg")));
        auto images = open("appraisalimages");
        if (!images) return images.error();
        XB_TRY(RecordWriter(**images)
                   .number("id", 1)
                   .text("image_loc", house)
                   .text("caption", QStringLiteral("The Ellison residence, front elevation"))
                   .null("obj_link")
                   .null("obj_linksn")
                   .text("app_id", appId)
                   .append());
        XB_TRY((*images)->sync());
        auto addendum = open("addendumimages");
        if (!addendum) return addendum.error();
        XB_TRY(RecordWriter(**addendum)
                   .number("id", 1)
                   .text("image_loc", folder + QStringLiteral("object7.jpg"))
                   .text("caption", QStringLiteral("Chest of drawers: detail of the original brasses"))
                   .number("obj_link", 7)
                   .number("obj_linksn", 7)
                   .text("app_id", appId)
                   .append());
        XB_TRY((*addendum)->sync());
    }
    return {};
}

// The Sample's to-do list, glossary and makers (those its libraries build).
Status Installer::sampleLists(const SampleFolder &s)
{
    const QDate &today = s.today;
    auto open = [&s](const char *table) { return s.open(table); };
    {
        auto todo = open("todo");
        if (!todo) return todo.error();
        const struct {
            const char *name, *text;
            int dueInDays;
        } items[] = {{"Photos", "Photograph the hallmarks of the tea service.", 7},
                     {"Research", "Confirm the attribution of the harbor scene.", 14}};
        int pk = 0;
        for (const auto &item : items)
            XB_TRY(RecordWriter(**todo)
                       .text("todoname", QString::fromLatin1(item.name))
                       .text("todo", QString::fromLatin1(item.text))
                       .text("owner", QStringLiteral("Pat Example"))
                       .date("date", today.addDays(item.dueInDays))
                       .text("status", QStringLiteral("Not Complete"))
                       .integer("pk", ++pk)
                       .append());
        // The Sample's glossary and makers are what building them from the libraries gives:
        // the libraries hold the same entries, so a build keeps every text.
        struct Term {
            const char *type, *term, *define;
        };
        const Term terms[] = {
            {"Technique", "Inpainting",
             "Paint a restorer applies to areas of loss only, matched to the original around them."},
            {"Form", "Ogee", "An S-shaped curve, as in the profile of a molding or of a bracket foot."},
            {"Material", "Sterling", "Silver of at least 92.5 percent purity, the rest usually copper."}};
        auto glossary = open("glossary");
        if (!glossary) return glossary.error();
        for (const Term &g : terms)
            XB_TRY(RecordWriter(**glossary)
                       .text("type", QString::fromLatin1(g.type))
                       .text("term", QString::fromLatin1(g.term))
                       .text("define", QString::fromLatin1(g.define))
                       .append());
        struct Maker {
            const char *term, *date, *define;
        };
        const Maker makers[] = {
            {"Gorham", "founded 1831", "American silversmiths of Providence, Rhode Island."},
            {"Reed & Barton", "founded 1824", "American silversmiths of Taunton, Massachusetts."},
            {"Waltham", "1850-1957", "The American Waltham Watch Company of Waltham, Massachusetts."}};
        auto maker = open("maker");
        if (!maker) return maker.error();
        for (const Maker &m : makers)
            XB_TRY(RecordWriter(**maker)
                       .text("term", QString::fromLatin1(m.term))
                       .text("date", QString::fromLatin1(m.date))
                       .text("define", QString::fromLatin1(m.define))
                       .append());
        const fs::path shared = root / "sharedfiles";
        auto has = [](Table &t, const QString &term) -> xbase::Result<bool> {
            XB_TRY(t.goTop());
            while (!t.eof()) {
                if (!t.deleted() && RecordReader(t).text("term").value_or({}).trimmed().compare(
                                        term, Qt::CaseInsensitive) == 0)
                    return true;
                XB_TRY(t.skip(1));
            }
            return false;
        };
        auto glossaryLib = Table::open(shared / "glossarylib.dbf", OpenMode::Exclusive);
        if (!glossaryLib) return glossaryLib.error();
        for (const Term &g : terms) {
            auto there = has(**glossaryLib, QString::fromLatin1(g.term));
            if (!there) return there.error();
            if (!*there)
                XB_TRY(RecordWriter(**glossaryLib)
                           .text("type", QString::fromLatin1(g.type))
                           .text("term", QString::fromLatin1(g.term))
                           .text("define", QString::fromLatin1(g.define))
                           .append());
        }
        auto makerLib = Table::open(shared / "makerlib.dbf", OpenMode::Exclusive);
        if (!makerLib) return makerLib.error();
        qint64 makerKey = 0;
        XB_TRY((*makerLib)->goTop());
        while (!(*makerLib)->eof()) {
            makerKey = std::max<qint64>(makerKey, RecordReader(**makerLib).integer("pk").value_or(0));
            XB_TRY((*makerLib)->skip(1));
        }
        for (const Maker &m : makers) {
            auto there = has(**makerLib, QString::fromLatin1(m.term));
            if (!there) return there.error();
            if (!*there)
                XB_TRY(RecordWriter(**makerLib)
                           .integer("pk", ++makerKey)
                           .text("term", QString::fromLatin1(m.term))
                           .text("date", QString::fromLatin1(m.date))
                           .text("define", QString::fromLatin1(m.define))
                           .append());
        }
    }
    return {};
}

// The register lists the Sample appraisal.
Status Installer::sampleRegister(const SampleFolder &s)
{
    const QString &appId = s.appId;
    auto reg = Table::open(root / "sharedfiles" / "database.dbf", OpenMode::Exclusive);
    if (!reg) return reg.error();
    bool listed = false;
    (*reg)->setDeletedHidden(true);
    XB_TRY((*reg)->goTop());
    while (!(*reg)->eof()) {
        auto name = RecordReader(**reg).text("database");
        if (name && name->trimmed().compare(appId, Qt::CaseInsensitive) == 0) listed = true;
        XB_TRY((*reg)->skip(1));
    }
    if (!listed) {
        XB_TRY(RecordWriter(**reg)
                   .text("database", appId)
                   .text("descript", QStringLiteral("Sample Appraisal"))
                   .logical("show", true)
                   .dateTime("lastopen", QDateTime::currentDateTime())
                   .append());
    }
    return (*reg)->sync();
}

}  // namespace

// Returns the words of the built-in list, without blank lines and lines starting with #.
// Duplicates and length are not looked at here; installDictionary does that. A list that cannot be
// opened gives an empty result.
QStringList tradeWords()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence the helper at global scope. In a
    // static library the linker may drop the resource without this call, and the open below would
    // fail.
    initTradeWordResources();
    QFile f(QStringLiteral(":/spell/tradewords.txt"));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    while (!f.atEnd()) {
        const QString w = QString::fromUtf8(f.readLine()).trimmed();
        if (!w.isEmpty() && !w.startsWith(QLatin1Char('#'))) out << w;
    }
    return out;
}

QStringList givenTradeWords(const fs::path &shared)
{
    QFile f(QString::fromStdString((shared / "tradewords.given").string()));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    while (!f.atEnd()) {
        const QString w = QString::fromUtf8(f.readLine()).trimmed();
        if (!w.isEmpty()) out << w;
    }
    return out;
}

xbase::Status recordGivenTradeWords(const fs::path &shared, const QStringList &words)
{
    QSaveFile f(QString::fromStdString((shared / "tradewords.given").string()));
    if (!f.open(QIODevice::WriteOnly))
        return xbase::Error{xbase::Err::WriteFailed,
                            (shared / "tradewords.given").string() + ": " + f.errorString().toStdString()};
    f.write(words.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!f.commit())
        return xbase::Error{xbase::Err::WriteFailed,
                            (shared / "tradewords.given").string() + ": " + f.errorString().toStdString()};
    return {};
}

xbase::Result<int> installDictionary(const fs::path &shared, const fs::path &wordList)
{
    const char *names[] = {"words1", "words2", "words3"};
    const std::size_t widths[] = {8, 12, 20};
    std::error_code ec;
    for (const char *n : names) {
        if (!fs::exists(tablePath(shared, n), ec)) return 0;
        auto t = xbase::Table::open(tablePath(shared, n), xbase::OpenMode::ReadOnly, false);
        if (!t) return t.error();
        if ((*t)->recordCount() > 0) return 0;  // an installation's own words stay as they are
    }
    QFile list(QString::fromStdString(wordList.string()));
    if (!list.open(QIODevice::ReadOnly)) return 0;
    QStringList all;
    while (!list.atEnd()) all << QString::fromUtf8(list.readLine()).trimmed();
    all << tradeWords();  // the trade's own words beside the general ones
    all.removeDuplicates();
    std::vector<std::string> words[3];
    for (const QString &w : all) {
        // Possessives are found by the checker without their "'s".
        if (w.size() < 1 || w.size() > 20 || w.endsWith(QLatin1String("'s"))) continue;
        bool lossy = false;
        const std::string bytes = encodeText(w, kCodePageWindows1252, &lossy);
        if (lossy) continue;
        words[w.size() <= 8 ? 0 : w.size() <= 12 ? 1 : 2].push_back(bytes);
    }
    int loaded = 0;
    for (int i = 0; i < 3; ++i) {
        // The records first, then every tag in one pass.
        auto t = xbase::Table::open(tablePath(shared, names[i]), xbase::OpenMode::Exclusive, false);
        if (!t) return t.error();
        for (const std::string &w : words[i]) {
            std::string padded = w;
            padded.resize(widths[i], ' ');
            XB_TRY((*t)->append({{0, xbase::Value::text(padded)}}));
        }
        XB_TRY((*t)->reindex(findTable(names[i])->tags));
        loaded += int(words[i].size());
    }
    XB_TRY(recordGivenTradeWords(shared, tradeWords()));
    return loaded;
}

// Order matters: shared() and sample() copy from default/, and sample() also needs the register in
// sharedfiles/. The first failure returns its error in place of the report.
xbase::Result<InstallReport> install(const fs::path &root)
{
    Installer in{root, {}};
    XB_TRY(in.makeFolder(root));
    XB_TRY(in.templates());
    XB_TRY(in.makeFolder(root / "reports"));
    XB_TRY(installLayouts(root / "reports"));  // the program's layouts a folder lacks; the office's own stay
    XB_TRY(in.shared());
    // The spell checker's dictionary: Debian's American English word list, once.
    if (auto words = installDictionary(root / "sharedfiles", kWordList); !words) return words.error();
    XB_TRY(in.sample());
    // Older installations kept passwords as entered.
    auto hashed = hashStoredPasswords(root / "sharedfiles");
    if (!hashed) return hashed.error();
    // Lists what the Installer's own steps created; the number of dictionary words and the result
    // of the password step are not passed on.
    return in.report;
}

}  // namespace store
