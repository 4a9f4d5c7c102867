// Rich text as existing installations store it (RTF), read into a
// QTextDocument and written back from one, so a title page is edited, merged
// and printed without a word processor.
//
// The reader takes the subset such documents use: code pages and \' escapes,
// \u characters, the font and colour tables, character formatting (bold,
// italic, underline, strike, size, font, colour, super/subscript, hidden),
// paragraphs with alignment, indents, spacing and page breaks, line breaks and
// tabs, table cells as tabs, PNG and JPEG pictures; destinations it does not
// know (\* groups, headers, style sheets, metafile pictures) are skipped.
#pragma once

#include <QByteArray>
#include <QString>

#include "xbase/error.h"

class QTextDocument;

namespace richtext {

// True when the bytes start (after blanks) with "{\rtf".
bool isRtf(const QByteArray &bytes);

// The RTF held in stored bytes: the bytes themselves when they are RTF, else
// the first complete "{\rtf" group found inside them (a document wrapped in an
// embedded-object record); empty when there is none.
QByteArray findRtf(const QByteArray &stored);

// Replaces the document's content with the RTF's. Text that is not RTF is
// refused (error 11) and the document is left as it was.
xbase::Status readRtf(const QByteArray &rtf, QTextDocument &doc);

// The document as RTF: 7-bit text only (anything else as \u), one font and
// colour table, pictures as PNG.
QByteArray writeRtf(const QTextDocument &doc);

// Plain text as RTF paragraphs (for a title page typed as text).
QByteArray plainToRtf(const QString &text);

// A text made safe inside RTF: "\", "{", "}" escaped, line ends as \line, and
// anything outside 7-bit ASCII as \u with a "?" for readers without Unicode.
QString escape(const QString &text);
// The same, a line break written as \\par (paragraphs) or as \\line.
QString escapeText(const QString &text, bool paragraphs);

}  // namespace richtext
