/*
 * Works the search form, the label dialog and the library browser through their widgets, with no
 * modal loop, and reads the result straight after each change. Each test builds its own
 * SampleTree, which supplies the open appraisal, its root folder and the scripted ui. Within a
 * test the steps build on each other, so moving one changes what the later checks see.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "research/forms/researchforms.h"
#include "support/sample_tree.h"
#include "xbase/table.h"

namespace {

// Gives the data behind each item, not the text shown: the same keys that findData looks up, such
// as "descriptio", so the checks do not depend on how a field is labelled.
QStringList itemsOf(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemData(i).toString();
    return out;
}

}  // namespace

TEST(ResearchForms, RowsChainKindsAndResults)
{
    SampleTree tree;
    ASSERT_NE(tree.open.table("object"), nullptr);
    research::SearchForm::Setup s;
    // The form is given a pointer to a table the tree holds open, so the tree is declared first
    // and outlives the form.
    s.table = tree.open.table("object");
    s.fields = research::searchFields(tree.open.table("labels"), tree.open.table("preferences"));
    s.shared = tree.root / "sharedfiles";
    s.appraiser = "Pat Example";
    research::SearchForm form(s, tree.ui);

    // Rows 2-4 wait until the row before is in use; "All Text Fields" only alone.
    EXPECT_TRUE(itemsOf(form.fieldBox(1)).contains("all"));
    EXPECT_TRUE(form.ignoreBox(2)->isEnabled());
    EXPECT_FALSE(form.ignoreBox(3)->isEnabled());
    // Clearing the ignore tick puts row 2 in use. That frees row 3 and also takes "all" out of the
    // lists of both rows; ticking it again undoes both.
    form.ignoreBox(2)->setChecked(false);
    EXPECT_TRUE(form.ignoreBox(3)->isEnabled());
    EXPECT_FALSE(itemsOf(form.fieldBox(1)).contains("all"));
    EXPECT_FALSE(itemsOf(form.fieldBox(2)).contains("all"));
    form.ignoreBox(2)->setChecked(true);
    EXPECT_FALSE(form.ignoreBox(3)->isEnabled());
    EXPECT_TRUE(itemsOf(form.fieldBox(1)).contains("all"));

    // A date field offers the comparisons and today; back to text: "Contains" and an empty value.
    form.fieldBox(1)->setCurrentIndex(form.fieldBox(1)->findData("acq_date"));
    // Choosing a field refills the operator list at once: four entries for a date, one for text.
    EXPECT_EQ(form.operatorBox(1)->count(), 4);
    EXPECT_EQ(form.dateBox(1)->date(), QDate::currentDate());
    // The form has not been shown yet, so isVisible would be false for every child; isHidden tells
    // whether this box itself was hidden.
    EXPECT_FALSE(form.dateBox(1)->isHidden());
    form.fieldBox(1)->setCurrentIndex(form.fieldBox(1)->findData("descriptio"));
    EXPECT_EQ(form.operatorBox(1)->count(), 1);
    EXPECT_EQ(form.operatorBox(1)->currentText(), "Contains");
    EXPECT_TRUE(form.valueBox(1)->text().isEmpty());

    // A search with hits lists them; the statement is there to show.
    form.valueBox(1)->setText("sterling");
    form.search();
    ASSERT_GT(form.results()->rowCount(), 0);
    EXPECT_EQ(form.windowTitle(), "Search Results");
    // The typed "sterling" goes into the statement in capitals. ATC gives the position of the
    // match, so <> 0 means found anywhere in the field.
    EXPECT_TRUE(form.statement().contains("ATC(\"STERLING\",descriptio,1)<> 0"));
    // A record is chosen without a click once there are hits; 0 stands for none, as dbf records
    // are numbered from 1.
    EXPECT_NE(form.chosen(), 0u);
    if (const QByteArray dir = qgetenv("CURAVEL_SHOTS"); !dir.isEmpty()) {
        form.show();
        form.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("research-search.png"));
    }
    // None: the message, and the form starts over.
    form.valueBox(1)->setText("no such word anywhere");
    form.search();
    EXPECT_TRUE(tree.ui.shown("No results match the search, please try again"));
    EXPECT_EQ(form.chosen(), 0u);
    EXPECT_EQ(form.windowTitle(), "Search for Objects in the Object Database");
    // Each search was logged.
    auto log = xbase::Table::open(tree.root / "sharedfiles" / "sql_log.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(log.ok());
    // One search with hits and one without make 2, so a search that finds nothing is logged too.
    // The count also relies on the log starting empty in a new tree.
    EXPECT_EQ((*log)->recordCount(), 2u);
}

#include <QSpinBox>
#include "reports/forms/workingpapers.h"

TEST(WorkingPapers, LabelDialogDefaultsAndTheCodeBox)
{
    SampleTree tree;
    reports::LabelsDialog d(tree.open, reports::sheet5160(), tree.ui);
    EXPECT_EQ(d.windowTitle(), "Print Labels-Avery 5160");
    EXPECT_EQ(d.fromBox()->text(), "1");
    EXPECT_EQ(d.toBox()->text(), "12");
    // A 5160 sheet has 30 labels, so at most 29 can be used up already and one is left to print
    // on.
    EXPECT_EQ(d.usedBox()->maximum(), 29);
    EXPECT_TRUE(d.valuesBox()->isChecked());
    EXPECT_FALSE(d.codeBox()->isChecked());
    d.codeBox()->setChecked(true);
    EXPECT_TRUE(d.options().code);
    // Values off: no coding either.
    d.valuesBox()->setChecked(false);
    // The tick is taken away as well as the box disabled, so options() does not carry the coding
    // chosen earlier.
    EXPECT_FALSE(d.codeBox()->isChecked());
    EXPECT_FALSE(d.codeBox()->isEnabled());
    EXPECT_FALSE(d.options().code);
    d.monthBox()->setText("12/2026");
    d.usedBox()->setValue(2);
    EXPECT_EQ(d.options().month, "12/2026");
    EXPECT_EQ(d.options().used, 2);
    reports::LabelsDialog small(tree.open, reports::sheet8167(), tree.ui);
    EXPECT_EQ(small.windowTitle(), "Print Labels-Avery 8167");
    if (const QByteArray dir = qgetenv("CURAVEL_SHOTS"); !dir.isEmpty()) {
        d.show();
        d.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("labels-dialog.png"));
    }
}

#include <QTabWidget>
#include "appraisals/create.h"
#include "research/library.h"
#include "store/record.h"

TEST(ResearchForms, TheBrowserShowsTheLibraryObjectByObject)
{
    SampleTree tree;
    // Lets go of the appraisal's tables before its files are copied and before the register is
    // opened exclusively.
    tree.open.closeAll();
    // The Sample's objects under another name, in research.
    const auto sample = tree.root / "sample";
    const auto copy = tree.root / "Gorham";
    std::filesystem::copy(sample, copy, std::filesystem::copy_options::recursive);
    {
        // The new row carries the name of the copied folder, which ties the two together. The
        // block ends the exclusive hold on the register before the library is built.
        auto reg = xbase::Table::open(tree.root / "sharedfiles" / "database.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(reg.ok());
        ASSERT_TRUE(store::RecordWriter(**reg)
                        .text("database", "Gorham")
                        .logical("include", true)
                        .logical("show", true)
                        .append()
                        .ok());
    }
    auto built = research::buildLibrary(tree.root, QDate(2026, 12, 14));
    ASSERT_TRUE(built.ok()) << built.error().text();
    // Guards the row count check below: with 0 objects an empty list would match and prove
    // nothing.
    ASSERT_GT(built->objects, 0);
    research::ResearchBrowser browser(tree.root, "Sample", "Pat Example", tree.ui);
    ASSERT_TRUE(browser.ok());
    EXPECT_EQ(browser.list()->rowCount(), built->objects);
    // An object with a set: its page says so; with comparables: their count.
    bool sawSet = false, sawComparables = false;
    // Selecting a row fills the pages for that object. The flags gather over all rows, so one
    // object of each kind is enough; any tab text other than "Comparables-0", such as
    // "Comparables-3", counts as having comparables.
    for (int row = 0; row < browser.list()->rowCount(); ++row) {
        browser.list()->selectRow(row);
        sawSet |= browser.pages()->tabText(4) == "Set Details - Yes";
        sawComparables |= browser.pages()->tabText(3) != "Comparables-0";
    }
    EXPECT_TRUE(sawSet);
    EXPECT_TRUE(sawComparables);
    if (const QByteArray dir = qgetenv("CURAVEL_SHOTS"); !dir.isEmpty()) {
        browser.show();
        browser.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("research-browser.png"));
    }
}
