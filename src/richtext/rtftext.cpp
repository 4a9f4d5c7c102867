// Rich text as text: recognising and finding a document in what a memo holds,
// and writing text as RTF. Qt Core alone, so the logic that merges letters and
// checks documents links no Qt Gui; reading into and writing from a
// QTextDocument is rtf.cpp's.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdint>

#include "richtext/rtf.h"

namespace richtext {

QString escapeText(const QString &text, bool paragraphs)
{
    QString out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += ch;
        } else if (u == '\n') {
            out += paragraphs ? QStringLiteral("\\par ") : QStringLiteral("\\line ");
        } else if (u == '\r') {
            continue;
        } else if (u == 0x2028) {
            out += QStringLiteral("\\line ");
        } else if (u == '\t') {
            out += QStringLiteral("\\tab ");
        } else if (u == 0x00A0) {
            out += QStringLiteral("\\~");
        } else if (u < 0x80) {
            out += ch;
        } else {
            // \uN with "?" for readers without Unicode; N is signed 16-bit.
            out += QStringLiteral("\\u%1?").arg(int(std::int16_t(u)));
        }
    }
    return out;
}

bool isRtf(const QByteArray &bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

QByteArray findRtf(const QByteArray &stored)
{
    const qsizetype start = stored.indexOf("{\\rtf");
    if (start < 0) return {};
    // The group's end: braces counted, escaped braces and \bin data skipped.
    int depth = 0;
    for (qsizetype i = start; i < stored.size(); ++i) {
        const char c = stored[i];
        if (c == '\\') {
            if (stored.mid(i + 1, 3) == "bin") {
                qsizetype j = i + 4;
                // The byte count, held to what the text has left (a huge one never overflows).
                qsizetype count = 0;
                while (j < stored.size() && std::isdigit(static_cast<unsigned char>(stored[j]))) {
                    count = std::min<qsizetype>(count * 10 + (stored[j++] - '0'), stored.size());
                }
                if (j < stored.size() && stored[j] == ' ') ++j;
                i = std::min<qsizetype>(j + count, stored.size()) - 1;
                continue;
            }
            ++i;  // the escaped character
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) return stored.mid(start, i - start + 1);
        }
    }
    return stored.mid(start);  // unterminated: what there is
}

QByteArray plainToRtf(const QString &text)
{
    return (QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil\\fcharset0 Times "
                           "New Roman;}}\n"
                           "\\pard\\f0\\fs24 ") +
            escapeText(text, true) + QStringLiteral("\n}\n"))
        .toLatin1();
}

QString escape(const QString &text)
{
    return escapeText(text, true);
}

}  // namespace richtext
