/*
 * Drives the library forms and the workspace pages that draw on them, against a sample or a new
 * appraisal opened for each test. Tests call a form's own methods or click its buttons, then check
 * both what the widgets show and what the tables hold. Answers to questions are queued on the
 * scripted user interface before the step that asks, and its record of messages is cleared first
 * where an old message could be mistaken for a new one. Many steps rely on the current record or
 * page left by the step before, so their order matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <QFile>
#include "images/forms/attachpage.h"
#include "images/forms/imagepages.h"
#include "library/forms/libraryforms.h"
#include "library/forms/librarypages.h"
#include "library/makers.h"
#include "objects/forms/objectspage.h"
#include "objects/objects.h"
#include "reports/forms/documentpages.h"
#include "store/record.h"
#include "support/sample_tree.h"
#include "workspace/forms/workspaceform.h"
#include "xbase/table.h"

using platform::Answer;

namespace {

// Saves a picture of the widget only when CURAVEL_SHOTS names a folder. Without it the call does
// nothing, and no check depends on the picture.
void shot(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

// Sets the text through whichever cast succeeds; a widget of some other class is left alone
// without an error. A combo box that is not editable changes only if the text is already in its
// list, so a type has to be offered before it can be chosen here.
void type(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) e->setText(text);
    if (auto *p = qobject_cast<QPlainTextEdit *>(w)) p->setPlainText(text);
    if (auto *c = qobject_cast<QComboBox *>(w)) c->setCurrentText(text);
}

// Reads line edits and plain text edits only. A combo box gives an empty string, which is why the
// tests read those through currentText().
QString shown(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w)) return p->toPlainText();
    return {};
}

}  // namespace

TEST(LibraryForms, TheGlossaryEditorAddsNavigatesAndGuardsItsTypes)
{
    SampleTree tree;
    auto &open = tree.open;
    // Emptied so that the two terms added below are the whole list, and going round it can be
    // checked exactly.
    emptyTable(*open.table("glossarylib"));
    xbase::Table &types = *open.table("glossarylibtype");
    ASSERT_TRUE(store::RecordWriter(types).text("type", "Furniture").logical("use", true).append().ok());
    library::GlossaryLibraryForm form(open, tree.ui);
    form.show();
    form.addNew();
    EXPECT_TRUE(form.editing());
    EXPECT_FALSE(form.button("Next")->isEnabled());  // navigation waits while adding
    // The types can be edited while a term is being added; a type made there is offered at once.
    ASSERT_NE(form.findChild<QPushButton *>("edittypes"), nullptr);
    EXPECT_TRUE(form.findChild<QPushButton *>("edittypes")->isEnabled());
    // Written straight to the table behind the form's back, so the combo box can know of it only
    // through refreshTypes(). The entry being added must survive that refresh, as the editing()
    // check confirms.
    ASSERT_TRUE(store::RecordWriter(types).text("type", "Silver").logical("use", true).append().ok());
    form.refreshTypes();
    EXPECT_GE(static_cast<QComboBox *>(form.control("type"))->findText("Silver"), 0);
    EXPECT_TRUE(form.editing());
    // This marks the table's current record, so it relies on the Silver row just appended still
    // being current after the refresh. The list of types at the end of the test, which has no
    // Silver, confirms it.
    ASSERT_TRUE(types.markDeleted().ok());  // the type is not the rest of this test's
    form.refreshTypes();
    type(form.control("type"), "Furniture");
    type(form.control("term"), "Ormolu");
    type(form.control("define"), "Gilded bronze");
    ASSERT_TRUE(form.save());
    // The lock keeps the type for the next new entry.
    form.edit();
    form.lock()->setChecked(true);
    ASSERT_TRUE(form.save());
    EXPECT_TRUE(form.lock()->isChecked());
    form.addNew();
    // The lock has to outlast both the save and the start of a new entry. The type box is then
    // disabled with Furniture still in it, so only the term is typed for the second entry.
    EXPECT_TRUE(form.lock()->isChecked());
    EXPECT_FALSE(form.control("type")->isEnabled());
    EXPECT_EQ(static_cast<QComboBox *>(form.control("type"))->currentText(), "Furniture");
    type(form.control("term"), "Bombe");
    ASSERT_TRUE(form.save());
    form.first();
    EXPECT_FALSE(form.lock()->isChecked());  // moving releases it
    form.first();
    // Bombe was added after Ormolu yet comes first, so the terms are not shown in the order they
    // were entered.
    EXPECT_EQ(shown(form.control("term")), "Bombe");
    form.next();
    EXPECT_EQ(shown(form.control("term")), "Ormolu");
    form.next();  // round to the first
    EXPECT_EQ(shown(form.control("term")), "Bombe");
    // Going back from the first term lands on the last, so the list is closed in both directions.
    form.previous();
    EXPECT_EQ(shown(form.control("term")), "Ormolu");

    // "Delete All Terms" hides until a right click on "Import Terms".
    EXPECT_FALSE(form.deleteAll()->isVisibleTo(&form));
    // Only the press is sent, straight to the button, so showing the hidden button must not wait
    // for a release or a context menu event.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(form.button("Import Terms"), &right);
    EXPECT_TRUE(form.deleteAll()->isVisibleTo(&form));
    shot(form, "glossary-library");

    // The type still used cannot be deleted.
    library::GlossaryTypesForm typesForm(open, tree.ui);
    typesForm.first();
    typesForm.next();  // the starter types come first: "Form", then "Furniture"
    tree.ui.clear();
    // Yes is queued so that a refusal cannot be put down to an unanswered or declined question:
    // the type stays because an entry uses it.
    tree.ui.answer(Answer::Yes);
    typesForm.removeType();
    EXPECT_TRUE(tree.ui.shown("There are glossary library entries with this type assigned, cannot delete.."));

    // Deleting an entry asks with its own buttons.
    tree.ui.clear();
    tree.ui.answer(Answer::Yes);
    form.remove();
    EXPECT_TRUE(tree.ui.shown("Are you sure you want to delete glossary entry?"));
    // The trade's usual types a new installation starts with, and the one added.
    EXPECT_EQ(library::glossaryTypes(types),
              (QStringList{"Form", "Furniture", "Mark", "Material", "Period", "Style", "Technique"}));
}

// Checks that a picture dropped on a saved maker is accepted and its path stored in the record,
// and that moving past the last maker gives a message instead of going round as the glossary does.
TEST(LibraryForms, AMakerTakesADroppedPictureAndStopsAtTheEnds)
{
    SampleTree tree;
    QTemporaryDir pics;
    // A real JPEG is written, since the picture box must find the file for missing() to be false.
    QImage img(80, 60, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    const QString picture = pics.filePath("REVERE.JPG");
    ASSERT_TRUE(img.save(picture, "JPEG"));
    library::MakerLibraryForm form(tree.open, tree.ui, "Pat");
    form.show();
    form.addNew();
    type(form.control("term"), "Paul Revere");
    type(form.control("date"), "1734-1818");
    type(form.control("define"), "Boston silversmith and patriot.");
    ASSERT_TRUE(form.save());
    EXPECT_TRUE(form.picture()->dropFiles({picture}));  // a capital .JPG is a picture
    EXPECT_FALSE(form.picture()->missing());
    // The record holds the full path of the dropped file, not the picture itself. It is read from
    // the form's table without another save(), so the drop alone has to write it.
    EXPECT_EQ(store::RecordReader(form.table()).text("image").value().trimmed(), picture);
    EXPECT_FALSE(form.picture()->dropFiles({pics.filePath("notes.txt")}));
    form.last();
    // Cleared because the check below compares the whole list of messages, which must hold this
    // one and nothing else.
    tree.ui.clear();
    form.next();
    EXPECT_EQ(tree.ui.texts(), QStringList{"You are on the last artist/maker..."});
    shot(form, "maker-library");
}

// Follows one appraisal through the addendum pages: a citation from the bibliography, a text from
// the document library, a built glossary, and the makers page with nothing to show. The records
// are written before the workspace is created, so its pages find them when they load.
TEST(LibraryForms, TheWorkspaceFillsDocumentsFromTheLibrariesAndBuildsTheGlossary)
{
    NewAppraisalTree tree("Library");
    auto &open = tree.open;
    xbase::Table &biblio = *open.table("biblio");
    ASSERT_TRUE(store::RecordWriter(biblio)
                    .integer("pk", 1)
                    .text("author", "Fennimore, Donald")
                    .text("title", "Silver and Pewter")
                    .text("place", "New York")
                    .text("publisher", "Knopf")
                    .text("pub_date", "1984")
                    .append()
                    .ok());
    xbase::Table &lib = *open.table("glossarylib");
    emptyTable(lib);
    // The only term in the library, and the object below has the word in its description. That
    // match is what the build later counts as 1.
    ASSERT_TRUE(library::addToGlossaryLibrary(lib, *open.table("glossarylibtype"), "Silver", "Sterling",
                                              "925 parts in 1,000")
                    .ok());
    xbase::Table &object = *open.table("object");
    ASSERT_TRUE(store::RecordWriter(object)
                    .integer("id", 1)
                    .integer("serialno", 1)
                    .text("descriptio", "Sterling tea service")
                    .append()
                    .ok());

    workspace::WorkspaceForm form(open, "Pat Example", tree.root, tree.ui);
    form.resize(1200, 760);
    form.show();
    form.pageButton(8)->click();
    auto *addendum = form.findChild<reports::DocumentsPage *>();
    ASSERT_NE(addendum, nullptr);
    // Cover docs come first in the search; the addendum page has the two library pages.
    reports::DocumentsPage *page = nullptr;
    // More than one DocumentsPage exists in the workspace, so the right one is picked by having an
    // editor for "biblio". Taking the first that findChild returns would give the cover documents.
    for (auto *p : form.findChildren<reports::DocumentsPage *>())
        if (p->editor("biblio")) page = p;
    ASSERT_NE(page, nullptr);
    QStringList tabs;
    for (int i = 0; i < page->tabs()->count(); ++i) tabs << page->tabs()->tabText(i);
    EXPECT_TRUE(tabs.contains("Glossary") && tabs.contains("Artist/Maker Bio"))
        << tabs.join(",").toStdString();

    // The bibliography: a double click appends the citation.
    auto *panel = page->findChild<library::BibliographyPanel *>();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->list()->rowCount(), 1);
    // Stands in for the double click. The citation is put together as author, title, place,
    // publisher and date, with the punctuation shown in the expected text.
    panel->addRow(0);
    // The customer table is read without any save, so adding the row must write the field as well
    // as update the editor checked next.
    EXPECT_EQ(store::firstRecordText(open.table("customer"), "biblio"),
              "Fennimore, Donald. Silver and Pewter. New York: Knopf, 1984");
    EXPECT_TRUE(page->editor("biblio")->textEdit()->toPlainText().startsWith(
        "Fennimore, Donald. Silver and Pewter."));

    // Limiting conditions from the document library; the text there is replaced only after the question.
    page->tabs()->setCurrentIndex(tabs.indexOf("Limiting Conditions"));
    // The page has several pick lists of the same class; the caption of the append button tells
    // which one feeds this addendum.
    library::DocumentPickList *pick = nullptr;
    for (auto *p : page->findChildren<library::DocumentPickList *>())
        if (p->append()->text() == "Append to addendum 4") pick = p;
    ASSERT_NE(pick, nullptr);
    // The row is found by its title so that the test does not depend on where the library sorts
    // it. It stays -1 when the title is absent, and the assertion stops the test before pick() is
    // called with it.
    int row = -1;
    for (int r = 0; r < pick->list()->rowCount(); ++r)
        if (pick->list()->item(r, 0)->text() == "Limiting Conditions - Insurance") row = r;
    ASSERT_GE(row, 0);
    tree.ui.clear();
    // The answer must be waiting before pick(), which asks its question during the call. After Yes
    // both the text and the caption are taken from the library document.
    tree.ui.answer(Answer::Yes);
    pick->pick(row);
    EXPECT_TRUE(
        tree.ui.shown("This will replace what is currently in the addendum field. Do you want to continue?"));
    EXPECT_TRUE(page->editor("limit")->textEdit()->toPlainText().startsWith(
        "The values in this report are replacement values"));
    EXPECT_EQ(page->editor("limit")->captionEdit()->text(), "Limiting Conditions - Insurance");
    shot(form, "addendum-limiting-conditions");

    // The glossary page builds from the objects; its boxes are the artist/maker page's too.
    auto *glossary = page->findChild<library::GlossaryPage *>();
    auto *makers = page->findChild<library::MakerPage *>();
    ASSERT_TRUE(glossary && makers);
    page->tabs()->setCurrentWidget(glossary);
    // The box is ticked on the makers page and looked for on the glossary page, to show that the
    // two share one setting.
    makers->searchAll()->setChecked(true);
    for (QCheckBox *b : glossary->findChildren<QCheckBox *>()) {
        if (b->text() == "Search transmittal letter also") {
            EXPECT_TRUE(b->isChecked());
        }
    }
    // Unticked again so that the build starts without the transmittal letter in its search, and
    // the count of 1 comes from the object's description.
    makers->searchAll()->setChecked(false);
    glossary->build();
    EXPECT_EQ(glossary->count()->text(), "1");
    EXPECT_TRUE(tree.ui.shown(
        "Glossary build is complete. 1 Glossary entries added to this appraisal. Click ok to continue"));
    // Lets pending layout and paint events run, so the picture shows the page as it stands after
    // the build.
    QCoreApplication::processEvents();
    shot(form, "addendum-glossary");
    page->tabs()->setCurrentWidget(makers);
    tree.ui.clear();
    // No maker was added to this appraisal, so the preview has to answer with a message.
    makers->preview();
    EXPECT_TRUE(tree.ui.shown(
        "No artist/maker entries found for this appraisal...Try to build an artist/maker report section."));
    shot(form, "addendum-makers");
}

// Checks that the type filter governs more than the list: navigation, Edit, Delete and the type of
// a new document all follow it. It ends by merging a text with the sample's data.
TEST(LibraryForms, TheDocumentLibraryFiltersByTypeAndPreviewsMerged)
{
    SampleTree tree;
    library::DocumentLibraryForm form(tree.open, tree.root, tree.ui);
    form.show();
    // The starting count is kept because the library comes already filled; later counts are
    // compared with it and not with a fixed number.
    const int all = form.list()->rowCount();
    ASSERT_GT(all, 5);
    form.addNew();
    // The type is left unset on purpose, so this document must drop out of view under any type
    // filter.
    type(form.control("descriptio"), "Untyped note");
    type(form.control("content"), "At <propertycity> for <firstname>");
    form.insertCode("<lastname>");
    ASSERT_TRUE(form.save());
    EXPECT_EQ(form.list()->rowCount(), all + 1);
    form.setFilter("Limiting Conditions");
    for (int r = 0; r < form.list()->rowCount(); ++r)
        EXPECT_NE(form.list()->item(r, 0)->text(), "Untyped note");
    EXPECT_GE(form.list()->rowCount(), 2);
    // Navigation, Edit and Delete act only on what the filter shows.
    form.first();
    // There are all + 1 documents now, so all + 2 steps are enough for a next() that ignored the
    // filter to reach a document of another type.
    for (int i = 0; i < all + 2; ++i) {
        EXPECT_EQ(qobject_cast<QComboBox *>(form.control("type"))->currentText(), "Limiting Conditions");
        form.next();
    }
    // A type no document has: nothing is shown and nothing can be edited or deleted.
    form.setFilter("Other");
    ASSERT_EQ(form.list()->rowCount(), 0);
    {
        EXPECT_TRUE(qobject_cast<QLineEdit *>(form.control("descriptio"))->text().isEmpty());
        EXPECT_FALSE(form.button("Edit")->isEnabled());
        EXPECT_FALSE(form.button("Delete")->isEnabled());
        // With nothing in view, these two calls must not fall back on a record hidden by the
        // filter. The description staying empty shows that none was loaded.
        form.remove();
        form.next();
        EXPECT_TRUE(qobject_cast<QLineEdit *>(form.control("descriptio"))->text().isEmpty());
        // One added under the filter is of its type, and stays in view.
        form.addNew();
        // Only the description is typed. The type "Other" comes from the filter in force when
        // addNew() was called.
        type(form.control("descriptio"), "Note for the Walker estate");
        ASSERT_TRUE(form.save());
        EXPECT_EQ(form.list()->rowCount(), 1);
        EXPECT_EQ(qobject_cast<QComboBox *>(form.control("type"))->currentText(), "Other");
        EXPECT_TRUE(form.button("Delete")->isEnabled());
    }
    form.setFilter(QString());
    EXPECT_GE(form.list()->rowCount(), all + 1);
    // The two codes fare differently with this data: <propertycity> stays in the text as written,
    // while <firstname> is replaced.
    const QString merged = library::mergeLibraryDocument(tree.open, "At <propertycity> for <firstname>");
    EXPECT_TRUE(merged.startsWith("At <propertycity> for ")) << merged.toStdString();
    EXPECT_FALSE(merged.contains("<firstname>"));
    shot(form, "document-library");
}

// Attaches a file to one object through the page, counts that object's rows in the table, and
// moves to another object to see that its list is empty.
TEST(LibraryForms, TheObjectAttachmentsPageShowsOnlyThatObjectsFiles)
{
    SampleTree tree;
    QTemporaryDir files;
    QFile pdf(files.filePath("receipt.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    workspace::WorkspaceForm form(tree.open, "Pat Example", tree.root, tree.ui);
    form.resize(1000, 700);
    form.show();
    form.pageButton(3)->click();
    objects::ObjectsPage &page = *form.objectsPage();
    auto *attach = page.findChild<images::AttachPage *>();
    ASSERT_NE(attach, nullptr);
    page.subPages()->setCurrentWidget(attach);
    const int before = attach->grid()->rowCount();
    // Queued for the file question that addNew() asks; fileName() gives the full path here,
    // because the file was created with one.
    tree.ui.answer(std::optional<QString>(pdf.fileName()));
    attach->addNew();
    ASSERT_EQ(attach->grid()->rowCount(), before + 1);
    // The row is in the grid before Save is clicked, but the table is counted only afterwards.
    for (QPushButton *b : attach->findChildren<QPushButton *>())
        if (b->text() == "Save") b->click();
    const qint64 serial = page.editor().currentSerial();
    xbase::Table &t = *tree.open.table("attachobj");
    int mine = 0;
    // Counts the live rows carrying this object's serial number. The total must be one more than
    // the grid showed at the start, so grid and table agree on whose files these are.
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r)
        if (t.go(r).ok() && !t.deleted() && store::RecordReader(t).integer("serialno").value() == serial)
            ++mine;
    EXPECT_EQ(mine, before + 1);
    shot(form, "object-attachments");
    // Another object has its own (none here).
    ASSERT_TRUE(page.editor().next().ok());
    page.reload();
    EXPECT_EQ(attach->grid()->rowCount(), 0);
    // The end of the list says so.
    ASSERT_TRUE(page.editor().previous().ok());
    page.reload();
    // Back on the first object, which has at least the file just added. Last is clicked before
    // Next so that the message does not depend on which row the reload selected.
    tree.ui.clear();
    for (QPushButton *b : attach->findChildren<QPushButton *>())
        if (b->text() == "Last") b->click();
    for (QPushButton *b : attach->findChildren<QPushButton *>())
        if (b->text() == "Next") b->click();
    EXPECT_TRUE(tree.ui.shown("You are on the last document..."));
}

// Browse Documents: the list with the selected document's text below it,
// editable; up and down go round the list; Close returns on the row last chosen.
TEST(LibraryForms, TheDocumentBrowseShowsAndEditsTheText)
{
    SampleTree tree;
    library::DocumentLibraryForm form(tree.open, tree.root, tree.ui);
    form.show();
    form.first();
    // Remembered because the browse list leaves the form on another record, and the edited text
    // has to be looked for in this one.
    const std::uint32_t firstRecord = form.table().recno();
    std::uint32_t chosen = 0;
    // Runs while the browse dialog is open. A failed assertion in here leaves only the lambda, so
    // chosen stays 0 and the check after browse() then stops the test.
    form.browseShown = [&](QDialog &d) {
        auto *grid = d.findChild<QTableWidget *>();
        auto *text = d.findChild<QPlainTextEdit *>("browsetext");
        ASSERT_TRUE(grid && text);
        EXPECT_EQ(grid->columnWidth(0), 400);
        const int rows = grid->rowCount();
        ASSERT_GT(rows, 2);
        ASSERT_EQ(grid->currentRow(), 0);
        EXPECT_FALSE(text->toPlainText().isEmpty());
        // An edit is kept when another document is chosen.
        text->selectAll();
        text->insertPlainText("Rewritten in the browse list.");  // as typed
        QToolButton *up = nullptr, *down = nullptr;
        for (auto *b : d.findChildren<QToolButton *>()) (b->arrowType() == Qt::UpArrow ? up : down) = b;
        ASSERT_TRUE(up && down);
        // From row 0, up goes round to rows - 1; the first down returns to 0 and the second
        // reaches row 1, which is the row left chosen.
        up->click();  // round to the last
        EXPECT_EQ(grid->currentRow(), rows - 1);
        down->click();
        down->click();
        EXPECT_EQ(grid->currentRow(), 1);
        // The grid item carries its record number as user data, so the choice can be compared with
        // the form's record whatever the sort order.
        chosen = grid->item(1, 0)->data(Qt::UserRole).toUInt();
        d.resize(820, 620);
        shot(d, "document-browse");
        // Queued so that the dialog closes from its own event loop, after this hook has returned.
        QMetaObject::invokeMethod(&d, "accept", Qt::QueuedConnection);
    };
    form.browse();
    ASSERT_NE(chosen, 0u);
    EXPECT_EQ(form.table().recno(), chosen) << "the editor shows the row last chosen";
    // Goes back to the document edited first. Its new text was never saved explicitly; choosing
    // another row has to have stored it.
    ASSERT_TRUE(form.table().go(firstRecord).ok());
    EXPECT_EQ(store::RecordReader(form.table()).text("content").value(), "Rewritten in the browse list.");
}
