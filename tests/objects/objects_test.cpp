/*
 * These tests drive the object functions of an appraisal through tables on disk: numbering,
 * values, sets, comparables, groupings, cloning and copying. The fixture installs a fresh data
 * tree in a temporary directory and opens one appraisal, Jones, which the editor, the free
 * functions and the direct table checks then share. Because they share the same table objects, the
 * current record is shared state: many calls act on the object the table stands on, so tests move
 * there first with goSerial. Questions to the user are answered from a script that has to be
 * filled before the call that asks. Two tests go beyond one process: one runs the command line
 * program on the saved files, the other forks two writers.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "objects/comparables.h"
#include "objects/copying.h"
#include "objects/groupings.h"
#include "objects/numbering.h"
#include "objects/objects.h"
#include "objects/sets.h"
#include "objects/values.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "support/sample_tree.h"

namespace fs = std::filesystem;
using objects::ObjectEditor;
using platform::Answer;
using store::Money;

namespace {

// Gives each test its own installed tree and open appraisal, so serial numbers start at 1 and
// nothing carries over from another test. The exact numbers expected throughout depend on that
// fresh start.
class Objects : public ::testing::Test {
protected:
    // The order matters: the tree has to exist before an appraisal can be created in it, and the
    // appraisal before it can be opened. Draft mode is switched off last, through the opened
    // customer table, because renumbering declines to run while it is on.
    void SetUp() override
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        ASSERT_TRUE(store::install(root).ok());
        ASSERT_TRUE(appraisals::createAppraisal(root, "Jones", {}, clock).ok());
        ASSERT_TRUE(appraisals::openAppraisal(root, "Jones", false, ui, open).ok());
        setCustomer("draftmode", false);
    }
    // Sets one logical field in the first preferences record. The ASSERT macros return from this
    // helper only, so after a failure here the calling test is marked failed but carries on.
    void setPref(const char *f, bool v)
    {
        xbase::Table &p = *open.table("preferences");
        ASSERT_TRUE(store::goFirstRecord(p).ok());
        ASSERT_TRUE(store::RecordWriter(p).logical(f, v).replace().ok());
    }
    // Does the same as setPref for the customer record, where the draft mode flag is kept.
    void setCustomer(const char *f, bool v)
    {
        xbase::Table &c = *open.table("customer");
        ASSERT_TRUE(store::goFirstRecord(c).ok());
        ASSERT_TRUE(store::RecordWriter(c).logical(f, v).replace().ok());
    }
    // Builds a new editor over the shared open appraisal, user interface and clock. Editors made
    // this way work on the same object table, so moving one moves what the fixture's own reads
    // see.
    ObjectEditor editor() { return ObjectEditor({open, ui, clock, false, QStringLiteral("Ann Appraiser")}); }
    // Adds and saves an object named `name`; returns its serial number.
    qint64 addObject(ObjectEditor &e, const QString &name)
    {
        // EXPECT is used in this helper rather than ASSERT, because the fatal macros expand to a
        // plain return and cannot be used in a function that returns a value. The name is written
        // straight into the record that add() made current, and save() then completes the
        // addition.
        auto added = e.add();
        EXPECT_TRUE(added.ok() && *added);
        EXPECT_TRUE(store::RecordWriter(e.table()).text("idxentry", name).replace().ok());
        EXPECT_TRUE(e.save().ok());
        return e.currentSerial();
    }
    // Reads a whole number from the current record of the table. A failed read comes back as -1,
    // which none of the expected values use, so it shows up as a mismatch instead of passing as
    // zero.
    qint64 num(xbase::Table &t, const char *f) { return store::RecordReader(t).integer(f).value_or(-1); }
    // Walks the object table in serial number order and returns (serialno, id) pairs, which makes
    // the result independent of how the records lie on disk. It changes the table's active order
    // and leaves it past the last record, so a test that needs a current object afterwards has to
    // go to it again.
    std::vector<std::pair<qint64, qint64>> serialsAndIds()
    {
        xbase::Table &t = *open.table("object");
        EXPECT_TRUE(t.setOrder("serialno").ok());
        std::vector<std::pair<qint64, qint64>> out;
        EXPECT_TRUE(t.goTop().ok());
        while (!t.eof()) {
            out.emplace_back(num(t, "serialno"), num(t, "id"));
            EXPECT_TRUE(t.skip(1).ok());
        }
        return out;
    }

    // Members are destroyed in reverse order of declaration, so the open appraisal goes first and
    // the temporary directory, with the files under it, goes last.
    QTemporaryDir tmp;
    fs::path root;
    platform::ScriptedUi ui;
    // A clock that stands still lets a test compare a stored date and time for equality, as the
    // change log test does.
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    appraisals::OpenAppraisal open;
};

}  // namespace

TEST_F(Objects, AddGivesNextNumbersFieldsAndCarriedForwardGroupings)
{
    // These two preferences are the defaults for new objects: calc_val turns on use_calc and
    // calc_val3 turns on use_calc3. The one between, calc_val1, is not set here, and use_calc1 is
    // checked to stay off, which shows that the flags are matched one by one. They are set before
    // add() because the new record takes them at that moment.
    setPref("calc_val", true);
    setPref("calc_val3", true);
    ObjectEditor e = editor();
    auto added = e.add();
    ASSERT_TRUE(added.ok() && *added);
    EXPECT_EQ(e.state(), ObjectEditor::State::Adding);
    xbase::Table &t = e.table();
    // The reader is made once, and reads the record the table stands on, here the one just added.
    store::RecordReader r(t);
    EXPECT_EQ(num(t, "id"), 1);
    EXPECT_EQ(num(t, "serialno"), 1);
    // The identifier is expected in braces with upper-case hexadecimal digits in groups of 8, 4,
    // 4, 4 and 12.
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$")
                    .match(r.text("guid").value())
                    .hasMatch())
        << r.text("guid").value().toStdString();
    EXPECT_EQ(r.text("app_id").value(), "Jones");
    // Built from the appraisal's name and the serial number, so object 1 of Jones is Jones1. The
    // clone test checks the same rule for serials 2 to 4.
    EXPECT_EQ(r.text("cappserial").value(), "Jones1");
    EXPECT_EQ(r.text("appraiser").value(), "Ann Appraiser");
    EXPECT_EQ(num(t, "quantity"), 1);
    EXPECT_TRUE(r.logical("use_calc").value());
    EXPECT_FALSE(r.logical("use_calc1").value());
    EXPECT_TRUE(r.logical("use_calc3").value());
    // Only type is written, not itype. The copy in itype appears through save(), so code that
    // writes the record without saving through the editor cannot count on it.
    ASSERT_TRUE(store::RecordWriter(t)
                    .text("category", "Silver")
                    .text("chapter", "Dining Room")
                    .text("type", "Tea pot")
                    .replace()
                    .ok());
    ASSERT_TRUE(e.save().ok());
    EXPECT_EQ(store::RecordReader(t).text("itype").value(), "Tea pot");  // the index copy follows the text

    // A locked category is carried to the next object; the unlocked chapter is not.
    e.setLock(objects::Level::Category, true);
    // The lock is set after the first object was saved, and takes its value from that object.
    // Category is then Silver on the new record while chapter, which was filled but not locked,
    // starts empty.
    ASSERT_TRUE(e.add().ok());
    EXPECT_EQ(store::RecordReader(t).text("category").value(), "Silver");
    EXPECT_EQ(store::RecordReader(t).text("chapter").value(), "");
    EXPECT_EQ(num(t, "id"), 2);
    ASSERT_TRUE(e.save().ok());
    // Moving releases the locks.
    ASSERT_TRUE(e.first().ok());
    EXPECT_FALSE(e.locked(objects::Level::Category));
}

TEST_F(Objects, ADeletedObjectsSerialNumberIsNeverGivenAgain)
{
    ObjectEditor e = editor();
    // After the loop the third object is the current one, and remove() acts on the current object,
    // so no move is needed before it.
    for (const char *n : {"One", "Two", "Three"}) addObject(e, n);
    ui.answer(Answer::Yes);
    auto removed = e.remove();
    ASSERT_TRUE(removed.ok() && *removed);  // the third, the last added
    EXPECT_TRUE(ui.shown("Ann Appraiser, Are you sure you want to delete this object?"));
    EXPECT_TRUE(ui.shown("Object Deleted"));
    addObject(e, "Four");
    // Two live objects remain, so the new one gets id 2 + 1 = 3, the id the deleted object had.
    // Its serial number is 4, since 3 was already given out.
    EXPECT_EQ(num(e.table(), "id"), 3);        // ids count live objects
    EXPECT_EQ(num(e.table(), "serialno"), 4);  // serial numbers count every record
    // Packing (as the start-up reindex does) removes deleted records; the
    // appraisal's recorded next serial number still keeps 3 from coming back.
    ui.answer(Answer::Yes);
    // The current object is now Four, with serial number 4. Once it is deleted and the table
    // packed, the largest serial number left in the table is 2, so counting from the records alone
    // would give 3 again. The next object is expected to get 5.
    ASSERT_TRUE(*e.remove());
    ASSERT_TRUE(e.table().reindex().ok());
    addObject(e, "Five");
    EXPECT_EQ(num(e.table(), "serialno"), 5);
    EXPECT_EQ(num(e.table(), "id"), 3);

    // Declining the deletion changes nothing.
    ui.answer(Answer::No);
    // A declined deletion is a successful result that holds false, not an error; ok() and the
    // value are therefore checked separately. The three objects left are One, Two and Five.
    auto declined = e.remove();
    ASSERT_TRUE(declined.ok());
    EXPECT_FALSE(*declined);
    EXPECT_EQ(serialsAndIds().size(), 3u);
}

TEST_F(Objects, RightsAreCheckedForAddEditAndDelete)
{
    ObjectEditor e = editor();
    addObject(e, "One");
    // One flag on the open appraisal governs adding, editing, deleting and cloning alike. It is
    // set after the first object was added, so there is something to edit, delete and clone.
    open.noadd = true;
    ui.clear();
    // A refusal is also a successful result: the calls hold false (or a count of zero for the
    // clone) and show a message. No answer is scripted, because the refusal comes before any
    // question would be asked.
    EXPECT_FALSE(*e.add());
    EXPECT_FALSE(*e.edit());
    EXPECT_FALSE(*e.remove());
    EXPECT_FALSE(*objects::cloneObject(open, 2, ui));
    // The texts are compared as a whole list, so an extra message or a different order fails too.
    // Cloning adds objects and therefore shows the same refusal as add().
    EXPECT_EQ(ui.texts(), (QStringList{objects::kAddRefused, objects::kEditRefused, objects::kDeleteRefused,
                                       objects::kAddRefused}));
    EXPECT_EQ(serialsAndIds().size(), 1u);
}

TEST_F(Objects, DeleteThenRenumberKeepsEveryLinkOnItsObject)
{
    ObjectEditor e = editor();
    std::vector<qint64> serials;
    // The serial numbers are collected as they are given, since the links below are made by serial
    // number and not by id.
    for (int i = 1; i <= 5; ++i) serials.push_back(addObject(e, QStringLiteral("Object %1").arg(i)));
    // Each object has a picture, a set line and a comparable, linked by serial number.
    for (int i = 0; i < 5; ++i) {
        const double sn = double(serials[std::size_t(i)]);
        // A picture stores both the serial number, which identifies the object for good, and a
        // copy of the id, which renumbering changes. The copy is what can go stale, and the last
        // loop of this test looks for that.
        ASSERT_TRUE(store::RecordWriter(*open.table("appraisalimages"))
                        .number("id", i + 1)
                        .number("obj_linksn", sn)
                        .number("obj_link", i + 1)
                        .text("image_loc", QStringLiteral("/p/%1.jpg").arg(i + 1))
                        .append()
                        .ok());
        ASSERT_TRUE(store::RecordWriter(*open.table("objectset"))
                        .number("serialno", sn)
                        .number("id", i + 1)
                        .append()
                        .ok());
        ASSERT_TRUE(store::RecordWriter(*open.table("comparable"))
                        .number("serialno", sn)
                        .number("id", i + 1)
                        .append()
                        .ok());
    }
    // Adding left the fifth object current, so the test goes to the third before deleting it.
    ASSERT_TRUE(e.goSerial(serials[2]).ok());
    ui.answer(Answer::Yes);
    ASSERT_TRUE(*e.remove());
    // The picture stays but loses its link; the set line and comparable go.
    xbase::Table &images = *open.table("appraisalimages");
    // Record 3 is the third object's picture, as the pictures were appended in object order. The
    // links are expected to be null and not zero, so an unlinked picture cannot be confused with
    // one that has a number.
    ASSERT_TRUE(images.go(3).ok());
    EXPECT_TRUE(store::RecordReader(images).isNull("obj_linksn").value());
    EXPECT_TRUE(store::RecordReader(images).isNull("obj_link").value());
    EXPECT_TRUE(store::recordsWith(*open.table("objectset"), "serialno", serials[2]).empty());
    EXPECT_TRUE(store::recordsWith(*open.table("comparable"), "serialno", serials[2]).empty());

    ui.clear();
    // The second argument tells whether a filter is in force; with false the renumbering goes
    // ahead. The deletion left ids 1, 2, 4 and 5, and the run closes the gap.
    auto res = objects::renumber(open, false, ui);
    ASSERT_TRUE(res.ok());
    EXPECT_TRUE(res->ran);
    EXPECT_EQ(res->numbered, 4);
    EXPECT_TRUE(ui.shown("All done renumbering..."));
    // Serial numbers keep their gap at 3 while the ids close up: serial 4 goes from id 4 to 3, and
    // serial 5 from id 5 to 4.
    EXPECT_EQ(serialsAndIds(), (std::vector<std::pair<qint64, qint64>>{{1, 1}, {2, 2}, {4, 3}, {5, 4}}));
    // Four objects are numbered, so the next object number recorded in the preferences is 5.
    EXPECT_EQ(num(*open.table("preferences"), "nextobjno"), 5);
    // Every copy of the id follows its serial number.
    for (auto [sn, id] : serialsAndIds()) {
        // The tables name these fields differently: a picture links by obj_linksn and copies the
        // id into obj_link, while set lines and comparables use serialno and id. Exactly one row
        // is expected for each remaining object, so a lost or doubled link fails as well as a
        // wrong id.
        for (const auto &[table, key, copy] :
             {std::tuple{"appraisalimages", "obj_linksn", "obj_link"},
              std::tuple{"objectset", "serialno", "id"}, std::tuple{"comparable", "serialno", "id"}}) {
            xbase::Table &t = *open.table(table);
            const auto rows = store::recordsWith(t, key, sn);
            ASSERT_EQ(rows.size(), 1u) << table << " " << sn;
            ASSERT_TRUE(t.go(rows[0]).ok());
            EXPECT_EQ(num(t, copy), id) << table << " serial " << sn;
        }
    }
}

TEST_F(Objects, RenumberingOrdersAndReminders)
{
    // The order for the levels in use; chapters with subcategories but no categories keep the current order.
    EXPECT_EQ(objects::renumberOrder(true, true, true, true), "sort_key");
    EXPECT_EQ(objects::renumberOrder(false, true, true, true), "chacatscat");
    EXPECT_EQ(objects::renumberOrder(false, true, true, false), "chacat");
    EXPECT_EQ(objects::renumberOrder(false, true, false, false), "chapter");
    EXPECT_EQ(objects::renumberOrder(false, false, true, true), "catsub");
    EXPECT_EQ(objects::renumberOrder(false, false, true, false), "category");
    EXPECT_EQ(objects::renumberOrder(false, false, false, false), "id");
    // An empty result means that no order is chosen. Subcategories give an order only together
    // with categories, so both this case and subcategories alone come back empty.
    EXPECT_EQ(objects::renumberOrder(false, true, false, true), std::nullopt);
    EXPECT_EQ(objects::renumberOrder(false, false, false, true), std::nullopt);

    ObjectEditor e = editor();
    // Entered as Silver, Art, Jewelry, the objects have serial numbers 1, 2 and 3. That is not
    // alphabetical order, so sorting by category has to change the ids.
    for (const char *c : {"Silver", "Art", "Jewelry"}) {
        addObject(e, c);
        ASSERT_TRUE(store::RecordWriter(e.table()).text("category", c).replace().ok());
    }
    setPref("use_cat", true);
    const auto before = serialsAndIds();

    // Draft mode and a filter leave the numbers alone, with their reminders.
    setCustomer("draftmode", true);
    ui.clear();
    // A renumbering that declines is not an error: the result is good and its ran member is false.
    // The messages are cleared before each call, so the checks see just the reminder for that
    // case.
    ASSERT_FALSE(objects::renumber(open, false, ui)->ran);
    ASSERT_EQ(ui.events().size(), 1u);
    EXPECT_EQ(ui.events()[0].text, objects::kDraftReminder);
    EXPECT_EQ(ui.events()[0].title, "Draft Mode Reminder");
    // Draft mode is switched off again so that the filter is the one reason left for the next call
    // to decline.
    setCustomer("draftmode", false);
    ui.clear();
    ASSERT_FALSE(objects::renumber(open, true, ui)->ran);
    EXPECT_EQ(ui.texts(), QStringList{objects::kFilterReminder});
    EXPECT_EQ(serialsAndIds(), before);

    // By category: Art, Jewelry, Silver.
    ASSERT_TRUE(objects::renumber(open, false, ui)->ran);
    // Art (serial 2) becomes 1, Jewelry (serial 3) becomes 2 and Silver (serial 1) becomes 3. The
    // pairs are listed by serial number, which is why the ids read 3, 1, 2.
    EXPECT_EQ(serialsAndIds(), (std::vector<std::pair<qint64, qint64>>{{1, 3}, {2, 1}, {3, 2}}));
    // Undo: order of entry again.
    ui.clear();
    // The undo numbers by serial number, which follows the order of entry, so it needs no record
    // of what the ids were before.
    ASSERT_TRUE(objects::undoRenumber(open, ui)->ran);
    EXPECT_TRUE(ui.shown("Renumbering Complete"));
    EXPECT_EQ(serialsAndIds(), (std::vector<std::pair<qint64, qint64>>{{1, 1}, {2, 2}, {3, 3}}));

    // With own numbering nothing is renumbered.
    setPref("use_number", true);
    ASSERT_FALSE(objects::renumber(open, false, ui)->ran);
    ui.clear();
    ASSERT_FALSE(objects::undoRenumber(open, ui)->ran);
    EXPECT_EQ(
        ui.texts(),
        QStringList{"You are using your own numbering system so there is no automatic renumbering to undo"});
}

TEST_F(Objects, ValuesAreExact)
{
    ObjectEditor e = editor();
    addObject(e, "Spoons");
    xbase::Table &t = e.table();
    ASSERT_TRUE(store::RecordWriter(t)
                    .integer("quantity", 3)
                    .money("val_each", *Money::parse("12.50"))
                    .replace()
                    .ok());
    // The second argument picks the value: 0 is value with val_each, and 2 is val2 with val_each2.
    // Turning the calculation on stores the product at once, here 3 x 12.50 = 37.50.
    ASSERT_TRUE(objects::setCalc(t, 0, true).ok());
    EXPECT_EQ(store::RecordReader(t).money("value").value(), *Money::parse("37.50"));
    // A valuation each of 0.1 times 3 stays exact (no binary fractions).
    ASSERT_TRUE(store::RecordWriter(t).money("val_each2", *Money::parse("0.10")).replace().ok());
    ASSERT_TRUE(objects::setCalc(t, 2, true).ok());
    EXPECT_EQ(store::RecordReader(t).money("val2").value(), *Money::parse("0.30"));
    // Turning it off sets the value to zero rather than leaving the last product behind, so an old
    // result cannot pass for a typed value.
    ASSERT_TRUE(objects::setCalc(t, 0, false).ok());
    EXPECT_EQ(store::RecordReader(t).money("value").value(), Money());
    // A typed value for three pieces says so; one piece, a calculated value or a set says nothing.
    EXPECT_EQ(objects::quantityNote(3, false, false),
              "Quantity 3: the value entered is for all 3 pieces.  Tick Calc to enter a value each instead.");
    EXPECT_TRUE(objects::quantityNote(1, false, false).isEmpty());
    EXPECT_TRUE(objects::quantityNote(3, true, false).isEmpty());
    EXPECT_TRUE(objects::quantityNote(3, false, true).isEmpty());

    // By weight: 12.35 Troy Oz at 23.17 = 286.1495 -> 286.15.
    EXPECT_EQ(objects::byWeight(12.35, *Money::parse("23.17")), *Money::parse("286.15"));
    // A half cent rounds up: 0.5 x 0.01 = 0.005 becomes 0.01. Dropping the fraction, or rounding
    // halves to the even cent, would give 0.00 here.
    EXPECT_EQ(objects::byWeight(0.5, *Money::parse("0.01")), *Money::parse("0.01"));

    // Coded values, one letter per digit of the whole amount.
    EXPECT_EQ(objects::codedValue(*Money::parse("1250.49")), "LAHB");
    EXPECT_EQ(objects::codedValue(*Money::parse("0.50")), "L");
    EXPECT_EQ(objects::codedValue(Money()), "B");
}

TEST_F(Objects, ValueLinesKeepTheirSignsAndMakeTheValue)
{
    ObjectEditor e = editor();
    addObject(e, "Desk");
    xbase::Table &t = e.table();
    xbase::Table &lines = *open.table("objectval");
    auto on = objects::setUseValueCalc(open, true, ui);
    ASSERT_TRUE(on.ok() && *on);
    // Adding a line leaves the lines table on the new record, so its record number is read
    // straight after each call. The later edits name their line by that number.
    ASSERT_TRUE(objects::addValueLine(open).ok());
    const std::uint32_t base = lines.recno();
    ASSERT_TRUE(objects::addValueLine(open).ok());
    const std::uint32_t ded = lines.recno();
    ASSERT_TRUE(objects::addValueLine(open).ok());
    const std::uint32_t add = lines.recno();
    EXPECT_EQ(num(lines, "serialno"), e.currentSerial());

    ui.clear();
    ASSERT_TRUE(objects::setValueLine(lines, base, "Desk", "Base", *Money::parse("900"), ui).ok());
    // A deduction has to be entered as a negative price. With a positive one the call still
    // returns ok, but a warning is shown and the price is left at zero, as the read below finds on
    // the same line.
    ASSERT_TRUE(objects::setValueLine(lines, ded, "Veneer loss", "Deduction", *Money::parse("50"), ui).ok());
    EXPECT_EQ(ui.texts(), QStringList{objects::kDeductionPositive});
    EXPECT_EQ(ui.events()[0].title, "Warning");
    EXPECT_EQ(store::RecordReader(lines).money("priceeach").value(), Money());
    ASSERT_TRUE(objects::setValueLine(lines, ded, "Veneer loss", "Deduction", *Money::parse("-50"), ui).ok());
    // The opposite rule holds for an addition, which must not be negative. The refused price is
    // replaced by 125.25 in the next call, so it plays no part in the sum.
    ASSERT_TRUE(objects::setValueLine(lines, add, "Provenance", "Addition", *Money::parse("-1"), ui).ok());
    EXPECT_TRUE(ui.shown(objects::kAdditionNegative));
    ASSERT_TRUE(
        objects::setValueLine(lines, add, "Provenance", "Addition", *Money::parse("125.25"), ui).ok());

    // The refresh works on the current object, so the object table is put on serial 1 first. The
    // value is the plain sum of the signed lines: 900 - 50 + 125.25 = 975.25.
    ASSERT_TRUE(*e.goSerial(1));
    ASSERT_TRUE(objects::refreshValueFromLines(open).ok());
    EXPECT_EQ(store::RecordReader(t).money("value").value(), *Money::parse("975.25"));

    // Switching the calculation off asks, then removes the lines and zeroes the value.
    ui.answer(Answer::No);
    // Turning the calculation on earlier asked nothing, while turning it off needs an answer
    // because it discards lines. After No the result holds false and all three lines are still
    // there.
    EXPECT_FALSE(*objects::setUseValueCalc(open, false, ui));
    EXPECT_EQ(store::recordsWith(lines, "serialno", 1).size(), 3u);
    ui.answer(Answer::Yes);
    EXPECT_TRUE(*objects::setUseValueCalc(open, false, ui));
    EXPECT_TRUE(store::recordsWith(lines, "serialno", 1).empty());
    EXPECT_EQ(store::RecordReader(t).money("value").value(), Money());
}

TEST_F(Objects, ASetIsValuedByItsLines)
{
    ObjectEditor e = editor();
    const qint64 first = addObject(e, "Coin collection");
    xbase::Table &t = e.table();
    // The quantity and value typed here must not survive the switch: the set's own lines supply
    // both from then on.
    ASSERT_TRUE(store::RecordWriter(t)
                    .integer("quantity", 4)
                    .money("value", Money::parse("120").value())
                    .replace()
                    .ok());
    // Switching to a set clears the value typed earlier until lines come.
    ASSERT_TRUE(objects::setUseSet(open, true, ui).value());
    EXPECT_EQ(store::RecordReader(t).money("value").value(), Money());
    // The last argument is the record number of an existing set row, or 0 when there is none yet.
    // The result holds the new row's record number, and that number is passed to setSetLine.
    auto a = objects::addSetLine(open, "Coins of the realm", 0);
    ASSERT_TRUE(a.ok() && *a);
    ASSERT_TRUE(objects::setSetLine(open, *a, "Silver dollar", 2, Money::parse("10.00").value()).ok());
    auto b = objects::addSetLine(open, "Coins of the realm", *a);
    ASSERT_TRUE(b.ok() && *b);
    ASSERT_TRUE(objects::setSetLine(open, *b, "Half dollar", 3, Money::parse("5.00").value()).ok());
    // Both totals are kept up to date by setSetLine without a separate refresh. The quantity is 2
    // + 3 = 5 and the value is 2 x 10.00 + 3 x 5.00 = 35.00.
    EXPECT_EQ(num(t, "quantity"), 5);
    EXPECT_EQ(store::RecordReader(t).money("value").value(), Money::parse("35.00").value());
    xbase::Table &sets = *open.table("objectset");
    const auto lines = objects::setLines(sets, first);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].extended(), Money::parse("15.00").value());
    EXPECT_EQ(objects::setTitle(sets, first), "Coins of the realm");

    // Another object's row is never given this object's title.
    const qint64 second = addObject(e, "Tea service");
    ASSERT_TRUE(objects::setUseSet(open, true, ui).value());
    // The row passed in belongs to the coin collection, while the current object is the tea
    // service. The title has to go to the new line's object, or the first set would be renamed by
    // an edit made on the second.
    auto c = objects::addSetLine(open, "Tea service pieces", *b);  // *b: the first object's row
    ASSERT_TRUE(c.ok() && *c);
    EXPECT_EQ(objects::setTitle(sets, first), "Coins of the realm");
    EXPECT_EQ(objects::setTitle(sets, second), "Tea service pieces");

    // Switching off: No keeps everything; Yes removes the lines and zeroes the totals.
    ASSERT_TRUE(e.goSerial(first).value());
    ui.answer(Answer::No);
    EXPECT_FALSE(objects::setUseSet(open, false, ui).value());
    EXPECT_TRUE(objects::isSet(t));
    EXPECT_EQ(objects::setLines(sets, first).size(), 2u);
    EXPECT_EQ(store::RecordReader(t).money("value").value(), Money::parse("35.00").value());
    ui.answer(Answer::Yes);
    EXPECT_TRUE(objects::setUseSet(open, false, ui).value());
    EXPECT_FALSE(objects::isSet(t));
    EXPECT_TRUE(objects::setLines(sets, first).empty());
    EXPECT_EQ(num(t, "quantity"), 0);
    EXPECT_EQ(store::RecordReader(t).money("value").value(), Money());
    EXPECT_EQ(objects::setLines(sets, second).size(), 1u);  // the other set keeps its line
}

TEST_F(Objects, ComparablesTakeTheNextPrintOrderAndOnlyPrintedOnesCount)
{
    ObjectEditor e = editor();
    const qint64 chair = addObject(e, "Chair");
    xbase::Table &comps = *open.table("comparable");
    // Moves the comparables table to the given record and reads its print order. The table stays
    // there, so later code that writes to a certain record goes to it again first.
    auto order = [&](std::uint32_t r) {
        EXPECT_TRUE(comps.go(r).ok());
        return num(comps, "order");
    };
    const auto first = objects::addComparable(open).value();
    const auto second = objects::addComparable(open).value();
    EXPECT_EQ(order(first), 1);
    EXPECT_EQ(order(second), 2);
    // An order set to 5 by hand: the next is 6; deleting leaves a gap, later ones go on from the largest.
    ASSERT_TRUE(comps.go(second).ok());
    // The same record is also marked as not printed and given a name, for the copy and the count
    // further down.
    ASSERT_TRUE(store::RecordWriter(comps)
                    .integer("order", 5)
                    .text("name", "Auction 1")
                    .logical("print", false)
                    .replace()
                    .ok());
    const auto third = objects::addComparable(open).value();
    EXPECT_EQ(order(third), 6);
    ui.answer(Answer::No);
    // Here No leaves the first comparable in place. The third, with order 6, is then deleted, and
    // the largest order left is the 5 set by hand, so the next one gets 6 again. The new number
    // comes from the largest in use, not from a running counter.
    EXPECT_FALSE(objects::deleteComparable(open, first, "Ann", ui).value());
    ui.answer(Answer::Yes);
    EXPECT_TRUE(objects::deleteComparable(open, third, "Ann", ui).value());
    EXPECT_TRUE(ui.shown("Comparable Deleted"));
    EXPECT_EQ(order(objects::addComparable(open).value()), 6);

    // Copied to another object: after that object's own comparables.
    const qint64 table = addObject(e, "Table");
    ASSERT_TRUE(e.goSerial(table).value());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(objects::addComparable(open).ok());
    // The copy goes to the object named by serial number. That object already has orders 1 to 3,
    // so the copy gets 4, and the source's own order of 5 is not carried over.
    const auto copy = objects::copyComparable(open, second, table).value();
    ASSERT_TRUE(comps.go(copy).ok());
    EXPECT_EQ(num(comps, "serialno"), table);
    EXPECT_EQ(num(comps, "order"), 4);
    EXPECT_EQ(store::RecordReader(comps).text("name").value().trimmed(), "Auction 1");

    // The count: the chair has three comparables, one not printed.
    ASSERT_TRUE(objects::countComparables(open, ui).ok());
    xbase::Table &t = e.table();
    ASSERT_TRUE(e.goSerial(chair).value());
    EXPECT_EQ(num(t, "compno"), 2);
    ASSERT_TRUE(e.goSerial(table).value());
    EXPECT_EQ(num(t, "compno"), 3);  // the copy of a comparable not printed is not printed either

    // The description limit: 1,500 characters in the check and in the message.
    EXPECT_TRUE(objects::comparablePasteRefusal(1000, 500).isEmpty());
    EXPECT_EQ(objects::comparablePasteRefusal(1000, 501),
              "The text to be pasted, 501 characters, is larger than this field will hold - 1500 characters. "
              " Cannot paste.");
    EXPECT_TRUE(objects::comparablePasteRefusal(1000, 501, 1).isEmpty());  // replacing a selected character
}

// The report, as `curavel-cli report` prints it (read back with pdftotext): a set
// with its lines and two comparables with pictures inside the detail (format
// E), and the older comparable slots an object carried over from earlier files.
TEST_F(Objects, TheReportPrintsComparablesSetsAndEarlierSlots)
{
    ObjectEditor e = editor();
    addObject(e, "Coin collection");
    ASSERT_TRUE(objects::setUseSet(open, true, ui).value());
    auto a = objects::addSetLine(open, "Coins of the realm", 0);
    ASSERT_TRUE(a.ok() && *a);
    ASSERT_TRUE(objects::setSetLine(open, *a, "Silver dollar", 2, Money::parse("10.00").value()).ok());
    auto b = objects::addSetLine(open, "Coins of the realm", *a);
    ASSERT_TRUE(b.ok() && *b);
    ASSERT_TRUE(objects::setSetLine(open, *b, "Half dollar", 3, Money::parse("5.00").value()).ok());
    QImage img(120, 90, QImage::Format_RGB32);
    img.fill(Qt::darkYellow);
    xbase::Table &comparable = *open.table("comparable");
    for (const auto &[name, price] :
         {std::pair{"Harlow auction lot 112", "30.00"}, std::pair{"Dealer Brook coin list", "40.00"}}) {
        auto c = objects::addComparable(open);
        ASSERT_TRUE(c.ok());
        // The first six letters of the name make the file name, Harlow.png and Dealer.png, so the
        // two comparables have separate picture files.
        const QString picture = tmp.filePath(QString::fromLatin1(name).left(6) + ".png");
        ASSERT_TRUE(img.save(picture));
        ASSERT_TRUE(comparable.go(*c).ok());
        ASSERT_TRUE(store::RecordWriter(comparable)
                        .text("name", name)
                        .text("desc", "Similar set, fine condition")
                        .text("valuetype", "Sale price")
                        .money("value", Money::parse(price).value())
                        .text("image", picture)
                        .logical("print", true)
                        .replace()
                        .ok());
    }
    // The older slots (only some installations' object tables have them).
    xbase::Table &object = *open.table("object");
    // The record number is kept because the table's structure is changed below, and the slots must
    // then be filled on the coin collection's record.
    const std::uint32_t coins = object.recno();
    for (const xbase::FieldSpec &f : {xbase::FieldSpec{"cosource1", xbase::FieldType::Character, 60},
                                      xbase::FieldSpec{"codate1", xbase::FieldType::Date},
                                      xbase::FieldSpec{"covaluet1", xbase::FieldType::Character, 30},
                                      xbase::FieldSpec{"covalue1", xbase::FieldType::Currency},
                                      xbase::FieldSpec{"coimage1", xbase::FieldType::Memo},
                                      xbase::FieldSpec{"p_co1", xbase::FieldType::Logical},
                                      xbase::FieldSpec{"cosource2", xbase::FieldType::Character, 60},
                                      xbase::FieldSpec{"p_co2", xbase::FieldType::Logical}})
        ASSERT_TRUE(object.addField(f).ok()) << f.name;
    ASSERT_TRUE(object.go(coins).ok());
    // The first slot is marked for printing and the second is not, so one of them should reach the
    // report and the other should not.
    ASSERT_TRUE(store::RecordWriter(object)
                    .text("cosource1", "Numismatic price guide 1998")
                    .money("covalue1", Money::parse("33.00").value())
                    .logical("p_co1", true)
                    .text("cosource2", "Not to be printed")
                    .logical("p_co2", false)
                    .replace()
                    .ok());
    // Just the slot with its print flag on is returned, although the second slot has a source as
    // well. This checks the selection before the report is printed.
    const auto older = objects::olderComparables(object, false);
    ASSERT_EQ(older.size(), 1u);
    EXPECT_EQ(older[0].name, "Numismatic price guide 1998");

    xbase::Table &p = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(p).ok());
    ASSERT_TRUE(store::RecordWriter(p)
                    .text("report_f", "Use Report Format E")
                    .logical("print_det", true)
                    .logical("print_com", true)
                    .logical("p_set", true)
                    .replace()
                    .ok());
    // Closes the tables before the command line program opens the same files from its own process.
    // The references to tables taken above are not used after this point.
    open.closeAll();

    const QString pdf = tmp.filePath("jones.pdf");
    QProcess cli;
    cli.start(QStringLiteral(CURAVEL_CLI), {"--data", QString::fromStdString(root.string()), "report",
                                            "--appraisal", "Jones", "--pdf", pdf});
    // A bounded wait, two minutes here, makes a hanging program fail the test instead of stopping
    // the whole run. The exit code is checked next, with the program's error output shown if it is
    // not 0.
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    QProcess text;
    // The dash as output name makes pdftotext write to standard output, where the test reads it
    // without another file.
    text.start(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // 35.00 is the set's total and can come from nowhere else: the comparables are priced at 30.00
    // and 40.00 and the older slot at 33.00. Each text is checked on its own so that a failure
    // names the one that is absent.
    for (const char *expected :
         {"Coin collection", "Silver dollar", "Half dollar", "35.00", "Harlow auction lot 112",
          "Dealer Brook coin list", "Numismatic price guide 1998"})
        EXPECT_TRUE(printed.contains(QString::fromLatin1(expected))) << expected;
    EXPECT_FALSE(printed.contains("Not to be printed"));
}

TEST_F(Objects, TheComparableLibraryGathersEveryAppraisalButSample)
{
    // Jones (open) gets one; the installed Sample (registered as "Sample", its
    // folder "sample") has four, which the library leaves out; a new appraisal has none.
    ObjectEditor e = editor();
    addObject(e, "Chair");
    xbase::Table &comps = *open.table("comparable");
    const auto a = objects::addComparable(open).value();
    ASSERT_TRUE(comps.go(a).ok());
    ASSERT_TRUE(store::RecordWriter(comps)
                    .text("name", "Christie's")
                    .text("desc", "A Chippendale side chair, mahogany")
                    .replace()
                    .ok());
    ASSERT_TRUE(appraisals::createAppraisal(root, "Smith", {}, clock).ok());
    // The open appraisal is passed along with the root, and its comparable, just written, has to
    // be in the result. Smith exists as well but has no comparables, so it adds no entries.
    const auto lib = objects::buildComparableLibrary(root, &open);
    ASSERT_TRUE(lib.ok()) << lib.error().text();
    ASSERT_EQ(lib->size(), 1u);
    EXPECT_EQ(lib->front().appraisal, "Jones");
    EXPECT_EQ(lib->front().name, "Christie's");
    // Only descriptions are searched; the text is taken as typed.
    EXPECT_EQ(objects::searchComparableLibrary(*lib, "chippendale").size(), 1u);
    EXPECT_TRUE(objects::searchComparableLibrary(*lib, "Christie").empty());
    // Quotes and operators in the text are matched as ordinary characters. If they were read as
    // part of an expression, the .T. in the middle would be true for every entry and the result
    // would not be empty.
    EXPECT_TRUE(objects::searchComparableLibrary(*lib, "') .OR. .T. .OR. ('").empty());
    // Copy to Object: printed, after the object's own.
    const auto copied = objects::copyLibraryEntry(open, lib->front(), e.currentSerial()).value();
    ASSERT_TRUE(comps.go(copied).ok());
    EXPECT_EQ(num(comps, "order"), 2);
    EXPECT_TRUE(store::RecordReader(comps).logical("print").value());
}

TEST_F(Objects, CloneMakesConsecutiveCopiesWithTheirComparables)
{
    ObjectEditor e = editor();
    addObject(e, "Vase");
    const QString guid = store::RecordReader(e.table()).text("guid").value();
    xbase::Table &comps = *open.table("comparable");
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(store::RecordWriter(comps)
                        .number("serialno", 1)
                        .number("id", 1)
                        .text("name", QStringLiteral("Sale %1").arg(i))
                        .append()
                        .ok());
    ASSERT_TRUE(
        store::RecordWriter(*open.table("objectset")).number("serialno", 1).number("id", 1).append().ok());
    // Marks the vase as a set by writing the fields directly, without the switch function, so the
    // quantity stays at the 4 typed here and the clones can be seen to drop it.
    ASSERT_TRUE(
        store::RecordWriter(e.table()).logical("use_set", true).integer("quantity", 4).replace().ok());
    ASSERT_TRUE(*e.goSerial(1));

    ui.clear();
    // Answers are used up in the order the questions are asked: set details first, then
    // comparables. Giving a different answer to each shows that the two choices are kept apart.
    ui.answer(Answer::No);   // set details
    ui.answer(Answer::Yes);  // comparables
    auto made = objects::cloneObject(open, 3, ui);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(*made, 3);
    EXPECT_EQ(ui.texts(),
              (QStringList{"Beginning copy of object information...",
                           "This object has set details. Do you want to copy the set details also?",
                           "This object has comparables. Do you want to copy the comparables also?",
                           "3 copies made........"}));
    EXPECT_EQ(serialsAndIds(), (std::vector<std::pair<qint64, qint64>>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    std::set<qint64> pks;
    for (qint64 sn = 2; sn <= 4; ++sn) {
        // Listing the serial numbers moved the object table, so each clone is made current again
        // before it is read.
        ASSERT_TRUE(*e.goSerial(sn));
        store::RecordReader r(e.table());
        EXPECT_EQ(r.text("guid").value(), guid);  // clones keep the GUID
        EXPECT_EQ(r.text("idxentry").value(), "Vase");
        // A clone without the set lines has nothing to total, so its quantity is 0 and not the 4
        // of the original, and it is no longer marked as a set.
        EXPECT_EQ(r.integer("quantity").value(), 0);
        EXPECT_FALSE(r.logical("use_set").value());  // set lines were not copied
        EXPECT_EQ(r.text("cappserial").value(), QStringLiteral("Jones%1").arg(sn));
        const auto rows = store::recordsWith(comps, "serialno", sn);
        EXPECT_EQ(rows.size(), 2u);
        for (auto r2 : rows) {
            ASSERT_TRUE(comps.go(r2).ok());
            pks.insert(num(comps, "pk"));
            // The copied comparables carry the clone's own id and not the id 1 of the vase they
            // were copied from. Here id and serial number are equal, so sn serves for both.
            EXPECT_EQ(num(comps, "id"), sn);
        }
        EXPECT_TRUE(store::recordsWith(*open.table("objectset"), "serialno", sn).empty());
    }
    // Three clones with two comparables each make six rows. A primary key used twice would be
    // dropped by the set and leave fewer than 6.
    EXPECT_EQ(pks.size(), 6u);  // new primary keys
}

TEST_F(Objects, CopyToAnotherAppraisalTakesItsNumbersAndANewGuid)
{
    ASSERT_TRUE(appraisals::createAppraisal(root, "Smith", {}, clock).ok());
    ObjectEditor e = editor();
    addObject(e, "Clock");
    // The user's own identifier belongs to the object itself, so it is expected to be the same in
    // the target, unlike the numbers and the GUID.
    ASSERT_TRUE(store::RecordWriter(e.table()).text("id_own", "A-17").replace().ok());
    ASSERT_TRUE(store::RecordWriter(*open.table("objectset"))
                    .number("serialno", 1)
                    .number("id", 1)
                    .text("desc", "Key")
                    .append()
                    .ok());
    ASSERT_TRUE(*e.goSerial(1));
    const QString guid = store::RecordReader(e.table()).text("guid").value();

    ui.clear();
    // The name is compared without regard to case: jones is still the open appraisal Jones, and
    // copying an object into its own appraisal is refused.
    EXPECT_FALSE(*objects::copyObjectTo(open, "jones", ui));
    EXPECT_EQ(ui.texts(), QStringList{"Cannot copy item to the same appraisal, Press any key..."});
    ui.clear();
    // Two copies of the same object show that the target's numbers go on from its own records, 1
    // and then 2, and that each copy gets a GUID of its own.
    ASSERT_TRUE(*objects::copyObjectTo(open, "Smith", ui));
    ASSERT_TRUE(*objects::copyObjectTo(open, "Smith", ui));
    EXPECT_TRUE(ui.shown("Object copied to Smith"));
    EXPECT_TRUE(ui.shown("Set Details Copied to Smith"));

    // The target's file is opened directly and read-only, so the checks see what was written to
    // disk and not the state of the appraisal that is open.
    auto target = xbase::Table::open(root / "Smith" / "object.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(target.ok());
    ASSERT_EQ((*target)->recordCount(), 2u);
    std::set<QString> guids;
    for (std::uint32_t r = 1; r <= 2; ++r) {
        ASSERT_TRUE((*target)->go(r).ok());
        store::RecordReader t(**target);
        EXPECT_EQ(t.integer("serialno").value(), r);
        EXPECT_EQ(t.integer("id").value(), r);
        EXPECT_EQ(t.text("id_own").value(), "A-17");
        EXPECT_EQ(t.text("app_id").value(), "Smith");
        // Each copy's GUID has to differ from the source's, and the set checked after the loop
        // shows that the two copies differ from each other too. A clone within the appraisal, by
        // contrast, keeps the GUID.
        EXPECT_NE(t.text("guid").value(), guid);
        guids.insert(t.text("guid").value());
    }
    EXPECT_EQ(guids.size(), 2u);
    auto sets = xbase::Table::open(root / "Smith" / "objectset.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(sets.ok());
    // Each copy brought its set line along, so the target has two rows from the one in the source.
    EXPECT_EQ((*sets)->recordCount(), 2u);
}

TEST_F(Objects, ChangeLogAndOwnIdentifierFollowers)
{
    xbase::Table &company = *open.table("company");
    ASSERT_TRUE(store::goFirstRecord(company).ok());
    // Logging depends on this company flag, so it is switched on before the object is added.
    ASSERT_TRUE(store::RecordWriter(company).logical("objlog", true).replace().ok());
    xbase::Table &log = *open.table("auditobject");
    const auto before = log.recordCount();

    ObjectEditor e = editor();
    addObject(e, "Chair");
    ASSERT_TRUE(*e.edit());
    ASSERT_TRUE(store::RecordWriter(e.table()).text("idxentry", "Arm chair").replace().ok());
    ASSERT_TRUE(e.save().ok());
    // Counted from the number of entries there were before, so the check does not need an empty
    // log. Adding and saving give two entries, and editing and saving give two more.
    ASSERT_EQ(log.recordCount(), before + 4);
    QStringList actions;
    for (std::uint32_t r = before + 1; r <= log.recordCount(); ++r) {
        ASSERT_TRUE(log.go(r).ok());
        store::RecordReader l(log);
        actions << l.text("action").value();
        // The user is logged as N/A although the editor was given an appraiser's name, so the two
        // are not the same thing. The time has to equal the fixed clock exactly.
        EXPECT_EQ(l.text("user").value(), "N/A");
        EXPECT_EQ(l.integer("serialno").value(), 1);
        EXPECT_EQ(l.dateTime("datetime").value(), clock.now());
    }
    EXPECT_EQ(actions, (QStringList{"Added", "Saved", "Edited", "Saved"}));
    // The last entry is the second save, so it has the name as it was after the edit.
    ASSERT_TRUE(log.go(log.recordCount()).ok());
    EXPECT_EQ(store::RecordReader(log).text("idxentry").value(), "Arm chair");

    // A new own identifier reaches the comparables and, with the message, the set lines.
    ASSERT_TRUE(store::RecordWriter(*open.table("comparable"))
                    .number("serialno", 1)
                    .text("id_own", "OLD")
                    .append()
                    .ok());
    ASSERT_TRUE(store::RecordWriter(*open.table("objectset"))
                    .number("serialno", 1)
                    .text("own_id", "OLD")
                    .append()
                    .ok());
    ASSERT_TRUE(*e.goSerial(1));
    ui.clear();
    // The old identifier is given in lower case with a trailing space, while the rows store OLD.
    // Both are still found, so the comparison ignores case and trailing spaces. The messages
    // appear because the object has a set line.
    ASSERT_TRUE(e.ownIdChanged("old ", "NEW-1").ok());
    EXPECT_EQ(ui.texts(), (QStringList{"You have changed the object id on an object that has set details\n"
                                       "Curavel will now relink these set details to the new object ID.\n"
                                       "Click OK to continue.",
                                       "Set details relinked...."}));
    ASSERT_TRUE(open.table("comparable")->goTop().ok());
    EXPECT_EQ(store::RecordReader(*open.table("comparable")).text("id_own").value(), "NEW-1");
    ASSERT_TRUE(open.table("objectset")->goTop().ok());
    EXPECT_EQ(store::RecordReader(*open.table("objectset")).text("own_id").value(), "NEW-1");
    ui.clear();
    // The same rule for comparing identifiers applies between old and new: a change of case and a
    // trailing space is no change, so nothing is relinked and no message appears.
    ASSERT_TRUE(e.ownIdChanged("NEW-1", "new-1 ").ok());  // same identifier: nothing happens
    EXPECT_TRUE(ui.texts().isEmpty());
}

TEST_F(Objects, GroupingSwitchesClearObjectsOnlyWhenConfirmed)
{
    ObjectEditor e = editor();
    addObject(e, "Ring");
    ASSERT_TRUE(
        store::RecordWriter(e.table()).text("category", "Jewelry").text("subcat", "Rings").replace().ok());
    setPref("use_cat", true);
    setPref("use_sub", true);
    setPref("use_summ", true);

    ui.answer(Answer::No);
    // Turning a level off would empty that field on the objects, so it asks first. With No the
    // result holds false and the object keeps its category.
    EXPECT_FALSE(*objects::setUseLevel(open, objects::Level::Category, false, ui));
    ASSERT_TRUE(*e.goSerial(1));
    EXPECT_EQ(store::RecordReader(e.table()).text("category").value(), "Jewelry");
    ui.answer(Answer::Yes);
    // Categories take their subcategories with them: one Yes clears both fields on the object. The
    // preferences that depend on them, for the subcategories and the summary, go off as well.
    EXPECT_TRUE(*objects::setUseLevel(open, objects::Level::Category, false, ui));
    ASSERT_TRUE(*e.goSerial(1));
    EXPECT_EQ(store::RecordReader(e.table()).text("category").value(), "");
    EXPECT_EQ(store::RecordReader(e.table()).text("subcat").value(), "");
    for (const char *f : {"use_cat", "use_sub", "use_summ", "print_sub"})
        EXPECT_FALSE(store::firstRecordFlag(open.table("preferences"), f)) << f;

    // The drop-downs offer only shown rows; deleting a row asks and leaves objects alone.
    auto rec = objects::addGrouping(open, objects::Level::Category);
    ASSERT_TRUE(rec.ok());
    ASSERT_TRUE(
        objects::renameGrouping(open, objects::Level::Category, *rec, " Netsuke ", "Small carvings").ok());
    EXPECT_TRUE(objects::groupingChoices(open, objects::Level::Category).contains("Netsuke"));
    // Hiding a row takes it out of the choices but keeps the row itself, which is why showing all
    // of them brings it back.
    ASSERT_TRUE(objects::setShow(open, objects::Level::Category, *rec, false).ok());
    EXPECT_FALSE(objects::groupingChoices(open, objects::Level::Category).contains("Netsuke"));
    ASSERT_TRUE(objects::setShowAll(open, objects::Level::Category, true).ok());
    EXPECT_TRUE(objects::groupingChoices(open, objects::Level::Category).contains("Netsuke"));
    ui.clear();
    ui.answer(Answer::Yes);
    EXPECT_TRUE(*objects::deleteGrouping(open, objects::Level::Category, *rec, ui));
    EXPECT_EQ(ui.texts(),
              (QStringList{"Are you sure you want to delete this category?", "Category Deleted......."}));
    EXPECT_FALSE(objects::groupingChoices(open, objects::Level::Category).contains("Netsuke"));
}

// Two programs adding to one shared appraisal at the same moment never get the same numbers.
TEST_F(Objects, TwoProcessesAddingNeverShareASerialNumber)
{
    // A forked child gets copies of the parent's open file descriptors. With the tables closed
    // first, the two children share no open files and each opens the appraisal for itself.
    open.closeAll();
    constexpr int kEach = 25;
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child builds its own user interface, appraisal and editor, and does not touch the
        // fixture's open appraisal. The two children are not synchronised, so their additions can
        // interleave in any order.
        if (pid == 0) {
            platform::ScriptedUi childUi;
            appraisals::OpenAppraisal mine;
            // The children leave through _exit, which runs no destructors. A normal return would
            // destroy the child's copy of the fixture and with it the temporary directory the
            // other processes still use. The codes tell the cases apart: 2 for a failed opening, 3
            // for a failed addition or save, 0 for success.
            if (!appraisals::openAppraisal(root, "Jones", true, childUi, mine).ok()) _exit(2);
            ObjectEditor ed({mine, childUi, clock, true, QStringLiteral("User %1").arg(c)});
            for (int i = 0; i < kEach; ++i) {
                auto added = ed.add();
                if (!added.ok() || !*added || !ed.save().ok()) _exit(3);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // The parent waits for both children before it opens the table, so it counts finished
        // work. A child ended by a signal fails the WIFEXITED check, since it has no exit code to
        // compare.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    auto t = xbase::Table::open(root / "Jones" / "object.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(t.ok());
    std::set<qint64> serials, ids;
    for (std::uint32_t r = 1; r <= (*t)->recordCount(); ++r) {
        ASSERT_TRUE((*t)->go(r).ok());
        serials.insert(store::RecordReader(**t).integer("serialno").value());
        ids.insert(store::RecordReader(**t).integer("id").value());
    }
    // Two children with 25 additions each make 50 records. The sets drop duplicates, so a size of
    // 50 means that no serial number and no id was given twice. The largest serial number is 50 as
    // well, so none was skipped.
    EXPECT_EQ((*t)->recordCount(), 2u * kEach);
    EXPECT_EQ(serials.size(), 2u * kEach);
    EXPECT_EQ(ids.size(), 2u * kEach);
    EXPECT_EQ(*serials.rbegin(), 2 * kEach);
}

// The subcategories follow the category: those that go with it first (the
// starter list's and those its objects use), then all the others.
TEST(Groupings, TheSubcategoriesFollowTheCategory)
{
    NewAppraisalTree tree("Follow");
    auto &open = tree.open;
    xbase::Table &subcats = *open.table("scategory");
    // In the subcategory table the name of the subcategory is in the field called category, so
    // this row adds a subcategory named Frames. It is not tied to a category here; only the object
    // below does that.
    ASSERT_TRUE(store::RecordWriter(subcats).text("category", "Frames").logical("show", true).append().ok());
    xbase::Table &object = *open.table("object");
    // This object is what links Frames to the category. Its category is in lower case while the
    // list is asked for Silver, so the match ignores case.
    ASSERT_TRUE(store::RecordWriter(object)
                    .integer("id", 1)
                    .integer("serialno", 1)
                    .text("category", "silver")
                    .text("subcat", "Frames")
                    .append()
                    .ok());
    // Receives how many of the choices at the front belong to the category. The others follow from
    // that position on.
    int first = 0;
    const QStringList silver = objects::subcategoryChoices(open, "Silver", &first);
    const QStringList own = silver.mid(0, first);
    // Frames stands in its alphabetical place between Flatware and Hollowware, so what the starter
    // list and the objects supply is merged and sorted as one group.
    EXPECT_EQ(own, (QStringList{"Bowls", "Candlesticks", "Coffee and Tea Services", "Flatware", "Frames",
                                "Hollowware", "Trays"}));
    EXPECT_EQ(silver.size(), objects::groupingChoices(open, objects::Level::Subcategory).size())
        << "nothing is left out";
    EXPECT_TRUE(silver.mid(first).contains("Rings"));
    // With no category chosen there is no leading group, so the count is set to 0.
    objects::subcategoryChoices(open, "", &first);
    EXPECT_EQ(first, 0);
    // The count is filled in by the call on the left before mid() reads it, an order the language
    // guarantees from C++17 on. Read earlier, it would still be the 0 from the call above and the
    // list would be empty.
    EXPECT_EQ(objects::subcategoryChoices(open, "Jewelry", &first).mid(0, first),
              (QStringList{"Bracelets", "Brooches", "Earrings", "Necklaces", "Pendants", "Rings"}));
}
