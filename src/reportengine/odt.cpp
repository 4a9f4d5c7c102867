/*
 * Turns the finished pages of a report back into flowing text and saves it as an OpenDocument
 * file. writeOdt lets flowDocument fill a QTextDocument by way of Flow, which walks the pages in
 * order and regroups the placed items into headings, paragraphs, caption-and-value pairs and
 * tables. Qt then writes a .part file, replaceEntry runs finishContent over its content.xml, and a
 * rename puts it in place. Flow and finishContent are tied by the contents marker and by the
 * headings' block formats, so a change to one side has to be matched on the other.
 */
#include "reportengine/odt.h"

#include <zip.h>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace reports {

namespace {

// Flow writes this as a paragraph of its own and finishContent looks for it in the XML; the
// invisible separators at both ends make a match with report text unlikely.
constexpr auto kContentsMarker = "\u2063curavel-table-of-contents\u2063";

struct Heading {
    QString title;
    int level;  // 1: a section
    double y;
};

// The headings each page starts, from the bookmark tree, in order: the
// sections and the groups under them; an object (a leaf under a section)
// keeps the heading the report prints for it.
void collectHeadings(const std::vector<Bookmark> &marks, int level, std::map<int, std::vector<Heading>> &out)
{
    for (const Bookmark &m : marks) {
        // Leaves below the first level get no heading, while a section without children still
        // does. A section's y is -1, which puts it ahead of the page's items, and levels stop at
        // 6.
        if (level > 1 && m.children.empty()) continue;
        out[m.page].push_back({m.title, level, level == 1 ? -1.0 : m.y});
        collectHeadings(m.children, std::min(level + 1, 6), out);
    }
}

QTextCharFormat charFormatOf(const QFont &f)
{
    QTextCharFormat c;
    c.setFontFamilies({f.family()});
    if (f.pointSizeF() > 0) c.setFontPointSize(f.pointSizeF());
    c.setFontWeight(f.bold() ? QFont::Bold : QFont::Normal);
    c.setFontItalic(f.italic());
    return c;
}

// Writes one document, once, at cursor_. What can still be continued is held in table_, in pair_
// while inPair_ is set, and in lastText_; text that does not belong to an open table must go
// through endTable first, since the cursor may stand inside it. The state keeps pointers to the
// document's page items, so these must not move during the run.
class Flow {
public:
    Flow(const Document &doc, QTextDocument &out) : doc_(doc), out_(out), cursor_(&out) {}

    void run()
    {
        std::map<int, std::vector<Heading>> headings;
        collectHeadings(doc_.outline, 1, headings);
        // The report's own contents pages give way to one the word processor keeps.
        std::set<int> contentsPages;
        for (std::size_t i = 0; i < doc_.outline.size(); ++i)
            if (doc_.outline[i].title == QLatin1String("Table of Contents")) {
                // The contents run from their bookmark's page up to the next bookmark's, one page
                // at least: from page 1 with the next section on page 3, pages 1 and 2 are taken.
                // Headings on those pages are still written, the printed lines are not.
                const int end =
                    i + 1 < doc_.outline.size() ? doc_.outline[i + 1].page : doc_.outline[i].page + 1;
                for (int p = doc_.outline[i].page; p < std::max(end, doc_.outline[i].page + 1); ++p)
                    contentsPages.insert(p);
            }
        for (std::size_t p = 0; p < doc_.pages.size(); ++p) {
            page_ = p;
            std::vector<Heading> starts = headings[int(p)];
            if (contentsPages.count(int(p))) {
                for (const Heading &h : starts) heading(h);
                if (!contentsWritten_) {
                    paragraph(QString::fromUtf8(kContentsMarker), QTextCharFormat());
                    contentsWritten_ = true;
                }
                continue;
            }
            std::vector<const PageItem *> items;
            for (std::size_t i = 0; i < doc_.pages[p].items.size(); ++i) {
                const PageItem &it = doc_.pages[p].items[i];
                // The running header and footer stay with the pages.
                if (it.running || it.kind == PageItem::Kind::Line || it.kind == PageItem::Kind::Box) continue;
                items.push_back(&it);
            }
            std::stable_sort(items.begin(), items.end(), [](const PageItem *a, const PageItem *b) {
                if (std::abs(a->rect.top() - b->rect.top()) > 2) return a->rect.top() < b->rect.top();
                return a->rect.left() < b->rect.left();
            });
            std::size_t next = 0;
            auto headingsUpTo = [&](double y) {
                while (next < starts.size() && starts[next].y <= y + 0.5) heading(starts[next++]);
            };
            // Rows: the items that stand side by side.
            for (std::size_t i = 0; i < items.size();) {
                // Compared with the row's first item, not the one before, so small steps cannot
                // add up: tops at 100, 101.5 and 103 make two rows.
                std::size_t j = i + 1;
                while (j < items.size() && std::abs(items[j]->rect.top() - items[i]->rect.top()) <= 2) ++j;
                // Headings come before the row at their height, because heading() notes their text
                // and row() then drops the printed copy of it.
                headingsUpTo(items[i]->rect.top());
                row(std::vector<const PageItem *>(items.begin() + std::ptrdiff_t(i),
                                                  items.begin() + std::ptrdiff_t(j)));
                i = j;
            }
            headingsUpTo(1e9);
        }
        endTable();
    }

private:
    void heading(const Heading &h)
    {
        endTable();
        lastText_ = nullptr;
        QTextBlockFormat b;
        b.setHeadingLevel(h.level);
        b.setTopMargin(h.level == 1 ? 0 : 10);
        b.setBottomMargin(6);
        // Each section starts a page, except at the very start of the document, where the break
        // would leave an empty first page.
        if (h.level == 1 && !out_.isEmpty()) b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCharFormat c;
        c.setFontWeight(QFont::Bold);
        c.setFontPointSize(h.level == 1 ? 16 : h.level == 2 ? 13 : 11.5);
        newBlock(b, c);
        cursor_.insertText(h.title, c);
        // Kept for the whole run, with runs of spaces made one, so a title printed again on a
        // continued page is dropped too.
        headingTexts_.insert(h.title.simplified());
    }

    void newBlock(const QTextBlockFormat &b, const QTextCharFormat &c)
    {
        // A QTextDocument begins with one empty block; the first call formats that one, since
        // inserting another would leave an empty paragraph on top.
        if (first_) {
            cursor_.setBlockFormat(b);
            cursor_.setBlockCharFormat(c);
            first_ = false;
        } else {
            cursor_.insertBlock(b, c);
        }
    }

    void paragraph(const QString &text, const QTextCharFormat &c, double indent = 0)
    {
        endTable();
        QTextBlockFormat b;
        b.setLeftMargin(indent);
        b.setBottomMargin(2);
        newBlock(b, c);
        cursor_.insertText(text, c);
    }

    // Closes an open pair as well, with or without a table. The cursor moves to the block after
    // the table, or what follows would land in the last cell; the columns are cleared so that
    // columnOf finds none. lastText_ is left to the callers.
    void endTable()
    {
        inPair_ = false;
        if (!table_) return;
        cursor_ = table_->lastCursorPosition();
        cursor_.movePosition(QTextCursor::NextBlock);
        table_ = nullptr;
        columns_.clear();
        inColumn_.clear();
    }

    void picture(const PageItem &it)
    {
        endTable();
        lastText_ = nullptr;
        QImageReader r(it.text);
        r.setAutoTransform(true);
        const QSize full = r.size();
        // Printed size kept, at most the text's width; enough pixels for print, no more.
        const QSizeF shown = QSizeF(full).scaled(it.rect.size(), Qt::KeepAspectRatio);
        // Shrinks, never enlarges: 3000 by 2000 pixels becomes 1200 by 800, while 400 by 300
        // stays. The size is set before read, which then delivers the small image.
        const QSize pixels = full.scaled(QSize(1200, 1200), Qt::KeepAspectRatio).boundedTo(full);
        if (pixels.isValid()) r.setScaledSize(pixels);
        const QImage img = r.read();
        if (img.isNull()) return;
        const QUrl name(QStringLiteral("picture%1.png").arg(++pictures_));
        out_.addResource(QTextDocument::ImageResource, name, img);
        QTextBlockFormat b;
        b.setAlignment(Qt::AlignHCenter);
        newBlock(b, QTextCharFormat());
        QTextImageFormat f;
        f.setName(name.toString());
        // From points to the 96 per inch of Qt's image sizes, at most 450 points wide with the
        // height cut in proportion: 500 by 250 points becomes 450 by 225, so 600 by 300.
        f.setWidth(std::min(shown.width(), 450.0) * 96.0 / 72.0);
        f.setHeight(std::min(shown.width(), 450.0) / std::max(1.0, shown.width()) * shown.height() * 96.0 /
                    72.0);
        cursor_.insertImage(f);
    }

    void richText(const PageItem &it)
    {
        // Items can share one rich-text document, as when it runs over several pages; it is
        // inserted whole at the first of them and skipped at the others.
        if (!it.richText || richDone_.count(it.richText.get())) return;
        richDone_.insert(it.richText.get());
        endTable();
        lastText_ = nullptr;
        newBlock(QTextBlockFormat(), QTextCharFormat());
        cursor_.insertFragment(QTextDocumentFragment(it.richText.get()));
    }

    // Whether a line goes on from the one before it: the same wrapped field
    // (same left edge and face) right below it, or at the top of the next page.
    bool follows(const PageItem *prev, std::size_t prevPage, const PageItem &it) const
    {
        if (!prev || std::abs(prev->rect.left() - it.rect.left()) >= 1 || !(prev->font == it.font))
            return false;
        // After a line from 100 to 112, one at 113 goes on and one at 115 does not. endsParagraph
        // is not looked at here, so callers that care test it themselves.
        if (prevPage == page_)
            return it.rect.top() > prev->rect.top() && it.rect.top() - prev->rect.bottom() < 2;
        // On the next page any height will do, provided the paragraph had not ended.
        return prevPage + 1 == page_ && !prev->endsParagraph;
    }

    // Pictures and rich texts are written at once, texts that repeat a heading are dropped, and
    // the number of texts left decides: one continues the open pair, table cell or paragraph or
    // starts a paragraph, two make a pair unless they fit the open table, more make a table row.
    void row(const std::vector<const PageItem *> &items)
    {
        std::vector<const PageItem *> texts;
        for (const PageItem *it : items) {
            if (it->kind == PageItem::Kind::Picture)
                picture(*it);
            else if (it->kind == PageItem::Kind::RichText)
                richText(*it);
            else if (!it->text.trimmed().isEmpty() && !headingTexts_.count(it->text.simplified()))
                texts.push_back(it);
        }
        if (texts.empty()) return;
        if (texts.size() == 1) {
            const PageItem &it = *texts.front();
            if (inPair_) {
                // A wrapped value goes on under its label's value.
                if (std::abs(it.rect.left() - pair_.valueLeft) < 1 && follows(pair_.value, pair_.page, it)) {
                    cursor_.insertText(
                        pair_.value->endsParagraph ? QString(QChar::LineSeparator) : QStringLiteral(" "),
                        charFormatOf(it.font));
                    cursor_.insertText(it.text.trimmed(), charFormatOf(it.font));
                    pair_.value = &it;
                    pair_.page = page_;
                    return;
                }
                inPair_ = false;
            }
            if (table_) {
                // A wrapped line under one of the columns goes on in its cell.
                const int col = columnOf(it.rect.left(), true);
                // A column left empty in the last row has a null item here, for which follows
                // answers false.
                if (col >= 0 &&
                    follows(inColumn_[std::size_t(col)].first, inColumn_[std::size_t(col)].second, it)) {
                    QTextCursor c = table_->cellAt(table_->rows() - 1, col).lastCursorPosition();
                    if (inColumn_[std::size_t(col)].first->endsParagraph)
                        c.insertBlock();
                    else
                        c.insertText(QStringLiteral(" "));
                    c.insertText(it.text.trimmed(), charFormatOf(it.font));
                    inColumn_[std::size_t(col)] = {&it, page_};
                    return;
                }
                endTable();
                lastText_ = nullptr;
            }
            if (follows(lastText_, lastTextPage_, it) && !lastText_->endsParagraph) {
                cursor_.insertText(QStringLiteral(" ") + it.text.trimmed(), charFormatOf(it.font));
            } else {
                paragraph(it.text.trimmed(), charFormatOf(it.font),
                          std::max(0.0, it.rect.left() - leftEdge()));
            }
            lastText_ = &it;
            lastTextPage_ = page_;
            return;
        }
        // Side by side: a table row, the columns where the first row put them.
        bool sameColumns = table_ && texts.size() <= columns_.size();
        // The open table is kept if there are no more texts than columns and each starts within 3
        // points of one. A row of two texts in a three-column table may so leave a cell empty.
        for (const PageItem *it : texts) sameColumns = sameColumns && columnOf(it->rect.left(), true) >= 0;
        // A caption and its value: one paragraph, the value at a hanging indent
        // (word processors keep thousands of those; thousands of tables they do not).
        if (texts.size() == 2 && !sameColumns) {
            pairParagraph(*texts[0], *texts[1]);
            return;
        }
        if (table_ && !sameColumns) endTable();
        lastText_ = nullptr;
        if (!table_) {
            for (const PageItem *it : texts) columns_.push_back(it->rect.left());
            inColumn_.assign(columns_.size(), {nullptr, 0});
            if (first_) newBlock(QTextBlockFormat(), QTextCharFormat());
            QTextTableFormat f;
            f.setBorder(0);
            f.setCellPadding(2);
            f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            table_ = cursor_.insertTable(1, int(columns_.size()), f);
        } else {
            table_->appendRows(1);
            inColumn_.assign(columns_.size(), {nullptr, 0});
        }
        const int r = table_->rows() - 1;
        for (const PageItem *it : texts) {
            const int col = std::max(0, columnOf(it->rect.left(), false));
            QTextTableCell cell = table_->cellAt(r, col);
            QTextCursor c = cell.lastCursorPosition();
            QTextBlockFormat b = c.blockFormat();
            b.setAlignment(it->align & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft);
            c.setBlockFormat(b);
            if (!cell.firstCursorPosition().block().text().isEmpty()) c.insertText(QStringLiteral(" "));
            c.insertText(it->text.trimmed(), charFormatOf(it->font));
            inColumn_[std::size_t(col)] = {it, page_};
        }
    }

    void pairParagraph(const PageItem &label, const PageItem &value)
    {
        endTable();
        lastText_ = nullptr;
        QTextBlockFormat b;
        const double valueAt = std::max(0.0, value.rect.left() - leftEdge());
        const double labelAt = std::max(0.0, label.rect.left() - leftEdge());
        // A hanging indent: with the caption at 72 and the value at 200, the margin is 146 and the
        // first line starts at 146 - 128 = 18. The tab stop at 0 is the margin, so the value and
        // its wrapped lines start there.
        b.setLeftMargin(valueAt);
        b.setTextIndent(labelAt - valueAt);
        b.setBottomMargin(2);
        b.setTabPositions({QTextOption::Tab(0, QTextOption::LeftTab)});
        newBlock(b, charFormatOf(label.font));
        cursor_.insertText(label.text.trimmed(), charFormatOf(label.font));
        cursor_.insertText(QStringLiteral("\t"), charFormatOf(label.font));
        cursor_.insertText(value.text.trimmed(), charFormatOf(value.font));
        pair_ = {value.rect.left(), &value, page_};
        inPair_ = true;
    }

    // The column an item's left edge falls in (exactly, or the last one left of it).
    int columnOf(double left, bool exact) const
    {
        int best = -1;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            // With columns at 54, 200 and 350, an edge at 202 is column 1 either way; 260 is
            // column 1 when inexact and -1 when exact.
            if (std::abs(columns_[i] - left) < 3) return int(i);
            if (!exact && columns_[i] <= left + 3) best = int(i);
        }
        return best;
    }

    double leftEdge() const { return 54; }

    const Document &doc_;
    QTextDocument &out_;
    QTextCursor cursor_;
    bool first_ = true;
    bool contentsWritten_ = false;
    QTextTable *table_ = nullptr;
    std::vector<double> columns_;
    std::vector<std::pair<const PageItem *, std::size_t>> inColumn_;  // each column's last line and its page
    // Headings, pictures, rich texts, pairs and tables reset this, so that a later line is not
    // joined to a paragraph that lies before them.
    const PageItem *lastText_ = nullptr;
    std::size_t lastTextPage_ = 0;
    // The caption-and-value paragraph being written: where its value stands, its last line.
    struct Pair {
        double valueLeft = 0;
        const PageItem *value = nullptr;
        std::size_t page = 0;
    } pair_;
    bool inPair_ = false;
    std::size_t page_ = 0;
    std::set<QString> headingTexts_;
    std::set<const QTextDocument *> richDone_;
    int pictures_ = 0;
};

// Qt writes headings as plain paragraphs and knows no table of contents: both
// put into the text as a word processor keeps them.
QByteArray finishContent(QByteArray xml, const std::map<int, int> &headingStyles,
                         const std::vector<std::pair<QString, int>> &headings)
{
    QString s = QString::fromUtf8(xml);
    for (const auto &[style, level] : headingStyles) {
        // Qt names a paragraph style p plus the block format's number, and the match needs exactly
        // the tag its writer produces.
        const QString open = QStringLiteral("<text:p text:style-name=\"p%1\">").arg(style);
        const QString h = QStringLiteral("<text:h text:style-name=\"p%1\" text:outline-level=\"%2\">")
                              .arg(style)
                              .arg(level);
        for (qsizetype at = s.indexOf(open); at >= 0; at = s.indexOf(open, at)) {
            const qsizetype end = s.indexOf(QLatin1String("</text:p>"), at);
            if (end < 0) break;
            // The closing tag is changed first: the new opening tag is longer and would shift end.
            // 9 is the length of the closing paragraph tag.
            s.replace(end, 9, QStringLiteral("</text:h>"));
            s.replace(at, open.size(), h);
            at += h.size();
        }
    }
    const QString marker = QString::fromUtf8(kContentsMarker);
    const qsizetype m = s.indexOf(marker);
    if (m >= 0) {
        // The paragraph around the marker is the last one opened before it and the first closed
        // after it; the whole of it gives way to the table of contents.
        const qsizetype start = s.lastIndexOf(QLatin1String("<text:p "), m);
        const qsizetype end = s.indexOf(QLatin1String("</text:p>"), m);
        if (start >= 0 && end >= 0) {
            QString toc = QStringLiteral(
                "<text:table-of-content text:name=\"Table of Contents1\" text:protected=\"true\">"
                "<text:table-of-content-source text:outline-level=\"2\">"
                "<text:index-title-template>Table of Contents</text:index-title-template>");
            for (int level = 1; level <= 2; ++level)
                toc += QStringLiteral(
                           "<text:table-of-content-entry-template text:outline-level=\"%1\">"
                           "<text:index-entry-link-start/><text:index-entry-chapter/>"
                           "<text:index-entry-text/><text:index-entry-tab-stop style:type=\"right\" "
                           "style:leader-char=\".\"/><text:index-entry-page-number/>"
                           "<text:index-entry-link-end/></text:table-of-content-entry-template>")
                           .arg(level);
            toc += QStringLiteral(
                "</text:table-of-content-source><text:index-body>"
                "<text:index-title text:name=\"Table of Contents1_Head\">"
                "<text:p>Table of Contents</text:p></text:index-title>");
            // These lines are what shows until the word processor rebuilds the index from the
            // source part above. They carry no page numbers, and titles are escaped because they
            // go into XML.
            for (const auto &[title, level] : headings)
                if (level <= 2)
                    toc += QStringLiteral("<text:p>%1%2</text:p>")
                               .arg(level > 1 ? QStringLiteral("<text:s text:c=\"4\"/>") : QString(),
                                    title.toHtmlEscaped());
            toc += QStringLiteral("</text:index-body></text:table-of-content>");
            s.replace(start, end + 9 - start, toc);
        }
    }
    return s.toUtf8();
}

// Reads the entry whole, puts it through edit and stores the result under the same index. On a
// failure the archive is discarded, so the file keeps its old content.
xbase::Status replaceEntry(const std::filesystem::path &file, const char *name,
                           const std::function<QByteArray(QByteArray)> &edit)
{
    int code = 0;
    zip_t *z = zip_open(file.c_str(), 0, &code);
    if (!z) return xbase::Error{xbase::Err::WriteFailed, "The document cannot be finished: " + file.string()};
    zip_stat_t st;
    zip_file_t *f = zip_stat(z, name, 0, &st) == 0 ? zip_fopen(z, name, 0) : nullptr;
    if (!f) {
        zip_discard(z);
        return xbase::Error{xbase::Err::WriteFailed, "The document cannot be finished: " + file.string()};
    }
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (n != zip_int64_t(st.size)) {
        zip_discard(z);
        return xbase::Error{xbase::Err::ReadFailed, "The document cannot be finished: " + file.string()};
    }
    const QByteArray edited = edit(data);
    // libzip keeps the buffer until the archive is closed.
    auto *kept = new QByteArray(edited);
    zip_source_t *src = zip_source_buffer(z, kept->constData(), zip_uint64_t(kept->size()), 0);
    bool ok = src && zip_file_replace(z, zip_uint64_t(zip_name_locate(z, name, 0)), src, 0) == 0;
    // Once zip_file_replace succeeds the archive owns the source; it is freed here just when that
    // call failed.
    if (!ok && src) zip_source_free(src);
    ok = ok && zip_close(z) == 0;
    // A failed zip_close leaves the archive open, so it still has to be discarded; the buffer is
    // deleted after that.
    if (!ok) zip_discard(z);
    delete kept;
    if (!ok)
        return xbase::Error{xbase::Err::WriteFailed, "The document cannot be finished: " + file.string()};
    return {};
}

}  // namespace

void flowDocument(const Document &doc, QTextDocument &out)
{
    QFont base(QStringLiteral("Times New Roman"));
    base.setPointSizeF(10);
    out.setDefaultFont(base);
    Flow(doc, out).run();
}

xbase::Status writeOdt(const Document &doc, const std::filesystem::path &file, const PdfInfo &info)
{
    QTextDocument text;
    text.setMetaInformation(QTextDocument::DocumentTitle, info.title);
    flowDocument(doc, text);
    std::map<int, int> headingStyles;
    std::vector<std::pair<QString, int>> headings;
    // Done after the text is complete: the format numbers key the heading styles in the XML, and
    // the titles, in reading order, fill the contents.
    for (QTextBlock b = text.begin(); b.isValid(); b = b.next())
        if (const int level = b.blockFormat().headingLevel(); level > 0) {
            headingStyles[b.blockFormatIndex()] = level;
            headings.emplace_back(b.text(), level);
        }
    // In the target's folder, so the rename stays within one file system and an older file remains
    // until the new one is finished.
    std::filesystem::path part = file;
    part += ".part";
    std::error_code ec;
    std::filesystem::remove(part, ec);
    // The format is named because the .part ending tells Qt nothing.
    QTextDocumentWriter w(QString::fromStdString(part.string()), "ODF");
    if (!w.write(&text)) {
        std::filesystem::remove(part, ec);
        return xbase::Error{xbase::Err::WriteFailed, "The document cannot be written: " + file.string()};
    }
    if (auto st = replaceEntry(
            part, "content.xml",
            [&](QByteArray xml) { return finishContent(std::move(xml), headingStyles, headings); });
        !st) {
        std::filesystem::remove(part, ec);
        return st;
    }
    std::filesystem::rename(part, file, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return xbase::Error{xbase::Err::WriteFailed, "The document cannot be written: " + file.string()};
    }
    return {};
}

}  // namespace reports
