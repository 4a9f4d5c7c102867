/*
 * Exercises the setup side of an open appraisal: numbering and sort order, field labels and
 * caption sets, statistics, embedded attachments and the count of comparables. The tests take
 * their tables from one open appraisal and pass them to the functions under test, then read the
 * records back. A scripted user interface supplies answers in advance and records the messages
 * shown. Table handles keep a current record, so the tests return to the first record before
 * reading one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "appraisals/open.h"
#include "images/attachments.h"
#include "objects/labels.h"
#include "objects/refresh.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "workspace/labelsets.h"
#include "workspace/setup.h"
#include "workspace/stats.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts from a freshly installed
// sample and no change carries over. Members are destroyed in reverse order: keep tmp first, so
// that the tables in open are gone before the folder is deleted.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        // The tables must be installed before an appraisal can be opened from them. A fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(store::install(root).ok());
        ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", false, ui, open).ok());
    }
    bool flag(const char *table, const char *field)
    {
        xbase::Table &t = *open.table(table);
        // EXPECT is used because the ASSERT macros need a function that returns void. The call
        // moves the shared table to its first record, so a caller loses its place there.
        EXPECT_TRUE(store::goFirstRecord(t).ok());
        return store::RecordReader(t).logical(field).value();
    }
    QTemporaryDir tmp;
    fs::path root;
    platform::ScriptedUi ui;
    appraisals::OpenAppraisal open;
};

}  // namespace

TEST_F(SetupTest, OwnNumberingAndSortKeyDecideTheOrderAndDraftMode)
{
    xbase::Table &prefs = *open.table("preferences");
    xbase::Table &customer = *open.table("customer");
    xbase::Table *objects = open.table("object");

    ASSERT_TRUE(workspace::setOwnNumbering(prefs, customer, objects, true, ui).ok());
    EXPECT_EQ(objects->order(), "ID_OWN");
    EXPECT_FALSE(flag("customer", "draftmode"));
    // The same ui was used to open the appraisal, so a count of one also shows that opening gave
    // no message. It guards the indexing below too.
    ASSERT_EQ(ui.events().size(), 1u);
    EXPECT_EQ(ui.events()[0].title, "Draft Mode Disabled");
    EXPECT_EQ(ui.events()[0].text, "Since your own numbering is selected the Draft mode is disabled.");
    EXPECT_EQ(ui.events()[0].seconds, 3);

    ASSERT_TRUE(workspace::setSortKeyOrder(prefs, objects, true).ok());
    // The sort key takes precedence while it is on. Switching it off returns to ID_OWN, not ID,
    // because own numbering is still set from the step before.
    EXPECT_EQ(objects->order(), "SORT_KEY");
    ASSERT_TRUE(workspace::setSortKeyOrder(prefs, objects, false).ok());
    EXPECT_EQ(objects->order(), "ID_OWN");

    ASSERT_TRUE(workspace::setOwnNumbering(prefs, customer, objects, false, ui).ok());
    EXPECT_EQ(objects->order(), "ID");
    EXPECT_TRUE(flag("customer", "draftmode"));
    EXPECT_FALSE(flag("preferences", "use_number"));
    EXPECT_EQ(ui.events().back().title, "Draft Mode Enabled");
}

TEST_F(SetupTest, LabelsAsDefaultsAndCleared)
{
    xbase::Table &labels = *open.table("labels");
    ASSERT_TRUE(store::goFirstRecord(labels).ok());
    ASSERT_TRUE(store::RecordWriter(labels).text("flex1", "Hallmark").text("type", "Form").replace().ok());
    EXPECT_EQ(objects::shownLabel("Hallmark", "Flex Field 1:"), "Hallmark:");
    // A label of blanks counts as unset and the standard caption is shown as given, while a label
    // of one's own gets the colon added.
    EXPECT_EQ(objects::shownLabel("  ", "Flex Field 1:"), "Flex Field 1:");

    ASSERT_TRUE(workspace::useLabelsAsDefaults(labels, root / "default", ui).ok());
    EXPECT_TRUE(ui.shown("These label values set as default for future appraisals....."));
    {
        // The block closes this handle on the saved defaults before the appraisal's own labels are
        // cleared.
        auto t = xbase::Table::open(root / "default" / "labels.dbf", xbase::OpenMode::ReadOnly);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(store::goFirstRecord(**t).ok());
        EXPECT_EQ(store::RecordReader(**t).text("flex1").value().trimmed(), "Hallmark");
    }
    ASSERT_TRUE(workspace::clearLabels(labels).ok());
    ASSERT_TRUE(store::goFirstRecord(labels).ok());
    EXPECT_TRUE(store::RecordReader(labels).text("type").value().trimmed().isEmpty());
}

TEST_F(SetupTest, StatisticsOfTheSample)
{
    // Time on this appraisal counts; time on another does not.
    xbase::Table &time = *open.table("time");
    ASSERT_TRUE(store::RecordWriter(time)
                    .text("app_id", "Sample")
                    .number("hours", 2.5)
                    .number("rate", 100)
                    .append()
                    .ok());
    // If this row were counted, the hours would come to 11.50 and the amount to 1150.00, instead
    // of 2.50 and 2.5 x 100 = 250.00, which is 25000 cents.
    ASSERT_TRUE(store::RecordWriter(time)
                    .text("app_id", "Other")
                    .number("hours", 9)
                    .number("rate", 100)
                    .append()
                    .ok());
    const workspace::Statistics s = workspace::statistics(open);
    EXPECT_EQ(s.objects, 12);
    EXPECT_EQ(s.hours.toString(), "2.50");
    EXPECT_EQ(s.extended, store::Money::fromCents(25000));
    EXPECT_GT(s.value.raw(), 0);
    int weighed = 0;
    // The weights are grouped by unit, so the objects are added up over the units and the test
    // need not know which one the sample uses.
    for (const auto &[unit, w] : s.weights) weighed += w.objects;
    EXPECT_EQ(weighed, 1);  // the sample values one object by weight
    EXPECT_GT(s.images, 0);
}

TEST_F(SetupTest, AttachmentsAreEmbeddedAndACancelAddsNothing)
{
    xbase::Table &attach = *open.table("attach");
    const auto before = images::attachments(attach)->size();
    // Answers are queued before the call that asks for them; an empty optional stands for a
    // cancelled dialog.
    ui.answer(std::optional<QString>());  // the file choice is cancelled
    auto none = images::addAttachment(attach, ui, {});
    ASSERT_TRUE(none.ok());
    // A cancel is a success that holds no value, so both levels have to be checked: ok() for
    // failure, has_value() for whether something was added.
    EXPECT_FALSE(none->has_value());
    EXPECT_TRUE(ui.shown("Document Add Cancelled...."));
    EXPECT_EQ(images::attachments(attach)->size(), before);

    const QString file =
        QString::fromStdString((fs::path(tmp.path().toStdString()) / "engagement.pdf").string());
    // The length is given because a zero byte inside would end the text early. The bytes are 9 up
    // to the line feed, the zero, 6 for "binary" and 0xff, which makes 17; the literal's closing
    // zero is the eighteenth.
    QByteArray content("%PDF-1.4\n\0binary\xff", 18);
    {
        // Leaving the block closes the file, so its content is on disk before it is attached.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ui.answer(std::optional<QString>(file));
    auto added = images::addAttachment(attach, ui, {});
    ASSERT_TRUE(added.ok()) << added.error().text();
    ASSERT_TRUE(added->has_value());
    EXPECT_EQ(images::attachmentContent(attach, **added).value(), content);
    ASSERT_TRUE(images::describeAttachment(attach, **added, "Engagement letter").ok());
    const auto all = images::attachments(attach).value();
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back().description, "Engagement letter");
    EXPECT_EQ(all.back().bytes, content.size());
}

TEST_F(SetupTest, ComparablesAreCountedBySerialNumber)
{
    xbase::Table &comparable = *open.table("comparable");
    ASSERT_TRUE(comparable.goTop().ok());
    ASSERT_FALSE(comparable.eof());
    // The first row supplies a serial number known to exist, and the loop counts its rows by hand
    // for comparison. The loop ends past the last row, so the count under test cannot depend on
    // the table standing at the top.
    const qint64 serial = store::RecordReader(comparable).integer("serialno").value();
    int expected = 0;
    while (!comparable.eof()) {
        expected += store::RecordReader(comparable).integer("serialno").value() == serial;
        ASSERT_TRUE(comparable.skip(1).ok());
    }
    EXPECT_GT(expected, 0);
    EXPECT_EQ(objects::comparableCount(comparable, serial), expected);
    EXPECT_EQ(objects::comparableCount(comparable, -5), 0);
}

TEST_F(SetupTest, CaptionSetsAreAddedUsedAndTheDefaultKept)
{
    xbase::Table &parent = *open.table("field_labels_parent");
    xbase::Table &child = *open.table("field_labels_child");
    xbase::Table &labels = *open.table("labels");

    // A name of blanks is refused with a message and an empty result, not with an error.
    auto refused = workspace::addCaptionSet(parent, child, "  ", ui);
    ASSERT_TRUE(refused.ok());
    EXPECT_FALSE(refused->has_value());
    EXPECT_EQ(ui.events().back().title, "Name Required");

    auto added = workspace::addCaptionSet(parent, child, "Silver", ui);
    ASSERT_TRUE(added.ok() && added->has_value());
    auto rows = workspace::captionRows(child, **added).value();
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows.front().oldName, "Category");
    // Three captions try the rules for copying into labels: the field's own name in other case, a
    // different word, and a word that begins with the field's name. Only the different word should
    // end up in the record.
    for (const auto &r : rows) {
        if (r.oldName == "Category") {
            ASSERT_TRUE(workspace::setCaption(child, r.recno, "category").ok());
        } else if (r.oldName == "Flex 1") {
            ASSERT_TRUE(workspace::setCaption(child, r.recno, "Hallmark").ok());
        } else if (r.oldName == "Inscription") {
            ASSERT_TRUE(workspace::setCaption(child, r.recno, "Inscriptions").ok());
        }
    }
    ASSERT_TRUE(store::goFirstRecord(labels).ok());
    // Filled in beforehand so that the empty chapter row has something to clear; otherwise the
    // last check of this record could pass without any copying.
    ASSERT_TRUE(store::RecordWriter(labels).text("chap", "Room").replace().ok());
    ASSERT_TRUE(workspace::useCaptionSet(child, **added, labels, ui).ok());
    EXPECT_EQ(ui.events().back().title, "Field Labels setup complete");
    ASSERT_TRUE(store::goFirstRecord(labels).ok());
    store::RecordReader r(labels);
    EXPECT_TRUE(r.text("cat").value().trimmed().isEmpty());  // only the field's own name
    EXPECT_EQ(r.text("flex1").value().trimmed(), "Hallmark");
    EXPECT_TRUE(r.text("inscript").value().trimmed().isEmpty());  // begins with the field's name
    EXPECT_TRUE(r.text("chap").value().trimmed().isEmpty());      // the set's empty chapter row applies

    // "Default" stays; another set goes with its rows.
    auto sets = workspace::captionSets(parent).value();
    workspace::CaptionSet defaults{0, "Default"};
    // The refusal is reported through a message while the call still returns ok.
    ASSERT_TRUE(workspace::deleteCaptionSet(parent, child, defaults, ui).ok());
    EXPECT_TRUE(ui.shown("Cannot delete the default labels"));
    ASSERT_TRUE(workspace::deleteCaptionSet(parent, child, {**added, "Silver"}, ui).ok());
    // The list was read after "Silver" was added, so exactly one fewer shows both that "Silver"
    // went and that the refused delete removed nothing.
    EXPECT_EQ(workspace::captionSets(parent)->size(), sets.size() - 1);
    EXPECT_TRUE(workspace::captionRows(child, **added)->empty());
}
