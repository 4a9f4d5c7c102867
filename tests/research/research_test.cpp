/*
 * Follows the research library from its build to its use: objects, comparables and set lines of
 * the included appraisals are gathered into shared tables, searched by joined criteria, and copied
 * back into an appraisal. The Research fixture installs a data folder in a temporary directory and
 * fills three appraisals with known rows, so that the expected hits can be counted by hand. Tests
 * on the fixture call buildLibrary before they open a library table. Parsing typed criteria and
 * making web search addresses need no data and are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrlQuery>
#include <algorithm>
#include <set>

#include "appraisals/create.h"
#include "platform/clock.h"
#include "research/library.h"
#include "research/search.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using research::Join;
using research::Op;

namespace {

// Gives the same moment at every call, so that the appraisals made in SetUp do not depend on the
// day the tests run.
class FixedClock : public platform::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 14), QTime(9, 0)); }
};

// One row for object.dbf. The serial number is also written as the id, the value is in whole
// dollars, and equal guids in two appraisals mean the same object.
struct Obj {
    qint64 serial;
    QString type, description, maker;
    qint64 dollars;
    QDate acquired;
    QString guid;
};

// Three appraisals (one left out of research) whose names and serial numbers
// run together: Smith1 + 23 and Smith12 + 3 both read "Smith123".
class Research : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object with its own directory, so edits made by one
    // test never reach another.
    void SetUp() override
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        ASSERT_TRUE(store::install(root).ok());
        FixedClock clock;
        for (const char *name : {"Smith1", "Smith12", "Excluded"})
            ASSERT_TRUE(appraisals::createAppraisal(root, name, {}, clock).ok()) << name;
        // Number 24 carries capitals, quotes and parentheses for the literal text searches, and
        // its date falls exactly on the day that the date criteria compare with.
        addObjects("Smith1", {{23, "Vase", "Famille rose vase on an armchair stand", "Canton", 150,
                               QDate(2020, 5, 1), "G-1"},
                              {24, "Chair", "Pair of CHAIRS, \"Windsor\" (bow-back)", "Tiffany & Co.", 90,
                               QDate(2021, 1, 1), "G-2"},
                              {25, "Bowl", "Sterling silver bowl", "Gorham", 400, QDate(2022, 3, 3), "G-3"}});
        // G-1 is used again here on purpose: it is the guid of Smith1's number 23, and historyOf
        // must find both.
        addObjects("Smith12",
                   {{3, "Vase", "Blue and white vase", "Tiffany Studios", 80, QDate(2019, 1, 1), "G-1"},
                    {4, "Clock", "Mantel clock (French)", "Japy", 1200, QDate(2023, 7, 7), "G-4"}});
        // This row would match searches for vase, for tiffany, for values over 100 and for dates
        // before 2021, so a leak from the excluded appraisal shows up in many expected results.
        addObjects("Excluded", {{1, "Vase", "Sterling vase that must not be found", "Tiffany", 999,
                                 QDate(2020, 1, 1), "G-9"}});
        addRows("Smith1", "comparable", {{23, "Auction of the Canton vase"}});
        addRows("Smith12", "comparable", {{3, "Dealer of the blue vase"}, {4, "Clock sale"}});
        addRows("Smith1", "objectset", {{23, "Stand"}});
        addRows("Smith12", "objectset", {{3, "Cover"}, {3, "Base"}});
        // Has to follow createAppraisal: setInclude changes an existing row of the register and
        // adds none.
        setInclude("Excluded", false);
    }
    void addObjects(const char *appraisal, const std::vector<Obj> &objs)
    {
        // Opened exclusively and closed on return, when the owning pointer goes out of scope, so
        // the next helper can open the file again.
        auto t = xbase::Table::open(store::appraisalFolder(root, appraisal) / "object.dbf",
                                    xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok()) << t.error().text();
        for (const Obj &o : objs)
            ASSERT_TRUE(store::RecordWriter(**t)
                            .text("app_id", appraisal)
                            .integer("serialno", o.serial)
                            .integer("id", o.serial)
                            .text("type", o.type)
                            .text("descriptio", o.description)
                            .text("maker", o.maker)
                            .money("value", store::Money::fromCents(o.dollars * 100))
                            .date("acq_date", o.acquired)
                            .text("guid", o.guid)
                            .append()
                            .ok());
    }
    void addRows(const char *appraisal, const char *table,
                 const std::vector<std::pair<qint64, QString>> &rows)
    {
        auto t = xbase::Table::open(store::appraisalFolder(root, appraisal) / (std::string(table) + ".dbf"),
                                    xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok()) << t.error().text();
        // The text goes into "name" for comparables and into "desc" for set lines, since the two
        // tables name their text field differently.
        for (const auto &[serial, text] : rows)
            ASSERT_TRUE(store::RecordWriter(**t)
                            .text("app_id", appraisal)
                            .integer("serialno", serial)
                            .text(std::string(table) == "comparable" ? "name" : "desc", text)
                            .append()
                            .ok());
    }
    void setInclude(const QString &name, bool on)
    {
        auto reg = xbase::Table::open(root / "sharedfiles" / "database.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(reg.ok());
        // Record numbers run from 1 up to and including recordCount.
        for (std::uint32_t r = 1; r <= (*reg)->recordCount(); ++r) {
            ASSERT_TRUE((*reg)->go(r).ok());
            // Text fields in a dbf file are padded with blanks, so the name is trimmed before it
            // is compared.
            if (store::RecordReader(**reg).text("database").value_or({}).trimmed() == name) {
                ASSERT_TRUE(store::RecordWriter(**reg).logical("include", on).replace().ok());
            }
        }
    }
    // Returns null when the table cannot be opened. EXPECT is used because ASSERT's bare return
    // does not compile in a function with a result, so callers assert the pointer themselves.
    std::unique_ptr<xbase::Table> library(const char *name = "objectarchive")
    {
        auto t =
            xbase::Table::open(root / "sharedfiles" / (std::string(name) + ".dbf"), xbase::OpenMode::Shared);
        EXPECT_TRUE(t.ok()) << t.error().text();
        return t ? std::move(*t) : nullptr;
    }
    // "appraisal:serial" of each hit.
    std::vector<std::string> found(xbase::Table &t, const research::Query &q, bool index = true)
    {
        // The index flag chooses between the word index and reading the records. A failed search
        // is reported and gives an empty list.
        auto hits = research::run(t, q, {index});
        EXPECT_TRUE(hits.ok()) << hits.error().text();
        std::vector<std::string> out;
        if (!hits) return out;
        for (const auto &h : *hits) {
            // Moves the table to each hit, so the current record is a different one after the
            // call.
            EXPECT_TRUE(t.go(h.recno).ok());
            store::RecordReader r(t);
            out.push_back(r.text("app_id").value_or({}).trimmed().toStdString() + ":" +
                          std::to_string(r.integer("serialno").value_or(0)));
        }
        return out;
    }
    QTemporaryDir tmp;
    fs::path root;
};

// Sets no op: the searches below rely on the default being containment.
research::Criterion contains(const char *field, const QString &text)
{
    research::Criterion c;
    c.field = field;
    c.text = text;
    return c;
}

}  // namespace

TEST_F(Research, BuildGathersExactlyTheIncludedAppraisals)
{
    auto built = research::buildLibrary(root, QDate(2026, 12, 14));
    ASSERT_TRUE(built.ok()) << built.error().text();
    EXPECT_EQ(built->objects, 5);
    EXPECT_EQ(built->comparables, 3);
    EXPECT_EQ(built->sets, 3);
    std::set<QString> names;
    for (const auto &a : built->appraisals) names.insert(a.appraisal);
    EXPECT_EQ(names, (std::set<QString>{"Smith1", "Smith12"}));  // not Sample, not the excluded one
    EXPECT_EQ(research::lastBuilt(root), QDate(2026, 12, 14));

    // The include choices stay as the user set them.
    auto reg = appraisals::readRegister(root);
    ASSERT_TRUE(reg.ok());
    for (const auto &r : *reg)
        if (r.name == "Excluded") {
            EXPECT_FALSE(r.include);
        }
    // Nothing is left of the build but the library.
    EXPECT_FALSE(fs::exists(root / "temprestore") && !fs::is_empty(root / "temprestore"));

    auto lib = library();
    ASSERT_TRUE(lib);
    ASSERT_TRUE(lib->go(1).ok());
    store::RecordReader r(*lib);
    EXPECT_EQ(r.text("cappserial").value_or({}).trimmed(), "Smith123");
    EXPECT_EQ(r.text("nlabdesc").value_or({}).trimmed(), "Description");  // the default caption

    // Smith1 #23 and Smith12 #3 share the stored key "Smith123"; their
    // comparables and set lines stay apart.
    auto comps = library("comparchive");
    auto sets = library("setarchive");
    ASSERT_TRUE(comps && sets);
    // Related records are looked up by appraisal name and serial number as two values, not by the
    // joined key. The result holds record numbers to be used with go.
    auto names23 = research::relatedRecords(*comps, "Smith1", 23);
    ASSERT_EQ(names23.size(), 1u);
    ASSERT_TRUE(comps->go(names23[0]).ok());
    EXPECT_EQ(store::RecordReader(*comps).text("name").value_or({}).trimmed(), "Auction of the Canton vase");
    EXPECT_EQ(research::relatedRecords(*comps, "Smith12", 3).size(), 1u);
    EXPECT_EQ(research::relatedRecords(*sets, "Smith1", 23).size(), 1u);
    // The appraisal's name is matched without regard to case or trailing blanks; the two lines are
    // "Cover" and "Base".
    EXPECT_EQ(research::relatedRecords(*sets, "smith12 ", 3).size(), 2u);
    // The same object (its GUID) in two appraisals.
    EXPECT_EQ(research::historyOf(*lib, "G-1").size(), 2u);
}

TEST_F(Research, ConditionsJoinsAndKindsAgainstHandCountedResults)
{
    ASSERT_TRUE(research::buildLibrary(root, QDate(2026, 12, 14)).ok());
    auto lib = library();
    ASSERT_TRUE(lib);
    using V = std::vector<std::string>;
    // 10000 cents are 100.00. The objects at 150, 400 and 1,200 pass; those at 90 and 80 do not.
    research::Criterion valueOver100;
    valueOver100.field = "value";
    valueOver100.op = Op::Greater;
    valueOver100.money = store::Money::fromCents(10000);
    // Less is strict: Smith1's number 24, acquired on 1 January 2021 itself, must stay out here
    // and is the only hit for Equal below.
    research::Criterion before2021;
    before2021.field = "acq_date";
    before2021.op = Op::Less;
    before2021.date = QDate(2021, 1, 1);
    research::Criterion on2021;
    on2021.field = "acq_date";
    on2021.op = Op::Equal;
    on2021.date = QDate(2021, 1, 1);
    // Each query has one join fewer than rows, as a join stands between two neighbouring rows. In
    // "OR binds looser than AND", the Tiffany objects cost 90 and 80, so the AND part finds none
    // and both vases remain; read from left to right, the 80 dollar vase would drop out. "chair"
    // must also be found inside "armchair".
    const struct {
        const char *what;
        research::Query q;
        V expected;
    } cases[] = {
        {"containment without case", {{contains("descriptio", "chair")}, {}}, V{"Smith1:23", "Smith1:24"}},
        {"all text fields", {{contains("all", "tiffany")}, {}}, V{"Smith1:24", "Smith12:3"}},
        {"a word across two words", {{contains("all", "blue and wh")}, {}}, V{"Smith12:3"}},
        {"quotes and parentheses are literal",
         {{contains("descriptio", "\"Windsor\" (bow")}, {}},
         V{"Smith1:24"}},
        {"a parenthesis alone", {{contains("descriptio", "(")}, {}}, V{"Smith1:24", "Smith12:4"}},
        {"nothing typed finds nothing", {{contains("descriptio", "  ")}, {}}, V{}},
        {"money", {{valueOver100}, {}}, V{"Smith1:23", "Smith1:25", "Smith12:4"}},
        {"dates", {{before2021}, {}}, V{"Smith1:23", "Smith12:3"}},
        {"date equal", {{on2021}, {}}, V{"Smith1:24"}},
        // OR then AND: vases, plus the Tiffany objects valued over 100 (none).
        {"OR binds looser than AND",
         {{contains("type", "vase"), contains("maker", "tiffany"), valueOver100}, {Join::Or, Join::And}},
         V{"Smith1:23", "Smith12:3"}},
        {"AND then OR",
         {{contains("type", "vase"), valueOver100, contains("maker", "japy")}, {Join::And, Join::Or}},
         V{"Smith1:23", "Smith12:4"}},
        {"four rows",
         {{contains("type", "a"), contains("descriptio", "e"), valueOver100, before2021},
          {Join::And, Join::And, Join::And}},
         V{"Smith1:23"}},
    };
    for (const auto &c : cases) {
        // Every case runs twice, because the word index is only a faster way to the same answer.
        // The lists are compared in order, so both ways must also return the hits in the same
        // sequence.
        EXPECT_EQ(found(*lib, c.q, true), c.expected) << c.what << " (word index)";
        EXPECT_EQ(found(*lib, c.q, false), c.expected) << c.what << " (reading every record)";
    }

    // The first field holding the text is named.
    auto hits = research::run(*lib, {{contains("all", "gorham")}, {}});
    ASSERT_TRUE(hits.ok());
    ASSERT_EQ(hits->size(), 1u);
    // The search was over "all", but the hit names the actual field: only the bowl's maker holds
    // this text.
    EXPECT_EQ((*hits)[0].field, "maker");

    // An edit in the library: the index no longer answers, the records do.
    ASSERT_TRUE(lib->go(1).ok());
    // Changes Smith1's number 23 behind the index, which still knows the old words.
    ASSERT_TRUE(store::RecordWriter(*lib).text("descriptio", "Zeppelin gondola").replace().ok());
    EXPECT_EQ(found(*lib, {{contains("all", "zeppelin")}, {}}), V{"Smith1:23"});
    // The replaced text must no longer be found, even though it was there when the index was
    // built.
    EXPECT_EQ(found(*lib, {{contains("descriptio", "famille")}, {}}), V{});
    // Closes the table before reindexWords works on the library, and opens it again afterwards for
    // the same search.
    lib.reset();
    ASSERT_TRUE(research::reindexWords(root).ok());
    lib = library();
    EXPECT_EQ(found(*lib, {{contains("all", "zeppelin")}, {}}), V{"Smith1:23"});

    // The statement only shows the search.
    const research::Query q{{contains("type", "vase"), contains("maker", "a \"b\""), valueOver100},
                            {Join::Or, Join::And}};
    // Texts appear in capitals and money with two decimals. A text that holds double quotes is put
    // between single ones, so a "b" is shown as 'A "B"'.
    EXPECT_EQ(research::statementText(q, "objectarchive"),
              "Select * from objectarchive WHERE ATC(\"VASE\",type,1)<> 0 OR ATC('A \"B\"',maker,1)<> 0 AND "
              "value > 100.00 "
              "ORDER BY app_id INTO CURSOR results READWRITE");
    EXPECT_EQ(research::logLabels(q).subquery, "Subcase 113");
}

TEST(ResearchWhere, TextFormOfTheCriteria)
{
    // The joins are written once in capitals and once in small letters, and both must be read. A
    // value with blanks stands in double quotes.
    auto q = research::parseWhere(
        "type contains vase OR maker contains \"Tiffany \"\"& Co.\"\"\" and value > 100");
    ASSERT_TRUE(q.ok()) << q.error().text();
    ASSERT_EQ(q->rows.size(), 3u);
    // Within a quoted value, two double quotes stand for one, so the doubled pairs around & Co.
    // come out single.
    EXPECT_EQ(q->rows[1].text, "Tiffany \"& Co.\"");
    EXPECT_EQ(q->joins, (std::vector<Join>{Join::Or, Join::And}));
    // A typed 100 means whole dollars, hence 10000 cents.
    EXPECT_EQ(q->rows[2].money, store::Money::fromCents(10000));
    auto d = research::parseWhere("acq_date < 12/31/2020");
    ASSERT_TRUE(d.ok());
    // Dates are read month first.
    EXPECT_EQ(d->rows[0].date, QDate(2020, 12, 31));
    // Refused, among others, are an operator that does not suit the field's kind, "all" joined
    // with a second criterion, an unknown field, an unclosed quote, a missing value and an unknown
    // join.
    for (const char *bad :
         {"type > 3", "value contains 3", "all contains a and type contains b", "nofield contains x",
          "type contains \"open", "type contains", "type contains a xor maker contains b",
          "a contains 1 and b contains 2 and c contains 3 and d contains 4 and e contains 5"})
        EXPECT_FALSE(research::parseWhere(bad).ok()) << bad;
}

TEST_F(Research, CopyIntoAnAppraisalTakesNewNumbers)
{
    ASSERT_TRUE(research::buildLibrary(root, QDate(2026, 12, 14)).ok());
    auto lib = library();
    ASSERT_TRUE(lib && lib->go(3).ok());  // Smith1 #25, the bowl
    const QString guid = store::RecordReader(*lib).text("guid").value_or({}).trimmed();
    // Copies the library's current record, so the move to record 3 has to come first.
    auto serial = research::copyToAppraisal(*lib, root, "Smith12");
    ASSERT_TRUE(serial.ok()) << serial.error().text();
    // Smith12 already holds serial numbers 3 and 4; anything above 4 collides with neither.
    EXPECT_GT(*serial, 4);
    auto t =
        xbase::Table::open(store::appraisalFolder(root, "Smith12") / "object.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(t.ok());
    // The copy is appended, so it is the last record of the target table.
    ASSERT_TRUE((*t)->goBottom().ok());
    store::RecordReader r(**t);
    EXPECT_EQ(r.integer("serialno").value_or(0), *serial);
    // historyOf matches by guid, so a copy that kept the old one would count as the same object in
    // another appraisal.
    EXPECT_NE(r.text("guid").value_or({}).trimmed(), guid);
    EXPECT_FALSE(r.text("guid").value_or({}).trimmed().isEmpty());
    EXPECT_EQ(r.text("descriptio").value_or({}).trimmed(), "Sterling silver bowl");
    // The fallback of -1 tells an unreadable field from a real quantity of 0, which is what a copy
    // starts with.
    EXPECT_EQ(r.integer("quantity").value_or(-1), 0);
    EXPECT_EQ(r.text("app_id").value_or({}).trimmed(), "Smith12");
}

TEST(ResearchWeb, TheTypedTextIsOneQueryValue)
{
    // &, =, + and # all have a meaning of their own in an address, and the last letter lies
    // outside ASCII.
    const QString typed = QStringLiteral("Tiffany & Co.=lamp+shade #2 \u00e9");
    const QUrl google = research::webSearchUrl("google", typed);
    EXPECT_EQ(google.host(), "www.google.com");
    // Each special character is percent-encoded: & as %26, = as %3D, + as %2B and # as %23. An
    // unencoded + could be read back as a blank, and # would end the query. The accented letter
    // becomes its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(google.query(QUrl::FullyEncoded), "q=Tiffany%20%26%20Co.%3Dlamp%2Bshade%20%232%20%C3%A9");
    EXPECT_EQ(QUrlQuery(google).queryItemValue("q", QUrl::FullyDecoded), typed);
    // The name of the query parameter depends on the engine: p here, q above.
    EXPECT_EQ(research::webSearchUrl("Yahoo", "x").query(), "p=x");
    // An engine that is not known gives an invalid QUrl, so a caller can test isValid before
    // opening it.
    EXPECT_FALSE(research::webSearchUrl("Altavista", "x").isValid());
    // Decoding must return exactly what was typed, here under the auction site's own parameter
    // name.
    EXPECT_EQ(QUrlQuery(research::auctionSearchUrl(typed)).queryItemValue("_nkw", QUrl::FullyDecoded), typed);
}
