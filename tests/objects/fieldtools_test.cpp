/*
 * Tests the tools that select or change many objects at once: filter, find by ID, find and
 * replace, one value for all, swapping two fields, stored phrases and the choice of a second list
 * column. For each test the fixture installs a program folder, creates and opens an appraisal, and
 * where needed adds eight fixed objects from which the expected lists follow. The bulk tools work
 * on the objects the table shows at that moment, so a filter set earlier limits what a later call
 * changes. Their results separate what was changed from what was refused, too long, duplicated or
 * held elsewhere.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QTemporaryDir>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "objects/fieldtools.h"
#include "objects/filter.h"
#include "objects/objects.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "store/walk.h"

namespace fs = std::filesystem;
using objects::ObjectEditor;
using platform::Answer;
using store::Money;

namespace {

// One object of the fixtures: own ID, groupings, texts, value, date acquired.
struct Item {
    const char *own;
    const char *chapter, *category, *subcat;
    const char *type, *material, *flex1;
    // Written as text and parsed when the object is added, so it must be an amount Money::parse
    // accepts.
    const char *value;
    // A default QDate() stands for an object without a date acquired.
    QDate acquired;
};

// Eight objects, counted by hand in the cases below.
const Item kItems[] = {
    {"A1", "Fine Art", "Painting", "Oil Painting", "Box, silver", "Sterling", "cat", "100",
     QDate(2020, 1, 5)},
    {"A2", "Fine Art", "Painting", "", "boxwood carving", "Wood", "", "250.50", QDate(2021, 6, 1)},
    {"A3", "Fine Art", "Silver", "Flatware", "Silver box", "Sterling", "", "75", QDate()},
    {"A4", "Furniture", "Antique", "Tables", "Table", "Oak", "cat and dog", "1200", QDate(2019, 3, 3)},
    {"A5", "Furniture", "Painting", "", "  BOX, pine", "Pine", "", "0", QDate(2022, 2, 2)},
    {"A6", "", "", "", "", "", "", "10", QDate(2020, 12, 31)},
    {"A7", "Lighting Fixtures", "Chandeliers", "Custom", "Chandelier", "Crystal ", "", "3000",
     QDate(2023, 1, 1)},
    {"A8", "furniture", "ANTIQUE", "tables", "Écritoire", "Mahogany", "", "900", QDate(2018, 8, 8)},
};

// The helpers share the object table's current record: shown(), recnoOf() and text() all move it,
// so a test goes to its record again before it writes.
class FieldTools : public ::testing::Test {
protected:
    // The order is fixed: the appraisal is created inside the installed folder and can be opened
    // only after that.
    void SetUp() override
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        ASSERT_TRUE(store::install(root).ok());
        ASSERT_TRUE(appraisals::createAppraisal(root, "Jones", {}, clock).ok());
        reopen(false);
    }
    // All tables are closed first, so table references taken before this call have to be fetched
    // again after it.
    void reopen(bool multi)
    {
        open.closeAll();
        ASSERT_TRUE(appraisals::openAppraisal(root, "Jones", multi, ui, open).ok());
        // Kept so that editor() works in the same mode in which the tables were opened.
        multi_ = multi;
    }
    void setPref(const char *f, bool v)
    {
        xbase::Table &p = *open.table("preferences");
        ASSERT_TRUE(store::goFirstRecord(p).ok());
        ASSERT_TRUE(store::RecordWriter(p).logical(f, v).replace().ok());
    }
    // Takes multi_ as it is now, so an editor is made after reopen(), not carried across it.
    ObjectEditor editor() { return ObjectEditor({open, ui, clock, multi_, QStringLiteral("Ann Appraiser")}); }
    void setLabel(const char *field, const char *text)
    {
        xbase::Table &labels = *open.table("labels");
        ASSERT_TRUE(store::goFirstRecord(labels).ok());
        store::RecordWriter w(labels);
        w.text(field, text);
        // The labels table may have no record yet. Then it stands at its end and the text is
        // appended as the first record; otherwise the existing one is changed.
        ASSERT_TRUE((labels.eof() ? w.append() : w.replace()).ok());
    }
    void addItems()
    {
        setPref("use_sub", true);
        ObjectEditor e = editor();
        for (const Item &i : kItems) {
            auto added = e.add();
            // add() can succeed as a call and still add nothing, so both the result and the value
            // in it are checked.
            ASSERT_TRUE(added.ok() && *added);
            // add() has made the new object the current record, and the writer fills in that one
            // before save().
            store::RecordWriter w(e.table());
            w.text("id_own", i.own)
                .text("chapter", i.chapter)
                .text("category", i.category)
                .text("subcat", i.subcat);
            w.text("type", i.type).text("material", i.material).text("flex1", i.flex1);
            w.money("value", *Money::parse(i.value)).date("acq_date", i.acquired);
            ASSERT_TRUE(w.replace().ok());
            ASSERT_TRUE(e.save().ok());
        }
    }
    // The own IDs the object table shows, in its order.
    QStringList shown()
    {
        QStringList out;
        xbase::Table &t = *open.table("object");
        auto rows = store::visibleRecords(t);
        EXPECT_TRUE(rows.ok());
        for (std::uint32_t r : *rows) {
            EXPECT_TRUE(t.go(r).ok());
            out << store::RecordReader(t).text("id_own").value().trimmed();
        }
        return out;
    }
    // Goes through the live records whatever filter is set, so an object that the filter hides is
    // found too. It leaves the found record current. Record numbers start at 1, so 0 means there
    // is none.
    std::uint32_t recnoOf(const QString &own)
    {
        xbase::Table &t = *open.table("object");
        for (std::uint32_t r : store::liveRecords(t)) {
            EXPECT_TRUE(t.go(r).ok());
            if (store::RecordReader(t).text("id_own").value().trimmed() == own) return r;
        }
        return 0;
    }
    // The value comes back untrimmed; callers trim it where a field is padded with blanks.
    QString text(const QString &own, const char *field)
    {
        xbase::Table &t = *open.table("object");
        EXPECT_TRUE(t.go(recnoOf(own)).ok());
        return store::RecordReader(t).text(field).value();
    }

    // Declared first and so destroyed last: the folder is still there while the open appraisal is
    // taken down.
    QTemporaryDir tmp;
    fs::path root;
    platform::ScriptedUi ui;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
    appraisals::OpenAppraisal open;
    bool multi_ = false;
};

// Each case sets a filter over the one before without releasing it, so a filter must replace its
// predecessor completely.
TEST_F(FieldTools, FilterCasesAdmitWhatWasCountedByHand)
{
    addItems();
    using C = objects::FilterCondition;
    struct Case {
        const char *what;
        // A condition with an empty entry is not the same as no condition: {"type", ""} admits
        // only A6, whose type is empty, while an empty list admits all eight.
        std::vector<C> conditions;
        // Unset means no limit. A limit that is set belongs to the range: from 75 to 900 admits A3
        // with exactly 75 and A8 with exactly 900.
        std::optional<Money> valueFrom, valueTo;
        // Once either limit is set, an object without a date is out: "to 2019-12-31" gives A4 and
        // A8 but not A3.
        QDate from, to;
        QStringList expected;
    };
    const Case cases[] = {
        // A text begins with the entry in any letter case; one that only contains it later is not admitted.
        {"type begins with box", {{"type", "box"}}, {}, {}, {}, {}, {"A1", "A2", "A5"}},
        {"entry trimmed", {{"type", "  Box  "}}, {}, {}, {}, {}, {"A1", "A2", "A5"}},
        {"type accented", {{"type", "écrit"}}, {}, {}, {}, {}, {"A8"}},
        {"empty entry: empty field", {{"type", ""}}, {}, {}, {}, {}, {"A6"}},
        {"material with trailing blank", {{"material", "crystal"}}, {}, {}, {}, {}, {"A7"}},
        // Groupings are equal, not begun: "Paint" admits nothing.
        {"category exactly", {{"category", "painting"}}, {}, {}, {}, {}, {"A1", "A2", "A5"}},
        {"category prefix only", {{"category", "Paint"}}, {}, {}, {}, {}, {}},
        {"subcategory empty", {{"subcat", ""}}, {}, {}, {}, {}, {"A2", "A5", "A6"}},
        {"chapter and category",
         {{"chapter", "Furniture"}, {"category", "Antique"}},
         {},
         {},
         {},
         {},
         {"A4", "A8"}},
        {"value range", {}, Money::parse("75"), Money::parse("900"), {}, {}, {"A1", "A2", "A3", "A8"}},
        {"value from only", {}, Money::parse("1200"), {}, {}, {}, {"A4", "A7"}},
        {"date range", {}, {}, {}, QDate(2020, 1, 1), QDate(2021, 12, 31), {"A1", "A2", "A6"}},
        {"date to only (no date: out)", {}, {}, {}, {}, QDate(2019, 12, 31), {"A4", "A8"}},
        {"combined",
         {{"chapter", "fine art"}, {"material", "sterling"}},
         {},
         Money::parse("99.99"),
         {},
         {},
         {"A3"}},
        {"nothing set", {}, {}, {}, {}, {}, {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"}},
    };
    xbase::Table &t = *open.table("object");
    for (const Case &c : cases) {
        objects::ObjectFilter f;
        f.conditions = c.conditions;
        f.valueFrom = c.valueFrom;
        f.valueTo = c.valueTo;
        f.acquiredFrom = c.from;
        f.acquiredTo = c.to;
        // Sorted by id, the objects come in the order they were added, which is the order of the
        // expected lists.
        f.order = "id";
        ASSERT_TRUE(objects::setObjectFilter(t, f).ok()) << c.what;
        EXPECT_TRUE(objects::objectFilterSet());
        EXPECT_EQ(shown(), c.expected) << c.what;
    }
    // The objects a tag names are the ones read; one changed to meet the filter
    // after it was set comes into it (what the tag said no longer holds).
    {
        objects::ObjectFilter f;
        f.conditions = {{"category", "painting"}};
        f.order = "id";
        ASSERT_TRUE(objects::setObjectFilter(t, f).ok());
        ASSERT_EQ(shown(), (QStringList{"A1", "A2", "A5"}));
        // A4 is hidden by the filter at this point, but recnoOf() does not go by the filter and
        // still reaches it.
        ASSERT_TRUE(t.go(recnoOf("A4")).ok());
        ASSERT_TRUE(store::RecordWriter(t).text("category", "PAINTING").replace().ok());
        EXPECT_EQ(shown(), (QStringList{"A1", "A2", "A4", "A5"}));
    }
    // Released: every object, in the workspace's order, and the flag down.
    ASSERT_TRUE(objects::releaseObjectFilter(t, false, false).ok());
    EXPECT_FALSE(objects::objectFilterSet());
    EXPECT_EQ(shown().size(), 8);
}

// Checks the order a filter gives, and when the flag that a filter is set must go down.
TEST_F(FieldTools, FilterOrdersByTheChosenTagAndEndsWithTheTable)
{
    addItems();
    xbase::Table &t = *open.table("object");
    // A text written past the index copies still orders by what it says now.
    ASSERT_TRUE(t.go(recnoOf("A6")).ok());
    ASSERT_TRUE(store::RecordWriter(t).text("type", "Aardvark figure").replace().ok());
    objects::ObjectFilter f;
    f.conditions = {{"chapter", "Fine Art"}};
    f.order = "type";
    // Within Fine Art the types are "Box, silver", "Silver box" and "boxwood carving". Capital B
    // and S sort before the small b, so A2 comes last.
    ASSERT_TRUE(objects::setObjectFilter(t, f).ok());
    // The tag orders the copies as stored, capitals first.
    EXPECT_EQ(shown(), (QStringList{"A1", "A3", "A2"}));
    f.conditions.clear();
    // Without conditions all eight are shown. The leading blanks of A5 sort before the first
    // letter of "Aardvark figure".
    ASSERT_TRUE(objects::setObjectFilter(t, f).ok());
    EXPECT_EQ(shown().first(), "A5");  // "  BOX, pine" sorts by its copy as stored
    EXPECT_EQ(shown().at(1), "A6");
    // A list filter takes the dialog's place: the flag goes down with it.
    ASSERT_TRUE(objects::setListFilter(t, objects::ListFilter::All, "x").ok());
    EXPECT_FALSE(objects::objectFilterSet());
    // Set again, so that the flag is up when closing the tables has to take it down.
    ASSERT_TRUE(objects::setObjectFilter(t, f).ok());
    open.closeAll();
    // The flag is asked for without naming a table. Left up, it would mark the next appraisal
    // opened as filtered.
    EXPECT_FALSE(objects::objectFilterSet());
    // Unknown fields and tags are refused before anything changes.
    reopen(false);
    f.conditions = {{"nosuchfield", "x"}};
    EXPECT_FALSE(objects::setObjectFilter(*open.table("object"), f).ok());
    // The conditions are emptied so that the unknown tag is the only reason for the second
    // refusal.
    f.conditions.clear();
    f.order = "nosuchtag";
    EXPECT_FALSE(objects::setObjectFilter(*open.table("object"), f).ok());
    EXPECT_FALSE(objects::objectFilterSet());
}

// Typed texts are values: quotes, brackets and operators find only themselves.
TEST_F(FieldTools, HostileFindAndFilterTextsMatchOnlyLiterally)
{
    setPref("use_number", true);
    addItems();
    xbase::Table &t = *open.table("object");
    const QString hostile = QStringLiteral("'), .T. .OR. (1=1");
    // 0 means not found, as record numbers start at 1. The second argument chooses between the own
    // ID and the number; "1 OR 1=1" is no number and must not be read as 1.
    EXPECT_EQ(objects::findObjectById(t, true, hostile), 0u);
    EXPECT_EQ(objects::findObjectById(t, true, QStringLiteral("A1\" OR \"1\"=\"1")), 0u);
    EXPECT_EQ(objects::findObjectById(t, false, QStringLiteral("1 OR 1=1")), 0u);
    // Letter case counts in the own ID.
    EXPECT_EQ(objects::findObjectById(t, true, QStringLiteral("a1")), 0u);
    // The blanks around an entry are trimmed, though its letter case counts.
    EXPECT_EQ(objects::findObjectById(t, true, QStringLiteral(" A4 ")), recnoOf("A4"));
    ASSERT_TRUE(t.go(recnoOf("A6")).ok());
    ASSERT_TRUE(
        store::RecordWriter(t).text("id_own", hostile).text("type", "') .OR. .T. .OR. ('x").replace().ok());
    // Once an object really has this text as its own ID, the same search finds it, so the text is
    // compared as it stands and not rejected for its characters.
    EXPECT_EQ(objects::findObjectById(t, true, hostile), recnoOf(hostile));

    objects::ObjectFilter f;
    // A type has to begin with the entry, and A6's new type does, character for character.
    f.conditions = {{"type", "') .OR. .T."}};
    ASSERT_TRUE(objects::setObjectFilter(t, f).ok());
    EXPECT_EQ(shown(), QStringList{hostile});
    // As part of an expression this would admit many objects; as a value it equals no category, so
    // none is shown.
    f.conditions = {{"category", "x' OR category <> '"}};
    ASSERT_TRUE(objects::setObjectFilter(t, f).ok());
    EXPECT_TRUE(shown().isEmpty());
    // Find looks only among the objects a filter shows.
    EXPECT_EQ(objects::findObjectById(t, true, QStringLiteral("A4")), 0u);
}

// Runs the three bulk tools in turn on the same objects, so each later check builds on the values
// the earlier tools left.
TEST_F(FieldTools, ReplaceFindReplaceAndSwapChangeTheShownObjects)
{
    setPref("use_number", true);
    addItems();
    ObjectEditor e = editor();
    xbase::Table &t = e.table();
    // Find and replace: case-sensitive, each field once ("cat" -> "cats", never "catss").
    auto r = objects::findAndReplace(e, QStringLiteral(" cat "), QStringLiteral("cats"));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->complete());
    EXPECT_EQ(r->changed, 2);
    EXPECT_EQ(text("A1", "flex1"), "cats");
    EXPECT_EQ(text("A4", "flex1"), "cats and dog");
    EXPECT_EQ(objects::findAndReplace(e, QStringLiteral("CATS"), QStringLiteral("x"))->changed, 0);
    // A search text of blanks changes nothing; trimmed to nothing, it could otherwise match
    // everywhere.
    EXPECT_EQ(objects::findAndReplace(e, QStringLiteral("  "), QStringLiteral("x"))->changed, 0);
    // The index copy follows its text.
    EXPECT_EQ(text("A4", "iflex1").trimmed(), "cats and dog");

    // With a filter set, only the admitted objects change; quantity skips sets.
    ASSERT_TRUE(t.go(recnoOf("A2")).ok());
    ASSERT_TRUE(store::RecordWriter(t).logical("use_set", true).integer("quantity", 7).replace().ok());
    objects::ObjectFilter f;
    f.conditions = {{"chapter", "Fine Art"}};
    ASSERT_TRUE(objects::setObjectFilter(t, f).ok());
    // Values are passed as text whatever the field's type. The filter shows A1, A2 and A3; A2 is a
    // set and keeps its 7, so two objects change, and A4 outside the filter keeps its 1.
    r = objects::replaceWithValue(e, "quantity", QStringLiteral("3"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->changed, 2);
    ASSERT_TRUE(objects::replaceWithValue(e, "material", QStringLiteral("Silver plate")).ok());
    ASSERT_TRUE(objects::releaseObjectFilter(t, false, true).ok());
    auto quantity = [&](const char *own) {
        EXPECT_TRUE(t.go(recnoOf(own)).ok());
        return store::RecordReader(t).integer("quantity").value();
    };
    EXPECT_EQ(quantity("A1"), 3);
    EXPECT_EQ(quantity("A2"), 7);
    EXPECT_EQ(quantity("A3"), 3);
    EXPECT_EQ(quantity("A4"), 1);
    EXPECT_EQ(text("A3", "material"), "Silver plate");
    EXPECT_EQ(text("A4", "material"), "Oak");
    // A value that is no date or number is refused before anything changes.
    r = objects::replaceWithValue(e, "acq_date", QStringLiteral("someday"));
    ASSERT_TRUE(r.ok());
    // A refusal is not an error: the call is ok and the reason stands in refused, so a caller has
    // to look at both.
    EXPECT_FALSE(r->refused.isEmpty());
    EXPECT_EQ(r->changed, 0);
    ASSERT_TRUE(objects::replaceWithValue(e, "acq_date", QStringLiteral("03/04/2025")).ok());
    ASSERT_TRUE(t.go(recnoOf("A6")).ok());
    // The text is read month first: 03/04/2025 is 4 March. The filter was released, so A6 has the
    // date as well.
    EXPECT_EQ(store::RecordReader(t).date("acq_date").value(), QDate(2025, 3, 4));

    // Swap: the two trimmed texts change places.
    ASSERT_TRUE(objects::swapFields(e, "type", "flex1").ok());
    EXPECT_EQ(text("A4", "type"), "cats and dog");
    EXPECT_EQ(text("A4", "flex1"), "Table");
    // A5's type was "  BOX, pine"; its leading blanks are gone after the swap.
    EXPECT_EQ(text("A5", "flex1"), "BOX, pine");

    // The field lists carry the custom labels.
    setLabel("material", "Metal");
    xbase::Table &labels = *open.table("labels");
    const auto choices = objects::replaceChoices(&labels, true);
    EXPECT_EQ(choices.front().shown, "Own ID");
    // The user picks a shown label, here one set by hand, and it is turned back into the field's
    // name without regard to letter case.
    EXPECT_EQ(objects::fieldForShown(choices, "metal"), "material");
    EXPECT_EQ(objects::fieldForShown(choices, "Quantity"), "quantity");
    EXPECT_EQ(choices.back().shown, "Flex 8");
    EXPECT_EQ(objects::swapChoices(&labels, false).size(), 21u);
}

// A text never gets cut to fit, and two objects never end up with one own ID.
TEST_F(FieldTools, SwapOrReplaceThatWouldCutOrDuplicateChangesNothing)
{
    // For each tool the problems of all shown objects are collected before anything is written, so
    // one object that does not fit keeps the others unchanged too.
    setPref("use_number", true);
    addItems();
    ObjectEditor e = editor();
    xbase::Table &t = e.table();
    ASSERT_TRUE(t.go(recnoOf("A4")).ok());
    ASSERT_TRUE(store::RecordWriter(t)
                    .text("descriptio", "A long description of a table, well over twenty")
                    .replace()
                    .ok());
    // A4's description has 47 characters, which the own ID cannot hold. A1 would have had no such
    // problem, yet it stays as it is.
    auto r = objects::swapFields(e, "id_own", "descriptio");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->tooLong, QStringList{"A4"});
    EXPECT_EQ(r->changed, 0);
    EXPECT_TRUE(objects::bulkReport(*r).contains("A4"));
    EXPECT_EQ(text("A1", "id_own").trimmed(), "A1");
    EXPECT_EQ(text("A4", "descriptio"), "A long description of a table, well over twenty");

    // Swapping own ID with material: "Sterling" twice.
    r = objects::swapFields(e, "material", "id_own");
    ASSERT_TRUE(r.ok());
    // A1 and A3 both have "Sterling", and both are named, not just the second one.
    EXPECT_EQ(r->sameOwnId.size(), 2);
    EXPECT_EQ(r->changed, 0);
    EXPECT_EQ(text("A1", "material"), "Sterling");

    // One value for every object's own ID.
    r = objects::replaceWithValue(e, "id_own", QStringLiteral("X"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->sameOwnId.size(), 8);
    // Too long for the own ID.
    r = objects::replaceWithValue(e, "id_own", QStringLiteral("123456789012345678901"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->tooLong.size(), 8);
    EXPECT_EQ(shown(), (QStringList{"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"}));

    // The appraisal's no-edit right refuses every tool.
    open.noadd = true;
    r = objects::findAndReplace(e, QStringLiteral("Table"), QStringLiteral("Desk"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->refused, objects::kEditRefused);
    EXPECT_EQ(text("A4", "type"), "Table");
    // The single-cell call reports the refusal as an ok result holding false.
    EXPECT_FALSE(*objects::setObjectField(e, recnoOf("A4"), "type", QStringLiteral("Desk")));
    EXPECT_EQ(text("A4", "type"), "Table");
}

TEST_F(FieldTools, OwnIdReplaceRelinksEveryChildRowAndLogsTheChange)
{
    setPref("use_number", true);
    addItems();
    xbase::Table &company = *open.table("company");
    ASSERT_TRUE(store::goFirstRecord(company).ok());
    // Switches the object log on; it is done after the objects were added, so their adding does
    // not depend on it.
    ASSERT_TRUE(store::RecordWriter(company).logical("objlog", true).replace().ok());
    ObjectEditor e = editor();
    xbase::Table &t = e.table();
    ASSERT_TRUE(t.go(recnoOf("A3")).ok());
    // Child rows belong to an object by its serial number and carry a copy of its own ID. The
    // field for that copy has a different name in several tables: id_own, own_id or obj_link_o.
    const qint64 serial = store::serialOf(t);
    ASSERT_TRUE(store::RecordWriter(*open.table("comparable"))
                    .integer("serialno", serial)
                    .text("id_own", "A3")
                    .append()
                    .ok());
    ASSERT_TRUE(store::RecordWriter(*open.table("objectset"))
                    .integer("serialno", serial)
                    .text("own_id", "A3")
                    .append()
                    .ok());
    ASSERT_TRUE(store::RecordWriter(*open.table("objectval"))
                    .integer("serialno", serial)
                    .text("own_id", "A3")
                    .append()
                    .ok());
    ASSERT_TRUE(store::RecordWriter(*open.table("appraisalimages"))
                    .integer("obj_linksn", serial)
                    .text("obj_link_o", "A3")
                    .append()
                    .ok());
    // Another object's rows stay as they are.
    ASSERT_TRUE(store::RecordWriter(*open.table("comparable"))
                    .integer("serialno", serial + 1)
                    .text("id_own", "A4")
                    .append()
                    .ok());
    // Counted before the change, so that the log is checked for exactly one more row whatever it
    // already holds.
    const auto logBefore = store::liveRecords(*open.table("auditobject")).size();

    objects::ObjectFilter f;
    // A3 is the only object in this category, so exactly one own ID changes.
    f.conditions = {{"category", "Silver"}};
    ASSERT_TRUE(objects::setObjectFilter(t, f).ok());
    auto r = objects::replaceWithValue(e, "id_own", QStringLiteral("S-100"));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->complete()) << objects::bulkReport(*r).toStdString();
    EXPECT_EQ(r->changed, 1);
    // Gives the field's text from each live row in record order, so the changed row and the
    // untouched row of another object can be checked side by side.
    auto firstText = [](xbase::Table &rows, const char *field) {
        QStringList out;
        for (std::uint32_t n : store::liveRecords(rows)) {
            EXPECT_TRUE(rows.go(n).ok());
            out << store::RecordReader(rows).text(field).value().trimmed();
        }
        return out;
    };
    EXPECT_EQ(firstText(*open.table("comparable"), "id_own"), (QStringList{"S-100", "A4"}));
    EXPECT_EQ(firstText(*open.table("objectset"), "own_id"), QStringList{"S-100"});
    EXPECT_EQ(firstText(*open.table("objectval"), "own_id"), QStringList{"S-100"});
    EXPECT_EQ(firstText(*open.table("appraisalimages"), "obj_link_o"), QStringList{"S-100"});
    // The change log holds the object as it now is.
    xbase::Table &log = *open.table("auditobject");
    ASSERT_EQ(store::liveRecords(log).size(), logBefore + 1);
    // New rows are appended, so the last live one is the entry for this change.
    ASSERT_TRUE(log.go(store::liveRecords(log).back()).ok());
    EXPECT_EQ(store::RecordReader(log).text("id_own").value().trimmed(), "S-100");
    EXPECT_EQ(store::RecordReader(log).text("action").value().trimmed(), "Saved");
}

// A record another program holds is named, never reported as changed, and the rest go on.
TEST_F(FieldTools, RecordsHeldByAnotherProgramAreRefusedAndNamed)
{
    setPref("use_number", true);
    addItems();
    // Opened for several users: with exclusive tables the second process could not open the file
    // at all.
    reopen(true);
    // Looked up before the fork, so the child already knows the record number and need not search.
    const std::uint32_t held = recnoOf("A4");
    // Two pipes, one for each direction: through ready the child says whether it has the lock, and
    // done tells it to finish.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child opens the table by itself, locks the record and then blocks in read(), which keeps
    // the lock in place while the parent runs its checks.
    if (pid == 0) {
        auto other = xbase::Table::open(root / "Jones" / "object.dbf", xbase::OpenMode::Shared);
        char c = other.ok() && (*other)->lockRecord(held).ok() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // _exit() leaves without running destructors or exit handlers. The child has copies of the
        // fixture's objects, and destroying its copy of the temporary folder would delete the
        // files the parent is using.
        _exit(0);
    }
    char c = 0;
    // Waits until the child has answered; without this the checks could run before the lock is
    // held.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    ObjectEditor e = editor();
    // The grid's cell: refused, nothing changed.
    ui.clear();
    auto cell = objects::setObjectField(e, held, "type", QStringLiteral("Desk"));
    ASSERT_TRUE(cell.ok());
    // The call itself succeeds; false says that the cell was not written, and the user is told why
    // once.
    EXPECT_FALSE(*cell);
    EXPECT_EQ(ui.texts(), QStringList{objects::kInEdit});
    EXPECT_EQ(text("A4", "type"), "Table");
    // A free record takes the cell.
    EXPECT_TRUE(*objects::setObjectField(e, recnoOf("A5"), "type", QStringLiteral("Crate")));
    EXPECT_EQ(text("A5", "type"), "Crate");
    // The bulk tool changes the others and names the held one.
    auto r = objects::replaceWithValue(e, "condition", QStringLiteral("Good"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->failed, QStringList{"A4"});
    // Seven of the eight objects are changed. The held one does not stop the run, but complete()
    // is false because of it.
    EXPECT_EQ(r->changed, 7);
    EXPECT_FALSE(r->complete());
    EXPECT_TRUE(objects::bulkReport(*r).contains("A4"));
    EXPECT_EQ(text("A4", "condition"), "");
    EXPECT_EQ(text("A8", "condition"), "Good");

    (void)!write(done[1], "x", 1);
    // The write above lets the child go on. Waiting for it makes sure it has ended before the
    // fixture removes the folder.
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
}

// Covers the path of a phrase from the list code of a field, through storing and cleaning it, to
// its place in a text.
TEST_F(FieldTools, AutotextFilesPhrasesAndInsertsThemAtTheCursor)
{
    xbase::Table &stdtext = *open.table("stdtext");
    // Subject and description share one list; flex fields have none.
    EXPECT_EQ(objects::autotextCode("subject"), "DES");
    EXPECT_EQ(objects::autotextCode("DESCRIPTIO"), "DES");
    EXPECT_EQ(objects::autotextCode("idxentry"), "TYP");
    EXPECT_EQ(objects::autotextCode("flex3"), "");

    ui.clear();
    // 120 characters are still accepted, 121 are not; the user gets a message either way.
    EXPECT_EQ(objects::addAutotext(stdtext, "DES", QString(120, 'x'), ui), objects::PhraseAdded::Added);
    EXPECT_EQ(objects::addAutotext(stdtext, "DES", QString(121, 'x'), ui), objects::PhraseAdded::TooLong);
    EXPECT_EQ(ui.texts(), (QStringList{"Selected text added",
                                       "Oops,Autotext is limited to 120 characters per entry..Try Again"}));
    // Line breaks and tabs go; typographic quotes become an apostrophe, or go.
    EXPECT_EQ(objects::addAutotext(stdtext, "DES", QStringLiteral("\u201CGeorgian\u201D\r\n\tstyle   "), ui),
              objects::PhraseAdded::Added);
    EXPECT_EQ(objects::addAutotext(stdtext, "MAT", QStringLiteral("sterling silver"), ui),
              objects::PhraseAdded::Added);
    // The opening quote has become an apostrophe and the closing one is gone. The line break and
    // tab leave no blank behind, so the two words join. The list is sorted, so this later phrase
    // comes before the x's.
    EXPECT_EQ(objects::autotextPhrases(stdtext, "DES"), (QStringList{"'Georgianstyle", QString(120, 'x')}));
    EXPECT_EQ(objects::autotextPhrases(stdtext, "MAT"), QStringList{"sterling silver"});

    struct Case {
        const char *text;
        // Counts characters in the text before it is trimmed or changed; the result gives the
        // place just behind the phrase and its blank.
        int cursor;
        const char *expected;
        int cursorAfter;
    } cases[] = {
        {"", 0, "oak ", 4},                        // empty field: the phrase and one blank
        {"  table  ", 0, "oak table", 4},          // the text is trimmed
        {"tabletop", 5, "table oak top", 10},      // middle: one blank each side of the phrase
        {"tall table", 10, "tall table oak", 14},  // at the end
        {"tall table", 1, "oak tall table", 4},    // just after the first letter: at the front
    };
    for (const Case &c : cases) {
        // The phrase is trimmed as well. For "tabletop" at 5 the text becomes "table", a blank,
        // "oak", a blank and "top", which puts the cursor at 5 + 1 + 3 + 1 = 10. At the end of a
        // text no blank follows, so "tall table" gives 14.
        const auto in = objects::insertPhrase(QString::fromUtf8(c.text), QStringLiteral(" oak "), c.cursor);
        EXPECT_EQ(in.text, QString::fromUtf8(c.expected)) << c.text << " @" << c.cursor;
        EXPECT_EQ(in.cursor, c.cursorAfter) << c.text << " @" << c.cursor;
    }
}

TEST_F(FieldTools, SecondListColumnFollowsTheCodeAndTheLabels)
{
    setLabel("flex2", "Estimate");
    xbase::Table &labels = *open.table("labels");
    // An empty code gives the default column, the name.
    auto c = objects::column2For("", &labels, false);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->field, "idxentry");
    EXPECT_EQ(c->heading, "Name");
    c = objects::column2For("SUBCAT", &labels, false);
    EXPECT_EQ(c->field, "subcat");
    EXPECT_EQ(c->heading, "SubCategory");
    // The code need not be the field's name: "chap" stands for chapter. Above, SUBCAT in capitals
    // gives subcat.
    EXPECT_EQ(objects::column2For("chap", &labels, false)->field, "chapter");
    EXPECT_EQ(objects::column2For("flex2", &labels, false)->heading, "Estimate");
    // The last argument chooses between two spellings of this heading, and both are checked letter
    // by letter.
    EXPECT_EQ(objects::column2For("provenance", &labels, true)->heading, "Provanance");
    EXPECT_EQ(objects::column2For("provenance", &labels, false)->heading, "Provenance");
    // An unknown code gives an empty result and not the default column, so a caller has to test it
    // before use.
    EXPECT_FALSE(objects::column2For("nosuch", &labels, false));
    const auto choices = objects::column2Choices(&labels);
    ASSERT_EQ(choices.size(), 25u);
    // Compares each heading with the one before it, ignoring letter case. The order is that of the
    // shown text, so a label set by hand moves its column in the list.
    for (std::size_t i = 1; i < choices.size(); ++i)
        EXPECT_LE(choices[i - 1].shown.compare(choices[i].shown, Qt::CaseInsensitive), 0);
}

}  // namespace
