/*
 * Checks the report engine from the bottom up. Small JSON layouts are run over a generated table
 * and the resulting pages read back as text or as positioned items; then whole appraisal reports,
 * the built-in reports and the category chart are run on a sample data tree. Chain entries hold a
 * plain pointer to their table, so the table has to outlive the run. The sample-tree tests steer a
 * report by writing its settings into the first preferences record before running it, and compare
 * the outcome with figures taken from the same tables.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <QTextCursor>
#include <QTextDocument>

#include "objects/groupings.h"
#include "reportengine/layout.h"
#include "reportengine/odt.h"
#include "reportengine/picturequeue.h"
#include "reportengine/runner.h"
#include "reportengine/scratch.h"
#include "reports/builtin.h"
#include "reports/chart.h"
#include "richtext/rtf.h"
#include "store/codepage.h"
#include "xbase/field.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

// Builds items.dbf in the given directory with records "Item 1" to "Item n", each carrying the
// same memo, and hands over the open table. The file name is fixed, so two tables open at the same
// time need two directories, and reusing a directory means closing the table and removing its
// files first. With rows at 0 the table is left empty for the caller to fill.
std::unique_ptr<xbase::Table> table(const QTemporaryDir &dir, int rows, const QString &memo = {})
{
    const fs::path p = fs::path(dir.path().toStdString()) / "items.dbf";
    EXPECT_TRUE(xbase::Table::create(p, *xbase::parseFieldList("name C(20), notes M")).ok());
    auto t = xbase::Table::open(p, xbase::OpenMode::Exclusive);
    EXPECT_TRUE(t.ok());
    // Counting starts at 1 so that the printed name matches the record number: record 3 is "Item
    // 3". Tests rely on this when they compare names with recno().
    for (int i = 1; i <= rows; ++i)
        EXPECT_TRUE(
            (*t)->append({{0, xbase::Value::text(store::encodeText(QStringLiteral("Item %1").arg(i)))},
                          {1, xbase::Value::text(store::encodeText(memo))}})
                .ok());
    // The result owns the table through a unique_ptr, which can't be copied, so it is moved out to
    // the caller.
    return std::move(*t);
}

// Parses a layout written in the test itself. A layout that doesn't parse is recorded as a failure
// and replaced by an empty one, so the test goes on instead of dereferencing an error. EXPECT is
// used because the ASSERT macros return without a value and so only work in functions returning
// void.
reports::Layout layout(const QString &json)
{
    auto l = reports::parseLayout(json.toUtf8(), QStringLiteral("test"));
    EXPECT_TRUE(l.ok()) << (l ? "" : l.error().text());
    return l ? *l : reports::Layout{};
}

// Two details of 300 points fit a Letter page: four records make two pages.
const QString kTwoPages = QString::fromUtf8(R"json({
  "pageFooter": {"height": 20, "elements": [
    {"type": "field", "x": 0, "y": 0, "width": 300, "height": 14,
     "expression": "'Page ' + LTRIM(STR(?_pageno)) + ' of ' + LTRIM(STR(?_pagetotal))"}]},
  "detail": {"height": 300, "elements": [
    {"type": "text", "x": 0, "y": 0, "width": 100, "height": 14, "text": "%1"},
    {"type": "field", "x": 100, "y": 0, "width": 200, "height": 14, "expression": "name"}]}
})json");

}  // namespace

// Runs three sections of two pages each as one chain. The footer prints the total number of pages,
// which is only known once the whole chain has been laid out, hence the run in two passes.
TEST(ReportEngine, AChainNumbersItsPagesContinuously)
{
    QTemporaryDir tmp;
    auto t = table(tmp, 4);
    std::vector<reports::ChainEntry> chain;
    QStringList prepared;
    for (const char *section : {"First", "Second", "Third"}) {
        reports::ChainEntry e{layout(kTwoPages.arg(QLatin1String(section))), t.get(), {}, true, false};
        // The section pointer is captured by value, since the loop variable is gone when the
        // runner calls this; it points to a string literal, which stays valid. The list is
        // captured by reference so that the calls of both passes collect in one place.
        e.prepare = [&prepared, section] { prepared << QLatin1String(section); };
        chain.push_back(e);
    }
    reports::Runner runner;
    auto doc = runner.runTwoPass(chain);
    ASSERT_TRUE(doc.ok()) << doc.error().text();
    // A Letter page is 792 points high with margins of 54, which leaves 684, and the footer takes
    // 20 of them. Two details of 300 fit into the remaining 664 and a third does not, so four
    // records fill two pages and three sections make six.
    ASSERT_EQ(doc->pages.size(), 6u);
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(doc->pages[std::size_t(p)].number, p + 1);
        EXPECT_TRUE(doc->pageText(p).contains(QStringLiteral("Page %1 of 6").arg(p + 1)))
            << doc->pageText(p).toStdString();
    }
    // Index 2 is the third page, the first one of the second section, because the first section
    // took indexes 0 and 1.
    EXPECT_TRUE(doc->pageText(2).startsWith("Second"));
    // Each section prepared its own data in both passes.
    EXPECT_EQ(prepared, (QStringList{"First", "Second", "Third", "First", "Second", "Third"}));
    EXPECT_TRUE(runner.problems().isEmpty()) << runner.problems().join("; ").toStdString();

    // A start offset carries through.
    doc = runner.runTwoPass(chain, 5);
    ASSERT_TRUE(doc.ok());
    // The offset is the number of the first page: six pages starting at 5 run from 5 to 10. The
    // total printed in the footer is the last page's number, 10, and not the count of 6.
    EXPECT_TRUE(doc->pageText(5).contains("Page 10 of 10"));

    // The counting pass finds the same pages and starts, with nothing put on them.
    auto counted = runner.count(chain, 5);
    ASSERT_TRUE(counted.ok());
    // Asserted rather than expected, since the checks after it compare the two documents entry by
    // entry and read the last counted page.
    ASSERT_EQ(counted->pages.size(), doc->pages.size());
    EXPECT_EQ(counted->entryStarts, doc->entryStarts);
    EXPECT_EQ(counted->entryPages, doc->entryPages);
    EXPECT_EQ(counted->pages.back().number, 10);
    for (const reports::Page &page : counted->pages) EXPECT_TRUE(page.items.empty());
}

// Writes the same layout file twice with different labels and runs it after each write. A layout
// kept from the first load would still print "Before" on the second run.
TEST(ReportEngine, ALayoutFileIsReadAgainOnEveryRun)
{
    QTemporaryDir tmp;
    auto t = table(tmp, 1);
    const fs::path folder(tmp.path().toStdString());
    // Truncate matters on the second call: "After" is shorter than "Before", and leftover bytes of
    // the older file behind the closing brace would spoil the JSON.
    auto write = [&](const QString &label) {
        QFile f(tmp.filePath("items.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kTwoPages.arg(label).toUtf8());
    };
    // Loads the layout by its name without the extension and prints it with a fresh Runner, so
    // nothing can be carried over from one call to the next. A failed run gives an empty string,
    // which then fails the caller's check on the start of the text.
    auto run = [&]() -> QString {
        auto l = reports::loadLayout(folder, "items");
        EXPECT_TRUE(l.ok());
        std::vector<reports::ChainEntry> chain{{*l, t.get(), {}, true, false}};
        auto doc = reports::Runner().run(chain);
        return doc ? doc->pageText(0) : QString();
    };
    write("Before");
    EXPECT_TRUE(run().startsWith("Before"));
    write("After");
    EXPECT_TRUE(run().startsWith("After"));
    EXPECT_FALSE(reports::loadLayout(folder, "missing").ok());
}

// One record with a memo of over 10,000 characters in a field that may stretch. It checks that the
// text goes on over several pages, that the page header is repeated on each, and that the elements
// under the field move down behind the text.
TEST(ReportEngine, ALongTextSplitsAcrossPagesUnderItsHeader)
{
    QTemporaryDir tmp;
    QString memo;
    // The length of the memo ends the loop; i only numbers the words. The closing FINALWORD occurs
    // once, so finding it in the output shows that the tail of the text was printed and not cut
    // off.
    for (int i = 0; memo.size() < 10000; ++i) memo += QStringLiteral("word%1 ").arg(i);
    memo += QStringLiteral("FINALWORD");
    auto t = table(tmp, 1, memo);
    const auto l = layout(QString::fromUtf8(R"({
      "pageHeader": {"height": 30, "elements": [{"type": "text", "x": 0, "y": 0, "width": 300, "height": 14, "text": "Appraisal of Personal Property"}]},
      "detail": {"height": 40, "elements": [
        {"type": "field", "x": 0, "y": 0, "width": 300, "height": 14, "expression": "name"},
        {"type": "field", "x": 0, "y": 16, "width": 300, "height": 14, "expression": "notes", "stretch": true},
        {"type": "text", "x": 0, "y": 30, "width": 300, "height": 10, "text": "Below the text"}]}
    })"));
    std::vector<reports::ChainEntry> chain{{l, t.get(), {}, true, false}};
    auto doc = reports::Runner().runTwoPass(chain);
    ASSERT_TRUE(doc.ok());
    ASSERT_GE(doc->pages.size(), 2u);
    QString all;
    for (int p = 0; p < int(doc->pages.size()); ++p) {
        EXPECT_TRUE(doc->pageText(p).startsWith("Appraisal of Personal Property")) << p;
        all += doc->pageText(p);
        // The page is 792 points high and the bottom margin 54, so no item may end below 738. Half
        // a point is allowed for rounding in the text measurements.
        for (const auto &item : doc->pages[std::size_t(p)].items)
            EXPECT_LE(item.rect.bottom(), 792 - 54 + 0.5) << "page " << p;  // nothing runs into the margin
    }
    EXPECT_TRUE(all.contains("FINALWORD"));
    // What lay below the text floats down after it, on the last page.
    EXPECT_TRUE(doc->pageText(int(doc->pages.size()) - 1).contains("Below the text"));
    // The layout puts this text at y 30, exactly where the unstretched field (y 16, height 14)
    // ends. It therefore has to move by as much as the field grows, and must come after the memo's
    // last word.
    EXPECT_LT(all.indexOf("FINALWORD"), all.indexOf("Below the text"));

    // Saves the first two pages as pictures only when the environment variable names a directory,
    // so an ordinary run leaves no files behind. Both pages exist, because the page count was
    // asserted to be at least 2.
    if (const QByteArray dir = qgetenv("CURAVEL_SHOTS"); !dir.isEmpty())
        for (int p = 0; p < 2; ++p)
            doc->image(p, 1.0).save(QString::fromLocal8Bit(dir) +
                                    QStringLiteral("/report-page%1.png").arg(p + 1));
    QTemporaryDir out;
    const fs::path pdf = fs::path(out.path().toStdString()) / "report.pdf";
    ASSERT_TRUE(doc->writePdf(pdf).ok());
    QFile f(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes. The check covers only that a PDF was written, not
    // what is drawn in it.
    EXPECT_TRUE(f.read(5) == "%PDF-");
}

// A rich-text title: laid out to the element's width, in slices of whole lines
// page by page under the header, a page break where the document asks.
TEST(ReportEngine, RichTextFlowsOverPagesAndBreaksWhereAsked)
{
    QTemporaryDir tmp;
    QString body;
    // In RTF \fs counts half points, so \fs28 is 14 points. Even at 14 points a line, 120 lines
    // need 1680 points, more than two pages with 664 points each under the 20-point header.
    for (int i = 1; i <= 120; ++i)
        body += QStringLiteral("\\pard\\qc\\fs28 Line %1 of the title page\\par\n").arg(i);
    // The \page code stands before the last paragraph, so "Last page" has to open a new page
    // however much room the page before it still has.
    const QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ") + body +
                        QStringLiteral("\\page\\pard\\b Last page\\b0\\par}");
    auto t = table(tmp, 1, rtf);
    const QString json = QString::fromUtf8(R"json({
      "pageHeader": {"height": 20, "elements": [{"type": "text", "x": 0, "y": 0, "width": 200, "height": 14, "text": "HEADER"}]},
      "detail": {"height": 40, "elements": [
        {"type": "richtext", "x": 0, "y": 0, "width": 504, "height": 40, "expression": "notes", "stretch": true}]}
    })json");
    std::vector<reports::ChainEntry> chain{{layout(json), t.get(), {}, true, false}};
    reports::Runner runner;
    auto doc = runner.runTwoPass(chain);
    ASSERT_TRUE(doc.ok()) << doc.error().text();
    ASSERT_GE(doc->pages.size(), 3u);
    QString all;
    for (int p = 0; p < int(doc->pages.size()); ++p) {
        const QString text = doc->pageText(p);
        EXPECT_TRUE(text.startsWith("HEADER")) << p;
        all += text;
    }
    // Every line once, in order; the last page holds only what follows the break.
    int at = -1;
    // Each search must find its line further on than the one before. A missing line gives -1,
    // which is never greater than the last position, so missing and misplaced lines both fail. The
    // line break in the search text shows that each line ends in the page text as well.
    for (int i = 1; i <= 120; ++i) {
        const int next = int(all.indexOf(QStringLiteral("Line %1 of the title page\n").arg(i)));
        ASSERT_GT(next, at) << i;
        at = next;
    }
    EXPECT_EQ(doc->pageText(int(doc->pages.size()) - 1).trimmed(), QStringLiteral("HEADER\nLast page"));
    // The page draws: dark pixels where the text is, in the middle of the line.
    const QImage img = doc->image(0, 1.0);
    // Counts the pixels darker than mid-grey in a window of 220 by 140 pixels across the centred
    // lines. Asking for more than 100 tells drawn text from an empty page without depending on the
    // exact shapes of the font.
    int dark = 0;
    for (int y = 60; y < 200; ++y)
        for (int x = 200; x < 420; ++x) dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100);
}

// One-to-many: each record is followed by its own related rows (filtered,
// ordered); labels print side by side in columns.
TEST(ReportEngine, SubDetailsAndColumns)
{
    QTemporaryDir tmp;
    auto items = table(tmp, 3);
    const fs::path pp = fs::path(tmp.path().toStdString()) / "parts.dbf";
    ASSERT_TRUE(
        xbase::Table::create(pp, *xbase::parseFieldList("owner C(20), line C(20), keep L, ord N(3,0)")).ok());
    auto parts = xbase::Table::open(pp, xbase::OpenMode::Exclusive);
    ASSERT_TRUE(parts.ok());
    // Appends one row to the related table. The ASSERT inside leaves only this lambda, not the
    // test, but the failure is still recorded.
    auto add = [&](const char *owner, const char *line, bool keep, int ord) {
        ASSERT_TRUE((*parts)
                        ->append({{0, xbase::Value::text(owner)},
                                  {1, xbase::Value::text(line)},
                                  {2, xbase::Value::logical(keep)},
                                  {3, xbase::Value::number(ord)}})
                        .ok());
    };
    // The rows of the two owners are mixed and not in their ord order, so printing them in record
    // order would fail. Of Item 1's rows the filter drops "hidden", and ord then puts saucer (3)
    // before cup (5); Item 3's rows become base (1) and lid (2).
    add("Item 3", "lid", true, 2);
    add("Item 1", "cup", true, 5);
    add("Item 3", "base", true, 1);
    add("Item 1", "hidden", false, 1);
    add("Item 1", "saucer", true, 3);
    // The order expression yields text, so the numbers are compared as strings. STR(ord, 3) pads
    // them on the left to three places, which keeps text order and number order the same: "  9"
    // sorts before " 10".
    const QString json = QString::fromUtf8(R"json({
      "detail": {"height": 16, "elements": [{"type": "field", "x": 0, "y": 0, "width": 200, "height": 14, "expression": "name"}]},
      "subDetails": [{"alias": "parts", "key": "name", "childKey": "owner", "filter": "keep", "order": "STR(ord, 3)",
        "header": {"height": 14, "elements": [{"type": "text", "x": 10, "y": 0, "width": 100, "height": 14, "text": "Parts:"}]},
        "detail": {"height": 14, "elements": [{"type": "field", "x": 20, "y": 0, "width": 200, "height": 14, "expression": "line"}]}}]
    })json");
    std::vector<reports::ChainEntry> chain{{layout(json), items.get(), {}, true, false}};
    reports::Runner runner;
    xbase::Table *partsTable = parts->get();
    // A sub-detail names its table by alias and the runner asks this function for it. Only "parts"
    // is known here; other names get a null pointer. The table itself stays owned by the test and
    // has to live until the run is over.
    runner.setAliases(
        [partsTable](std::string_view alias) { return alias == "parts" ? partsTable : nullptr; });
    auto doc = runner.run(chain);
    ASSERT_TRUE(doc.ok()) << doc.error().text();
    // Item 2 has no related rows, so the "Parts:" header is left out for it and Item 3 follows at
    // once.
    EXPECT_EQ(doc->pageText(0), "Item 1\nParts:\nsaucer\ncup\nItem 2\nItem 3\nParts:\nbase\nlid\n");
    EXPECT_TRUE(runner.problems().isEmpty()) << runner.problems().join("; ").toStdString();

    // Three to a row: 7 labels make three rows; the fourth starts the second row at the left.
    QTemporaryDir other;
    // A second directory is needed because the first items.dbf is still open. The table starts
    // with no rows, since the labels should not carry the "Item" names that the helper writes.
    auto seven = table(other, 0);
    for (int i = 1; i <= 7; ++i)
        ASSERT_TRUE(
            seven->append({{0, xbase::Value::text(store::encodeText(QStringLiteral("Label %1").arg(i)))}})
                .ok());
    const QString labels = QString::fromUtf8(R"json({"columns": 3,
      "detail": {"height": 72, "elements": [{"type": "field", "x": 0, "y": 0, "width": 160, "height": 14, "expression": "name"}]}})json");
    std::vector<reports::ChainEntry> sheet{{layout(labels), seven.get(), {}, true, false}};
    doc = runner.run(sheet);
    ASSERT_TRUE(doc.ok());
    // A reference into the document, so the document must not be assigned again while the items
    // are being checked.
    const auto &its = doc->pages[0].items;
    ASSERT_EQ(its.size(), 7u);
    EXPECT_DOUBLE_EQ(its[0].rect.top(), its[2].rect.top());
    EXPECT_GT(its[1].rect.left(), its[0].rect.left());
    EXPECT_GT(its[2].rect.left(), its[1].rect.left());
    EXPECT_DOUBLE_EQ(its[3].rect.left(), its[0].rect.left());
    // Labels run across before they run down: 0 to 2 form the first row, 3 to 5 the second, and 6
    // stands alone in the third. With a band height of 72 the second row starts 72 points below
    // the first and the third row 144.
    EXPECT_DOUBLE_EQ(its[3].rect.top(), its[0].rect.top() + 72);
    EXPECT_DOUBLE_EQ(its[6].rect.top(), its[0].rect.top() + 144);
}

// Calls from a layout are checked against a list when the layout is read, so a command that is not
// allowed fails in parseLayout and never reaches a run. The second half follows an allowed call
// through to the program.
TEST(ReportEngine, OnlyTheFiveCommandsMayBeCalled)
{
    auto refused = reports::parseLayout(
        R"({"detail": {"height": 10, "elements": [{"type": "call", "command": "ERASE"}]}})", "bad");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("may not call"), std::string::npos);
    EXPECT_FALSE(reports::parseLayout("{ not json", "broken").ok());
    // An element type the parser doesn't know is an error as well, and is not skipped.
    EXPECT_FALSE(reports::parseLayout(R"({"detail": {"elements": [{"type": "script"}]}})", "odd").ok());

    // An allowed call reaches the program with the page it is on.
    QTemporaryDir tmp;
    auto t = table(tmp, 3);
    auto l = reports::parseLayout(R"({"title": {"height": 700, "elements": []},
        "detail": {"height": 20, "elements": [{"type": "call", "command": "IndexUpdate"}]}})",
                                  "calls");
    ASSERT_TRUE(l.ok());
    std::vector<reports::ChainEntry> chain{{*l, t.get(), {}, true, false}};
    reports::Runner runner;
    std::vector<int> pages;
    // The command arrives in lower case although the layout spells it "IndexUpdate", so a handler
    // has to compare with the lower-case name. It is called once per record, which gives three
    // entries for three records.
    runner.onCommand([&](const QString &c, int page) {
        EXPECT_EQ(c, "indexupdate");
        pages.push_back(page);
    });
    ASSERT_TRUE(runner.run(chain).ok());
    EXPECT_EQ(pages, (std::vector<int>{2, 2, 2}));  // the title filled the first page
}

// Changes the typeface of the layout files in a folder. The sizes and unreadable files have to
// stay as they were, and a file that already has the face must not be written again.
TEST(ReportEngine, FontRewriteOfTheLayoutsFolder)
{
    QTemporaryDir tmp;
    auto write = [&](const char *name, const QByteArray &content) {
        QFile f(tmp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    write("good.json", R"({"font": {"family": "Arial", "size": 10},
        "detail": {"height": 10, "elements": [{"type": "text", "text": "x", "font": {"family": "Courier New", "size": 8}}]}})");
    write("broken.json", "{ not a layout");
    const fs::path folder(tmp.path().toStdString());
    // The broken file already lies in the folder, so an empty list here also shows that a blank
    // name ends the call before the files are judged.
    EXPECT_TRUE(reports::rewriteFonts(folder, "  ").isEmpty());  // no face chosen: nothing done
    auto l = reports::loadLayout(folder, "good");
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(l->font.family(), "Arial");
    // The returned list names the files that could not be rewritten. One broken file doesn't stop
    // the others: good.json is changed in the same call.
    EXPECT_EQ(reports::rewriteFonts(folder, "Liberation Serif"), QStringList{"broken.json"});
    l = reports::loadLayout(folder, "good");
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(l->font.family(), "Liberation Serif");
    // The new face replaces the font of single elements too, not just the layout's default. Only
    // the family changes: this element keeps its 8 points.
    EXPECT_EQ(l->detail.elements[0].font->family(), "Liberation Serif");
    EXPECT_EQ(l->detail.elements[0].font->pointSizeF(), 8);
    QFile broken(tmp.filePath("broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
    EXPECT_EQ(broken.readAll(), QByteArray("{ not a layout"));
    // The same face again writes nothing: the file is the one the first rewrite left.
    const QDateTime written(QDate(2020, 1, 1), QTime(12, 0));
    {
        // The file has to be open for its time to be set, and it is closed at the end of this
        // block so that the rewrite below finds it free. The old date serves as a marker: a write
        // would replace it with the current time.
        QFile good(tmp.filePath("good.json"));
        ASSERT_TRUE(good.open(QIODevice::ReadWrite) &&
                    good.setFileTime(written, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(reports::rewriteFonts(folder, "Liberation Serif"), QStringList{"broken.json"});
    EXPECT_EQ(QFileInfo(tmp.filePath("good.json")).lastModified(), written);
}

#include "reports/appraisalreport.h"
#include "store/install.h"
#include "store/record.h"
#include "support/sample_tree.h"

// Sample's appraisal report: every table-of-contents entry names the page its
// section's heading is on, with the inserted pages counted.
TEST(AppraisalReport, ContentsNameThePagesWhereSectionsStart)
{
    // The sample tree holds the folder, the user interface object and the open tables used by the
    // report. It is declared first so that it outlives what is taken from it below.
    SampleTree tree;
    // std::tie makes a tuple of references, so the three names stand for the tree's own members
    // and nothing is copied.
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    xbase::Table &prefs = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    // The writer gathers the named fields and replace() stores them in the record the table stands
    // on, which is why the table is positioned first. These settings choose the sections of the
    // report, and so the captions expected further down.
    ASSERT_TRUE(store::RecordWriter(prefs)
                    .logical("use_toc", true)
                    .logical("use_valsum", true)
                    .logical("print_det", true)
                    .logical("p_index", true)
                    .logical("indx_ord", true)
                    .logical("use_title", false)
                    .logical("use_uspap", false)
                    .logical("use_cov_pg", false)
                    .logical("use_summ", false)
                    .logical("print_com", true)
                    .logical("p_set", true)
                    .logical("p_images", true)
                    .logical("p_images_f", false)
                    .logical("p_addimg", true)
                    .logical("p_gloss", true)
                    .logical("p_maker", true)
                    .logical("p_addendum", false)
                    .logical("print_chap", true)
                    .logical("print_sub", true)
                    .replace()
                    .ok());
    reports::ReportOptions o;
    // Two pages are to be inserted in front and three behind. They are not part of the document
    // but count in the numbering: with N pages produced, the numbers run from 3 to N + 2 and the
    // total is N + 5.
    o.startPages = 2;
    o.endPages = 3;
    o.date = QDate(2026, 12, 13);
    auto r = reports::runAppraisalReport(open, root / "reports", o, ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->problems.isEmpty()) << r->problems.join("; ").toStdString();
    const auto &doc = r->document;
    ASSERT_GE(doc.pages.size(), 4u);
    EXPECT_EQ(doc.pages.front().number, 3);  // two pages inserted before
    EXPECT_EQ(r->totalPages, doc.pages.back().number + 3);
    EXPECT_TRUE(doc.pageText(0).contains(QStringLiteral("Page 3 of %1").arg(r->totalPages)));
    // Contents, value summary, detail, comparables, set details, more and addendum pictures, index.
    QStringList captions;
    // Each contents entry is a pair of the caption and the printed page number, in the order of
    // the sections.
    for (const auto &c : r->contents) captions << c.first;
    // The chapter summary is listed under its own words; the subcategory summary is not listed.
    EXPECT_EQ(captions, (QStringList{"Value Summary", "Summary Totals by Chapter", "Appraisal Detail",
                                     "Comparables", "Set Details", "Additional Images", "Addendum Images",
                                     "Glossary", "Artist/Maker", "Index"}));
    for (const auto &[caption, page] : r->contents) {
        // Turns a printed number into an index. The first page produced is number 3, so page 3 is
        // index 0. The bounds are asserted because the index is then used to read a page.
        const int index = page - 3;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, int(doc.pages.size()));
        EXPECT_TRUE(doc.pageText(index).contains(caption)) << caption.toStdString() << " on page " << page;
        EXPECT_TRUE(doc.pageText(0).contains(caption));  // listed in the contents
    }
    // The index, alphabetical, gives each object's page.
    const QString last = doc.pageText(int(doc.pages.size()) - 1);
    EXPECT_LT(last.indexOf("Cathedral Steps"), last.indexOf("Harbor at Dusk"));
    bool harborOnItsPage = false;
    // The name alone would also be found in the index, so the page must show the object number as
    // well to count as the object's own.
    for (int p = 0; p < int(doc.pages.size()); ++p)
        if (doc.pageText(p).contains("Harbor at Dusk") && doc.pageText(p).contains("Object ID: 1"))
            harborOnItsPage = true;
    EXPECT_TRUE(harborOnItsPage);
    EXPECT_TRUE(fs::exists(root / "reports" / "a-cont-image.json"));  // the shipped layouts are in the folder
}

// Merged documents: each listed at the page it starts on, codes replaced, addenda in their order.
TEST(AppraisalReport, MergedDocumentsAndTheAddendumOrder)
{
    SampleTree tree;
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    xbase::Table &prefs = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    // Leaves on only the table of contents, the cover letter, the documents and the addenda, so
    // the contents end with the addenda whose order is tested.
    ASSERT_TRUE(store::RecordWriter(prefs)
                    .logical("use_toc", true)
                    .logical("use_uspap", true)
                    .logical("use_cov_pg", true)
                    .logical("p_addendum", true)
                    .logical("use_valsum", false)
                    .logical("print_det", false)
                    .logical("use_summ", false)
                    .logical("print_com", false)
                    .logical("p_set", false)
                    .logical("p_images", false)
                    .logical("p_addimg", false)
                    .logical("p_gloss", false)
                    .logical("p_maker", false)
                    .logical("p_index", false)
                    .logical("use_title", false)
                    .replace()
                    .ok());
    xbase::Table &customer = *open.table("customer");
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    // Limiting conditions first (order 1); privacy and addendum 1 share order 2 and keep the insertion order
    // (addendum 1 before privacy).
    ASSERT_TRUE(store::RecordWriter(customer)
                    .text("privacy", "Privacy for <firstname>.\n\n\n  ")
                    .text("privacyt", "Privacy")
                    .number("priv_ord", 2)
                    .text("addendum1", "About <lastname>.")
                    .text("addendum1t", "Notes")
                    .number("add1_ord", 2)
                    .text("limit", "Limits of <totalpages> pages.")
                    .text("limitt", "Limiting Conditions")
                    .number("limit_ord", 1)
                    .text("biblio", "Books.\n\n")
                    .number("biblio_ord", 9)
                    .replace()
                    .ok());
    reports::ReportOptions o;
    o.date = QDate(2026, 12, 13);
    auto r = reports::runAppraisalReport(open, root / "reports", o, ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    QStringList captions;
    // Nothing is inserted in front here, so numbering starts at 1 and page - 1 is the index.
    for (const auto &[caption, page] : r->contents) {
        captions << caption;
        EXPECT_TRUE(r->document.pageText(page - 1).contains(caption)) << caption.toStdString();
    }
    ASSERT_GE(captions.size(), 3);
    // Compares only the last four captions, as other documents come before the addenda. The order
    // numbers are 1 for the limiting conditions, 2 for both the notes and the privacy text, and 9
    // for the bibliography; the tie at 2 is settled by the fixed sequence of the addenda.
    EXPECT_EQ(captions.mid(captions.size() - 4),
              (QStringList{"Limiting Conditions", "Notes", "Privacy", "Bibliography"}));
    QString all;
    for (int p = 0; p < int(r->document.pages.size()); ++p) all += r->document.pageText(p);
    EXPECT_TRUE(all.contains("Privacy for Margaret."));
    EXPECT_TRUE(all.contains("About Ellison."));
    // The total is a value of the report itself, so the text can only be filled in after the pages
    // have been counted.
    EXPECT_TRUE(
        all.contains(QStringLiteral("Limits of %1 pages.").arg(r->totalPages)));  // known in the second pass
    // The stored text lost its trailing blank lines.
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    // The codes are replaced in the printed copy only: the record still holds <firstname>, so the
    // next run can fill it in for another client.
    EXPECT_EQ(store::RecordReader(customer).text("privacy").value(), "Privacy for <firstname>.");
    // The bibliography keeps its trailing line breaks in the record; the trimming seen in the
    // privacy text does not apply to it.
    EXPECT_EQ(store::RecordReader(customer).text("biblio").value(), "Books.\n\n");
}

// The title page prints first, merged (a client named with RTF's special
// characters prints intact), with no contents entry; previews show one kind.
TEST(AppraisalReport, TitlePageAndDocumentPreviews)
{
    SampleTree tree;
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    QTextDocument title;
    QTextCursor(&title).insertText(QStringLiteral("Appraisal for <firstname> <lastname>"));
    // The title page is stored as RTF bytes, so a small document is written out in that form. The
    // bytes are kept to be compared with the stored field after the run.
    const QByteArray rtf = richtext::writeRtf(title);
    xbase::Table &prefs = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    ASSERT_TRUE(store::RecordWriter(prefs)
                    .bytes("titlepg", rtf)
                    .logical("use_title", true)
                    .logical("use_toc", true)
                    .logical("use_uspap", true)
                    .logical("use_valsum", true)
                    .logical("print_det", false)
                    .logical("p_addendum", true)
                    .replace()
                    .ok());
    xbase::Table &customer = *open.table("customer");
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    // Braces open and close groups in RTF. A name put into the title page unescaped would lose
    // them or break the document, so the name must be escaped when it is merged.
    ASSERT_TRUE(store::RecordWriter(customer)
                    .text("firstname", "O'Neil {Jr}")
                    .text("limit", "Limits for <lastname>.")
                    .text("limitt", "Limiting Conditions")
                    .replace()
                    .ok());
    reports::ReportOptions o;
    o.date = QDate(2026, 12, 13);
    auto r = reports::runAppraisalReport(open, root / "reports", o, ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->document.pageText(0).contains("Appraisal for O'Neil {Jr} Ellison"))
        << r->document.pageText(0).toStdString();
    // The title page takes number 1 without being listed itself, so each listed section must start
    // on page 2 or later.
    for (const auto &[caption, page] : r->contents) {
        EXPECT_GT(page, 1) << caption.toStdString();
        EXPECT_TRUE(r->document.pageText(page - 1).contains(caption)) << caption.toStdString();
    }
    EXPECT_TRUE(r->document.pageText(1).contains("Table of Contents"));
    // The stored title page keeps its codes.
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    EXPECT_EQ(store::RecordReader(prefs).bytes("titlepg").value(), rtf);

    // The same options are used again with only the kind of preview changed. A preview leaves the
    // other sections out, even though the preferences still have them switched on.
    o.only = reports::DocumentPreview::Title;
    r = reports::runAppraisalReport(open, root / "reports", o, ui);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->document.pages.size(), 1u);
    EXPECT_TRUE(r->document.pageText(0).contains("Appraisal for O'Neil {Jr} Ellison"));
    o.only = reports::DocumentPreview::Addenda;
    r = reports::runAppraisalReport(open, root / "reports", o, ui);
    ASSERT_TRUE(r.ok());
    QString all;
    for (int p = 0; p < int(r->document.pages.size()); ++p) all += r->document.pageText(p);
    // The addenda preview still merges the client's name into the text, while neither the title
    // page nor the value summary may appear in it.
    EXPECT_TRUE(all.contains("Limits for Ellison."));
    EXPECT_FALSE(all.contains("Appraisal for"));
    EXPECT_FALSE(all.contains("Value Summary"));
}

// Every report format has its layouts: the report runs without a problem in
// each, every object is printed and indexed, and the formats that carry sets
// and comparables inside the detail print them there.
TEST(AppraisalReport, EveryFormatPrintsEveryObject)
{
    SampleTree tree;
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    xbase::Table &prefs = *open.table("preferences");
    const QByteArray shots = qgetenv("CURAVEL_SHOTS");
    // Ten formats, each with and without images and with one object to a page or running on, make
    // 40 full reports. The trace set inside the loops names the combination in each failure
    // message.
    for (const char *format :
         {"Use Report Format B", "Use Report Format C", "Use Report Format D", "Use Report Format E",
          "Use Report Format F", "Use Report Format G", "Use Report Format H", "Vehicle Appraisal",
          "Aircraft Appraisal", "Condensed (Table)"}) {
        for (bool images : {true, false}) {
            for (bool onePerPage : {true, false}) {
                SCOPED_TRACE(std::string(format) + (images ? " images" : "") +
                             (onePerPage ? " one" : " cont"));
                ASSERT_TRUE(store::goFirstRecord(prefs).ok());
                // The whole set of switches is written again for each combination, so a run
                // doesn't depend on what the one before it left in the record.
                ASSERT_TRUE(store::RecordWriter(prefs)
                                .text("report_f", format)
                                .logical("p_newpage", onePerPage)
                                .logical("use_title", false)
                                .logical("use_toc", false)
                                .logical("use_uspap", false)
                                .logical("use_cov_pg", false)
                                .logical("use_valsum", false)
                                .logical("use_summ", false)
                                .logical("print_det", true)
                                .logical("print_com", true)
                                .logical("p_set", true)
                                .logical("p_images", false)
                                .logical("p_addendum", false)
                                .logical("p_index", true)
                                .replace()
                                .ok());
                reports::ReportOptions o;
                o.images = images;
                o.date = QDate(2026, 12, 13);
                auto r = reports::runAppraisalReport(open, root / "reports", o, ui);
                ASSERT_TRUE(r.ok()) << r.error().text();
                EXPECT_TRUE(r->problems.isEmpty()) << r->problems.join("; ").toStdString();
                QString all;
                for (int p = 0; p < int(r->document.pages.size()); ++p) all += r->document.pageText(p);
                for (const char *name : {"Harbor at Dusk", "Cathedral Steps"})
                    EXPECT_TRUE(all.contains(name)) << name;
                const QString f = QString::fromLatin1(format);
                // Formats E, F and G carry sets and comparables inside the detail only when images
                // are on; without images they print them as sections of their own. The blank in
                // front of the letter keeps the test to names that end in a single letter.
                const bool inside = images && (f.endsWith(" E") || f.endsWith(" F") || f.endsWith(" G"));
                const bool insideAlways = f.endsWith(" F") || f.endsWith(" G") || f.endsWith(" E");
                // Sets and comparables print inside the detail, or as their own sections.
                EXPECT_EQ(r->contents.size(), inside ? 2u : 4u);  // detail, [comparables, set details,] index
                if (insideAlways) {
                    EXPECT_TRUE(all.contains("Comparables"));
                }
                // Saves the first page for looking at, and only for the runs with one object to a
                // page. Format B with images becomes format-B-image.png, and without images
                // format-B.png.
                if (!shots.isEmpty() && onePerPage)
                    r->document.image(0, 1.0).save(
                        QDir(QString::fromLocal8Bit(shots))
                            .filePath(
                                QStringLiteral("format-%1%2.png").arg(f.right(1), images ? "-image" : "")));
            }
        }
    }
}

// Signatures: the company's under the transmittal and the certification (the
// missing-signature picture when its file is gone), and the additional
// appraisers' section after the certification, without a contents entry.
TEST(AppraisalReport, SignaturesAndAdditionalAppraisers)
{
    SampleTree tree;
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    const QString sig = QString::fromStdString((root / "sig.png").string());
    // Only the path of this picture is compared later, so its content is left as it comes.
    QImage(468, 60, QImage::Format_RGB32).save(sig);
    xbase::Table &prefs = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    ASSERT_TRUE(store::RecordWriter(prefs)
                    .logical("use_title", false)
                    .logical("use_toc", true)
                    .logical("use_uspap", true)
                    .logical("use_certs", true)
                    .logical("p_addsig", true)
                    .text("apprsig1", "Lee Park")
                    .text("sig1", sig)
                    .text("apprsig2", "Dana Cruz")
                    .logical("use_cov_pg", true)
                    .logical("print_det", false)
                    .logical("use_valsum", false)
                    .logical("use_summ", false)
                    .replace()
                    .ok());
    ASSERT_TRUE(store::goFirstRecord(*open.table("company")).ok());
    ASSERT_TRUE(store::RecordWriter(*open.table("company")).text("sig", sig).replace().ok());
    reports::ReportOptions o;
    auto r = reports::runAppraisalReport(open, root / "reports", o, ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->problems.isEmpty()) << r->problems.join("; ").toStdString();
    // A picture item keeps the path of its file in its text, which is what is compared. The lambda
    // refers to r and not to one document, so after the second run below it looks at the new
    // pages.
    auto pictureOn = [&](int page, const QString &path) {
        for (const auto &it : r->document.pages[std::size_t(page)].items)
            if (it.kind == reports::PageItem::Kind::Picture && it.text == path) return true;
        return false;
    };
    // These are page indexes, with -1 for not found. The checks below also cover the other two:
    // additional must be greater than cert, and cover greater than additional, so neither can
    // still be -1 once cert is at least 0.
    int additional = -1, cert = -1, cover = -1;
    for (const auto &[caption, page] : r->contents) {
        if (caption == "Certification") cert = page - 1;
        if (caption == "Cover Letter") cover = page - 1;
        EXPECT_NE(caption, "Additional Appraisers");
    }
    // The additional appraisers have no contents entry, so their page can only be found by its
    // text.
    for (int p = 0; p < int(r->document.pages.size()); ++p)
        if (r->document.pageText(p).contains("Additional Appraisers")) additional = p;
    ASSERT_GE(cert, 0);
    EXPECT_TRUE(pictureOn(cert, sig));
    EXPECT_GT(additional, cert);
    EXPECT_LT(additional, cover);
    EXPECT_TRUE(r->document.pageText(additional).contains("Lee Park"));
    EXPECT_TRUE(r->document.pageText(additional).contains("Dana Cruz"));
    EXPECT_TRUE(pictureOn(additional, sig));

    // A signature file that is gone prints the missing-signature picture.
    QFile::remove(sig);
    r = reports::runAppraisalReport(open, root / "reports", o, ui);
    ASSERT_TRUE(r.ok());
    // Uses the page index of the first run, as the missing file should change the picture and not
    // the pages. The replacement comes from the shared files folder of the tree.
    EXPECT_TRUE(pictureOn(cert, QString::fromStdString((root / "sharedfiles" / "sigmissing.jpg").string())));
}

// More images nine to a page (three by three), and the value summary with a
// total under each chapter.
TEST(AppraisalReport, NineImagesToAPageAndChapterTotals)
{
    SampleTree tree;
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    xbase::Table &images = *open.table("appraisalimages");
    // Enough pictures for two pages.
    ASSERT_TRUE(images.goTop().ok());
    const QString path = store::RecordReader(images).text("image_loc").value();
    // The picture that is already there is used again under 12 new captions. With it the table
    // holds at least 13 pictures, which makes one full page of nine and at least four on the next.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(store::RecordWriter(images)
                        .text("image_loc", path)
                        .text("caption", QStringLiteral("Extra %1").arg(i))
                        .append()
                        .ok());
    const int count = int(images.recordCount());
    xbase::Table &prefs = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    ASSERT_TRUE(store::RecordWriter(prefs)
                    .logical("use_title", false)
                    .logical("use_toc", false)
                    .logical("use_uspap", false)
                    .logical("use_cov_pg", false)
                    .logical("use_valsum", true)
                    .logical("use_chap", true)
                    .logical("print_det", false)
                    .logical("use_summ", false)
                    .logical("print_com", false)
                    .logical("p_set", false)
                    .logical("p_addendum", false)
                    .logical("p_index", false)
                    .logical("p_images", true)
                    .logical("p_images_f", true)
                    .replace()
                    .ok());
    reports::ReportOptions o;
    auto r = reports::runAppraisalReport(open, root / "reports", o, ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->problems.isEmpty()) << r->problems.join("; ").toStdString();
    int pictures = 0, fullPages = 0;
    for (const auto &page : r->document.pages) {
        int here = 0;
        // The comparison adds 1 for a picture and 0 for other items.
        for (const auto &it : page.items) here += it.kind == reports::PageItem::Kind::Picture;
        EXPECT_LE(here, 9);
        fullPages += here == 9;
        pictures += here;
    }
    // No picture may be lost or printed twice, so the sum over the pages has to equal the number
    // of records.
    EXPECT_EQ(pictures, count);
    EXPECT_GE(fullPages, 1);
    // Each chapter's total is the sum of its objects' values.
    QString summary = r->document.pageText(0);
    std::map<QString, std::int64_t> byChapter;
    xbase::Table &object = *open.table("object");
    ASSERT_TRUE(object.goTop().ok());
    while (!object.eof()) {
        store::RecordReader rr(object);
        // Sums the raw integer amounts, so no rounding enters the expected totals. Names are
        // trimmed because they are compared with the printed ones below.
        byChapter[rr.text("chapter").value().trimmed()] += rr.money("value").value().raw();
        ASSERT_TRUE(object.skip(1).ok());
    }
    // With a single chapter, one grand total would pass as the chapter's total, so at least two
    // are required.
    ASSERT_GE(byChapter.size(), 2u);
    for (const auto &[chapter, raw] : byChapter) {
        if (chapter.isEmpty()) continue;
        // The raw amount carries four decimal places: 12500000 is 1250, printed as "1,250.00". The
        // English locale is given explicitly so that the separators don't depend on the machine
        // running the test.
        const QString total = QLocale(QLocale::English).toString(double(raw) / 10000.0, 'f', 2);
        EXPECT_TRUE(summary.contains(QStringLiteral("Total %1\n$%2").arg(chapter, total)))
            << chapter.toStdString() << "\n"
            << summary.toStdString();
    }
}

// The layouts built into the program.
TEST(BuiltinReports, SingleObjectVerifyStatisticsToDoAndImages)
{
    SampleTree tree;
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    xbase::Table &object = *open.table("object");
    // The report is given no object number. The table is left at its first record, and the page is
    // expected to show object 1.
    ASSERT_TRUE(object.goTop().ok());
    // The first picture's file is gone, the second path is empty: the first prints the missing picture.
    const QString gone = QString::fromStdString((root / "gone.jpg").string());
    ASSERT_TRUE(store::RecordWriter(object)
                    .text("image1", gone)
                    .text("image2", "")
                    .text("inscript", "")
                    .replace()
                    .ok());
    auto single = reports::singleObjectReport(open, QDate(2026, 12, 13));
    ASSERT_TRUE(single.ok()) << single.error().text();
    ASSERT_EQ(single->pages.size(), 1u);
    EXPECT_TRUE(single->problems.isEmpty()) << single->problems.join("; ").toStdString();
    const QString page = single->pageText(0);
    EXPECT_TRUE(page.contains("Object ID: 1")) << page.toStdString();
    EXPECT_TRUE(page.contains("Harbor at Dusk"));
    EXPECT_TRUE(page.contains("Material:\nOil on canvas"));
    EXPECT_FALSE(page.contains("Inscription:"));  // empty: no caption, no gap
    int pictures = 0;
    for (const auto &it : single->pages[0].items)
        if (it.kind == reports::PageItem::Kind::Picture) {
            ++pictures;
            // Only the first picture is checked for the replacement; pictures after it may come
            // from other files of the object.
            if (pictures == 1) {
                EXPECT_TRUE(it.text.endsWith("imagemissing.jpg")) << it.text.toStdString();
            }
        }
    EXPECT_GE(pictures, 1);

    // Verification: own numbers when the appraisal uses them.
    QTemporaryDir tmp;
    // Makes a working table from a field list, in the layout the verification report reads. The
    // result holds an owning pointer, so it takes two stars to reach the table itself.
    auto verify = reports::scratch(fs::path(tmp.path().toStdString()), "verify",
                                   "id N(9,0), id_own C(20), error C(150)", {});
    ASSERT_TRUE(verify.ok());
    ASSERT_TRUE(store::RecordWriter(**verify)
                    .number("id", 7)
                    .text("id_own", "A-7")
                    .text("error", "No value entered")
                    .append()
                    .ok());
    xbase::Table &prefs = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    ASSERT_TRUE(store::RecordWriter(prefs).logical("use_number", true).replace().ok());
    auto v = reports::verifyReport(open, **verify);
    ASSERT_TRUE(v.ok());
    EXPECT_TRUE(v->pageText(0).contains("Appraisal Verification Report"));
    // The row has both an automatic number, 7, and an own number, A-7. The use_number setting
    // decides which of them is printed, so the same table is printed twice with the setting
    // changed in between.
    EXPECT_TRUE(v->pageText(0).contains("A-7\nNo value entered"));
    // The title opens the first page; the column captions follow it.
    EXPECT_LT(v->pageText(0).indexOf("Appraisal Verification Report"),
              v->pageText(0).indexOf("Verification Message"))
        << v->pageText(0).toStdString();
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    ASSERT_TRUE(store::RecordWriter(prefs).logical("use_number", false).replace().ok());
    v = reports::verifyReport(open, **verify);
    ASSERT_TRUE(v.ok());
    // The leading line break is needed: "A-7" ends in 7 as well, and without the break the search
    // would also be satisfied by the own number.
    EXPECT_TRUE(v->pageText(0).contains("\n7\nNo value entered"));

    // Statistics: appraisers compared trimmed and in any case; none is "Not Assigned"; totals.
    ASSERT_TRUE(object.goTop().ok());
    int n = 0;
    while (!object.eof()) {
        // The objects go round in threes: a name, the same name in capitals with a trailing blank,
        // and no name. The first two must be counted as one person, and the third falls under "Not
        // Assigned".
        const char *who = n % 3 == 0 ? "Pat Example" : n % 3 == 1 ? "PAT EXAMPLE " : "";
        ASSERT_TRUE(store::RecordWriter(object)
                        .text("appraiser", who)
                        .logical("complete", n % 2 == 0)
                        .replace()
                        .ok());
        ++n;
        ASSERT_TRUE(object.skip(1).ok());
    }
    auto stats = reports::appraiserStatistics(open);
    ASSERT_TRUE(stats.ok());
    const QString st = stats->pageText(0);
    EXPECT_TRUE(st.contains("Not Assigned")) << st.toStdString();
    // n is now the number of objects walked, so the totals line has to count each object once,
    // whoever its appraiser is.
    EXPECT_TRUE(st.contains(QStringLiteral("Totals:\n%1\n").arg(n))) << st.toStdString();

    auto todo = reports::todoReport(open);
    ASSERT_TRUE(todo.ok());
    EXPECT_TRUE(todo->pageText(0).contains("TO DO REPORT"));
    EXPECT_TRUE(todo->pageText(0).contains("Status:"));

    // Prints the additional images with both values of the setting for nine to a page, since each
    // has to give at least one page with the date written out.
    for (bool nine : {false, true}) {
        ASSERT_TRUE(store::goFirstRecord(prefs).ok());
        ASSERT_TRUE(store::RecordWriter(prefs).logical("p_images_f", nine).replace().ok());
        auto images = reports::moreImagesReport(open, QDate(2026, 12, 13));
        ASSERT_TRUE(images.ok()) << images.error().text();
        ASSERT_FALSE(images->pages.empty());
        EXPECT_TRUE(images->pageText(0).contains("Report Date: December 13, 2026"));
    }
}

// The chart's data: exact category names (trailing blanks aside), "No Category"
// only when some object has none, categories without objects left out, the
// shared table emptied before every use.
TEST(ValueChart, CategoriesCountedExactly)
{
    SampleTree tree;
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    xbase::Table &object = *open.table("object");
    // The lists are filled as before a report (the Sample's objects use categories its list lacks).
    auto added = objects::addMissingGroupings(open);
    ASSERT_TRUE(added.ok());
    EXPECT_GT(*added, 0);
    // A second call must find nothing to add, which shows that the first one really filled the
    // lists.
    EXPECT_EQ(*objects::addMissingGroupings(open), 0);
    auto first = reports::chartByCategory(open);
    ASSERT_TRUE(first.ok()) << first.error().text();
    EXPECT_TRUE(first->emptyText.isEmpty()) << first->emptyText.toStdString();
    for (const auto &r : first->rows) EXPECT_NE(r.category, "No Category");
    // Object 1 in a different letter case, object 2 without a category, object 3 with trailing blanks.
    ASSERT_TRUE(object.goTop().ok());
    const QString cat = store::RecordReader(object).text("category").value().trimmed();
    // The values of both objects are read before their categories are changed, because they are
    // needed to work out what the chart should leave out.
    const store::Money v1 = store::RecordReader(object).money("value").value();
    // Category names are compared exactly, so in lower case this object matches no entry of the
    // list. It isn't without a category either, and so drops out of the chart altogether.
    ASSERT_TRUE(store::RecordWriter(object).text("category", cat.toLower()).replace().ok());
    ASSERT_TRUE(object.skip(1).ok());
    const store::Money v2 = store::RecordReader(object).money("value").value();
    ASSERT_TRUE(store::RecordWriter(object).text("category", "").replace().ok());
    auto second = reports::chartByCategory(open);
    ASSERT_TRUE(second.ok());
    qint64 charted = 0, all = 0;
    store::Money total;
    for (const auto &r : second->rows) {
        EXPECT_GT(r.count, 0);
        charted += r.count;
        total += r.value;
        // Only object 2 has had its category emptied, so this row must hold one object and exactly
        // that object's value.
        if (r.category == "No Category") {
            EXPECT_EQ(r.count, 1);
            EXPECT_EQ(r.value.raw(), v2.raw());
        }
    }
    ASSERT_TRUE(object.goTop().ok());
    store::Money everything;
    while (!object.eof()) {
        ++all;
        everything += store::RecordReader(object).money("value").value();
        ASSERT_TRUE(object.skip(1).ok());
    }
    // With 10 objects the rows would add up to 9: the object without a category has a row of its
    // own, and only the one in lower case is missing. The amounts must differ by the same object's
    // value.
    EXPECT_EQ(charted, all - 1);  // the lower-case one is in no row
    EXPECT_EQ(total.raw(), (everything - v1).raw());
    EXPECT_EQ(second->rows.back().category, "No Category");
    auto table = xbase::Table::open(root / "sharedfiles" / "tempsumchart.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(table.ok());
    // The chart has already been made twice. Rows left over from the first time would make the
    // table longer than the rows returned by the second.
    EXPECT_EQ((*table)->recordCount(), second->rows.size());
    // Assigning an error drops the open table and so closes the file, which the next chart has to
    // empty and fill again.
    table = xbase::Error{};

    // No categories at all.
    xbase::Table &list = *open.table("category");
    ASSERT_TRUE(list.goTop().ok());
    // Marks the whole category list as deleted, one record after the other. The chart then has
    // nothing to show and must return its message and title for that case, without failing.
    while (!list.eof()) {
        ASSERT_TRUE(list.markDeleted().ok());
        ASSERT_TRUE(list.skip(1).ok());
    }
    auto none = reports::chartByCategory(open);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->emptyText, "There are no categories setup to chart");
    EXPECT_EQ(none->emptyTitle, "No Categories to Chart");
}

// Own numbering in groupings order: the detail walks the objects by chapter,
// category and subcategory, then by their own numbers; the index follows.
TEST(AppraisalReport, OwnNumbersInGroupingsOrder)
{
    SampleTree tree;
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    xbase::Table &object = *open.table("object");
    std::vector<std::pair<QString, QString>> expected;  // (grouping key + own id, name)
    ASSERT_TRUE(object.goTop().ok());
    int n = 0;
    while (!object.eof()) {
        // Gives the numbers downwards, Z99, Z98 and so on, so that within a group they run against
        // the record order. While they have two digits, comparing them as text gives the same
        // order as comparing the numbers.
        const QString own = QStringLiteral("Z%1").arg(99 - n++);  // own numbers against the automatic order
        ASSERT_TRUE(store::RecordWriter(object).text("id_own", own).replace().ok());
        store::RecordReader r(object);
        QString key;
        // Each part is padded to 60 characters so that chapters are compared with chapters and
        // categories with categories. Joined without padding, "AB" with "C" and "A" with "BC"
        // would give the same key. Upper case makes the comparison ignore letter case.
        for (const char *f : {"chapter", "category", "subcat"})
            key += r.text(f).value().trimmed().toUpper().leftJustified(60, QLatin1Char(' '));
        expected.emplace_back(key + own, r.text("idxentry").value().trimmed());
        ASSERT_TRUE(object.skip(1).ok());
    }
    // Pairs are sorted by their first member, so this is the order of chapter, category,
    // subcategory and own number that the detail must follow.
    std::sort(expected.begin(), expected.end());
    xbase::Table &prefs = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    ASSERT_TRUE(store::RecordWriter(prefs)
                    .logical("use_number", true)
                    .logical("use_sort", false)
                    .logical("use_title", false)
                    .logical("use_toc", false)
                    .logical("use_uspap", false)
                    .logical("use_cov_pg", false)
                    .logical("use_valsum", false)
                    .logical("use_summ", false)
                    .logical("print_com", false)
                    .logical("p_set", false)
                    .logical("p_images", false)
                    .logical("p_addendum", false)
                    .logical("p_index", true)
                    .logical("indx_ord", false)
                    .text("report_f", "Condensed (Table)")
                    .replace()
                    .ok());
    reports::ReportOptions o;
    o.groupingsOrder = true;
    auto r = reports::runAppraisalReport(open, root / "reports", o, ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->problems.isEmpty()) << r->problems.join("; ").toStdString();
    QString detail;
    // Leaves out the last page, which holds the index. The names stand there too, in an order of
    // their own, and would confuse the search for positions in the detail.
    for (int p = 0; p + 1 < int(r->document.pages.size()); ++p) detail += r->document.pageText(p);
    int at = -1;
    for (const auto &[key, name] : expected) {
        // As at must grow with each name, a missing one (-1) fails just like one that is out of
        // place.
        const int next = int(detail.indexOf(name));
        EXPECT_GT(next, at) << name.toStdString();
        at = next;
    }
    // Every object is in the index.
    const QString index = r->document.pageText(int(r->document.pages.size()) - 1);
    for (const auto &[key, name] : expected) EXPECT_TRUE(index.contains(name)) << name.toStdString();
}

// Without images, the category summary lists each category's subcategories with
// a total per category, when the subcategory summary is printed too.
TEST(AppraisalReport, CategorySummaryWithSubcategories)
{
    SampleTree tree;
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    xbase::Table &prefs = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    // The category summary prints its subcategories only when the subcategory summary is switched
    // on too, so both are set, and the other sections are off so that the summary is on the first
    // page.
    ASSERT_TRUE(store::RecordWriter(prefs)
                    .logical("use_title", false)
                    .logical("use_toc", false)
                    .logical("use_uspap", false)
                    .logical("use_cov_pg", false)
                    .logical("use_valsum", false)
                    .logical("use_summ", true)
                    .logical("use_cat", true)
                    .logical("print_sub", true)
                    .logical("use_sub", true)
                    .logical("print_det", false)
                    .logical("print_com", false)
                    .logical("p_set", false)
                    .logical("p_images", false)
                    .logical("p_addendum", false)
                    .logical("p_index", false)
                    .replace()
                    .ok());
    std::map<QString, std::int64_t> byCategory;
    xbase::Table &object = *open.table("object");
    ASSERT_TRUE(object.goTop().ok());
    while (!object.eof()) {
        store::RecordReader r(object);
        // The expected totals are worked out directly from the object records, independent of the
        // report's own adding up.
        byCategory[r.text("category").value().trimmed()] += r.money("value").value().raw();
        ASSERT_TRUE(object.skip(1).ok());
    }
    reports::ReportOptions o;
    o.images = false;
    auto r = reports::runAppraisalReport(open, root / "reports", o, ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->problems.isEmpty()) << r->problems.join("; ").toStdString();
    const QString page = r->document.pageText(0);
    for (const auto &[category, raw] : byCategory) {
        // Objects without a category have no name to look for, so no total is expected under one.
        if (category.isEmpty()) continue;
        const QString total = QLocale(QLocale::English).toString(double(raw) / 10000.0, 'f', 2);
        EXPECT_TRUE(page.contains(QStringLiteral("Total %1\n").arg(category))) << category.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("$%1").arg(total))) << total.toStdString();
    }
}

// Typeset pages: totals, headings and captions stay with what they belong to;
// what a long text pushes down never runs past the foot of the page; the rows
// after a long text keep their spacing.
TEST(ReportEngine, PagesAreTypesetAsABookIs)
{
    QTemporaryDir tmp;
    // Finds the first page with an item whose whole text equals the given one; a part of a longer
    // text doesn't count. Returns -1 when there is none, so callers have to check the result
    // before they use it as an index.
    auto pageOf = [](const reports::Document &doc, const QString &text) {
        for (int p = 0; p < int(doc.pages.size()); ++p)
            for (const auto &it : doc.pages[std::size_t(p)].items)
                if (it.text == text) return p;
        return -1;
    };
    auto itemsOn = [](const reports::Document &doc, int p) { return doc.pages[std::size_t(p)].items; };
    // Letter: 684 points of body between the margins. Rows of 60 points.
    const QString rows = QStringLiteral(
        R"("detail": {"height": 60, "elements": [{"type": "field", "x": 0, "y": 0, "width": 300, "height": 14, "expression": "name"}]})");
    // Each case joins its bands into a layout and names one text that needs company. With atTop
    // the entry starts its own page; otherwise a filler goes in front of it.
    struct Case {
        const char *what;
        int records;
        QString bands;
        const char *alone;  // the text that must not stand alone at the top or foot of its page
        bool atTop;
    } cases[] = {
        // 11 rows fill 660 of 684 points: the 40-point total would open page 2 alone.
        {"a total", 11,
         rows +
             QStringLiteral(
                 R"(, "summary": {"height": 40, "elements": [{"type": "text", "x": 0, "y": 0, "width": 300, "height": 14, "text": "Total"}]})"),
         "Total", true},
        // A group's footer, the same.
        {"a group footer", 11,
         rows +
             QStringLiteral(
                 R"(, "groups": [{"expression": "'all'", "footer": {"height": 40, "elements": [{"type": "text", "x": 0, "y": 0, "width": 300, "height": 14, "text": "Group Total"}]}}])"),
         "Group Total", true},
        // A title that fits at the foot of a page its first row does not.
        {"a heading", 1,
         QStringLiteral(
             R"("detail": {"height": 200, "elements": [{"type": "field", "x": 0, "y": 0, "width": 300, "height": 14, "expression": "name"}]}, "title": {"height": 30, "elements": [{"type": "text", "x": 0, "y": 0, "width": 300, "height": 14, "text": "Heading"}]})"),
         "Heading", false},
    };
    for (const Case &c : cases) {
        auto t = table(tmp, c.records);
        std::vector<reports::ChainEntry> chain;
        if (!c.atTop) {
            // Something before it leaves 100 points on the first page.
            reports::ChainEntry filler{
                layout(QStringLiteral(R"({"detail": {"height": 584, "elements": []}})")),
                t.get(),
                {},
                true,
                false};
            chain.push_back(filler);
        }
        // For the heading case the fourth value is false, which lets the entry go on where the
        // filler stopped instead of starting a new page.
        chain.push_back(
            {layout(QStringLiteral("{") + c.bands + QStringLiteral("}")), t.get(), {}, c.atTop, false});
        auto doc = reports::Runner().run(chain);
        ASSERT_TRUE(doc.ok()) << c.what;
        const int p = pageOf(*doc, QString::fromLatin1(c.alone));
        ASSERT_GE(p, 0) << c.what;
        bool withRow = false;
        // The rows print "Item 1" and so on, so one such item on the same page shows that the text
        // doesn't stand alone. For the totals this means that the last row moves over with them.
        for (const auto &it : itemsOn(*doc, p)) withRow |= it.text.startsWith("Item ");
        EXPECT_TRUE(withRow) << c.what << " stands alone on page " << p + 1;
        // The table has to be closed before its files are removed, and both the data file and its
        // memo file must go, since the next case creates them again under the same names.
        t.reset();
        QFile::remove(tmp.filePath("items.dbf"));
        QFile::remove(tmp.filePath("items.fpt"));
    }

    // A long description pushes a picture and its caption down: both go to the next page together,
    // nothing runs past the foot of a page, and the row after a long text keeps its spacing.
    QString memo;
    for (int i = 0; i < 45; ++i) memo += QStringLiteral("line %1\n").arg(i);
    auto t = table(tmp, 1, memo.trimmed());
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::gray);
    const QString photo = tmp.filePath("photo.png");
    ASSERT_TRUE(img.save(photo));
    // The picture's path is put into the layout as a quoted string, so the expression is a
    // constant and doesn't read the table.
    const auto l = layout(QStringLiteral(R"({
      "detail": {"height": 300, "elements": [
        {"type": "field", "x": 0, "y": 0, "width": 300, "height": 16, "expression": "notes", "stretch": true},
        {"type": "text", "x": 0, "y": 16, "width": 300, "height": 16, "text": "Next row"},
        {"type": "picture", "x": 0, "y": 40, "width": 200, "height": 200, "expression": "'%1'"},
        {"type": "text", "x": 0, "y": 244, "width": 200, "height": 14, "text": "The caption"}]}
    })")
                              .arg(photo));
    std::vector<reports::ChainEntry> chain{{l, t.get(), {}, true, false}};
    auto doc = reports::Runner().run(chain);
    ASSERT_TRUE(doc.ok());
    int picturePage = -1;
    for (int p = 0; p < int(doc->pages.size()); ++p)
        for (const auto &it : itemsOn(*doc, p)) {
            EXPECT_LE(it.rect.bottom(), 792 - 54 + 0.5) << it.text.toStdString() << " on page " << p + 1;
            if (it.kind == reports::PageItem::Kind::Picture) picturePage = p;
        }
    // Index 1 is the second page. The 45 lines use up so much of the first that the 200-point
    // picture no longer fits, and its caption has to go with it.
    EXPECT_EQ(picturePage, 1) << "the picture did not fit below the text";
    EXPECT_EQ(picturePage, pageOf(*doc, "The caption"));
    double lastLineBottom = 0, nextTop = 0, firstLineHeight = 0;
    for (const auto &it : itemsOn(*doc, pageOf(*doc, "Next row"))) {
        if (it.text == "line 44") lastLineBottom = it.rect.bottom();
        if (it.text == "Next row") nextTop = it.rect.top();
    }
    for (const auto &it : itemsOn(*doc, 0))
        if (it.text == "line 0") firstLineHeight = it.rect.height();
    ASSERT_GT(lastLineBottom, 0);
    // In the layout the next row starts 16 points below the top of the field, so a one-line text
    // leaves 16 minus its line height under it: with lines of 12 points, 4. After 45 lines the gap
    // must still be the same, not the sum of what each line leaves.
    EXPECT_NEAR(nextTop - lastLineBottom, 16 - firstLineHeight, 0.5)
        << "the row keeps the room its field leaves";
}

// The bookmarks of a chain: the entry's own, a node where a record's group
// changes, each record under its group at the page and height it starts on.
// Pictures decoded ahead on threads come in the order the pages draw them,
// each as it would be decoded on its own page: whatever the number of threads
// and however few may wait; a missing file is a null picture in its place.
TEST(ReportEngine, PicturesDecodedAheadComeInTheirPagesOrder)
{
    QTemporaryDir tmp;
    std::vector<reports::PictureQueue::Job> jobs;
    for (int i = 0; i < 12; ++i) {
        const QString path = tmp.filePath(QStringLiteral("p%1.jpg").arg(i));
        if (i == 5) {
            jobs.push_back({path, QSizeF(100, 80)});  // never written: missing
            continue;
        }
        // Size and colour differ from picture to picture, so one delivered in another's place is
        // noticed. For i up to 11 the colour values stay between 0 and 255.
        QImage img(400 + 37 * i, 300 + 11 * i, QImage::Format_RGB32);
        img.fill(QColor(20 * i, 255 - 20 * i, 90));
        ASSERT_TRUE(img.save(path, "JPEG"));
        jobs.push_back({path, QSizeF(60 + 10 * i, 50)});
    }
    // Pixels per point at 1200 dots per inch, as a point is 1/72 of an inch.
    const double scale = 1200.0 / 72.0;
    for (const int threads : {0, 1, 4}) {
        // The queue is tried without threads, with one and with four, while the last argument
        // keeps the number of waiting pictures at 2, far fewer than the 12 jobs.
        reports::PictureQueue queue(jobs, scale, threads, 2);
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const QImage got = queue.next();
            // Decoding the same job directly gives the reference. The queue may change when a
            // picture is decoded, but neither its place nor its content.
            const QImage alone = reports::decodedPicture(jobs[i].path, jobs[i].box, scale);
            EXPECT_EQ(got.isNull(), i == 5) << threads << " threads, picture " << i;
            EXPECT_EQ(got.size(), alone.size()) << threads << " threads, picture " << i;
            EXPECT_TRUE(got == alone) << threads << " threads, picture " << i;
        }
        // Once all jobs are taken, a further call returns a null picture instead of waiting. A
        // missing file gives a null picture as well, so a null alone doesn't mark the end.
        EXPECT_TRUE(queue.next().isNull());
    }
    // Left before its pictures are all taken, the queue stops its threads.
    {
        reports::PictureQueue early(jobs, scale, 4, 3);
    }
    // At most 300 per inch of the box, never more than the picture has.
    EXPECT_EQ(reports::decodedPicture(jobs[0].path, QSizeF(72, 72), scale).size(), QSize(300, 225));
    EXPECT_EQ(reports::decodedPicture(jobs[0].path, QSizeF(720, 720), scale).size(), QSize(400, 300));
}

// Five records, two to a page, are sorted into two groups under the entry's own bookmark. The
// outline must have three levels, entry, group and record, each pointing to where its content
// begins.
TEST(ReportEngine, BookmarksFollowTheRecordsToTheirPages)
{
    QTemporaryDir tmp;
    auto t = table(tmp, 5);
    std::vector<reports::ChainEntry> chain{{layout(kTwoPages.arg("Object")), t.get(), {}, true, false}};
    chain[0].bookmark = QStringLiteral("Appraisal Detail");
    // Returns the path of titles for the record being printed, from the outer group down to the
    // record itself. Neighbouring records with the same group title share one node. Records 1 to 3
    // go under Silver, 4 and 5 under Furniture.
    chain[0].recordMarks = [](xbase::Table &r) {
        // A character field is filled up with blanks to its width of 20, so the name is trimmed
        // before it becomes a title.
        const QString name = store::decodeText(r.get("name")->str()).trimmed();
        const bool silver = r.recno() <= 3;
        return QStringList{silver ? QStringLiteral("Silver") : QStringLiteral("Furniture"), name};
    };
    auto doc = reports::Runner().runTwoPass(chain);
    ASSERT_TRUE(doc.ok());
    ASSERT_EQ(doc->pages.size(), 3u);
    ASSERT_EQ(doc->outline.size(), 1u);
    const reports::Bookmark &detail = doc->outline[0];
    EXPECT_EQ(detail.title, QStringLiteral("Appraisal Detail"));
    ASSERT_EQ(detail.children.size(), 2u);
    const reports::Bookmark &silver = detail.children[0], &furniture = detail.children[1];
    EXPECT_EQ(silver.title, QStringLiteral("Silver"));
    EXPECT_EQ(furniture.title, QStringLiteral("Furniture"));
    ASSERT_EQ(silver.children.size(), 3u);
    ASSERT_EQ(furniture.children.size(), 2u);
    // Two records to a page: the third starts the second page at its top margin.
    const std::vector<std::pair<int, double>> where = {{0, 54}, {0, 354}, {1, 54}, {1, 354}, {2, 54}};
    // Positions are measured from the top of the page: the first record starts at the margin of
    // 54, the second 300 points lower at 354. The page is an index from 0, unlike the printed page
    // number.
    for (int i = 0; i < 5; ++i) {
        const reports::Bookmark &b =
            i < 3 ? silver.children[std::size_t(i)] : furniture.children[std::size_t(i - 3)];
        EXPECT_EQ(b.title, QStringLiteral("Item %1").arg(i + 1));
        EXPECT_EQ(b.page, where[std::size_t(i)].first) << i;
        EXPECT_NEAR(b.y, where[std::size_t(i)].second, 0.5) << i;
    }
    // A group has the page of its first record. That is Item 4, the second record on the page with
    // index 1, although the group goes on to the next page.
    EXPECT_EQ(furniture.page, 1);
    EXPECT_EQ(doc->entryPages, std::vector<int>{0});
}

// The document a word processor edits: running headers and footers left out,
// a wrapped text one paragraph again, the text's own line breaks kept, side by
// side columns a table, the bookmarks' sections headings.
TEST(ReportEngine, TheFlowingDocumentReadsThePagesBack)
{
    QTemporaryDir tmp;
    QString memo = QStringLiteral("First paragraph ");
    // The paragraph is far wider than its 200-point column, so it is broken into several lines on
    // the page. Reading it back must tell these breaks from the one line break that belongs to the
    // text.
    for (int i = 0; i < 40; ++i) memo += QStringLiteral("word%1 ").arg(i);
    memo += QStringLiteral("end.\nSecond paragraph.");
    auto t = table(tmp, 3, memo);
    // The name and the amount stand at the same height, 200 points apart, and the notes run below
    // them. Header and footer are present so that their removal from the flowing text can be
    // checked.
    const auto l = layout(QString::fromUtf8(R"json({
      "pageHeader": {"height": 30, "elements": [{"type": "text", "x": 0, "y": 0, "width": 300, "height": 14, "text": "Running Header"}]},
      "pageFooter": {"height": 20, "elements": [{"type": "field", "x": 0, "y": 0, "width": 300, "height": 14,
         "expression": "'Page ' + LTRIM(STR(?_pageno))"}]},
      "detail": {"height": 300, "elements": [
        {"type": "field", "x": 0, "y": 0, "width": 150, "height": 14, "expression": "name"},
        {"type": "text", "x": 200, "y": 0, "width": 100, "height": 14, "text": "$1,000.00", "align": "right"},
        {"type": "field", "x": 0, "y": 20, "width": 200, "height": 14, "expression": "notes", "stretch": true}]}
    })json"));
    std::vector<reports::ChainEntry> chain{{l, t.get(), {}, true, false}};
    chain[0].bookmark = QStringLiteral("Appraisal Detail");
    auto doc = reports::Runner().runTwoPass(chain);
    ASSERT_TRUE(doc.ok());
    ASSERT_GE(doc->pages.size(), 2u);
    QTextDocument flow;
    reports::flowDocument(*doc, flow);
    const QString text = flow.toPlainText();
    EXPECT_FALSE(text.contains(QStringLiteral("Running Header")));
    EXPECT_FALSE(text.contains(QStringLiteral("Page 1")));
    EXPECT_EQ(text.count(QStringLiteral("First paragraph word0 word1")), 3) << text.toStdString();
    // The wrapped lines are joined with single blanks right to the end of the paragraph, while the
    // memo's own line break stays where it was.
    EXPECT_TRUE(text.contains(QStringLiteral("word39 end.\nSecond paragraph.")));
    // The heading doesn't stand on the printed pages: it comes from the bookmark of the chain
    // entry and opens the document at the first level.
    EXPECT_EQ(flow.begin().text(), QStringLiteral("Appraisal Detail"));
    EXPECT_EQ(flow.begin().blockFormat().headingLevel(), 1);
    // A caption and its value side by side: one paragraph, the value after a tab.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("Item \\d\t\\$1,000\\.00"))), 3)
        << text.toStdString();
    // A table would appear as a child frame of the root frame. There must be none, since one
    // caption with its value is written as a line with a tab and not as columns.
    EXPECT_TRUE(flow.rootFrame()->childFrames().isEmpty());
}
