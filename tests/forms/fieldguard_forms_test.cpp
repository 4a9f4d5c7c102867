// Every form that writes a table refuses, as it is typed, what the table
// cannot store, and says so naming the character and the field.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <functional>

#include "admin/appraisers.h"
#include "admin/forms/appraiserform.h"
#include "admin/forms/companyform.h"
#include "library/forms/libraryforms.h"
#include "objects/forms/comparablespage.h"
#include "objects/forms/fastentry.h"
#include "objects/forms/groupingspage.h"
#include "objects/forms/objectspage.h"
#include "objects/objects.h"
#include "platform/forms/fieldguard.h"
#include "prospects/forms/prospectsform.h"
#include "reports/forms/documentpages.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "support/sample_tree.h"
#include "timeexpense/forms/timeexpenseforms.h"
#include "workspace/forms/clientpage.h"
#include "workspace/forms/contactspage.h"
#include "workspace/forms/setuppage.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

// "Łódź": Ł and ź are not Windows-1252; ó is.
const QString kCity = QString::fromUtf8(
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA");

// The box a form layout row labels.
QWidget *labelled(QWidget *form, const QString &label)
{
    // A label without a buddy is passed over, so a heading with the same text cannot be taken for
    // a field's label.
    for (QLabel *l : form->findChildren<QLabel *>())
        if (l->text() == label && l->buddy()) return l->buddy();
    return nullptr;
}

// The editor a grid opened on a cell.
QWidget *cellEditor(QAbstractItemView *grid, const QModelIndex &at)
{
    grid->setCurrentIndex(at);
    grid->edit(at);
    // Grids create their cell editors as children of the viewport, so that is where to look after
    // edit().
    const auto edits = grid->viewport()->findChildren<QWidget *>();
    // The first text box or drop-down found is taken, so an editor left open from another cell
    // could be returned instead.
    for (QWidget *w : edits)
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QComboBox *>(w))
            return w;
    return nullptr;
}

// Collects the refusal messages for the tests built on it. The reporter is shared by the whole
// program, so the one found at the start is kept and put back at the end.
class Refusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::setRefusalReporter([this](const platform::Refusal &r) { said << r.message; });
    }
    // Has to run before the fixture goes: the reporter set above uses this object and would
    // otherwise be called after its end.
    void TearDown() override { platform::setRefusalReporter(previous); }

    // Types the city into the box as a user would (or pastes it into a
    // several-line box) and expects the two characters refused and named.
    void typeInto(QWidget *box, const QString &where)
    {
        ASSERT_NE(box, nullptr) << where.toStdString();
        said.clear();
        QString now;
        // An editable drop-down is checked through its inner line edit. One that cannot be typed
        // into has none, so box becomes null and the FAIL branch reports it.
        if (auto *c = qobject_cast<QComboBox *>(box)) box = c->lineEdit();
        if (auto *e = qobject_cast<QLineEdit *>(box)) {
            e->clear();
            // insert() adds text at the cursor and applies the box's validator, as typing does.
            e->insert(kCity);
            now = e->text();
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(box)) {
            p->clear();
            p->insertPlainText(kCity);
            now = p->toPlainText();
        } else {
            FAIL() << where.toStdString() << ": not a text box";
        }
        // What stays is the two storable characters of the four. The literal is split because "d"
        // is also a hex digit and would be read as part of the escape before it.
        EXPECT_EQ(now, QString::fromUtf8("\xC3\xB3"
                                         "d"))
            << where.toStdString();
        ASSERT_FALSE(said.isEmpty()) << where.toStdString() << ": nothing was said";
        // Both refused characters have to be named, in curly quotes, in the one last message.
        EXPECT_TRUE(said.last().contains(QString::fromUtf8("\xE2\x80\x9C\xC5\x81\xE2\x80\x9D")))
            << said.last().toStdString();
        EXPECT_TRUE(said.last().contains(QString::fromUtf8("\xE2\x80\x9C\xC5\xBA\xE2\x80\x9D")))
            << said.last().toStdString();
    }

    platform::RefusalReporter previous;
    QStringList said;
};

}  // namespace

TEST_F(Refusals, EveryFormThatWritesATable)
{
    SampleTree tree;
    auto &open = tree.open;
    auto &ui = tree.ui;
    platform::FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));

    workspace::ClientPage client(open.table("customer"), open.table("todo"));
    typeInto(client.field("city"), "client city");
    EXPECT_TRUE(said.last().contains("City")) << said.last().toStdString();
    typeInto(client.field("note"), "client notes");
    workspace::ContactsPage contacts(open.table("customer"));
    typeInto(contacts.field("m_pa_lname"), "contacts");

    workspace::SetupPage setup(open, tree.root, ui);
    // Forms that offer no access by field name are reached through the label beside the box.
    typeInto(labelled(&setup, "Owner"), "setup to-do owner");

    admin::CompanyForm company(tree.root, false, ui, {}, open.table("preferences"));
    typeInto(labelled(&company, "City"), "company city");
    admin::Appraisers appraisers(tree.root / "sharedfiles");
    admin::AppraiserForm appraiser(appraisers, ui, open.table("object"), {});
    typeInto(labelled(&appraiser, "City"), "appraiser city");

    library::GlossaryLibraryForm glossary(open, ui);
    // A new entry is started first so that there is a record for the typed term to belong to.
    glossary.addNew();
    typeInto(glossary.control("term"), "glossary term");

    timeexpense::TimeExpenseHooks hooks;
    hooks.root = tree.root;
    hooks.current = [] { return QStringLiteral("Sample"); };
    hooks.clientRate = [] { return store::Money{}; };
    hooks.clock = &clock;
    hooks.ui = &ui;
    // Opens a table of the sharedfiles folder and hands its ownership to the caller. The forms
    // take the tables by reference, so each table is declared before its form and outlives it.
    auto shared = [&](const char *name) {
        auto t =
            xbase::Table::open(store::tablePath(tree.root / "sharedfiles", name), xbase::OpenMode::Shared);
        EXPECT_TRUE(t.ok()) << name;
        return std::move(*t);
    };
    auto time = shared("time");
    timeexpense::TimeEntryForm timeEntry(*time, hooks);
    timeEntry.addNew();
    typeInto(labelled(&timeEntry, "Description:"), "time description");
    auto expense = shared("expense"), categories = shared("expcat"), types = shared("exptype");
    timeexpense::ExpenseForm expenseForm(*expense, *categories, *types, hooks);
    expenseForm.addNew();
    typeInto(labelled(&expenseForm, "Purpose"), "expense purpose");

    auto prospect = shared("prospect");
    prospects::ProspectHooks ph;
    ph.root = tree.root;
    ph.clock = &clock;
    ph.ui = &ui;
    prospects::ProspectsForm prospects(*prospect, ph);
    prospects.addNew();
    typeInto(prospects.field("city"), "prospect city");

    objects::ObjectsPage objectsPage(open, "Pat Example", false, ui, clock);
    typeInto(objectsPage.fieldWidget("idxentry"), "object name");
    typeInto(objectsPage.fieldWidget("material"), "object material");

    // The grids: the editor a cell opens.
    objects::GroupingsPage groupings(open, ui);
    // value(0) gives nullptr when the page has no grid, which the next line reports; indexing an
    // empty list would be undefined.
    auto *chapters = groupings.findChildren<QTableWidget *>().value(0);
    ASSERT_NE(chapters, nullptr);
    ASSERT_GT(chapters->rowCount(), 0);
    typeInto(cellEditor(chapters, chapters->model()->index(0, 1)), "grouping name");

    objects::ComparablesPage comparables(open, ui, "Pat Example", false);
    auto *compGrid = comparables.findChild<QTableWidget *>();
    ASSERT_NE(compGrid, nullptr);
    // The Sample may hold no comparables, and a cell editor needs a row to open on.
    if (compGrid->rowCount() == 0) comparables.add();
    ASSERT_GT(compGrid->rowCount(), 0);
    typeInto(cellEditor(compGrid, compGrid->model()->index(0, 0)), "comparable name");

    objects::ObjectEditor editor({open, ui, clock, false, QStringLiteral("Pat Example")});
    objects::FastEntryWindow fast(editor);
    fast.show();
    QTableView *view = fast.grid()->view();
    for (const char *field : {"title", "category"}) {
        // The column is looked up by field name, so moving columns does not break the test; a
        // negative number means the field is not in the grid.
        const int column = fast.grid()->model()->columnOf(field);
        ASSERT_GE(column, 0) << field;
        typeInto(cellEditor(view, view->model()->index(0, column)), QStringLiteral("fast entry ") + field);
        // The editor is closed before the next round. Otherwise cellEditor, which takes the first
        // one it finds, could return the title's editor for the category.
        view->closePersistentEditor(view->currentIndex());
        view->setCurrentIndex({});
    }
}

// What does not fit is cut where it came in, and said: one character typed past
// the limit, or how much of a paste was kept.
TEST_F(Refusals, TextLongerThanTheFieldIsCutWhereItCameInAndSaid)
{
    QLineEdit box;
    platform::guardText(&box, {10, 0x03, QStringLiteral("Comment")});
    box.insert(QStringLiteral("0123456789"));
    // Exactly 10 characters fit, so filling the field to its limit is not reported.
    EXPECT_TRUE(said.isEmpty());
    box.insert(QStringLiteral("x"));
    EXPECT_EQ(box.text(), "0123456789");
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.last(), "Comment holds at most 10 characters.");
    box.setText(QStringLiteral("abcdef"));
    // Six characters leave room for four. The first four of the 11 pasted go in at position 3, the
    // text behind them is kept, and the cursor ends at 3 + 4 = 7.
    box.setCursorPosition(3);
    box.insert(QStringLiteral("PASTED TEXT"));  // a paste in the middle
    EXPECT_EQ(box.text(), "abcPASTdef");
    EXPECT_EQ(said.last(), "Comment holds at most 10 characters: 4 of the 11 characters pasted were kept.");
    EXPECT_EQ(box.cursorPosition(), 7);

    // A form's own validator still decides after the limit.
    QLineEdit digits;
    digits.setValidator(new QIntValidator(0, 99999, &digits));
    platform::guardText(&digits, {4, 0x03, QStringLiteral("Count")});
    digits.insert(QStringLiteral("12a"));
    // The validator rejects the whole insert because of the letter; the digits 12 are not kept on
    // their own.
    EXPECT_EQ(digits.text(), "");
    digits.insert(QStringLiteral("123456"));
    // The limit of 4 cuts first and the validator then accepts 1234. Uncut, 123456 would exceed
    // its maximum of 99999.
    EXPECT_EQ(digits.text(), "1234");

    QPlainTextEdit memo;
    platform::guardText(&memo, {12, 0x03, QStringLiteral("Purpose")});
    memo.insertPlainText(QStringLiteral("Estate "));
    memo.insertPlainText(QStringLiteral("planning visit"));
    // "Estate " uses 7 of the 12 characters, so 5 of the next 14 fit. The limit counts what is
    // already in the box.
    EXPECT_EQ(memo.toPlainText(), "Estate plann");
    EXPECT_EQ(said.last(), "Purpose holds at most 12 characters: 5 of the 14 characters pasted were kept.");

    // A table of another code page holds what that code page holds.
    QLineEdit cyrillic;
    // A length of 0 sets no limit here, since the four letters below go in without a message.
    platform::guardText(&cyrillic, {0, 0xC9, QStringLiteral("Name")});  // Windows-1251
    said.clear();
    cyrillic.insert(QString::fromUtf8("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"));  // Иван
    EXPECT_EQ(cyrillic.text(), QString::fromUtf8("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"));
    EXPECT_TRUE(said.isEmpty());
}

// A drop-down shows what its field holds: a stored value the list lacks is
// shown, and an empty field is empty, never the list's first entry.
TEST(ShowStored, TheDropDownShowsWhatTheFieldHolds)
{
    QComboBox box;
    box.addItems({QStringLiteral("Fair Market Value"), QStringLiteral("Replacement Value")});
    // An empty stored value selects nothing, so the form does not suggest a choice nobody made.
    // The prompt passed along does not count as the current text.
    platform::showStored(&box, QString(), QStringLiteral("Choose the valuation type"));
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText(), "");
    platform::showStored(&box, QStringLiteral("Replacement Value"));
    EXPECT_EQ(box.currentText(), "Replacement Value");
    platform::showStored(&box, QStringLiteral("Liquidation Value"));
    EXPECT_EQ(box.currentText(), "Liquidation Value");
    // The list grew from two entries to three, so the unlisted value was added as an entry and
    // then selected.
    EXPECT_EQ(box.count(), 3);
}
