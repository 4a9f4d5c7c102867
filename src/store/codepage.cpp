#include "store/codepage.h"

#include "xbase/codepages.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <map>
#include <memory>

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

// The converters that serve the code-page marks of the table header (the
// pages themselves: xbase::kCodePageMarks); a mark without one is read as Windows-1252.
struct Mark {
    std::uint8_t mark;
    const char *converter;  // the converter's name; null: none here
};

constexpr Mark kMarks[] = {
    {0x01, "IBM437"},       {0x02, "IBM850"},         {0x03, nullptr},
    {0x04, "macintosh"},    {0x64, "IBM852"},         {0x65, "IBM866"},
    {0x66, "IBM865"},       {0x67, "IBM861"},         {0x68, nullptr},
    {0x69, nullptr},        {0x6A, "ibm-737"},        {0x6B, "IBM857"},
    {0x78, "windows-950"},  {0x79, "windows-949"},    {0x7A, "windows-936"},
    {0x7B, "windows-932"},  {0x7C, "windows-874"},    {0x7D, "windows-1255"},
    {0x7E, "windows-1256"}, {0x96, "x-mac-cyrillic"}, {0x97, "x-mac-centraleurroman"},
    {0x98, "x-mac-greek"},  {0xC8, "windows-1250"},   {0xC9, "windows-1251"},
    {0xCA, "windows-1254"}, {0xCB, "windows-1253"},   {0xFF, "UTF-8"},
};

const Mark *markOf(std::uint8_t mark)
{
    for (const Mark &m : kMarks)
        if (m.mark == mark) return &m;
    return nullptr;
}

// The converter name of a mark, or null when Windows-1252 (or nothing) serves it.
const char *converterOf(std::uint8_t mark)
{
    const Mark *m = markOf(mark);
    return m ? m->converter : nullptr;
}

// Converters are made once per thread and code page (they are not cheap to open).
template <class Converter>
Converter *cached(std::uint8_t mark)
{
    thread_local std::map<std::uint8_t, std::unique_ptr<Converter>> cache;
    auto it = cache.find(mark);
    if (it == cache.end()) {
        std::unique_ptr<Converter> c;
        if (const char *name = converterOf(mark)) {
            c = std::make_unique<Converter>(name);
            if (!c->isValid()) c.reset();
        }
        it = cache.emplace(mark, std::move(c)).first;
    }
    if (it->second) it->second->resetState();
    return it->second.get();
}

QString decode1252(std::string_view bytes)
{
    QString out;
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar *p = out.data();
    for (unsigned char c : bytes) *p++ = QChar(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c));
    return out;
}

std::string encode1252(const QString &text, bool &lost)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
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
    return out;
}

bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

}  // namespace

QString decodeText(std::string_view bytes, std::uint8_t codePage)
{
    if (QStringDecoder *d = cached<QStringDecoder>(codePage))
        return d->decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return decode1252(bytes);
}

std::string encodeText(const QString &text, std::uint8_t codePage, bool *lossy)
{
    bool lost = false;
    std::string out;
    if (codePage == 0x00 || codePage == kCodePageWindows1252) {
        out = encode1252(text, lost);
    } else if (QStringEncoder *e = cached<QStringEncoder>(codePage)) {
        const QByteArray bytes = e->encode(text);
        out.assign(bytes.constData(), std::size_t(bytes.size()));
        // What does not come back as it went is a character the code page lacks.
        // (The converter's own error flag outlives resetState(): not asked.)
        lost = decodeText(out, codePage) != text;
    } else {
        // No converter for this code page: ASCII only, which they all hold alike.
        out = encode1252(text, lost);
        if (!isAscii(text)) {
            lost = true;
            for (char &c : out)
                if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        }
    }
    if (lossy) *lossy = lost;
    return out;
}

QString charactersNotIn(const QString &text, std::uint8_t codePage)
{
    bool lost = false;
    (void)encodeText(text, codePage, &lost);
    if (!lost) return {};
    // Character by character (a surrogate pair is one character).
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        i += n - 1;
        if (out.contains(c)) continue;
        bool one = false;
        (void)encodeText(c, codePage, &one);
        if (one) out += c;
    }
    return out;
}

QString codePageName(std::uint8_t codePage)
{
    if (codePage == 0x00 || codePage == kCodePageWindows1252)
        return QStringLiteral("Windows-1252 (Western European)");
    if (codePage == 0xFF) return QStringLiteral("UTF-8");
    const int page = xbase::codePageOfMark(codePage);
    return page ? QStringLiteral("code page %1").arg(page)
                : QStringLiteral("code page mark 0x%1").arg(codePage, 2, 16, QLatin1Char('0'));
}

}  // namespace store
