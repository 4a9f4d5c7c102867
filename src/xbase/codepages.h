// The code-page marks of the table header (byte 29) and the code pages they
// stand for: one list for the engine (a .cpg file names a page, not a mark)
// and for the store's converters.
#pragma once

#include <cstdint>

namespace xbase {

struct CodePageMark {
    std::uint8_t mark;
    int page;
};

inline constexpr CodePageMark kCodePageMarks[] = {
    {0x01, 437},
    {0x02, 850},
    {0x03, 1252},
    {0x04, 10000},
    {0x64, 852},
    {0x65, 866},
    {0x66, 865},
    {0x67, 861},
    {0x68, 895},
    {0x69, 620},
    {0x6A, 737},
    {0x6B, 857},
    {0x78, 950},
    {0x79, 949},
    {0x7A, 936},
    {0x7B, 932},
    {0x7C, 874},
    {0x7D, 1255},
    {0x7E, 1256},
    {0x96, 10007},
    {0x97, 10029},
    {0x98, 10006},
    {0xC8, 1250},
    {0xC9, 1251},
    {0xCA, 1254},
    {0xCB, 1253},
    // No header carries 0xFF: it stands for UTF-8, named by a .cpg file beside the table.
    {0xFF, 65001},
};

// The mark of a code page; 0 when it has none.
inline std::uint8_t markOfCodePage(int page)
{
    for (const CodePageMark &m : kCodePageMarks)
        if (m.page == page) return m.mark;
    return 0;
}

// The code page of a mark; 0 when the mark is not one of them.
inline int codePageOfMark(std::uint8_t mark)
{
    for (const CodePageMark &m : kCodePageMarks)
        if (m.mark == mark) return m.page;
    return 0;
}

}  // namespace xbase
