/*
 * Checks the conversion between the bytes of a table's text and QString in both directions. The
 * code page is chosen by the mark byte a table carries, with Windows-1252 as the default, and
 * encodeText reports through its last argument whether a character could not be kept.
 */
#include <gtest/gtest.h>

#include "store/codepage.h"

using store::decodeText;
using store::encodeText;

TEST(CodePage, Windows1252RoundTripsEveryByte)
{
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    const QString text = decodeText(all);
    ASSERT_EQ(text.size(), 256);
    // Starts true so that the check below proves encodeText clears the flag itself; the tests that
    // expect a loss start from false for the same reason.
    bool lossy = true;
    EXPECT_EQ(encodeText(text, store::kCodePageWindows1252, &lossy), all);
    EXPECT_FALSE(lossy);
}

TEST(CodePage, MapsTheCharactersAppraisersType)
{
    // The euro literal is split after its escape because a hex escape takes in all hex digits that
    // follow: joined, the 12 would become part of it.
    struct Case {
        const char *bytes;
        const char16_t *text;
    } cases[] = {
        {"Caf\xE9", u"Café"},
        {"\x80"
         "12",
         u"€12"},
        {"\x93quoted\x94", u"“quoted”"},
        {"\x96 \x97 \x85", u"– — …"},
        {"\xA9 \xAE \x99", u"© ® ™"},
        {"\xBD in.", u"½ in."},
    };
    for (const auto &c : cases) {
        const QString want = QString::fromUtf16(c.text);
        EXPECT_EQ(decodeText(c.bytes), want) << c.bytes;
        EXPECT_EQ(encodeText(want), std::string(c.bytes));
    }
    bool lossy = false;
    // The emoji is two UTF-16 units but one character, so it must give one question mark, not two.
    EXPECT_EQ(encodeText(QString::fromUtf16(u"a✓b😀c"), store::kCodePageWindows1252, &lossy), "a?b?c");
    EXPECT_TRUE(lossy);
}

TEST(CodePage, TablesOfOtherCodePagesDecodeAndEncodeByTheirMark)
{
    struct Case {
        std::uint8_t mark;
        const char *bytes;
        const char16_t *text;
    } cases[] = {
        {0xC9, "\xCF\xF0\xE8\xE2\xE5\xF2 \x88", u"Привет €"},  // Windows-1251
        {0xC8, "\x8A\xE8\xF8 \xB9", u"Ščř ą"},                 // Windows-1250
        {0x65, "\x8F\xE0\xA8\xA2\xA5\xE2", u"Привет"},         // 866 Russian DOS
        {0x02,
         "Gr\x94\xE1"
         "e \x9C",
         u"Größe £"},                         // 850 International DOS
        {0x7A, "\xD6\xD0\xCE\xC4", u"中文"},  // 936 Simplified Chinese
        {0x00, "Caf\xE9", u"Café"},           // unmarked: Windows-1252
    };
    for (const auto &c : cases) {
        const QString want = QString::fromUtf16(c.text);
        // The mark is cast to int because a std::uint8_t would print as a character.
        EXPECT_EQ(decodeText(c.bytes, c.mark), want) << int(c.mark);
        bool lossy = true;
        EXPECT_EQ(encodeText(want, c.mark, &lossy), std::string(c.bytes)) << int(c.mark);
        EXPECT_FALSE(lossy) << int(c.mark);
    }
    // A character the code page lacks is refused, not turned into another.
    for (const auto &[mark, text] :
         {std::pair{std::uint8_t(0xC9), u"Größe"}, {std::uint8_t(0x65), u"中"}, {std::uint8_t(0x69), u"ą"}}) {
        bool lossy = false;
        // Only the flag matters here, so the returned bytes are ignored.
        encodeText(QString::fromUtf16(text), mark, &lossy);
        EXPECT_TRUE(lossy) << int(mark);
    }
    // Mazovia has no converter here: ASCII goes through alike.
    bool lossy = true;
    EXPECT_EQ(encodeText(QStringLiteral("plain"), 0x69, &lossy), "plain");
    EXPECT_FALSE(lossy);
}
