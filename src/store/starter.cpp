/*
 * Puts into a template folder the records a fresh installation starts from, taken from constant
 * arrays and texts held here. fillTemplate drives the work: it turns the arrays into strings, then
 * goes from table to table, opening each exclusively and adding records where the table has none,
 * so a later run leaves existing records alone. The first failure ends the run and is handed back
 * to the caller. starterDocuments is the shared source behind the customer record, most of the
 * document library and the field list of templateDocumentFields, so its field names have to be
 * real columns of the customer table.
 */
#include "store/starter.h"

#include <map>

#include "store/captionsets.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "xbase/table.h"

namespace store {

namespace fs = std::filesystem;
using xbase::OpenMode;
using xbase::Status;
using xbase::Table;

namespace {

// Rooms and places, the way a household inventory is walked.
const char *const kChapters[] = {"Entrance Hall", "Living Room", "Dining Room",     "Kitchen",
                                 "Library",       "Study",       "Primary Bedroom", "Bedroom",
                                 "Guest Room",    "Garage",      "Basement",        "Attic",
                                 "Storage",       "Outdoors",    "Safe Deposit Box"};

// A row of kCategories becomes one record of the category table: name goes to "category",
// description to "cat_desc". Both pass through fromLatin1, so keep them to plain ASCII; an
// accented letter saved as UTF-8 would come out as two characters.
struct Category {
    const char *name;
    const char *description;
};
// Records are added in the order written here, so a new category belongs at its alphabetical
// place. fillTemplate splits the rows into two vectors matched by index, which is why it does not
// sort the names: sorting them alone would pair them with the wrong descriptions.
const Category kCategories[] = {
    {"Asian Art", "Works of art from China, Japan, Korea and Southeast Asia"},
    {"Books", "Books, manuscripts, maps and ephemera"},
    {"Ceramics", "Porcelain, pottery, stoneware and faience"},
    {"Clocks", "Clocks and barometers"},
    {"Coins and Currency", "Coins, medals, tokens and paper money"},
    {"Collectibles", "Toys, dolls, militaria, advertising and other collections"},
    {"Decorative Arts", "Objects of decoration not listed elsewhere"},
    {"Electronics", "Audio, video, computers and appliances"},
    {"Furniture", "Seating, tables, case pieces and beds"},
    {"Glass", "Art glass, cut glass and pressed glass"},
    {"Household Contents", "Everyday furnishings and goods"},
    {"Jewelry", "Jewelry set with or without stones"},
    {"Lighting", "Lamps, chandeliers and sconces"},
    {"Metalware", "Brass, copper, pewter, bronze and iron"},
    {"Musical Instruments", "Instruments and their cases"},
    {"Paintings", "Oil, acrylic, watercolor and gouache paintings"},
    {"Photographs", "Photographs and photographic prints"},
    {"Prints", "Etchings, engravings, lithographs, screenprints and posters"},
    {"Rugs and Textiles", "Rugs, carpets, tapestries, quilts and costume"},
    {"Sculpture", "Sculpture in bronze, stone, wood and other media"},
    {"Silver", "Sterling, coin and plated silver"},
    {"Sporting Goods", "Firearms, fishing tackle and sporting equipment"},
    {"Stamps", "Stamps and postal history"},
    {"Tools and Equipment", "Hand and power tools, shop and garden equipment"},
    {"Vehicles", "Automobiles, motorcycles, boats and trailers"},
    {"Watches", "Wrist and pocket watches"},
    {"Wine and Spirits", "Wine, spirits and their accessories"},
    {"Works on Paper", "Drawings, pastels and watercolors on paper"},
};

// One flat list for the scategory table; which category a name belongs to is told by
// kSubcategoriesOf. The order here does not matter, because fillTemplate sorts its copy: "Pocket
// Watches", last here, ends up between "Plates" and "Portraits".
const char *const kSubcategories[] = {"Armchairs",
                                      "Beds",
                                      "Bookcases",
                                      "Bowls",
                                      "Bracelets",
                                      "Brooches",
                                      "Bureaus",
                                      "Cabinets",
                                      "Candlesticks",
                                      "Chairs",
                                      "Chests",
                                      "Coffee and Tea Services",
                                      "Commodes",
                                      "Cups and Saucers",
                                      "Desks",
                                      "Dinnerware",
                                      "Earrings",
                                      "Figurines",
                                      "Flatware",
                                      "Hollowware",
                                      "Landscapes",
                                      "Mantel Clocks",
                                      "Marine Scenes",
                                      "Mirrors",
                                      "Necklaces",
                                      "Pendants",
                                      "Plates",
                                      "Portraits",
                                      "Rings",
                                      "Settees and Sofas",
                                      "Sideboards",
                                      "Still Lifes",
                                      "Stools",
                                      "Tables",
                                      "Tall Case Clocks",
                                      "Trays",
                                      "Vases",
                                      "Wall Clocks",
                                      "Wristwatches",
                                      "Pocket Watches"};

// Which starter subcategories go with which starter category.
const struct {
    // Has to be spelled as in kCategories, letter case aside, since starterSubcategoriesOf finds
    // the row by comparing this text. The compiler checks no link between the two arrays, so a
    // renamed category must be changed in both. A category without a row here, such as "Books",
    // simply has no starter subcategories.
    const char *category;
    // Names out of kSubcategories, repeated by hand. The same name may stand under several
    // categories: "Bowls" is listed under six of them. They are handed out in the order written
    // here.
    std::vector<const char *> subcategories;
} kSubcategoriesOf[] = {
    {"Furniture",
     {"Armchairs", "Beds", "Bookcases", "Bureaus", "Cabinets", "Chairs", "Chests", "Commodes", "Desks",
      "Mirrors", "Settees and Sofas", "Sideboards", "Stools", "Tables"}},
    {"Silver", {"Bowls", "Candlesticks", "Coffee and Tea Services", "Flatware", "Hollowware", "Trays"}},
    {"Ceramics", {"Bowls", "Cups and Saucers", "Dinnerware", "Figurines", "Plates", "Vases"}},
    {"Glass", {"Bowls", "Candlesticks", "Plates", "Vases"}},
    {"Asian Art", {"Bowls", "Figurines", "Vases"}},
    {"Decorative Arts", {"Bowls", "Candlesticks", "Figurines", "Mirrors", "Trays", "Vases"}},
    {"Metalware", {"Bowls", "Candlesticks", "Trays"}},
    {"Lighting", {"Candlesticks"}},
    {"Jewelry", {"Bracelets", "Brooches", "Earrings", "Necklaces", "Pendants", "Rings"}},
    {"Paintings", {"Landscapes", "Marine Scenes", "Portraits", "Still Lifes"}},
    {"Works on Paper", {"Landscapes", "Marine Scenes", "Portraits", "Still Lifes"}},
    {"Prints", {"Landscapes", "Marine Scenes", "Portraits", "Still Lifes"}},
    {"Photographs", {"Landscapes", "Portraits"}},
    {"Clocks", {"Mantel Clocks", "Tall Case Clocks", "Wall Clocks"}},
    {"Watches", {"Pocket Watches", "Wristwatches"}},
};

// One logical column of the preferences record and the value it starts with. Switches that start
// off are listed as well, so that the record states them outright.
struct Setting {
    // Passed unchanged to RecordWriter::logical, so it must be the exact column name in the
    // preferences table.
    const char *field;
    bool on;
};
// The sections a first report needs, and the switches that go with them.
// (Comparables and set details are stored off in a template, as the report
// settings' "use for future reports" stores them.)
const Setting kReportSettings[] = {
    {"use_title", true},  {"use_toc", true},    {"use_uspap", true},  {"use_certs", true},
    {"use_cov_pg", true}, {"use_valsum", true}, {"print_det", true},  {"p_addendum", true},
    {"p_index", true},    {"p_qty", true},      {"p_values", true},   {"p_addsig", false},
    {"use_summ", false},  {"print_com", false}, {"p_set", false},     {"p_date", true},
    {"p_prepared", true}, {"p_app_nam", true},  {"p_app_comp", true}, {"p_effdate", true},
};

// Adds one record per name to an empty list table and marks it as shown. descriptions runs
// parallel to names by index and may be shorter or left out; the chapter and scategory tables are
// filled without it, so "cat_desc" is not touched there.
Status fillList(const fs::path &folder, const char *table, const char *field,
                const std::vector<QString> &names, const std::vector<QString> &descriptions = {})
{
    // Exclusive, because the test for an empty table and the appends that follow belong together:
    // another program adding rows in between would leave the list with both sets.
    auto t = Table::open(tablePath(folder, table), OpenMode::Exclusive);
    if (!t) return t.error();
    // A table that has records is left as it stands, and that counts as success. recordCount()
    // includes deleted records, so a list whose rows were all deleted is not filled again.
    if ((*t)->recordCount() > 0) return {};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A fresh writer for each row, so that no value set for one record is carried into the
        // next.
        RecordWriter w(**t);
        w.text(field, names[i]).logical("show", true);
        // With 28 names and 28 descriptions each category gets its own text; with an empty
        // descriptions vector the test is false from i = 0 on.
        if (i < descriptions.size()) w.text("cat_desc", descriptions[i]);
        // A failed append leaves the function at once with its error, before the sync below.
        XB_TRY(w.append());
    }
    // One sync after the last row covers the whole list, and its result is the result of the fill.
    return (*t)->sync();
}

// The expense categories and types an office starts with (code, description).
Status fillCodes(const fs::path &folder, const char *table, const char *field,
                 const std::vector<std::pair<const char *, const char *>> &rows)
{
    // The same pattern as fillList: exclusive for the test and the appends together, and a table
    // with any record in it is left alone.
    auto t = Table::open(tablePath(folder, table), OpenMode::Exclusive);
    if (!t) return t.error();
    if ((*t)->recordCount() > 0) return {};
    // The column for the code differs by table ("categoryid" or "expenstype") and comes from the
    // caller; the description goes to "desc" in both.
    for (const auto &[code, desc] : rows)
        XB_TRY(RecordWriter(**t)
                   .text(field, QString::fromLatin1(code))
                   .text("desc", QString::fromLatin1(desc))
                   .append());
    // Reached once all rows are appended, so success here means the complete list went through the
    // sync.
    return (*t)->sync();
}

}  // namespace

// The documents a new client record starts with. field and titleField name columns of the customer
// table; field is also the key by which fillDocumentLibrary finds a document's type. The order
// here is the order of the library's first records and of templateDocumentFields.
const std::vector<StarterDocument> &starterDocuments()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and callers may hold pointers into it. "uspap" and "cert" have no title column in the
    // customer record; fillTemplate writes their titles into the preferences record as "ti_uspap"
    // and "ti_cert".
    static const std::vector<StarterDocument> docs = {
        // Each code stands where the letter reads well with or without it: an
        // address line or a captioned line whose value is empty is left out
        // of the printed letter.
        {"uspap", nullptr, QString(),
         QStringLiteral(
             "<currentdate>\n\n<fullname>\n<address1>\n<city>, <state> <zip>\n\n"
             "Re: Appraisal of personal property\n\n"
             "At your request I have appraised the personal property described in the enclosed report, "
             "<numberofobjects> objects in all. The appraisal rests on the following:\n\n"
             "Purpose of the appraisal: <purposeofappraisal>\n"
             "Intended use: <intendeduse>\n"
             "Premise of value: <premiseofvalue>\n"
             "Effective date of value: <effectivedate>\n"
             "Date of inspection: <inspectiondate>\n"
             "Total value: <totalvalue>\n\n"
             "The values, the reasoning behind them and the conditions that limit their use are set out in "
             "the pages that follow; the report should be read as a whole.\n\n"
             "Thank you for the opportunity to be of service.\n\nSincerely,\n\n<appraisername>\n"
             "<appraisercompany>")},
        {"cert", nullptr, QString(),
         QStringLiteral(
             "I certify that, to the best of my knowledge and belief:\n\n"
             "The statements of fact contained in this report are true and correct.\n\n"
             "The reported analyses, opinions and conclusions are limited only by the stated assumptions and "
             "limiting conditions, and are my personal, impartial and unbiased professional analyses, "
             "opinions and conclusions.\n\n"
             "I have no present or prospective interest in the property that is the subject of this report, "
             "and no personal interest with respect to the parties involved.\n\n"
             "My engagement in this assignment was not contingent upon developing or reporting "
             "predetermined results, and my compensation is not contingent upon the value reported, the "
             "attainment of a stipulated result or the occurrence of a subsequent event.\n\n"
             "I have made a personal inspection of the property that is the subject of this report.\n\n"
             "<appraisername>\n<appraisercompany>")},
        {"scope", "scopet", QStringLiteral("Scope of Work"),
         QStringLiteral(
             "The assignment is defined as follows:\n\n"
             "Purpose: <purposeofappraisal>\n"
             "Intended use: <intendeduse>\n"
             "Intended users: <intendedusers>\n"
             "Premise of value: <premiseofvalue>\n"
             "Effective date of value: <effectivedate>\n"
             "Date of inspection: <inspectiondate>\n\n"
             "Each object was examined, measured and photographed, and its condition noted. Makers, "
             "marks, materials and periods were identified from the objects themselves and from "
             "published references. Values were researched in the market appropriate to the premise of "
             "value, using comparable sales where they were available.")},
        {"limit", "limitt", QStringLiteral("Limiting Conditions"),
         QStringLiteral(
             "This appraisal is valid only for the purpose, intended use and effective date stated in "
             "it, and only as a whole; no part of it may be used apart from the rest.\n\n"
             "No responsibility is taken for matters of a legal nature affecting title to the property, "
             "and good title is assumed.\n\n"
             "Descriptions of makers, materials and periods are opinions formed from inspection and "
             "research; no scientific testing was performed unless the report says so.\n\n"
             "The appraiser is not required to give testimony or appear in court by reason of this "
             "appraisal unless arrangements have been made in advance.\n\n"
             "Values are stated in United States dollars unless noted otherwise.")},
        {"privacy", "privacyt", QStringLiteral("Privacy Statement"),
         QStringLiteral(
             "The information in this report, and the information given to the appraiser in preparing it, "
             "is kept confidential. It is disclosed only to the client and to those the client authorizes, "
             "or as the law requires. Records of the assignment are kept securely for the period the "
             "appraiser's professional standards require, and are then destroyed.")},
    };
    return docs;
}

// Looks the category up by its text, with blanks around it and letter case ignored: " silver "
// gives Bowls, Candlesticks, Coffee and Tea Services, Flatware, Hollowware and Trays. An unknown
// or empty name matches no row and gives an empty list, which is not an error.
QStringList starterSubcategoriesOf(const QString &category)
{
    QStringList out;
    for (const auto &c : kSubcategoriesOf)
        if (category.trimmed().compare(QLatin1String(c.category), Qt::CaseInsensitive) == 0)
            for (const char *s : c.subcategories) out << QString::fromLatin1(s);
    return out;
}

// Returned as bytes rather than as a QString because RTF is a byte format that names its own code
// page in the header; fillTemplate stores it with bytes() for the same reason.
QByteArray starterTitlePage()
{
    // Every paragraph begins with \pard\plain, which drops the formatting before it, so each has
    // to state its own centring and size. \fs counts half points and \sb twentieths of a point:
    // the heading's \fs56 is 28-point type and its \sb2400 leaves 120 points above it. Each merge
    // code stands in one unbroken run, with no control word between its angle brackets.
    return QByteArrayLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss Arial;}}\n"
        "\\pard\\plain\\qc\\sb2400\\fs56\\b Appraisal Report\\b0\\par\n"
        "\\pard\\plain\\qc\\sb600\\fs32 Prepared for:\\line\\fs36\\b <fullname>\\b0\\par\n"
        "\\pard\\plain\\qc\\fs28 <address1>\\par\n"
        "\\pard\\plain\\qc\\fs28 <city>, <state> <zip>\\par\n"
        "\\pard\\plain\\qc\\sb600\\fs28 Purpose: <purposeofappraisal>\\par\n"
        "\\pard\\plain\\qc\\fs28 Effective date: <effectivedate>\\par\n"
        "\\pard\\plain\\qc\\sb1800\\fs28 Prepared by:\\line\\fs32\\b <appraisername>\\b0\\par\n"
        "\\pard\\plain\\qc\\fs28 <appraisercompany>\\par\n}");
}

// Gives the columns that fillTemplate writes into the customer record, in the same order as
// starterDocuments: uspap, cert, scope, scopet, limit, limitt, privacy, privacyt, then the two
// order columns, ten names in all. A column added to that record in fillTemplate has to be added
// here too if new appraisals are to take it over.
std::vector<std::string> templateDocumentFields()
{
    std::vector<std::string> out;
    for (const auto &d : starterDocuments()) {
        out.push_back(d.field);
        // The null test is needed because a std::string cannot be made from a null pointer;
        // "uspap" and "cert" have none to add.
        if (d.titleField) out.push_back(d.titleField);
    }
    // These two hold the place of a document among the addenda, not a document, so they are not in
    // starterDocuments and are added by hand.
    for (const char *f : {"limit_ord", "priv_ord"}) out.push_back(f);
    return out;
}

// The document library a new installation starts with: the starter documents
// of a new appraisal under their types, a few more to choose from, and the
// business-inventory documents (kept apart in invlibrary and appended).
Status fillDocumentLibrary(const fs::path &folder)
{
    // Stays open to the end of the function, because records from two sources go into it under one
    // running id.
    auto lib = Table::open(tablePath(folder, "template"), OpenMode::Exclusive);
    if (!lib) return lib.error();
    // Also skips invlibrary: when the library already has records, the business-inventory
    // documents are neither created nor appended a second time.
    if ((*lib)->recordCount() > 0) return {};
    // One library record before it gets its id. The texts are QStrings already, while type is
    // turned into one when the record is written.
    struct Doc {
        const char *type;
        QString description, content;
    };
    // Collected first and written in one loop below, so that the position in this vector decides
    // the id.
    std::vector<Doc> docs;
    // Gives the library's type and description for a document, looked up by the customer column it
    // lives in. The description is shown in place of the document's own title, which "uspap" and
    // "cert" do not have.
    const std::map<std::string, std::pair<const char *, QString>> kinds = {
        {"uspap", {"Transmittal", QStringLiteral("Letter of Transmittal")}},
        {"cert", {"Certification", QStringLiteral("Certification")}},
        {"scope", {"Scope of Work", QStringLiteral("Scope of Work")}},
        {"limit", {"Limiting Conditions", QStringLiteral("Limiting Conditions")}},
        {"privacy", {"Privacy Statement", QStringLiteral("Privacy Statement")}}};
    // Takes the text from starterDocuments rather than repeating it, so the library copy and the
    // one in a new client record start out the same. A document whose field has no entry in kinds
    // is passed over without an error, so a new starter document needs a line there to reach the
    // library.
    for (const auto &d : starterDocuments()) {
        auto k = kinds.find(d.field);
        if (k != kinds.end()) docs.push_back({k->second.first, k->second.second, d.text});
    }
    // The second document of the type "Limiting Conditions", told from the first by its
    // description.
    docs.push_back(
        {"Limiting Conditions", QStringLiteral("Limiting Conditions - Insurance"),
         QStringLiteral("The values in this report are replacement values for insurance: the cost of "
                        "replacing each object with one of like kind and quality in the retail market "
                        "appropriate to it, as of the effective date of the appraisal. They are not the "
                        "values a sale would bring, and should not be used for any other purpose.\n\n"
                        "Values change with the market; the appraiser recommends the schedule be reviewed "
                        "every three to five years.")});
    docs.push_back(
        {"Profile", QStringLiteral("Appraiser Profile"),
         QStringLiteral("Appraiser: <appraisername>\nCompany: <appraisercompany>\n\n"
                        "The appraiser appraises personal property for estates, insurance, donation and "
                        "division of property. Describe your training, credentials and the areas you "
                        "specialise in here.")});
    docs.push_back({"Resource", QStringLiteral("Resources"),
                    QStringLiteral("Sources consulted include auction records, dealer price lists and the "
                                   "published references listed in the bibliography.")});
    // Raised before use, so ids start at 1: the five starter documents get 1 to 5, the three added
    // above get 6 to 8, and the count goes on for the inventory documents.
    qint64 id = 0;
    for (const Doc &d : docs)
        XB_TRY(RecordWriter(**lib)
                   .integer("id", ++id)
                   .text("type", QString::fromLatin1(d.type))
                   .text("descriptio", d.description)
                   .text("content", d.content)
                   .append());
    // Business inventory: its own documents, kept in invlibrary and appended here.
    auto inv = Table::open(tablePath(folder, "invlibrary"), OpenMode::Exclusive);
    // Opened after the library's own records are written, so those are already appended when this
    // fails.
    if (!inv) return inv.error();
    // Checked apart from the library: documents already kept in invlibrary are not replaced, and
    // the loop below appends whatever is there. The records written here get no id; they are
    // numbered when they are copied into the library.
    if ((*inv)->recordCount() == 0) {
        XB_TRY(RecordWriter(**inv)
                   .text("type", QStringLiteral("Scope of Work"))
                   .text("descriptio", QStringLiteral("Business Inventory - Scope of Work"))
                   .text("content",
                         QStringLiteral("Business: <company>\nDate of inspection: <inspectiondate>\n"
                                        "Effective date of value: <effectivedate>\n"
                                        "Premise of value: <premiseofvalue>\n\n"
                                        "The inventory was counted and inspected on site. Equipment, "
                                        "furnishings and stock were listed by location and valued under "
                                        "the premise of value stated above."))
                   .append());
        XB_TRY(RecordWriter(**inv)
                   .text("type", QStringLiteral("Limiting Conditions"))
                   .text("descriptio", QStringLiteral("Business Inventory - Limiting Conditions"))
                   .text("content",
                         QStringLiteral("Quantities are as counted on the day of inspection; goods "
                                        "received or sold afterwards are not included. Real property, "
                                        "intangible assets and goodwill are not part of this appraisal."))
                   .append());
    }
    // Record numbers start at 1 and run to recordCount() inclusive. On a new installation this
    // finds the two records just written, which become 9 and 10 in the library.
    for (std::uint32_t r = 1; r <= (*inv)->recordCount(); ++r) {
        XB_TRY((*inv)->go(r));
        // Deleted records still have a number and are counted, so they have to be skipped here.
        // The id is not raised for them, which keeps the library's numbering without gaps.
        if ((*inv)->deleted()) continue;
        RecordReader in(**inv);
        // A field that cannot be read becomes an empty text instead of stopping the copy. Type and
        // description are trimmed; the content is taken as it is, since its spaces and line breaks
        // belong to the document.
        XB_TRY(RecordWriter(**lib)
                   .integer("id", ++id)
                   .text("type", in.text("type").value_or({}).trimmed())
                   .text("descriptio", in.text("descriptio").value_or({}).trimmed())
                   .text("content", in.text("content").value_or({}))
                   .append());
    }
    // Covers the records of both sources in one sync.
    return (*lib)->sync();
}

// Runs the fills one after another. Whether a table needs filling is decided for that table alone,
// so a folder with some tables already filled gets the rest. The tables must exist already: they
// are opened here, not created. The first error returns at once, and the tables after it are not
// reached.
Status fillTemplate(const fs::path &folder)
{
    // Chapters keep the order of kChapters, which follows a walk through the house, so they are
    // not sorted.
    std::vector<QString> chapters, categories, descriptions, subcats;
    for (const char *c : kChapters) chapters.push_back(QString::fromLatin1(c));
    for (const auto &c : kCategories) {
        categories.push_back(QString::fromLatin1(c.name));
        descriptions.push_back(QString::fromLatin1(c.description));
    }
    for (const char *s : kSubcategories) subcats.push_back(QString::fromLatin1(s));
    // Sorts by character code, which is alphabetical here because the names all begin with a
    // capital.
    std::sort(subcats.begin(), subcats.end());
    // The column that holds the name differs: "name" for chapters, but "category" in both other
    // tables, the subcategory one included.
    XB_TRY(fillList(folder, "chapter", "name", chapters));
    XB_TRY(fillList(folder, "category", "category", categories, descriptions));
    XB_TRY(fillList(folder, "scategory", "category", subcats));
    {
        // The braces around this step and the later ones end the table's life before the next step
        // starts, so an exclusive hold lasts no longer than its own fill.
        auto t = Table::open(tablePath(folder, "customer"), OpenMode::Exclusive);
        if (!t) return t.error();
        // One record carries all the documents, so the writer is made outside the loop and
        // appended once after it. An if is used and not an early return, because the steps below
        // still have to run when this table is filled.
        if ((*t)->recordCount() == 0) {
            RecordWriter w(**t);
            for (const auto &d : starterDocuments()) {
                w.text(d.field, d.text);
                // Documents without a title column are passed over here; their titles are written
                // with the preferences at the end.
                if (d.titleField) w.text(d.titleField, d.title);
            }
            // Limiting conditions first among the addenda, then the privacy statement.
            w.integer("limit_ord", 1).integer("priv_ord", 2);
            XB_TRY(w.append());
        }
    }
    XB_TRY(fillDocumentLibrary(folder));
    {
        // The glossary's term types an appraiser reaches for first.
        auto t = Table::open(tablePath(folder, "glossarylibtype"), OpenMode::Exclusive);
        if (!t) return t.error();
        // The same rule as in fillList, written out here because the marker column is "use" and
        // not "show".
        if ((*t)->recordCount() == 0)
            for (const char *type : {"Material", "Technique", "Style", "Period", "Form", "Mark"})
                XB_TRY(
                    RecordWriter(**t).text("type", QString::fromLatin1(type)).logical("use", true).append());
    }
    // A code must fit the box in which it is edited later: the expense category form takes up to
    // 15 characters.
    XB_TRY(fillCodes(folder, "expcat", "categoryid",
                     {{"TRAVEL", "Travel to and from the property"},
                      {"RESEARCH", "Research, references and databases"},
                      {"SUPPLIES", "Supplies and equipment"},
                      {"FEES", "Fees paid to others"},
                      {"OFFICE", "Printing, postage and office costs"},
                      {"OTHER", "Other expenses"}}));
    // The expense type form takes up to 20 characters; "AUCTION RECORDS", the longest code here,
    // has 15.
    XB_TRY(fillCodes(folder, "exptype", "expenstype",
                     {{"MILEAGE", "Mileage"},
                      {"AIRFARE", "Airfare"},
                      {"LODGING", "Lodging"},
                      {"MEALS", "Meals"},
                      {"PARKING", "Parking and tolls"},
                      {"PHOTOGRAPHY", "Photography"},
                      {"AUCTION RECORDS", "Auction records and price guides"},
                      {"SPECIALIST", "Specialist or laboratory fees"},
                      {"POSTAGE", "Postage and shipping"},
                      {"PRINTING", "Printing and binding"},
                      {"OTHER", "Other"}}));
    {
        // The caption sets: "Default" first (key 1), then the built-in ones.
        auto parent = Table::open(tablePath(folder, "field_labels_parent"), OpenMode::Exclusive);
        if (!parent) return parent.error();
        // Both tables are opened before anything is written, so a child table that cannot be
        // opened leaves the parent empty and the step can be run again.
        auto child = Table::open(tablePath(folder, "field_labels_child"), OpenMode::Exclusive);
        if (!child) return child.error();
        std::vector<QString> names;
        for (const auto &set : builtInCaptionSets()) names.push_back(set.name);
        // The parent's record count alone decides; child records are not looked at.
        if ((*parent)->recordCount() == 0) {
            auto added = addBuiltInCaptionSets(**parent, **child, names);
            if (!added) return added.error();
        }
    }
    auto t = Table::open(tablePath(folder, "preferences"), OpenMode::Exclusive);
    if (!t) return t.error();
    // Returns from the whole function, which is right only while this is the last step. A step
    // placed below it would be skipped whenever the preferences are already filled, so new steps
    // belong above.
    if ((*t)->recordCount() > 0) return {};
    RecordWriter w(**t);
    // The switches and the titles below go into the same record, so the one append at the end
    // writes them together.
    for (const auto &s : kReportSettings) w.logical(s.field, s.on);
    // The texts that go with those switches. "ti_cert" and "ti_uspap" are the headings of the two
    // documents that have no title column in the client record.
    w.text("report_f", QStringLiteral("Use Report Format A"))
        .text("ti_cert", QStringLiteral("Certification"))
        .text("cert_titl", QStringLiteral("Certification"))
        .text("ti_uspap", QStringLiteral("Letter of Transmittal"))
        .text("rep_title", QStringLiteral("Appraisal Report"))
        .text("ti_index", QStringLiteral("Index"))
        .text("ti_valsum", QStringLiteral("Value Summary"))
        .bytes("titlepg", starterTitlePage());
    // The result of this append is the result of the whole fill.
    return w.append();
}

}  // namespace store
