#include "store/codepage.h"

#include <array>

namespace store {

namespace {

// 0x80..0x9F of Windows-1252. The five unassigned bytes map to the C1 control
// characters of the same value, so that any byte survives a round trip.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

}  // namespace

QString decodeText(std::string_view bytes, std::uint8_t)
{
    QString out;
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar *p = out.data();
    for (unsigned char c : bytes) *p++ = QChar(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c));
    return out;
}

std::string encodeText(const QString &text, std::uint8_t, bool *lossy)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    bool lost = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32; ++k)
            if (kHigh[static_cast<std::size_t>(k)] == u) found = k;
        if (found >= 0) {
            out.push_back(static_cast<char>(0x80 + found));
        } else {
            // A surrogate pair is one character: one '?'.
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
            out.push_back('?');
            lost = true;
        }
    }
    if (lossy) *lossy = lost;
    return out;
}

}  // namespace store
