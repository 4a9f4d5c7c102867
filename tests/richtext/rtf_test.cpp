/*
 * Checks the RTF reader and writer by comparing the QTextDocument they produce with expected text,
 * formats and pictures. Some cases feed hand-written RTF to readRtf, others send a document
 * through writeRtf and read it back, and one merges values into the written source in between. The
 * last cases cover input that is refused, finding RTF inside other bytes, and the default font.
 * The helpers locate a passage by its text, so a probe string must first occur where the check is
 * meant to look.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include "merge/mergecodes.h"
#include "richtext/rtf.h"

namespace {

// A cursor reports the format of the character before it, hence the step to at + 1: text found at
// 13 is read from position 14, which gives the format of its first character. If the text is
// missing, indexOf gives -1 and the cursor lands at 0, so the result says nothing about that text.
QTextCharFormat formatAt(const QTextDocument &doc, const QString &text)
{
    const int at = int(doc.toPlainText().indexOf(text));
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(at + 1);
    return c.charFormat();
}

// Missing text gives position -1, for which findBlock returns an invalid block with a default
// format. A check that expects a non-default value then fails instead of crashing.
QTextBlockFormat blockOf(const QTextDocument &doc, const QString &text)
{
    return doc.findBlock(int(doc.toPlainText().indexOf(text))).blockFormat();
}

// Counts image fragments rather than characters. Neighbouring images with an identical format
// share one fragment and would count once.
int imageCount(const QTextDocument &doc)
{
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) ++n;
    return n;
}

}  // namespace

// A word processor's RTF: code page escapes, \u with fallbacks, font and
// colour tables, ignorable groups, a picture and a page break.
TEST(Rtf, ReadsWhatWordProcessorsWrite)
{
    QImage px(4, 2, QImage::Format_RGB32);
    px.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    px.save(&buf, "PNG");
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss "
        "Arial;}}\r\n"
        "{\\colortbl ;\\red0\\green0\\blue255;}\r\n{\\*\\generator Some Writer 1.0;}{\\info{\\title Secret}}"
        "{\\stylesheet{\\s0 Normal;}}\\viewkind4\\uc1\r\n"
        "\\pard\\qc\\sb240\\f1\\fs40\\b Appraisal of \\cf1 Fine Art\\cf0\\b0\\par\r\n"
        "\\pard\\li720\\fs24\\i Caf\\'e9 \\u8211\\'96 na\\u239?ve \\{braces\\}\\i0\\line second line\\par\r\n"
        "{\\*\\shppict{\\pict\\pngblip\\picw4\\pich2\\picwgoal1440\\pichgoal720 " +
        png.toHex() +
        "}}{\\nonshppict{\\pict\\wmetafile8 0102}}\\par\r\n"
        "{\\*\\unknowndest hidden stuff}Prepared for \\ul <firstname>\\ulnone\\page Next page\\par}";
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(rtf, doc).ok());
    const QString text = doc.toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Appraisal of Fine Art\n"))) << text.toStdString();
    EXPECT_TRUE(doc.toRawText().contains(QString::fromUtf8("Café – naïve {braces}\u2028second line")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Secret")));
    EXPECT_FALSE(text.contains(QStringLiteral("hidden stuff")));
    EXPECT_FALSE(text.contains(QStringLiteral("Some Writer")));
    EXPECT_TRUE(text.contains(QStringLiteral("Prepared for <firstname>")));

    // The mask removes the vertical alignment bits, which would otherwise make the comparison
    // fail.
    EXPECT_EQ(blockOf(doc, QStringLiteral("Appraisal")).alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // RTF measures spacing in twentieths of a point, so \sb240 is 240 / 20 = 12 points, and \li720
    // below is 36.
    EXPECT_DOUBLE_EQ(blockOf(doc, QStringLiteral("Appraisal")).topMargin(), 12.0);
    EXPECT_DOUBLE_EQ(blockOf(doc, QStringLiteral("Caf")).leftMargin(), 36.0);
    const QTextCharFormat title = formatAt(doc, QStringLiteral("Appraisal"));
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
    // \fs counts half points: \fs40 is 20 points.
    EXPECT_DOUBLE_EQ(title.fontPointSize(), 20.0);
    EXPECT_EQ(title.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    // The colour table opens with an empty entry, index 0, which stands for the default colour.
    // That makes blue index 1, the one \cf1 selects.
    EXPECT_EQ(formatAt(doc, QStringLiteral("Fine Art")).foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(formatAt(doc, QStringLiteral("naïve")).fontItalic());
    EXPECT_FALSE(formatAt(doc, QStringLiteral("second")).fontWeight() == QFont::Bold);
    EXPECT_TRUE(formatAt(doc, QStringLiteral("firstname")).fontUnderline());
    // \page comes in the middle of a paragraph, so the text after it has to start a block of its
    // own to carry the break.
    EXPECT_TRUE(blockOf(doc, QStringLiteral("Next page")).pageBreakPolicy() &
                QTextFormat::PageBreak_AlwaysBefore);
    // Only the PNG: the metafile fallback is skipped.
    EXPECT_EQ(imageCount(doc), 1);
}

// What our editor writes reads back the same: text, formats, pictures, page breaks.
TEST(Rtf, OwnDocumentsRoundTrip)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextBlockFormat centered;
    centered.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centered);
    QTextCharFormat big;
    big.setFontFamilies({QStringLiteral("Liberation Serif")});
    big.setFontPointSize(24);
    big.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("Insurance Appraisal"), big);
    QTextBlockFormat indented;
    indented.setLeftMargin(18);
    indented.setBottomMargin(6);
    c.insertBlock(indented);
    QTextCharFormat colored;
    colored.setFontPointSize(11);
    colored.setForeground(QColor(128, 0, 0));
    colored.setFontItalic(true);
    // Mixes characters that are RTF syntax (braces and backslash) with a tab, Latin-1 letters and
    // characters outside Latin-1, so each kind of escaping is exercised.
    c.insertText(QString::fromUtf8("O'Neil {Jr} \\ Zoë – 東京\tend"), colored);
    QImage px(8, 8, QImage::Format_ARGB32);
    px.fill(Qt::blue);
    // The image format refers to its pixels by name, so this resource must be registered under the
    // same name, "logo", for the writer to find them.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), px);
    QTextImageFormat img;
    img.setName(QStringLiteral("logo"));
    img.setWidth(72);
    img.setHeight(72);
    QTextBlockFormat breakBefore;
    breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.insertBlock(breakBefore);
    c.insertImage(img);

    const QByteArray rtf = richtext::writeRtf(doc);
    for (char ch : rtf) ASSERT_LT(static_cast<unsigned char>(ch), 0x80);  // 7-bit only
    QTextDocument back;
    ASSERT_TRUE(richtext::readRtf(rtf, back).ok());
    // The picture's placeholder character becomes # on both sides, so its place in the text is
    // compared too.
    EXPECT_EQ(back.toPlainText().replace(QChar::ObjectReplacementCharacter, QLatin1Char('#')),
              doc.toPlainText().replace(QChar::ObjectReplacementCharacter, QLatin1Char('#')));
    EXPECT_EQ(blockOf(back, QStringLiteral("Insurance")).alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(blockOf(back, QStringLiteral("Neil")).leftMargin(), 18.0);
    EXPECT_DOUBLE_EQ(blockOf(back, QStringLiteral("Neil")).bottomMargin(), 6.0);
    const QTextCharFormat t = formatAt(back, QStringLiteral("Insurance"));
    EXPECT_EQ(t.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
    EXPECT_DOUBLE_EQ(t.fontPointSize(), 24.0);
    EXPECT_EQ(t.fontWeight(), QFont::Bold);
    const QTextCharFormat n = formatAt(back, QStringLiteral("Neil"));
    EXPECT_TRUE(n.fontItalic());
    EXPECT_EQ(n.foreground().color(), QColor(128, 0, 0));
    EXPECT_EQ(imageCount(back), 1);
    QTextBlock last = back.lastBlock();
    EXPECT_TRUE(last.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    const QTextImageFormat backImg = last.begin().fragment().charFormat().toImageFormat();
    EXPECT_DOUBLE_EQ(backImg.width(), 72.0);
    // The pixels are looked up by the name the reader chose, which need not be "logo".
    EXPECT_FALSE(back.resource(QTextDocument::ImageResource, QUrl(backImg.name())).value<QImage>().isNull());
}

// Merge values go into the RTF source escaped: the client's name prints intact
// and the document stays valid.
TEST(Rtf, MergedValuesAreEscaped)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("Prepared for <firstname> <lastname>"));
    const QByteArray source = richtext::writeRtf(doc);
    merge::Values v;
    v.byCode[QStringLiteral("<firstname>")] = QString::fromUtf8("Zoë {Jr}");
    // Unescaped, \} would read as a literal brace and the { after it would open a group that
    // nothing closes.
    v.byCode[QStringLiteral("<lastname>")] = QStringLiteral("O'Neil\\}{");
    // The codes must come through writeRtf in one piece to be matched here. The Latin-1 conversion
    // loses nothing, since the written source is 7-bit.
    const QString merged = merge::mergeText(QString::fromLatin1(source), merge::forRtf(v));
    QTextDocument out;
    ASSERT_TRUE(richtext::readRtf(merged.toLatin1(), out).ok());
    EXPECT_EQ(out.toPlainText(), QString::fromUtf8("Prepared for Zoë {Jr} O'Neil\\}{"));
}

TEST(Rtf, FindsAndRefuses)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("kept"));
    EXPECT_FALSE(richtext::readRtf("just text", doc).ok());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("kept"));
    // A document inside a wrapper record is found by its group.
    const QByteArray wrapped =
        QByteArray("\x01\x05\x00\x00OLE", 7) + "{\\rtf1 a \\{ b {\\b c}}" + QByteArray("\x00\x00tail", 6);
    // The escaped \{ does not count towards nesting, so the depth runs 1, 2, 1, 0 and the result
    // ends at the matching brace, without the tail. The explicit lengths 7 and 6 keep the zero
    // bytes in the literals.
    EXPECT_EQ(richtext::findRtf(wrapped), QByteArray("{\\rtf1 a \\{ b {\\b c}}"));
    EXPECT_TRUE(richtext::findRtf("no document").isEmpty());
    // A \bin count past the end of the text (once an overflow, then a read far outside it).
    const QByteArray huge = "{\\rtf1 {\\bin" + QByteArray(120, '2') + " xyz}}";
    EXPECT_EQ(richtext::findRtf(huge), huge);
    // The five braces after \bin5 and its space are raw data and open no groups; the next } closes
    // the document.
    EXPECT_EQ(richtext::findRtf("x{\\rtf1 \\bin5 {{{{{}"), QByteArray("{\\rtf1 \\bin5 {{{{{}"));
    // The same document still holds "kept", so this also shows that a successful read replaces the
    // earlier content.
    ASSERT_TRUE(richtext::readRtf(richtext::plainToRtf(QStringLiteral("Line one\nLine {two}")), doc).ok());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Line one\nLine {two}"));
}

// \deff1 names entry 1 of the font table, Arial, for text with no \f of its own. The second
// paragraph selects \f0 explicitly and must not take the default.
TEST(Rtf, TextWithoutAFontTakesTheDefaultFont)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}\n"
        "\\pard Default face\\par\\pard\\f0 Named face\\par}";
    QTextDocument doc;
    ASSERT_TRUE(richtext::readRtf(rtf, doc).ok());
    auto familyOf = [&](const QString &text) {
        // find leaves the cursor at the end of the match, so charFormat describes its last
        // character. A null cursor yields an empty name, which fails the comparison instead of
        // reporting some other text's font.
        const QTextCursor c = doc.find(text);
        return c.isNull() ? QString() : c.charFormat().fontFamilies().toStringList().value(0);
    };
    EXPECT_EQ(familyOf("Default face"), "Arial");
    EXPECT_EQ(familyOf("Named face"), "Times New Roman");
}
