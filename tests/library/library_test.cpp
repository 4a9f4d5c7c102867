/*
 * Runs the library code for glossary, makers, bibliography and documents against real tables on
 * disk, from import and word search to the text of a printed PDF. Tests of single tables make them
 * with table() in a temporary folder; tests of a build open a whole appraisal tree, put terms in
 * the libraries and texts in the objects, build, and read the section's rows back. Questions go to
 * a scripted UI, so an answer has to be queued before the call that asks, and the question can be
 * read from the same UI afterwards. Row lists are sorted where the order of a build should not
 * matter.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "library/glossary.h"
#include "library/makers.h"
#include "library/terms.h"
#include "reports/appraisalreport.h"
#include "store/catalogue.h"
#include "store/csv.h"
#include "store/record.h"
#include "support/sample_tree.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using platform::Answer;

namespace {

// Creates the named table in the folder and opens it exclusively with deleted rows hidden. The
// name must be one findTable knows, because the result is dereferenced at once. The checks are
// EXPECT_ because the fatal ASSERT_ forms need a function that returns void.
std::unique_ptr<xbase::Table> table(const QTemporaryDir &dir, const char *name)
{
    // The caller declares its QTemporaryDir before the tables: locals are destroyed in reverse
    // order, so the tables close before the folder is removed.
    const fs::path folder(dir.path().toStdString());
    EXPECT_TRUE(store::createTable(*store::findTable(name), folder, true).ok());
    auto t = xbase::Table::open(store::tablePath(folder, name), xbase::OpenMode::Exclusive);
    EXPECT_TRUE(t.ok());
    (*t)->setDeletedHidden(true);
    // *t is an lvalue inside the result object, so ownership of the table has to be moved out
    // explicitly.
    return std::move(*t);
}

// Holds one glossary row for comparison. The defaulted equality compares the three texts exactly,
// so a whole vector can be checked at once, order included.
struct Term {
    QString type, term, define;
    bool operator==(const Term &) const = default;
};

// Reads the rows by record number, so they come in the order they were appended. recordCount()
// also counts deleted rows, hence the skip. The call moves the table's current record.
std::vector<Term> termsOf(xbase::Table &t)
{
    std::vector<Term> out;
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        if (!t.go(r).ok() || t.deleted()) continue;
        store::RecordReader rd(t);
        // The definition is not trimmed: line breaks and blanks inside an imported text are part
        // of what is checked.
        out.push_back({rd.text("type").value().trimmed(), rd.text("term").value().trimmed(),
                       rd.text("define").value()});
    }
    return out;
}

// Writes to the record that is current, so the caller appends or goes to an object first.
// inc_maker is written on every call: leaving the argument out clears the flag.
void setObjectText(xbase::Table &object, const char *field, const QString &text, bool incMaker = false)
{
    // A failed ASSERT_ here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(store::RecordWriter(object).text(field, text).logical("inc_maker", incMaker).replace().ok());
}

// Runs the pdftotext program, which has to be installed; the last argument "-" sends the text to
// standard output. If it cannot start or takes over a minute, the wait fails and so does the test.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Bad rows do not fail an import: the result is ok and lists them in problems with their line
// numbers. Only a file that cannot be read at all gives an error.
TEST(Library, AGlossaryCsvWithQuotesBreaksAndABadRowImportsTheRest)
{
    QTemporaryDir tmp;
    auto lib = table(tmp, "glossarylib");
    auto types = table(tmp, "glossarylibtype");
    auto r = library::importGlossary(*lib, *types, QStringLiteral(CURAVEL_TEST_DATA "/glossary/nasty.csv"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->headerSkipped);
    // The rows stand in file order. The line breaks inside the quoted Marquetry text must survive
    // as part of the value and not end the row.
    const std::vector<Term> expected = {
        {"Furniture", "Ormolu", "Gilded bronze, used for mounts on furniture"},
        {"Silver", "Hallmark", "A mark struck on silver; the \"lion passant\" shows sterling"},
        {"Furniture", "Marquetry", "Veneer laid in patterns.\r\nOften of exotic woods,\r\nand brass."},
        {"Ceramics", "Creamware", "Cream-coloured earthenware"},  // the columns after the third have no place
        {"Jewelry", "Cabochon", "A polished stone without facets"},
    };
    EXPECT_EQ(termsOf(*lib), expected);
    EXPECT_EQ(r->appended, 5);
    ASSERT_EQ(r->problems.size(), 2);
    EXPECT_TRUE(r->problems[0].startsWith("Line 7: ")) << r->problems[0].toStdString();  // "Bombe" x
    EXPECT_TRUE(r->problems[1].startsWith("Line 8: there is no term")) << r->problems[1].toStdString();
    // Five rows name Furniture twice, so four types are added, and they are listed by name and not
    // in the order of the file.
    EXPECT_EQ(library::glossaryTypes(*types), (QStringList{"Ceramics", "Furniture", "Jewelry", "Silver"}));
    EXPECT_EQ(r->typesAdded, 4);

    // Windows-1252 and tabs, no header; a quote left open at the end is named, the row before it imports.
    QTemporaryDir tmp2;
    // A fresh pair of tables, so the list below holds nothing from the first import.
    auto lib3 = table(tmp2, "glossarylib");
    auto types3 = table(tmp2, "glossarylibtype");
    auto r2 =
        library::importGlossary(*lib3, *types3, QStringLiteral(CURAVEL_TEST_DATA "/glossary/cp1252.tsv"));
    ASSERT_TRUE(r2.ok()) << r2.error().text();
    // The call passes neither encoding nor separator. Read as UTF-8, the single Windows-1252 byte
    // for the last letter would not give this term.
    EXPECT_EQ(
        termsOf(*lib3),
        (std::vector<Term>{{"Silver", QString::fromUtf8("Repoussé"), "Decoration hammered from the back"}}));
    EXPECT_EQ(r2->problems, QStringList{"Line 2: a quoted value is not closed"});

    // A file that is not there says so and appends nothing.
    auto missing = library::importGlossary(*lib3, *types3, tmp.filePath("nowhere.csv"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "File not found: " + tmp.filePath("nowhere.csv").toStdString());

    // A type still used cannot go.
    EXPECT_TRUE(library::typeInUse(*lib, " furniture "));
    EXPECT_FALSE(library::typeInUse(*lib, "Glass"));
}

// Runs each case through both ways of asking, an index filled with the text and the direct
// containsTerm() call, which have to agree.
TEST(Library, TermsAreFoundAsWholeWords)
{
    // What stands next to the term decides. A blank, a bracket or a hyphen ends a word, so
    // "Chippendale-style" holds Chippendale, while in "Artist" the word goes on after "Art" and in
    // "party" it began earlier.
    const struct {
        const char *text, *term;
        bool found;
    } cases[] = {
        {"A party of four", "Art", false},
        {"Art Deco vase", "art deco", true},
        {"an ART nouveau lamp", "Art", true},
        {"Artist unknown", "Art", false},
        {"ormolu mounts", "Ormolu", true},
        {"(Ormolu) mounts", "ormolu", true},
        {"Gorham & Co. silver", "Co.", true},
        {"sterling", "Sterling silver", false},
        {"Sterling  silver", "Sterling silver", false},  // the words of a term stand as the term spells them
        {"a Chippendale-style chair", "Chippendale", true},
    };
    for (const auto &c : cases) {
        // A new index for each case: one shared by all would still hold "Art" from "Art Deco vase"
        // when "Artist unknown" is asked.
        library::TextIndex index;
        index.add(QString::fromUtf8(c.text));
        EXPECT_EQ(index.contains(QString::fromUtf8(c.term)), c.found) << c.text << " / " << c.term;
        EXPECT_EQ(library::containsTerm(QString::fromUtf8(c.text), QString::fromUtf8(c.term)), c.found)
            << c.text;
    }
}

// Builds four times over the same tables, changing one thing between the builds: nothing, then the
// extra texts, then an object's text.
TEST(Library, BuildingTheGlossaryTwiceGivesTheSameGlossaryAndKeepsHandMadeEntries)
{
    NewAppraisalTree tree("Gloss");
    xbase::Table &lib = *tree.open.table("glossarylib");
    xbase::Table &types = *tree.open.table("glossarylibtype");
    // Both tables are emptied so that only the six terms added below can be found.
    emptyTable(lib);
    emptyTable(types);
    for (const auto &[type, term] :
         {std::pair{"Furniture", "Ormolu"}, std::pair{"Furniture", "Bombe"}, std::pair{"Silver", "Hallmark"},
          std::pair{"Art", "Art"}, std::pair{"Glass", "Cameo"}, std::pair{"Silver", "Repousse"}})
        ASSERT_TRUE(
            library::addToGlossaryLibrary(lib, types, type, term, QStringLiteral("About ") + term).ok());
    // Glass is not in use.
    for (std::uint32_t r = 1; r <= types.recordCount(); ++r) {
        if (types.go(r).ok() && store::RecordReader(types).text("type").value().trimmed() == "Glass") {
            ASSERT_TRUE(store::RecordWriter(types).logical("use", false).replace().ok());
        }
    }

    xbase::Table &object = *tree.open.table("object");
    ASSERT_TRUE(store::RecordWriter(object).integer("id", 1).integer("serialno", 1).append().ok());
    // Holds "ormolu" as a word, "art" only inside "party", and "cameo", whose type is switched
    // off. Bombe stands in none of the texts, so this object brings in one term.
    setObjectText(object, "descriptio",
                  "Commode with ormolu mounts and a cameo glass panel; bought at a party.");
    ASSERT_TRUE(store::RecordWriter(object).integer("id", 2).integer("serialno", 2).append().ok());
    // The second object has its term in another field, so the build must search more than the
    // description.
    setObjectText(object, "inscript", "Hallmark for London, 1780");
    // The transmittal mentions repousse work; searched only when asked.
    xbase::Table &customer = *tree.open.table("customer");
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    ASSERT_TRUE(store::RecordWriter(customer)
                    .text("uspap", "The repousse teapot is described below.")
                    .replace()
                    .ok());
    // Provenance is neither in the library nor in an object's text; the manual flag alone keeps it
    // through the builds.
    xbase::Table &glossary = *tree.open.table("glossary");
    ASSERT_TRUE(store::RecordWriter(glossary)
                    .text("type", "Mine")
                    .text("term", "Provenance")
                    .text("define", "Where from")
                    .logical("manual", true)
                    .append()
                    .ok());

    // Sorted, so the comparison does not depend on the order in which a build writes its rows.
    auto terms = [&] {
        std::vector<QString> out;
        for (const Term &t : termsOf(glossary)) out.push_back(t.type + "/" + t.term);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto first = library::buildGlossary(tree.open, {}, tree.ui);
    ASSERT_TRUE(first.ok()) << first.error().text();
    const std::vector<QString> expected = {"Furniture/Ormolu", "Mine/Provenance", "Silver/Hallmark"};
    EXPECT_EQ(terms(), expected);  // not "Art" (in "party"), not "Cameo" (Glass not in use)
    // The count covers the whole glossary: two terms found and the one made by hand.
    EXPECT_EQ(*first, 3);
    auto second = library::buildGlossary(tree.open, {}, tree.ui);
    ASSERT_TRUE(second.ok());
    // A build replaces the rows of the one before. If it only appended, Ormolu and Hallmark would
    // stand here twice.
    EXPECT_EQ(terms(), expected);
    library::ExtraTexts extra;
    // Now the customer's uspap text is searched as well, which adds Repousse to the three entries.
    extra.transmittal = true;
    ASSERT_TRUE(library::buildGlossary(tree.open, extra, tree.ui).ok());
    EXPECT_EQ(terms(), (std::vector<QString>{"Furniture/Ormolu", "Mine/Provenance", "Silver/Hallmark",
                                             "Silver/Repousse"}));
    // A term gone from the objects leaves the glossary at the next build.
    ASSERT_TRUE(object.go(2).ok());
    setObjectText(object, "inscript", "");
    ASSERT_TRUE(library::buildGlossary(tree.open, {}, tree.ui).ok());
    // Two terms are gone: Hallmark because its text was emptied, and Repousse because this build
    // was not asked to search the transmittal.
    EXPECT_EQ(terms(), (std::vector<QString>{"Furniture/Ormolu", "Mine/Provenance"}));
}

// Builds the makers section from three objects. The maker made by hand is also in the library and
// named by an object, so the build has to ask which entry to keep.
TEST(Library, AHandMadeMakerSurvivesARebuild)
{
    NewAppraisalTree tree("Makers");
    xbase::Table &lib = *tree.open.table("makerlib");
    emptyTable(lib);
    ASSERT_TRUE(library::addToMakerLibrary(lib, "Paul Revere", "1734-1818", "Boston silversmith", "").ok());
    ASSERT_TRUE(library::addToMakerLibrary(lib, "Gorham", "1831-", "Providence silver maker", "").ok());
    // The same name in other letters: the build must give one Gorham row, with the definition of
    // the entry added first.
    ASSERT_TRUE(library::addToMakerLibrary(lib, "GORHAM", "", "A second entry, same name", "").ok());
    ASSERT_TRUE(library::addToMakerLibrary(lib, "Tiffany", "", "New York", "").ok());
    xbase::Table &object = *tree.open.table("object");
    ASSERT_TRUE(store::RecordWriter(object).integer("id", 1).integer("serialno", 1).append().ok());
    // The library's "Gorham" is found as a word inside the longer maker text, and inc_maker is
    // set, so this object counts.
    setObjectText(object, "maker", "Gorham Manufacturing Co.", true);
    ASSERT_TRUE(store::RecordWriter(object).integer("id", 2).integer("serialno", 2).append().ok());
    setObjectText(object, "maker", "Tiffany & Co.", false);  // not asked for
    xbase::Table &maker = *tree.open.table("maker");
    ASSERT_TRUE(store::RecordWriter(maker)
                    .text("term", "Paul Revere")
                    .text("define", "My own words")
                    .logical("manual", true)
                    .append()
                    .ok());
    ASSERT_TRUE(store::RecordWriter(object).integer("id", 3).integer("serialno", 3).append().ok());
    // The name stands in the description, not in the maker field, and still brings up the
    // library's Paul Revere.
    setObjectText(object, "descriptio", "Paul Revere tankard", true);

    // The third part of each line tells a kept hand-made row from a built one, which the term
    // alone would not show.
    auto rows = [&] {
        std::vector<QString> out;
        for (std::uint32_t r = 1; r <= maker.recordCount(); ++r) {
            if (!maker.go(r).ok() || maker.deleted()) continue;
            store::RecordReader rd(maker);
            out.push_back(rd.text("term").value().trimmed() + "|" + rd.text("define").value().trimmed() +
                          "|" + (rd.logical("manual").value() ? "manual" : "built"));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<QString> expected = {"Gorham|Providence silver maker|built",
                                           "Paul Revere|My own words|manual"};
    // Two rounds, because No leaves the row manual: the next build meets the same conflict and has
    // to ask again.
    for (int round = 0; round < 2; ++round) {
        // Drops the texts of the round before, so the count of one below holds for each round by
        // itself.
        tree.ui.clear();
        tree.ui.answer(Answer::No);  // keep the hand-made Paul Revere
        auto n = library::buildMakers(tree.open, {}, tree.ui);
        ASSERT_TRUE(n.ok()) << n.error().text();
        // Gorham and the kept Paul Revere make two; Tiffany is left out because its object does
        // not have inc_maker set.
        EXPECT_EQ(*n, 2);
        EXPECT_EQ(rows(), expected);
        EXPECT_EQ(tree.ui.texts().count(
                      "Artist/Maker Bio for PAUL REVERE already entered as a manual entry.  Do you want to "
                      "replace it with the entry from the Artist/Maker library?"),
                  1);
    }
    // Yes takes the library's entry.
    tree.ui.answer(Answer::Yes);
    ASSERT_TRUE(library::buildMakers(tree.open, {}, tree.ui).ok());
    // Yes replaces the definition and clears the manual flag too, so the row now counts as built.
    EXPECT_EQ(rows(), (std::vector<QString>{"Gorham|Providence silver maker|built",
                                            "Paul Revere|Boston silversmith|built"}));
}

// First checks the wording of a citation without a table, then how citations collect in the
// customer's biblio text.
TEST(Library, CitationsAndTheBibliographyText)
{
    using library::BiblioEntry;
    // The parts are given by position. The fourth does not show in a citation: "2nd" is missing
    // from the first result. The eighth prints only when the last value is true, so "Notes here"
    // appears and "hidden" does not.
    const struct {
        BiblioEntry e;
        const char *citation;
    } cases[] = {
        {{"A", "T", "", "2nd", "P", "B", "Y", "", false}, "A. T. P: B, Y"},
        {{"A", "T", "S", "", "P", "B", "", "Notes here", true}, "A. T. S, P: B, Notes here"},
        {{"A", "T", "", "", "", "", "1999", "hidden", false}, "A. T. 1999"},
        {{"", "", "", "", "", "", "", "", false}, ""},
        // A part's own closing period is not doubled.
        {{"Smith, J.", "The Tea Service.", "", "", "", "", "1999", "", false},
         "Smith, J. The Tea Service. 1999"},
        {{"A", "Who Made It?", "", "", "", "", "", "", false}, "A. Who Made It? "},
    };
    for (const auto &c : cases) EXPECT_EQ(library::citation(c.e), QString::fromLatin1(c.citation));

    QTemporaryDir tmp;
    auto customer = table(tmp, "customer");
    // The bibliography is a field of a customer record, so one has to exist before a citation can
    // be added.
    ASSERT_TRUE(store::RecordWriter(*customer).text("biblio", "").append().ok());
    platform::ScriptedUi ui;
    EXPECT_TRUE(
        library::addCitation(*customer, "First", false, ui).value());  // empty: replaced without a question
    EXPECT_TRUE(library::addCitation(*customer, "Second", true, ui).value());
    // Each citation brings its own closing "\r\n\n", the last one too, so a further one can simply
    // be put behind it.
    EXPECT_EQ(store::RecordReader(*customer).text("biblio").value(), "First\r\n\nSecond\r\n\n");
    // Cleared so that the first text read below is the question of this call.
    ui.clear();
    ui.answer(Answer::No);
    EXPECT_FALSE(library::addCitation(*customer, "Third", false, ui).value());  // asked, kept
    EXPECT_EQ(ui.texts().first(),
              "This will replace what is currently in the bibliography. Do you want to continue?");
    EXPECT_EQ(store::RecordReader(*customer).text("biblio").value(), "First\r\n\nSecond\r\n\n");
    ui.answer(Answer::Yes);
    EXPECT_TRUE(library::addCitation(*customer, "Third", false, ui).value());
    EXPECT_EQ(store::RecordReader(*customer).text("biblio").value(), "Third\r\n\n");
}

// Follows a library text from the slot it fills to the printed page, checking on the way what
// happens to text and heading when the field already holds something.
TEST(Library, ALibraryDocumentFillsTheTransmittalThatPrintsMerged)
{
    NewAppraisalTree tree("Docs");
    xbase::Table &customer = *tree.open.table("customer");
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    ASSERT_TRUE(store::RecordWriter(customer)
                    .text("firstname", "Margaret")
                    .text("lastname", "Ellison")
                    .text("uspap", "")
                    .replace()
                    .ok());
    // A slot is looked up by the customer field it fills; the pointer is checked before it is
    // dereferenced.
    const library::DocumentSlot *slot = library::documentSlot("uspap");
    ASSERT_NE(slot, nullptr);
    const QString letter = "Dear <firstname>,\nEnclosed is the appraisal you asked for.";
    // No answer is queued: uspap was emptied above, so there is nothing to ask about.
    ASSERT_TRUE(
        library::fillDocument(tree.open, *slot, "Letter to Estate Client", letter, false, tree.ui).value());
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    // The stored text still holds the code <firstname>. It is replaced when the report is printed,
    // so a later change of name still reaches the letter.
    EXPECT_EQ(store::RecordReader(customer).text("uspap").value(), letter);
    // The transmittal's heading is kept in the preferences, whereas the scope page below keeps its
    // heading in the customer record, in scopet.
    EXPECT_EQ(store::firstRecordText(tree.open.table("preferences"), "ti_uspap"), "Letter to Estate Client");
    // With text there, replacing asks; No keeps text and heading.
    tree.ui.answer(Answer::No);
    EXPECT_FALSE(library::fillDocument(tree.open, *slot, "Other", "x", false, tree.ui).value());
    EXPECT_TRUE(tree.ui.shown(
        "This will replace what is currently in the transmittal field. Do you want to continue?"));
    // Appending on a cover page keeps its heading.
    const library::DocumentSlot *cover = library::documentSlot("scope");
    // The blank after "Scope A." matters: appending adds no separator of its own, so this blank
    // makes the gap in the joined text.
    ASSERT_TRUE(
        store::RecordWriter(customer).text("scope", "Scope A. ").text("scopet", "My Scope").replace().ok());
    ASSERT_TRUE(library::fillDocument(tree.open, *cover, "Library scope", "Scope B.", true, tree.ui).value());
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    EXPECT_EQ(store::RecordReader(customer).text("scope").value(), "Scope A. Scope B.");
    EXPECT_EQ(store::RecordReader(customer).text("scopet").value().trimmed(), "My Scope");

    // Prints the transmittal alone, with a fixed date so that the page does not depend on the day
    // of the run.
    reports::ReportOptions o;
    o.only = reports::DocumentPreview::Transmittal;
    o.date = QDate(2026, 12, 14);
    auto r = reports::runAppraisalReport(tree.open, tree.root / "reports", o, tree.ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    const QString pdf = tree.tmp.filePath("transmittal.pdf");
    ASSERT_TRUE(r->document.writePdf(pdf.toStdString(), "t").ok());
    // The check reads the finished PDF, so it covers merging, layout and writing together.
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.contains("Dear Margaret,")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("<firstname>"));
}

// The searches return the keys stored in the rows, pk or id, not record numbers: the only document
// row has id 4.
TEST(Library, SearchesFindTextAnywhereButTheYear)
{
    QTemporaryDir tmp;
    auto biblio = table(tmp, "biblio");
    ASSERT_TRUE(store::RecordWriter(*biblio)
                    .integer("pk", 1)
                    .text("author", "Fennimore, Donald")
                    .text("title", "Metalwork in Early America")
                    .text("pub_date", "1996")
                    .append()
                    .ok());
    ASSERT_TRUE(store::RecordWriter(*biblio)
                    .integer("pk", 2)
                    .text("author", "Kovel")
                    .text("userdef01", "price guide for metalwork")
                    .append()
                    .ok());
    // Record 1 has the word in its title and record 2 in userdef01, both in other letter case.
    EXPECT_EQ(library::searchBiblio(*biblio, "METALWORK"), (std::vector<qint64>{1, 2}));
    EXPECT_TRUE(library::searchBiblio(*biblio, "1996").empty());
    // An entry of blanks finds nothing; taken as an empty text it would be contained in every row.
    EXPECT_TRUE(library::searchBiblio(*biblio, "  ").empty());
    auto docs = table(tmp, "template");
    ASSERT_TRUE(store::RecordWriter(*docs)
                    .integer("id", 4)
                    .text("descriptio", "Limiting conditions")
                    .text("content", "This appraisal is valid...")
                    .append()
                    .ok());
    EXPECT_EQ(library::searchDocuments(*docs, "VALID"), std::vector<qint64>{4});
    // The entry is plain text. Read as a regular expression, "(.*)" would match this row.
    EXPECT_TRUE(library::searchDocuments(*docs, "(.*)").empty());
}

TEST(Library, BuildingTheSamplesSectionsKeepsTheirTexts)
{
    // The Sample's glossary and makers are what its libraries build.
    SampleTree tree;
    // Gives term and definition of each live row, sorted, so a rebuild may write its rows in
    // another order and still compare equal.
    auto entries = [&](const char *table) {
        std::vector<QString> out;
        xbase::Table &t = *tree.open.table(table);
        for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
            if (!t.go(r).ok() || t.deleted()) continue;
            store::RecordReader rd(t);
            out.push_back(rd.text("term").value().trimmed() + "|" + rd.text("define").value().trimmed());
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    // Taken before the build, as the state the build has to reproduce.
    const auto makers = entries("maker");
    ASSERT_TRUE(library::buildMakers(tree.open, {}, tree.ui).ok());
    EXPECT_EQ(entries("maker"), makers);
    // Two empty lists would also be equal, so one known maker is looked for here, and the
    // glossary's size is checked at the end.
    EXPECT_TRUE(std::count(makers.begin(), makers.end(),
                           "Gorham|American silversmiths of Providence, Rhode Island."));
    const auto glossary = entries("glossary");
    ASSERT_TRUE(library::buildGlossary(tree.open, {}, tree.ui).ok());
    EXPECT_EQ(entries("glossary"), glossary);
    EXPECT_EQ(glossary.size(), 3u);
}
