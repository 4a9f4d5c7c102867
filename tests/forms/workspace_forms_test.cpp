/*
 * Tests the workspace window and the pages inside it against an opened appraisal, reading the
 * tables directly to see what a page stored. Pages take their tables from the open appraisal, so
 * the test and the page look at the same records. Text set in a field reaches the record through
 * commit(), while the valuation type is stored when its choice changes. Modal reports are closed
 * by a timer that notes their titles.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "appraisals/open.h"
#include "objects/forms/objectspage.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "support/sample_tree.h"
#include "workspace/forms/clientpage.h"
#include "workspace/forms/contactspage.h"
#include "workspace/forms/setuppage.h"
#include "workspace/forms/workspaceform.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

TEST(WorkspaceForm, PagesAndTheClientRecord)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    appraisals::OpenAppraisal open;
    ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", false, ui, open).ok());

    workspace::WorkspaceForm form(open, "Pat Example", root, ui);
    EXPECT_EQ(form.windowTitle(), "Welcome Pat Example you are working in the  Sample Appraisal");
    form.pageButton(9)->click();
    EXPECT_EQ(form.currentPage(), 9);
    // The current page's button is marked by blue, 0,0,255, in its style sheet; the second check
    // makes sure the mark is not on every button.
    EXPECT_TRUE(form.pageButton(9)->styleSheet().contains("0,0,255"));
    EXPECT_FALSE(form.pageButton(0)->styleSheet().contains("0,0,255"));

    workspace::ClientPage page(open.table("customer"), open.table("todo"));
    // static_cast checks nothing at run time, so the named field has to be a line edit.
    auto *first = static_cast<QLineEdit *>(page.field("firstname"));
    first->setText("Margery");
    ASSERT_TRUE(page.commit("firstname"));
    auto *fee = static_cast<QLineEdit *>(page.field("fee"));
    fee->setText("1,250.5");
    ASSERT_TRUE(page.commit("fee"));
    // One entry has three forms: typed as 1,250.5, shown as 1,250.50 and, further down, stored as
    // 1250.5000.
    EXPECT_EQ(fee->text(), "1,250.50");
    fee->setText("a lot");
    EXPECT_FALSE(page.commit("fee"));  // refused, the stored fee stays

    xbase::Table &customer = *open.table("customer");
    // The reader takes whatever record the table stands on, so the table is put on the first one
    // before reading.
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    store::RecordReader r(customer);
    EXPECT_EQ(r.text("firstname").value().trimmed(), "Margery");
    // Read after the refused entry, so this also shows that "a lot" did not touch the stored fee.
    EXPECT_EQ(r.money("fee").value().toString(), "1250.5000");
    // Other contacts live in the same record.
    workspace::ContactsPage contacts(open.table("customer"));
    EXPECT_EQ(contacts.count(), 9);
    static_cast<QLineEdit *>(contacts.field("m_pa_lname"))->setText("Whitfield");
    ASSERT_TRUE(contacts.commit("m_pa_lname"));
    for (const char *f : {"m_deceased", "m_don_name", "m_dam_cl", "i_ins_per", "m_div_per", "m_loc_addr"})
        EXPECT_NO_THROW(contacts.field(f)) << f;
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    EXPECT_EQ(store::RecordReader(customer).text("m_pa_lname").value().trimmed(), "Whitfield");
    // Only the ending is compared, which leaves the count in front of it free. The double space is
    // part of the expected text.
    EXPECT_TRUE(page.todoText().endsWith(
        "  not complete To Do's - Check the  Appraisal Setup - To Do tab for details."));
}

// The pages the workspace composes get what only a higher floor makes: the
// Objects page prints the current object and searches the objects, the More
// Images page previews its report.
TEST(WorkspaceForm, GivesItsPagesTheReportsAndTheSearch)
{
    SampleTree tree;
    workspace::WorkspaceForm form(tree.open, "Pat Example", tree.root, tree.ui);
    form.showPage(3);
    objects::ObjectsPage *objectsPage = form.objectsPage();
    ASSERT_NE(objectsPage, nullptr);
    QStringList shown;
    QTimer closer;
    // Each click blocks until its dialog closes, so this timer must be running before the first
    // click. The title is noted before the dialog is rejected.
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            shown << d->windowTitle();
            d->reject();
        }
    });
    closer.start(20);
    objectsPage->button("print")->click();
    objectsPage->button("search")->click();
    ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
    EXPECT_EQ(shown[0], "Object Report");
    EXPECT_TRUE(shown[1].startsWith("Search for Objects")) << shown[1].toStdString();

    form.showPage(5);
    QPushButton *report = nullptr;
    // The button is found by its caption among all the form's children, so a changed caption makes
    // the assertion below fail.
    for (auto *b : form.findChildren<QPushButton *>())
        if (b->text() == "Preview Images Report") report = b;
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->isHidden());
    report->click();
    // value(2) gives an empty string when no third dialog came up, so the check fails with the
    // messages instead of reading past the list.
    EXPECT_EQ(shown.value(2), "More Images Report") << tree.ui.texts().join(" | ").toStdString();
}

// The valuation type shows what the appraisal holds: nothing chosen is shown
// as nothing, and the chosen one is stored.
TEST(SetupPage, ThePrimaryValuationTypeShowsWhatIsStored)
{
    NewAppraisalTree tree("Fresh");
    workspace::SetupPage setup(tree.open, tree.root, tree.ui);
    QComboBox *type = nullptr;
    // The combo box is reached through the label it is the buddy of, which ties the test to the
    // caption the user sees.
    for (QLabel *l : setup.findChildren<QLabel *>())
        if (l->text() == "Primary Valuation Type") type = qobject_cast<QComboBox *>(l->buddy());
    ASSERT_NE(type, nullptr);
    xbase::Table *prefs = tree.open.table("preferences");
    EXPECT_EQ(type->currentText(), store::firstRecordText(prefs, "appr_type"));
    // Qt signals a change only when the index differs, so this step counts on the box not standing
    // at 0 already.
    type->setCurrentIndex(0);
    EXPECT_EQ(store::firstRecordText(prefs, "appr_type"), type->itemText(0));
    // Without this, two empty texts would satisfy the comparison above.
    EXPECT_FALSE(type->itemText(0).isEmpty());
}
