/*
 * Drives the appraisal program's record pages through their widgets and then checks both the
 * widgets and the tables behind them. Most tests build an appraisal in a temporary tree, open a
 * page or a whole workspace on it, type or click, and read the result back with a RecordReader.
 * The scripted user interface stands in for message boxes: an answer is set before the call that
 * asks, and the texts shown are checked afterwards. Page and test share one table object and so
 * one record cursor, which is why a record read straight after a page action is the page's current
 * one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "objects/comparables.h"
#include "objects/forms/comparablelibrary.h"
#include "objects/forms/comparablespage.h"
#include "objects/forms/groupingspage.h"
#include "objects/forms/maintenance.h"
#include "objects/forms/objectspage.h"
#include "objects/groupings.h"
#include "objects/numbering.h"
#include "objects/sets.h"
#include "platform/scripted_ui.h"
#include "shell/menus.h"
#include "store/install.h"
#include "store/record.h"
#include "support/sample_tree.h"
#include "workspace/forms/workspaceform.h"

namespace fs = std::filesystem;

namespace {

// Saves a picture of the widget as a PNG in the directory named by CURAVEL_SHOTS. With the
// variable unset or empty it does nothing, so an ordinary run leaves no files. The result of the
// save is not looked at, so a picture that cannot be written does not fail a test.
void shot(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (dir.isEmpty()) return;
    w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

// Enters text the way the page expects to hear of it, which differs by widget: a line edit reports
// through editingFinished, a plain text edit through losing the focus. A widget of another kind,
// or null, is passed over without a failure, so a wrong field name shows up only in later checks.
void type(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
        // setText does not emit editingFinished by itself, so without this line the page would not
        // learn that the field is done.
        emit e->editingFinished();
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        // The focus is taken first because clearFocus does nothing on a widget that does not hold
        // it, and it is the focus leaving that marks the end of the typing.
        m->setFocus();
        m->setPlainText(text);
        m->clearFocus();
        QApplication::processEvents();
    }
}

// The Objects page of a shown workspace, one new object of this description saved on it.
objects::ObjectsPage &pageWithOneObject(workspace::WorkspaceForm &form, const QString &description)
{
    // The page comes from the form, so the reference returned may be used only while the caller's
    // form lives. The saved object is left as the current record, and callers read page.editor()
    // directly after this.
    form.show();
    form.pageButton(3)->click();
    objects::ObjectsPage &page = *form.objectsPage();
    page.add();
    type(page.fieldWidget("idxentry"), description);
    page.save();
    return page;
}

}  // namespace

// As a new user would: three objects with texts and values, edit one, delete one, renumber.
TEST(ObjectsPage, AddEditDeleteAndRenumberThroughThePage)
{
    // Declared first and so destroyed last: the form and the open tables below are gone before the
    // directory is removed.
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    // A fixed clock keeps the new appraisal's dates the same on each run.
    platform::FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    ASSERT_TRUE(appraisals::createAppraisal(root, "Walker", {}, clock).ok());
    appraisals::OpenAppraisal open;
    ASSERT_TRUE(appraisals::openAppraisal(root, "Walker", false, ui, open).ok());
    {
        // The preferences are written before the workspace is built, so that its pages start from
        // these settings. RecordWriter writes to the current record, hence the move to the first
        // one beforehand.
        xbase::Table &p = *open.table("preferences");
        ASSERT_TRUE(store::goFirstRecord(p).ok());
        ASSERT_TRUE(store::RecordWriter(p)
                        .logical("use_cat", true)
                        .logical("calc_val", true)
                        .text("appr_type", "Fair Market Value")
                        .replace()
                        .ok());
    }

    // A grouping is made in two steps: addGrouping makes the record and hands back which one it
    // is, then renameGrouping gives that record its name. The names must be in place before the
    // page opens, as its category box is searched for them below.
    for (const char *cat : {"Silver", "Porcelain", "Paintings"}) {
        auto rec = objects::addGrouping(open, objects::Level::Category);
        ASSERT_TRUE(rec.ok());
        ASSERT_TRUE(objects::renameGrouping(open, objects::Level::Category, *rec, cat).ok());
    }
    workspace::WorkspaceForm form(open, "Pat Example", root, ui);
    form.show();
    form.pageButton(3)->click();
    objects::ObjectsPage &page = *form.objectsPage();
    EXPECT_FALSE(page.button("edit")->isEnabled());  // nothing to edit yet
    shot(form, "objects-empty");
    EXPECT_LE(form.width(), 1024);  // the pages fit the workspace window

    const char *names[] = {"Georgian silver teapot", "Pair of Staffordshire dogs",
                           "Oil on canvas, harbour scene"};
    const char *cats[] = {"Silver", "Porcelain", "Paintings"};
    for (int i = 0; i < 3; ++i) {
        page.add();
        // An add opens an edit: Save comes on, Add goes off until the object is saved, and the
        // caption of the first tab gets the ending checked here.
        EXPECT_TRUE(page.button("save")->isEnabled());
        EXPECT_FALSE(page.button("add")->isEnabled());
        EXPECT_TRUE(page.subPages()->tabText(0).endsWith("-Edit"));
        type(page.fieldWidget("idxentry"), names[i]);
        auto *category = static_cast<QComboBox *>(page.fieldWidget("category"));
        // On a box that is not editable, setCurrentText does nothing when the text is missing from
        // the list. This check makes a missing category fail here instead of leaving the object
        // with a wrong one.
        ASSERT_GE(category->findText(cats[i]), 0);
        category->setCurrentText(cats[i]);
        type(page.fieldWidget("descriptio"), QStringLiteral("Described in detail, number %1.").arg(i + 1));
        // The quantities are 1, 2 and 3 at 125.50 each, so the objects differ in value: 125.50,
        // 251.00 and 376.50.
        type(page.fieldWidget("quantity"), QString::number(i + 1));
        type(page.fieldWidget("val_each"), "125.50");
        page.save();
    }
    EXPECT_EQ(page.list()->topLevelItemCount(), 3);
    EXPECT_EQ(page.list()->topLevelItem(2)->text(1), names[2]);
    // The cursor still stands on the object saved last, the third, so the value read next is the
    // one for quantity 3.
    xbase::Table &t = page.editor().table();
    EXPECT_EQ(store::RecordReader(t).money("value").value(), *store::Money::parse("376.50"));  // 3 × 125.50
    EXPECT_EQ(static_cast<QLineEdit *>(page.fieldWidget("value"))->text(), "376.50");
    // The value is worked out from quantity and price here, so the field shows it but takes no
    // typing.
    EXPECT_TRUE(static_cast<QLineEdit *>(page.fieldWidget("value"))->isReadOnly());
    shot(form, "objects-three");

    // Edit the second.
    page.list()->setCurrentItem(page.list()->topLevelItem(1));
    // setCurrentItem moves the list's selection but does not emit itemClicked, so the click is
    // sent by hand for the page to follow to that object.
    emit page.list()->itemClicked(page.list()->topLevelItem(1), 0);
    page.edit();
    type(page.fieldWidget("idxentry"), "Pair of Staffordshire spaniels");
    page.save();
    EXPECT_EQ(page.list()->topLevelItem(1)->text(1), "Pair of Staffordshire spaniels");

    // Delete the first, then renumber by category: Paintings, Porcelain.
    page.list()->setCurrentItem(page.list()->topLevelItem(0));
    emit page.list()->itemClicked(page.list()->topLevelItem(0), 0);
    // The answer has to be waiting before remove() is called, because the question is asked inside
    // that call.
    ui.answer(platform::Answer::Yes);
    page.remove();
    EXPECT_EQ(page.list()->topLevelItemCount(), 2);
    EXPECT_TRUE(ui.shown("Object Deleted"));
    xbase::Table &c = *open.table("customer");
    ASSERT_TRUE(store::goFirstRecord(c).ok());
    ASSERT_TRUE(store::RecordWriter(c).logical("draftmode", false).replace().ok());
    // This works on the tables, not on the page, so the list shows the new order only after the
    // reload. The two objects left stand as dogs (Porcelain), harbour scene (Paintings); by
    // category the harbour scene becomes number 1 and moves from the second row to the first.
    ASSERT_TRUE(objects::renumber(open, false, ui).ok());
    page.reload();
    EXPECT_EQ(page.list()->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(page.list()->topLevelItem(0)->text(1), names[2]);
    EXPECT_EQ(page.list()->topLevelItem(1)->text(1), "Pair of Staffordshire spaniels");
    shot(form, "objects-renumbered");

    form.pageButton(2)->click();
    shot(form, "groupings");
    EXPECT_TRUE(form.groupingsPage()->useSwitch(objects::Level::Category)->isChecked());
}

// Two value calculation lines typed into the Value Calc grid make the
// object's value; switched off (and confirmed), the lines go and the value is zero.
TEST(ObjectsPage, ValueCalcLinesValueTheObject)
{
    // The tree is declared before the form because the form works on the tree's tables and
    // scripted interface and must be destroyed first.
    NewAppraisalTree tree("Calculator");
    workspace::WorkspaceForm form(tree.open, "Pat Example", tree.root, tree.ui);
    form.resize(1000, 700);
    objects::ObjectsPage &page = pageWithOneObject(form, "Estate jewelry");
    QWidget *calc = nullptr;
    // The sub-page is found by its caption, so the test does not depend on the order of the tabs.
    // If no caption matches, calc stays null and the check below stops the test.
    for (int i = 0; i < page.subPages()->count(); ++i)
        if (page.subPages()->tabText(i) == "Value Calc") calc = page.subPages()->widget(i);
    ASSERT_NE(calc, nullptr);
    page.subPages()->setCurrentWidget(calc);
    auto *use = calc->findChild<QCheckBox *>();
    auto *grid = calc->findChild<QTableWidget *>();
    QPushButton *addLine = nullptr;
    for (auto *b : calc->findChildren<QPushButton *>())
        if (b->text() == "Add New Value Item") addLine = b;
    ASSERT_TRUE(use && grid && addLine);
    EXPECT_FALSE(grid->isEnabled());
    use->click();
    // Setting text on an item works even in a disabled grid, so the rows below would not notice a
    // switch that failed. This check does.
    ASSERT_TRUE(grid->isEnabled());
    const char *rows[][2] = {{"Diamond ring", "1200.00"}, {"Pearl strand", "300.00"}};
    for (const auto &r : rows) {
        addLine->click();
        // A new line is appended, so the last row is the one just added.
        const int row = grid->rowCount() - 1;
        ASSERT_GE(row, 0);
        // setText on an item raises the grid's change signals, so the page reacts as it would to
        // an edit, without an editor being opened. Column 0 takes the description and column 2 the
        // amount.
        grid->item(row, 0)->setText(r[0]);
        grid->item(row, 2)->setText(r[1]);
    }
    ASSERT_EQ(grid->rowCount(), 2);
    xbase::Table &t = page.editor().table();
    // 1200.00 + 300.00 = 1500.00. There is no page.save() in between: the lines put the sum into
    // the object's record as they change.
    EXPECT_EQ(store::RecordReader(t).money("value").value(), *store::Money::parse("1500.00"));

    // Switching off throws the lines away, so the page asks first; the Yes must be set before the
    // click.
    tree.ui.answer(platform::Answer::Yes);
    use->click();
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(store::RecordReader(t).money("value").value(), store::Money());
}

// A set of two lines typed into the Set Details grid values the object.
TEST(ObjectsPage, SetDetailsValueTheObject)
{
    NewAppraisalTree tree("Setter");
    workspace::WorkspaceForm form(tree.open, "Pat Example", tree.root, tree.ui);
    form.resize(1000, 700);
    objects::ObjectsPage &page = pageWithOneObject(form, "Flatware service");

    // Sub-page 4 is Set Details; 3 is Comparables and 0 holds the object's main fields.
    QWidget *sets = page.subPages()->widget(4);
    page.subPages()->setCurrentWidget(sets);
    EXPECT_FALSE(page.button("add")->isVisible());  // the object toolbar stands aside
    auto *useSet = sets->findChild<QCheckBox *>();
    auto *grid = sets->findChild<QTableWidget *>();
    ASSERT_TRUE(useSet && grid);
    QPushButton *addLine = nullptr, *undo = nullptr;
    for (auto *b : sets->findChildren<QPushButton *>()) {
        if (b->text() == "&Add New Set Item") addLine = b;
        if (b->text() == "Undo") undo = b;
    }
    ASSERT_TRUE(addLine && undo);
    EXPECT_FALSE(addLine->isEnabled());
    useSet->click();
    ASSERT_TRUE(addLine->isEnabled());
    auto *title = sets->findChild<QLineEdit *>();
    title->setText("Sterling flatware");
    // setText clears the line edit's modified flag. Setting it again makes the title look typed,
    // so that it counts as a change; the stored title is checked further down.
    title->setModified(true);
    const char *rows[][3] = {{"Dinner fork", "10.00", "2"}, {"Teaspoon", "5.00", "3"}};
    for (const auto &r : rows) {
        addLine->click();
        const int row = grid->rowCount() - 1;
        grid->item(row, 0)->setText(r[0]);
        grid->item(row, 1)->setText(r[1]);
        grid->item(row, 2)->setText(r[2]);
    }
    ASSERT_EQ(grid->rowCount(), 2);
    // Column 3 is worked out from price and quantity: 5.00 × 3 = 15.00 for the second line. The
    // first gives 10.00 × 2 = 20.00.
    EXPECT_EQ(grid->item(1, 3)->text(), "15.00");
    xbase::Table &t = page.editor().table();
    // The object takes its totals from the lines: quantity 2 + 3 = 5 and value 20.00 + 15.00 =
    // 35.00.
    EXPECT_EQ(store::RecordReader(t).integer("quantity").value(), 5);
    EXPECT_EQ(store::RecordReader(t).money("value").value(), *store::Money::parse("35.00"));
    // Undo takes back a line just added.
    addLine->click();
    ASSERT_EQ(grid->rowCount(), 3);
    ASSERT_TRUE(undo->isEnabled());
    undo->click();
    EXPECT_EQ(grid->rowCount(), 2);
    shot(form, "objects-set-details");

    // Going back to the first tab brings the object toolbar back, and the fields there must show
    // what the lines wrote to the record. Both totals are read-only, since the lines decide them.
    page.subPages()->setCurrentIndex(0);
    EXPECT_TRUE(page.button("add")->isVisible());
    EXPECT_EQ(static_cast<QLineEdit *>(page.fieldWidget("value"))->text(), "35.00");
    EXPECT_EQ(static_cast<QLineEdit *>(page.fieldWidget("quantity"))->text(),
              "5");  // the lines' total, not a stale 0
    EXPECT_TRUE(static_cast<QLineEdit *>(page.fieldWidget("value"))->isReadOnly());
    EXPECT_TRUE(static_cast<QLineEdit *>(page.fieldWidget("quantity"))->isReadOnly());
    EXPECT_EQ(objects::setTitle(*tree.open.table("objectset"), page.editor().currentSerial()),
              "Sterling flatware");

    // The maintenance grid lists both lines and deletes one directly.
    objects::EditSetsForm edit(tree.open, tree.ui);
    ASSERT_EQ(edit.grid()->rowCount(), 2);
    shot(edit, "edit-set-details");
    // deleteCurrent works on the current row, so the cell is set first. Row 0 is the forks at
    // 20.00, which leaves 35.00 - 20.00 = 15.00 for the object once the page has read again.
    edit.grid()->setCurrentCell(0, 0);
    edit.deleteCurrent();
    EXPECT_EQ(edit.grid()->rowCount(), 1);
    page.reload();
    EXPECT_EQ(store::RecordReader(t).money("value").value(), *store::Money::parse("15.00"));
}

// A name typed into a grouping box is the list's own (in its spelling), or
// added when the user says so, or refused: never a neighbour in the list.
TEST(ObjectsPage, ATypedGroupingIsTheListsOwnAddedOrRefused)
{
    SampleTree tree;
    platform::FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    objects::ObjectsPage page(tree.open, "Pat Example", false, tree.ui, clock);
    auto *box = qobject_cast<QComboBox *>(page.fieldWidget("subcat"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEditable());
    xbase::Table &t = page.editor().table();
    // Kept so that the refused name below can be shown to leave both the record and the box as
    // they were.
    const QString had = store::RecordReader(t).text("subcat").value().trimmed();
    const QStringList list = objects::groupingNames(tree.open, objects::Level::Subcategory);
    ASSERT_FALSE(list.isEmpty());
    auto typeName = [&](const QString &name) {
        box->lineEdit()->setText(name);
        emit box->lineEdit()->editingFinished();
    };

    // The refusal is tested first, while the name is still missing from the list. Once it has been
    // accepted further down, typing it would no longer raise the question.
    tree.ui.answer(platform::Answer::No);
    typeName("Automobiles");
    EXPECT_TRUE(tree.ui.texts().last().startsWith("\"Automobiles\" is not in this appraisal's"))
        << tree.ui.texts().last().toStdString();
    EXPECT_EQ(store::RecordReader(t).text("subcat").value().trimmed(), had);
    EXPECT_EQ(box->currentText(), had);

    // A name that differs only in case is matched without a question, and the list's spelling is
    // what gets stored and shown.
    typeName(list.front().toLower());
    EXPECT_EQ(store::RecordReader(t).text("subcat").value().trimmed(), list.front());
    EXPECT_EQ(box->currentText(), list.front());

    tree.ui.answer(platform::Answer::Yes);
    typeName("Automobiles");
    EXPECT_EQ(store::RecordReader(t).text("subcat").value().trimmed(), "Automobiles");
    EXPECT_TRUE(objects::groupingChoices(tree.open, objects::Level::Subcategory).contains("Automobiles"));
}

// Two comparables with a picture, entered through the sub-page.
TEST(ObjectsPage, ComparablesThroughTheSubPage)
{
    NewAppraisalTree tree("Comps");
    workspace::WorkspaceForm form(tree.open, "Pat Example", tree.root, tree.ui);
    form.resize(1000, 700);
    objects::ObjectsPage &page = pageWithOneObject(form, "Regency card table");
    page.subPages()->setCurrentIndex(3);
    objects::ComparablesPage &comps = *page.comparablesPage();
    QTableWidget *grid = comps.grid();
    comps.add();
    comps.add();
    ASSERT_EQ(grid->rowCount(), 2);
    // A new comparable starts with a placeholder name. The tab caption carries the number of rows,
    // printed or not.
    EXPECT_EQ(grid->item(0, 0)->text(), "No Name");
    EXPECT_EQ(page.subPages()->tabText(3), "Comparables-2");
    grid->item(0, 0)->setText("Bonhams, London");
    grid->item(0, 4)->setText("4,200.00");
    grid->item(1, 0)->setText("Skinner, Boston");
    // This affects the object's count of comparables but not the tab caption: the grid has two
    // rows, while compno comes out as 1 below.
    grid->item(1, 6)->setCheckState(Qt::Unchecked);  // not printed
    // A picture for the first.
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const QString picture = QString::fromStdString((tree.root / "table.png").string());
    ASSERT_TRUE(img.save(picture));
    // attachPicture takes no row, so the current cell decides which comparable gets the picture.
    grid->setCurrentCell(0, 0);
    tree.ui.answer(platform::Answer::No);  // linked where it lies, not copied in
    comps.attachPicture(picture);
    shot(form, "objects-comparables");

    xbase::Table &t = *tree.open.table("comparable");
    // Each row keeps its record number in the user data of its first cell. Going by that number
    // finds the right record even if the grid's order differs from the table's.
    ASSERT_TRUE(t.go(grid->item(0, 0)->data(Qt::UserRole).toUInt()).ok());
    store::RecordReader r(t);
    // Character fields in a dBASE table are padded with blanks to their fixed width, so the text
    // is trimmed before it is compared.
    EXPECT_EQ(r.text("name").value().trimmed(), "Bonhams, London");
    EXPECT_EQ(r.money("value").value(), *store::Money::parse("4200"));
    EXPECT_EQ(r.text("image").value().trimmed(), picture);
    ASSERT_TRUE(objects::countComparables(tree.open, tree.ui).ok());
    EXPECT_EQ(store::RecordReader(page.editor().table()).integer("compno").value(), 1);

    // The description editor takes 1,500 characters, and no paste beyond them.
    objects::ComparableDescriptionDialog dialog(QString(1400, 'a'), tree.ui);
    // 1400 + 100 = 1500 fills the field exactly and is accepted. One more character is refused,
    // and the text stays at 1500.
    EXPECT_TRUE(dialog.editor()->pasteText(QString(100, 'b')));
    EXPECT_FALSE(dialog.editor()->pasteText(QStringLiteral("c")));
    EXPECT_TRUE(
        tree.ui.shown("The text to be pasted, 1 characters, is larger than this field will hold - 1500 "
                      "characters.  Cannot paste."));
    EXPECT_EQ(dialog.text().size(), 1500);

    // The maintenance grid lists both and deletes one directly.
    objects::EditComparablesForm edit(tree.open, tree.ui);
    ASSERT_EQ(edit.grid()->rowCount(), 2);
    EXPECT_EQ(edit.grid()->item(0, 4)->text(), "Bonhams, London");
    // Row 1 is the second comparable. The page's caption falls to 1 only after reload(), since
    // this form deletes from the table behind the page's back.
    edit.grid()->setCurrentCell(1, 0);
    edit.deleteCurrent();
    EXPECT_EQ(edit.grid()->rowCount(), 1);
    page.reload();
    EXPECT_EQ(page.subPages()->tabText(3), "Comparables-1");

    // The library: this appraisal's comparable (the Sample's are left out).
    auto entries = objects::buildComparableLibrary(tree.root, &tree.open);
    ASSERT_TRUE(entries.ok());
    ASSERT_EQ(entries->size(), 1u);
    ASSERT_TRUE(t.go(grid->item(0, 0)->data(Qt::UserRole).toUInt()).ok());
    objects::ComparableLibraryForm library(*entries, tree.open, tree.ui, false);
    library.resize(1000, 600);
    // The first column names the appraisal an entry comes from, not the comparable.
    EXPECT_EQ(library.grid()->item(0, 0)->text(), "Comps");
    // With a single entry there is nothing after the first, so next() only shows the message.
    library.next();
    EXPECT_TRUE(tree.ui.shown("You are on the last comparable..."));
    EXPECT_FALSE(library.search("Skinner"));  // names are not searched
    EXPECT_TRUE(tree.ui.shown("No Matches Found........"));
    shot(library, "comparable-library");
}

// In multi-user mode the fields are read-only until Edit locks the object.
TEST(ObjectsPage, MultiUserFieldsOpenOnlyForEditing)
{
    SampleTree tree(true);
    // std::tie makes a tuple of references, so these names stand for the tree's own members and
    // not for copies.
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    platform::FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    objects::ObjectsPage page(open, "Pat Example", true, ui, clock);
    // Within this test the name hides the helper function type().
    auto *type = static_cast<QPlainTextEdit *>(page.fieldWidget("material"));
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->isReadOnly());
    EXPECT_FALSE(page.button("clone")->isEnabled());
    EXPECT_FALSE(page.button("mail")->isEnabled());
    EXPECT_NE(page.fieldWidget("appraiser"), nullptr);

    // A second program holding the object keeps this one out.
    auto other = xbase::Table::open(root / "sample" / "object.dbf", xbase::OpenMode::Shared);
    ASSERT_TRUE(other.ok());
    // The lock is taken through a second handle on the same file, at the same record number, as
    // another program would. edit() must then show the message and leave the fields closed.
    ASSERT_TRUE((*other)->lockRecord(page.editor().table().recno()).ok());
    page.edit();
    EXPECT_TRUE(ui.shown(objects::kInEdit));
    EXPECT_TRUE(type->isReadOnly());
    (*other)->unlockAll();

    // With the other lock released the same call succeeds. While the object is held, moving to the
    // next one is off; save() ends the edit and closes the fields again.
    page.edit();
    EXPECT_FALSE(type->isReadOnly());
    EXPECT_TRUE(page.button("clone")->isEnabled());
    EXPECT_FALSE(page.button("next")->isEnabled());
    page.save();
    EXPECT_TRUE(type->isReadOnly());
}

#include "reportengine/forms/previewwindow.h"
#include "reportengine/runner.h"
#include "reports/builtin.h"

// The Customer Report of Sample in the preview window.
TEST(ReportPreview, CustomerReport)
{
    SampleTree tree;
    appraisals::OpenAppraisal &open = tree.open;
    std::vector<reports::ChainEntry> chain{
        {reports::customerLayout(), open.table("customer"), {}, true, false}};
    reports::Runner runner;
    auto doc = runner.runTwoPass(chain);
    ASSERT_TRUE(doc.ok());
    EXPECT_TRUE(runner.problems().isEmpty()) << runner.problems().join("; ").toStdString();
    ASSERT_EQ(doc->pages.size(), 1u);
    const QString text = doc->pageText(0);
    for (const char *s : {"Customer Report", "Ellison", "Linden Avenue", "Page 1", "Replacement Value"})
        EXPECT_TRUE(text.contains(s)) << s;
    reports::PreviewWindow preview(*doc, "Customer Report");
    preview.show();
    // Pages count from 0 and the report has one, so a number past the end must leave the preview
    // on page 0.
    preview.showPage(5);
    EXPECT_EQ(preview.currentPage(), 0);
    shot(preview, "customer-report");
}

// Add New three times in a row on each list, typing each name into the row the
// page opened for it: every name is kept, none overwrites another.
TEST(GroupingsPage, ThreeNewRowsInARowKeepEveryName)
{
    NewAppraisalTree tree("Walker");
    auto [ui, open] = std::tie(tree.ui, tree.open);
    objects::GroupingsPage page(open, ui);
    page.show();
    // Indexed by the number of the level, so the order here must match the values of
    // objects::Level.
    const QString noun[] = {QStringLiteral("Chapter"), QStringLiteral("Category"),
                            QStringLiteral("Subcategory")};
    for (objects::Level l :
         {objects::Level::Chapter, objects::Level::Category, objects::Level::Subcategory}) {
        const QStringList before = objects::groupingChoices(open, l);
        QPushButton *add = nullptr, *save = nullptr;
        // The search starts from the table's parent so that the Save found belongs to this list
        // and not to one of the others.
        for (auto *b : page.table(l)->parentWidget()->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Add New ") + noun[int(l)]) add = b;
            if (b->text() == QStringLiteral("Save")) save = b;
        }
        ASSERT_TRUE(add && save);
        QTableWidget *t = page.table(l);
        for (const char *name : {"Zebra Wood", "Paintings", "Silver"}) {
            add->click();
            // Gives the page's queued work a turn, so that the new row's editor is open before it
            // is looked for.
            QApplication::processEvents();
            // The page edits the row it added: type there, as a user would.
            QLineEdit *editor = nullptr;
            // A closed editor is hidden first and may be deleted later, so only a visible one is
            // the row's current editor.
            for (auto *e : t->findChildren<QLineEdit *>())
                if (e->isVisible()) editor = e;
            ASSERT_NE(editor, nullptr) << name;
            // An empty name cell shows that the current row is the new one. Were it still on an
            // earlier row, the text would overwrite a name already given.
            ASSERT_TRUE(t->item(t->currentRow(), 1)->text().isEmpty()) << name;
            // The text is left in the open editor with no Enter or Tab. The next Add New, or Save
            // after the last name, has to bring it into the list.
            editor->setText(QString::fromLatin1(name));
        }
        save->click();
        QStringList now = objects::groupingChoices(open, l);
        for (const char *name : {"Zebra Wood", "Paintings", "Silver"})
            EXPECT_TRUE(now.contains(QString::fromLatin1(name)))
                << name << " in " << now.join(',').toStdString();
        // Exactly three more than before: a lost name would make it fewer, a leftover blank row
        // more.
        EXPECT_EQ(now.size(), before.size() + 3) << now.join(',').toStdString();
        EXPECT_FALSE(now.contains(QString())) << "no blank rows left";
    }
}

// The number comes as typed text: blanks around it are ignored, and a hit moves the page to that
// object. An unknown number or a word returns false. The messages are cleared after the hit, so
// the one looked for must come from the failed search.
TEST(ObjectsPage, FindsAnObjectByItsNumber)
{
    SampleTree tree;
    workspace::WorkspaceForm form(tree.open, "Pat Example", tree.root, tree.ui);
    form.show();
    form.pageButton(3)->click();
    objects::ObjectsPage &page = *form.objectsPage();
    EXPECT_TRUE(page.findById(" 7 "));
    EXPECT_EQ(store::RecordReader(page.editor().table()).integer("id").value(), 7);
    tree.ui.clear();
    EXPECT_FALSE(page.findById("99"));
    EXPECT_TRUE(tree.ui.shown("Object not found with an ID of 99 try again..."));
    EXPECT_FALSE(page.findById("seven"));  // automatic numbers are numbers
}

namespace {

// What Qt warns while a test runs.
QStringList *warnings = nullptr;
// Qt takes a plain function as its message handler, one that cannot capture a local list, so the
// list is reached through the pointer above. While that is null nothing is kept. Messages of other
// types are dropped, as the earlier handler is not called.
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (warnings && type == QtWarningMsg) *warnings << text;
}

// Types into a cell as a user does: its editor opened, the text, then Tab.
void typeAndTab(QTableWidget *grid, int row, int column, const QString &text)
{
    grid->setFocus();
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    QLineEdit *editor = nullptr;
    for (auto *e : grid->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible()) editor = e;
    // A failed assertion returns from this helper only; the calling test is marked as failed but
    // runs on.
    ASSERT_NE(editor, nullptr) << "no editor on " << row << "," << column;
    editor->setText(text);
    // The key goes straight to the editor, where the grid's item delegate catches it, commits the
    // text, closes the editor and asks for the next cell. sendEvent delivers at once and does not
    // take the event over, so it can live on the stack.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(editor, &tab);
    QApplication::processEvents();
}

}  // namespace

// A grid stays where the user is: Tab goes on to the next cell, an edit does
// not scroll back to the left edge, and Qt has nothing to warn about.
TEST(ObjectsPage, GridsKeepTheirPlaceWhileEditing)
{
    QStringList seen;
    warnings = &seen;
    // Installed before the appraisal and the form are built, so warnings raised during their setup
    // are kept as well.
    auto previous = qInstallMessageHandler(keepWarning);
    NewAppraisalTree tree("Grids");
    workspace::WorkspaceForm form(tree.open, "Pat Example", tree.root, tree.ui);
    form.resize(900, 700);
    objects::ObjectsPage &page = pageWithOneObject(form, "Flatware service");

    // Set lines: a description, then Tab into the value and Tab on.
    QWidget *sets = page.subPages()->widget(4);
    page.subPages()->setCurrentWidget(sets);
    sets->findChild<QCheckBox *>()->click();
    QPushButton *addLine = nullptr;
    for (auto *b : sets->findChildren<QPushButton *>())
        if (b->text() == "&Add New Set Item") addLine = b;
    ASSERT_NE(addLine, nullptr);
    addLine->click();
    QApplication::processEvents();
    auto *lines = sets->findChild<QTableWidget *>();
    typeAndTab(lines, 0, 0, "Dinner fork");
    EXPECT_EQ(lines->currentColumn(), 1);
    typeAndTab(lines, 0, 1, "12");
    EXPECT_EQ(lines->currentColumn(), 2) << "Tab goes on to the quantity";
    EXPECT_EQ(lines->item(0, 0)->text(), "Dinner fork") << "the description stays";
    // The amount is rewritten in its money form after the commit. That rewrite must not pull the
    // current cell back from the quantity column.
    EXPECT_EQ(lines->item(0, 1)->text(), "12.00");
    xbase::Table &set = *tree.open.table("objectset");
    const auto stored = objects::setLines(set, page.editor().currentSerial());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].desc, "Dinner fork");
    EXPECT_EQ(stored[0].each, *store::Money::parse("12"));

    // Comparables: an edit far to the right keeps the grid scrolled there.
    page.subPages()->setCurrentIndex(3);
    objects::ComparablesPage &comps = *page.comparablesPage();
    comps.add();
    QApplication::processEvents();
    QTableWidget *grid = comps.grid();
    // Made narrow so that the columns do not fit and the grid can scroll at all. The assertion
    // that follows makes sure it did, as the later check would otherwise prove nothing.
    grid->resize(300, grid->height());
    grid->scrollToItem(grid->item(0, 5));
    const int scrolled = grid->horizontalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    typeAndTab(grid, 0, 4, "1,250");
    typeAndTab(grid, 0, 1, "3");  // the print order sorts the grid again
    QApplication::processEvents();
    EXPECT_GT(grid->horizontalScrollBar()->value(), 0) << "scrolled back to the left edge";
    EXPECT_EQ(grid->item(0, 4)->text(), "$1,250.00");

    qInstallMessageHandler(previous);
    warnings = nullptr;
    // Only warnings that mention closeEditor fail the test; others are let pass.
    for (const QString &w : seen) EXPECT_FALSE(w.contains("closeEditor")) << w.toStdString();
}

// Renumber Objects and its undo, run by name as the menu runs them: the
// question first (Close changes nothing), an object being edited saved, the
// Objects page told to read again.
TEST(ObjectCommands, RenumberAndItsUndoByName)
{
    NewAppraisalTree tree("Numbers");
    objects::ObjectEditor e({tree.open, tree.ui, tree.clock, false, QStringLiteral("Robin Hale")});
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(*e.add());
        ASSERT_TRUE(e.save().ok());
    }
    xbase::Table &object = *tree.open.table("object");
    // The record is marked directly in the table, not through the editor, to leave a gap in the
    // numbers. A marked record still counts in recordCount(), so ids() has to skip it.
    ASSERT_TRUE(object.go(2).ok());
    ASSERT_TRUE(object.markDeleted().ok());
    xbase::Table &customer = *tree.open.table("customer");
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    ASSERT_TRUE(store::RecordWriter(customer).logical("draftmode", false).replace().ok());
    auto ids = [&] {
        std::vector<qint64> out;
        for (std::uint32_t r = 1; r <= object.recordCount(); ++r)
            if (object.go(r).ok() && !object.deleted())
                out.push_back(store::RecordReader(object).integer("id").value());
        return out;
    };
    ASSERT_EQ(ids(), (std::vector<qint64>{1, 3}));

    // The hooks write to this list in the order they are called, so it shows both which ones ran
    // and when.
    QStringList steps;
    objects::ObjectHooks h;
    h.root = tree.root;
    h.open = &tree.open;
    h.ui = &tree.ui;
    h.saveEditing = [&] { steps << "saved"; };
    h.changed = [&] { steps << "read again"; };
    shell::CommandRegistry commands;
    objects::addObjectCommands(commands, h);

    tree.ui.answer(platform::Answer::Cancel);  // Close
    // run() returns true even when the user cancels: the command was found and ran. saveEditing
    // comes before the question, so "saved" is there although the numbers stay 1 and 3; changed is
    // called only after a real renumbering.
    ASSERT_TRUE(commands.run(QStringLiteral("renumber")));
    EXPECT_EQ(ids(), (std::vector<qint64>{1, 3}));
    EXPECT_EQ(steps, QStringList{"saved"});
    EXPECT_TRUE(
        tree.ui.shown("This will sequentially renumber all objects in the appraisal.  Click OK to continue "
                      "or Close to cancel.\n\n"
                      "Note:  If you are using your own numbering system on this appraisal, there is no need "
                      "to run this."));

    steps.clear();
    tree.ui.answer(platform::Answer::Ok);
    ASSERT_TRUE(commands.run(QStringLiteral("renumber")));
    EXPECT_EQ(ids(), (std::vector<qint64>{1, 2}));
    EXPECT_EQ(steps, (QStringList{"saved", "read again"}));

    // Cleared so that the closing message must come from the undo and not from the renumbering
    // before it.
    tree.ui.clear();
    tree.ui.answer(platform::Answer::Ok);
    ASSERT_TRUE(commands.run(QStringLiteral("undonumbering")));
    EXPECT_TRUE(tree.ui.shown("Renumbering Complete"));
}
