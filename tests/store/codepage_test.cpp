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
    bool lossy = true;
    EXPECT_EQ(encodeText(text, store::kCodePageWindows1252, &lossy), all);
    EXPECT_FALSE(lossy);
}

TEST(CodePage, MapsTheCharactersAppraisersType)
{
    struct Case {
        const char *bytes;
        const char16_t *text;
    } cases[] = {
        {"Caf\xE9", u"Café"},
        {"\x80" "12", u"€12"},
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
    EXPECT_EQ(encodeText(QString::fromUtf16(u"a✓b😀c"), store::kCodePageWindows1252, &lossy), "a?b?c");
    EXPECT_TRUE(lossy);
}
