/*
 * Exercises the pages where an appraisal's cover documents, title page and addenda are edited,
 * using the installed Sample. Text goes from an editor into the customer or preferences table, and
 * a preview then builds a report with the merge codes replaced by the client's data. The tests
 * catch that report through the page's showPreview hook and search its text, so the hook has to be
 * set before a preview is asked for. The scripted UI supplies the file names that the title page's
 * load step asks for.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include "appraisals/open.h"
#include "platform/scripted_ui.h"
#include "reports/forms/documentpages.h"
#include "richtext/rtf.h"
#include "store/install.h"
#include "store/record.h"

namespace fs = std::filesystem;

namespace {

// The temporary folder comes first among the members, so it outlives the tables that open holds.
// The constructor uses EXPECT because the ASSERT macros return from the function, which a
// constructor cannot compile.
struct Fixture {
    QTemporaryDir tmp;
    fs::path root;
    platform::ScriptedUi ui;
    appraisals::OpenAppraisal open;
    Fixture()
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        EXPECT_TRUE(store::install(root).ok());
        EXPECT_TRUE(appraisals::openAppraisal(root, "Sample", false, ui, open).ok());
    }
    QString customer(const char *field)
    {
        // Positions the table on the client's record before reading. A failed read comes back as
        // an empty string, which then fails the caller's comparison.
        EXPECT_TRUE(store::goFirstRecord(*open.table("customer")).ok());
        return store::RecordReader(*open.table("customer")).text(field).value_or({});
    }
};

void shot(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (dir.isEmpty()) return;
    w.resize(1000, 620);
    w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

QString allText(const reports::ReportResult &r)
{
    QString all;
    // The pages are joined with nothing between them, so a search covers the whole report at once.
    for (int p = 0; p < int(r.document.pages.size()); ++p) all += r.document.pageText(p);
    return all;
}

}  // namespace

// Cover documents: the merge code goes in at the cursor, the text and heading
// are stored, and the preview prints them merged.
TEST(DocumentPages, CoverDocumentsEditInsertAndPreview)
{
    Fixture fx;
    reports::DocumentsPage page(fx.open, fx.root, reports::DocumentsPage::Kind::Cover, fx.ui);
    ASSERT_EQ(page.tabs()->count(), 9);
    EXPECT_EQ(page.tabs()->tabText(0), "Title Page");
    reports::DocumentEditor *t = page.editor("uspap");
    ASSERT_NE(t, nullptr);
    t->textEdit()->setPlainText("Dear , thank you.");
    QTextCursor c = t->textEdit()->textCursor();
    // Position 5 is just after "Dear " and before the comma, where the client's name belongs.
    c.setPosition(5);
    // textCursor() returns a copy, so moving it has no effect until it is set back.
    t->textEdit()->setTextCursor(c);
    auto *codes = t->findChild<QComboBox *>("mergecodes");
    ASSERT_NE(codes, nullptr);
    const int first = codes->findData("<firstname>");
    // Index 0 is the entry the list returns to after a pick, and -1 means not found, so a real
    // code has to be above 0.
    ASSERT_GT(first, 0);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the test raises it
    // itself.
    codes->activated(first);  // as when the user picks it
    EXPECT_EQ(codes->currentIndex(), 0);
    EXPECT_EQ(t->textEdit()->toPlainText(), "Dear <firstname>, thank you.");
    t->captionEdit()->setText("Letter to the Client");
    // setText clears the modified flag. It is set by hand so that the heading counts as typed by
    // the user.
    t->captionEdit()->setModified(true);
    ASSERT_TRUE(t->save());
    // The text is stored with its code unmerged; merging happens when the preview is built.
    EXPECT_EQ(fx.customer("uspap"), "Dear <firstname>, thank you.");
    // The heading goes to another table: the body is customer's uspap field, the heading is
    // preferences' ti_uspap.
    EXPECT_EQ(store::firstRecordText(fx.open.table("preferences"), "ti_uspap").trimmed(),
              "Letter to the Client");

    std::optional<reports::ReportResult> shown;
    // The hook receives the finished report in place of a preview window. It is moved into shown
    // so that it can be searched after the call.
    page.showPreview = [&](reports::ReportResult &r) { shown = std::move(r); };
    page.preview(reports::DocumentPreview::Transmittal);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(allText(*shown).contains("Dear Margaret, thank you."));
    EXPECT_TRUE(allText(*shown).contains("Letter to the Client"));
    // Emptied so that the next assertion proves the second preview delivered a report of its own.
    shown.reset();
    page.preview(reports::DocumentPreview::Covers);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(allText(*shown).contains("Cover Letter"));
    EXPECT_TRUE(allText(*shown).contains("Scope of Work"));
    // The covers preview prints the cover pages without the letter's body.
    EXPECT_FALSE(allText(*shown).contains("thank you"));
    page.tabs()->setCurrentIndex(1);
    shot(page, "cover-docs");
}

// The title page: edited as rich text, stored as RTF, loaded from a file.
TEST(DocumentPages, TitlePageEditAndLoad)
{
    Fixture fx;
    reports::DocumentsPage page(fx.open, fx.root, reports::DocumentsPage::Kind::Cover, fx.ui);
    reports::TitlePageEditor *title = page.titlePage();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->editor()->toPlainText().contains("APPRAISAL REPORT"));
    QTextCursor end = title->editor()->textCursor();
    // At the end of the text the code cannot split "APPRAISAL REPORT", which is searched for
    // unbroken in the stored RTF below.
    end.movePosition(QTextCursor::End);
    title->editor()->setTextCursor(end);
    title->insertCode("<company>");
    ASSERT_TRUE(title->save());
    // Read as bytes because the field holds raw RTF, which isRtf then checks.
    const QByteArray stored = store::RecordReader(*fx.open.table("preferences")).bytes("titlepg").value();
    ASSERT_TRUE(richtext::isRtf(stored));
    EXPECT_TRUE(stored.contains("<company>"));
    EXPECT_TRUE(stored.contains("APPRAISAL REPORT"));
    page.tabs()->setCurrentIndex(0);
    shot(page, "title-page");

    // No file chosen; a file that cannot be read; a file that is not RTF; an RTF file.
    fx.ui.answer(std::optional<QString>());
    title->loadFile();
    EXPECT_TRUE(fx.ui.shown("No file selected.."));
    // No such file is ever created, so opening it has to fail.
    fx.ui.answer(QString::fromStdString((fx.root / "missing.rtf").string()));
    title->loadFile();
    EXPECT_TRUE(
        fx.ui.shown("Cannot Open the file selected, check to see if you have it open in another program.."));
    const QString plain = fx.tmp.filePath("plain.rtf");
    {
        // The inner block closes the file, which writes its text to disk before the page loads it.
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just words");
    }
    fx.ui.answer(plain);
    title->loadFile();
    EXPECT_TRUE(title->editor()->toPlainText().contains("APPRAISAL REPORT"));  // kept
    const QString rtf = fx.tmp.filePath("title.rtf");
    {
        QFile f(rtf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A small RTF document: \qc centres, \b is bold, and \fs48 is 24 points because RTF counts
        // in half points. The code in it shows that a loaded file is merged as well.
        f.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\qc\\b\\fs48 Estate of <lastname>\\par}");
    }
    fx.ui.answer(rtf);
    title->loadFile();
    EXPECT_TRUE(fx.ui.shown("Loading document..."));
    // The loaded file replaces the whole text, and the editor still shows the code unmerged.
    EXPECT_EQ(title->editor()->toPlainText().trimmed(), "Estate of <lastname>");
    std::optional<reports::ReportResult> shown;
    page.showPreview = [&](reports::ReportResult &r) { shown = std::move(r); };
    // The test calls no save between load and preview, yet the preview prints the loaded text.
    page.preview(reports::DocumentPreview::Title);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->document.pageText(0).trimmed(), "Estate of Ellison");
}

// Addendum documents keep their print order numbers; the order decides the preview.
TEST(DocumentPages, AddendumOrder)
{
    Fixture fx;
    reports::DocumentsPage page(fx.open, fx.root, reports::DocumentsPage::Kind::Addendum, fx.ui);
    ASSERT_EQ(page.tabs()->count(), 7);
    reports::DocumentEditor *privacy = page.editor("privacy");
    reports::DocumentEditor *limit = page.editor("limit");
    ASSERT_TRUE(privacy && limit);
    privacy->textEdit()->setPlainText("Privacy of <firstname>.");
    privacy->captionEdit()->setText("Privacy");
    privacy->captionEdit()->setModified(true);
    // The order numbers 1 and 2 put privacy ahead of limit in the printed addenda.
    privacy->orderBox()->setValue(1);
    limit->orderBox()->setValue(2);
    page.saveAll();
    EXPECT_EQ(fx.customer("privacy"), "Privacy of <firstname>.");
    std::optional<reports::ReportResult> shown;
    page.showPreview = [&](reports::ReportResult &r) { shown = std::move(r); };
    page.preview(reports::DocumentPreview::Addenda);
    ASSERT_TRUE(shown);
    const QString all = allText(*shown);
    // Needed for the order check below: indexOf gives -1 for missing text, which would pass as the
    // smaller position.
    EXPECT_TRUE(all.contains("Privacy of Margaret."));
    EXPECT_LT(all.indexOf("Privacy of Margaret."), all.indexOf("This appraisal is valid only"));
    shot(page, "addendum-docs");
}
