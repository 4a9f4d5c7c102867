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
    s.table = tree.open.table("object");
    s.fields = research::searchFields(tree.open.table("labels"), tree.open.table("preferences"));
    s.shared = tree.root / "sharedfiles";
    s.appraiser = "Pat Example";
    research::SearchForm form(s, tree.ui);

    // Rows 2-4 wait until the row before is in use; "All Text Fields" only alone.
    EXPECT_TRUE(itemsOf(form.fieldBox(1)).contains("all"));
    EXPECT_TRUE(form.ignoreBox(2)->isEnabled());
    EXPECT_FALSE(form.ignoreBox(3)->isEnabled());
    form.ignoreBox(2)->setChecked(false);
    EXPECT_TRUE(form.ignoreBox(3)->isEnabled());
    EXPECT_FALSE(itemsOf(form.fieldBox(1)).contains("all"));
    EXPECT_FALSE(itemsOf(form.fieldBox(2)).contains("all"));
    form.ignoreBox(2)->setChecked(true);
    EXPECT_FALSE(form.ignoreBox(3)->isEnabled());
    EXPECT_TRUE(itemsOf(form.fieldBox(1)).contains("all"));

    // A date field offers the comparisons and today; back to text: "Contains" and an empty value.
    form.fieldBox(1)->setCurrentIndex(form.fieldBox(1)->findData("acq_date"));
    EXPECT_EQ(form.operatorBox(1)->count(), 4);
    EXPECT_EQ(form.dateBox(1)->date(), QDate::currentDate());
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
    EXPECT_TRUE(form.statement().contains("ATC(\"STERLING\",descriptio,1)<> 0"));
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
    EXPECT_EQ((*log)->recordCount(), 2u);
}
