#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "objects/filter.h"
#include "objects/forms/fastentry.h"
#include "objects/forms/fieldtoolforms.h"
#include "objects/forms/filterforms.h"
#include "objects/forms/objectspage.h"
#include "objects/objects.h"
#include "platform/forms/frozentable.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "store/walk.h"
#include "workspace/forms/workspaceform.h"

namespace fs = std::filesystem;

namespace {

void shot(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (dir.isEmpty()) return;
    w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

// Runs f on the next modal dialog of type T once it shows.
template <class T, class F>
void onDialog(F f)
{
    QTimer::singleShot(0, [f] {
        for (int i = 0; i < 50; ++i) {
            if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
                f(*d);
                return;
            }
            QApplication::processEvents();
        }
    });
}

class FieldToolForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        ASSERT_TRUE(store::install(root).ok());
        ASSERT_TRUE(appraisals::createAppraisal(root, "Walker", {}, clock).ok());
        ASSERT_TRUE(appraisals::openAppraisal(root, "Walker", false, ui, open).ok());
        xbase::Table &p = *open.table("preferences");
        ASSERT_TRUE(store::goFirstRecord(p).ok());
        ASSERT_TRUE(store::RecordWriter(p)
                        .logical("use_cat", true)
                        .text("appr_type", "Fair Market Value")
                        .replace()
                        .ok());
        for (const char *c : {"Silver", "Furniture"})
            ASSERT_TRUE(store::RecordWriter(*open.table("category"))
                            .text("category", c)
                            .logical("show", true)
                            .append()
                            .ok());
    }
    QStringList listed(objects::ObjectsPage &page)
    {
        QStringList out;
        for (int i = 0; i < page.list()->topLevelItemCount(); ++i)
            out << page.list()->topLevelItem(i)->text(1);
        return out;
    }

    QTemporaryDir tmp;
    fs::path root;
    platform::ScriptedUi ui;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    appraisals::OpenAppraisal open;
};

// As a user would: ten objects typed through the fast-entry grid, a filter to
// three of them, released again.
TEST_F(FieldToolForms, TenObjectsThroughTheGridThenAFilterToThree)
{
    workspace::WorkspaceForm form(open, "Pat Example", root, ui);
    form.resize(1200, 760);
    form.show();
    form.pageButton(3)->click();
    objects::ObjectsPage &page = *form.objectsPage();
    page.subPages()->setCurrentWidget(page.fastEntry());
    objects::FastEntryGrid &grid = *page.fastEntry();
    objects::ObjectGridModel &model = *grid.model();
    // The page's own toolbar stands aside for the grid's.
    EXPECT_FALSE(page.button("add")->isVisible());
    EXPECT_TRUE(grid.button("add")->isVisible());
    EXPECT_FALSE(grid.button("save")->isEnabled());

    const char *types[] = {"Sterling teapot", "Sterling creamer", "Oak chest",  "Sterling tray",
                           "Pine table",      "Oak desk",         "Brass lamp", "Oak chair",
                           "Glass vase",      "Silver plate bowl"};
    for (int i = 0; i < 10; ++i) {
        grid.add();
        ASSERT_EQ(page.editor().state(), objects::ObjectEditor::State::Adding);
        // While the grid adds, the Object Information page is closed.
        EXPECT_FALSE(page.subPages()->isTabEnabled(0));
        const int row = model.rowOf(page.editor().table().recno());
        ASSERT_GE(row, 0);
        // A new object from the grid: quantity 0, no category until one is chosen.
        EXPECT_EQ(store::RecordReader(page.editor().table()).integer("quantity").value(), 0);
        EXPECT_TRUE(model.setData(model.index(row, model.columnOf("type")), QString::fromLatin1(types[i]),
                                  Qt::EditRole));
        EXPECT_TRUE(model.setData(model.index(row, model.columnOf("category")),
                                  i % 2 ? QStringLiteral("Furniture") : QStringLiteral("Silver"),
                                  Qt::EditRole));
        EXPECT_TRUE(model.setData(model.index(row, model.columnOf("value")),
                                  QStringLiteral("%1.50").arg(100 * (i + 1)), Qt::EditRole));
        grid.save();
        EXPECT_EQ(page.editor().state(), objects::ObjectEditor::State::Browse);
    }
    EXPECT_TRUE(page.subPages()->isTabEnabled(0));
    ASSERT_EQ(model.rowCount(), 10);
    // The subcategory drop-down of a silver row offers silver's own first, the others below a line.
    {
        const QModelIndex sub = model.index(0, model.columnOf("subcat"));
        QStyleOptionViewItem option;
        std::unique_ptr<QWidget> editor(
            grid.view()->itemDelegateForIndex(sub)->createEditor(grid.view(), option, sub));
        auto *box = qobject_cast<QComboBox *>(editor.get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->itemText(1), "Bowls");
        EXPECT_EQ(box->itemText(6), "Trays");
        EXPECT_TRUE(box->itemData(7, Qt::AccessibleDescriptionRole).toString() == "separator");
        EXPECT_GT(box->findText("Rings"), 7);
    }
    EXPECT_EQ(model.data(model.index(9, model.columnOf("type")), Qt::DisplayRole).toString(),
              "Silver plate bowl");
    EXPECT_EQ(model.data(model.index(2, model.columnOf("value")), Qt::DisplayRole).toString(), "300.50");
    shot(form, "fastentry-docked");

    // Typing in a row outside Add or Edit writes that object (single-user), with its index copy.
    EXPECT_TRUE(model.setData(model.index(4, model.columnOf("type")), QStringLiteral("Pine side table"),
                              Qt::EditRole));
    xbase::Table &t = page.editor().table();
    ASSERT_TRUE(t.go(model.recnoAt(4)).ok());
    EXPECT_EQ(store::RecordReader(t).text("itype").value().trimmed(), "Pine side table");

    // The filter: types beginning with "sterling" in any case.
    page.subPages()->setCurrentIndex(0);
    EXPECT_TRUE(page.button("filter")->isVisible());
    onDialog<objects::SetFilterDialog>([](objects::SetFilterDialog &d) {
        d.tick("type")->setChecked(false);
        static_cast<QLineEdit *>(d.input("type"))->setText(QStringLiteral("STERLING"));
        shot(d, "set-filter");
        for (auto *b : d.findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Set Filter")) b->click();
    });
    page.setFilter();
    EXPECT_TRUE(objects::objectFilterSet());
    EXPECT_EQ(page.list()->topLevelItemCount(), 3);
    EXPECT_TRUE(page.filterLabel()->isVisible());
    EXPECT_FALSE(page.button("filter")->isVisible());
    EXPECT_TRUE(page.button("release")->isVisible());
    EXPECT_TRUE(form.windowTitle().endsWith("Appraisal-FILTER SET")) << form.windowTitle().toStdString();
    EXPECT_TRUE(ui.texts().contains("Filter set....Click Release Filter to release"));
    shot(form, "objects-filtered");
    // The grid shows the same three.
    page.subPages()->setCurrentWidget(page.fastEntry());
    EXPECT_EQ(model.rowCount(), 3);

    // "Close" in the dialog leaves a released workspace as it was.
    page.subPages()->setCurrentIndex(0);
    page.releaseFilter();
    EXPECT_FALSE(objects::objectFilterSet());
    EXPECT_EQ(page.list()->topLevelItemCount(), 10);
    EXPECT_FALSE(form.windowTitle().contains("FILTER"));
    onDialog<objects::SetFilterDialog>([](objects::SetFilterDialog &d) { d.reject(); });
    page.setFilter();
    EXPECT_FALSE(objects::objectFilterSet());
    EXPECT_TRUE(page.button("filter")->isVisible());
    EXPECT_EQ(page.list()->topLevelItemCount(), 10);
}

TEST_F(FieldToolForms, BrowseColumnTwoEditorAndWizard)
{
    workspace::WorkspaceForm form(open, "Pat Example", root, ui);
    form.resize(1200, 760);
    form.show();
    form.pageButton(3)->click();
    objects::ObjectsPage &page = *form.objectsPage();
    objects::ObjectEditor &e = page.editor();
    for (const char *text : {"Chest of drawers", "Tea service", "Wing chair"}) {
        ASSERT_TRUE(*e.add());
        ASSERT_TRUE(store::RecordWriter(e.table())
                        .text("type", text)
                        .text("idxentry", text)
                        .text("flex2", "est")
                        .replace()
                        .ok());
        ASSERT_TRUE(e.save().ok());
    }
    page.reload();

    // Browse: the highlighted row becomes the current object.
    onDialog<objects::BrowseObjectsDialog>([](objects::BrowseObjectsDialog &d) {
        EXPECT_EQ(d.model()->rowCount(), 3);
        EXPECT_EQ(d.model()->columnCount(), 25);
        d.grid()->selectRow(1);
        shot(d, "browse-objects");
        d.accept();
    });
    page.browse(false);
    EXPECT_EQ(store::RecordReader(e.table()).text("type").value(), "Tea service");

    // The second list column: flex 2 in the list.
    onDialog<objects::Column2Dialog>([](objects::Column2Dialog &d) {
        const int i = d.choices()->findData(QStringLiteral("flex2"));
        d.choices()->setCurrentIndex(i);
        emit d.choices()->activated(i);
        d.accept();
    });
    page.chooseColumn2();
    EXPECT_EQ(store::firstRecordText(open.table("preferences"), "col2"), "flex2");
    EXPECT_EQ(page.list()->headerItem()->text(1), "Flex 2");
    EXPECT_EQ(page.list()->topLevelItem(0)->text(1), "est");

    // The larger editor: titled by the field, written on "Save & Close".
    auto *editor = static_cast<objects::FieldEditorWindow *>(page.openFieldEditor("descriptio"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "Edit Description");
    editor->box()->setPlainText(QStringLiteral("A fine tea service, four pieces."));
    shot(*editor, "field-editor");
    EXPECT_TRUE(editor->saveAndClose());
    EXPECT_EQ(store::RecordReader(e.table()).text("descriptio").value(), "A fine tea service, four pieces.");

    // The wizard's find and replace, through its form and the scripted answers.
    ui.answer(platform::Answer::Yes);  // replace confirmation
    ui.answer(platform::Answer::No);   // another?
    objects::FindReplaceForm fr(e, &form);
    fr.findBox()->setText(QStringLiteral("chair"));
    fr.replaceBox()->setText(QStringLiteral("armchair"));
    fr.go();
    ASSERT_TRUE(e.table().goTop().ok());
    ASSERT_TRUE(e.table().go(store::liveRecords(e.table()).back()).ok());
    EXPECT_EQ(store::RecordReader(e.table()).text("type").value(), "Wing armchair");

    // Edit Auto Text lists the phrases; Delete Selected removes one at once.
    xbase::Table &stdtext = *open.table("stdtext");
    ui.clear();
    ASSERT_EQ(objects::addAutotext(stdtext, "TYP", QStringLiteral("Georgian"), ui),
              objects::PhraseAdded::Added);
    ASSERT_EQ(objects::addAutotext(stdtext, "MAT", QStringLiteral("mahogany"), ui),
              objects::PhraseAdded::Added);
    objects::EditAutotextForm at(stdtext, ui);
    ASSERT_EQ(at.grid()->rowCount(), 2);
    shot(at, "edit-autotext");
    at.grid()->setCurrentCell(0, 1);
    at.deleteSelected();
    EXPECT_EQ(at.grid()->rowCount(), 1);
    EXPECT_EQ(objects::autotextPhrases(stdtext, "TYP"), QStringList{});
}

// The grid's column widths: kept while it refreshes, remembered between uses,
// and "Restore Defaults" gives 125 (not the category column's first 134).
TEST_F(FieldToolForms, GridColumnWidthsAreKeptAndRemembered)
{
    auto widthOf = [](objects::FastEntryGrid &g, const char *field) {
        return g.view()->columnWidth(g.model()->columnOf(field));
    };
    {
        objects::ObjectEditor e({open, ui, clock, false, QStringLiteral("Pat")});
        objects::FastEntryGrid grid(e, false);
        grid.show();
        grid.refresh();
        EXPECT_EQ(widthOf(grid, "category"), 134);
        EXPECT_EQ(widthOf(grid, "material"), 125);
        grid.view()->setColumnWidth(grid.model()->columnOf("type"), 240);
        grid.refresh();
        EXPECT_EQ(widthOf(grid, "type"), 240);
    }
    {
        objects::ObjectEditor e({open, ui, clock, false, QStringLiteral("Pat")});
        objects::FastEntryGrid grid(e, false);
        grid.show();
        grid.refresh();
        EXPECT_EQ(widthOf(grid, "type"), 240);
        EXPECT_EQ(widthOf(grid, "material"), 125);
        EXPECT_EQ(widthOf(grid, "category"), 134);
    }
    objects::ObjectEditor e({open, ui, clock, false, QStringLiteral("Pat")});
    objects::FastEntryWindow window(e);
    window.show();
    EXPECT_EQ(widthOf(*window.grid(), "type"), 240);
    window.grid()->restoreDefaults();
    EXPECT_EQ(widthOf(*window.grid(), "type"), 125);
    EXPECT_EQ(widthOf(*window.grid(), "category"), 125);
}

// The first shown column stays in sight when the grid scrolls across, and a
// cell of it is edited where the user can see it, through the same write path.
TEST_F(FieldToolForms, TheFirstShownColumnStaysInSightAndEdits)
{
    objects::ObjectEditor e({open, ui, clock, false, QStringLiteral("Pat")});
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(e.add(true).ok());
        ASSERT_TRUE(e.save().ok());
    }
    objects::FastEntryWindow window(e);
    window.resize(600, 400);
    window.show();
    QApplication::processEvents();
    objects::FastEntryGrid &grid = *window.grid();
    auto *view = static_cast<platform::FrozenTableView *>(grid.view());
    QTableView *frozen = view->frozenView();
    // Without chapters or an appraiser column, the type comes first.
    ASSERT_EQ(view->frozenColumn(), grid.model()->columnOf("type"));
    ASSERT_TRUE(frozen->isVisible());
    const int left = frozen->geometry().left();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(view->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(frozen->geometry().left(), left);
    EXPECT_EQ(frozen->columnWidth(view->frozenColumn()), view->columnWidth(view->frozenColumn()));
    view->setColumnWidth(view->frozenColumn(), 210);
    EXPECT_EQ(frozen->geometry().width(), 210);
    // Moving to the column beside it from far across brings that column out
    // from beneath the frozen one, not under it.
    const QModelIndex beside = grid.model()->index(0, grid.model()->columnOf("material"));
    view->scrollTo(beside);
    EXPECT_GE(view->visualRect(beside).left(), 210);
    EXPECT_GT(view->visualRect(beside).right(), 210);
    // Chapters turned on: the chapter column is the one that stays.
    xbase::Table &p = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(p).ok());
    ASSERT_TRUE(store::RecordWriter(p).logical("use_chap", true).replace().ok());
    grid.refresh();
    EXPECT_EQ(view->frozenColumn(), grid.model()->columnOf("chapter"));
    ASSERT_TRUE(store::RecordWriter(p).logical("use_chap", false).replace().ok());
    grid.refresh();

    // Editing the frozen cell: the editor opens on the overlay, the text reaches
    // the object and its index copy, and the keys go back to the grid.
    const QModelIndex cell = grid.model()->index(1, view->frozenColumn());
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *memo = frozen->findChild<QPlainTextEdit *>();
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(view->viewport()->findChild<QPlainTextEdit *>(), nullptr);
    memo->setPlainText(QStringLiteral("Walnut bureau"));
    QAbstractItemDelegate *d = frozen->itemDelegate();
    emit d->commitData(memo);
    emit d->closeEditor(memo);
    xbase::Table &t = e.table();
    ASSERT_TRUE(t.go(grid.model()->recnoAt(1)).ok());
    EXPECT_EQ(store::RecordReader(t).text("type").value().trimmed(), "Walnut bureau");
    EXPECT_EQ(store::RecordReader(t).text("itype").value().trimmed(), "Walnut bureau");
    EXPECT_EQ(grid.model()->data(cell, Qt::DisplayRole).toString(), "Walnut bureau");
}

}  // namespace
