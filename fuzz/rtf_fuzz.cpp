// Fuzz target: rich text as documents and title pages store it. Reading any
// bytes as RTF, writing the document back and reading that again end in a
// document or error 11: never a crash, a hang or a runaway allocation.
#include <QTextDocument>
#include <cstdint>

#include "qt_app.h"
#include "richtext/rtf.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 200000) return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)richtext::isRtf(bytes);
    const QByteArray rtf = richtext::findRtf(bytes);
    QTextDocument doc;
    if (!richtext::readRtf(rtf.isEmpty() ? bytes : rtf, doc)) return 0;
    const QByteArray again = richtext::writeRtf(doc);
    QTextDocument copy;
    if (!richtext::readRtf(again, copy)) __builtin_trap();  // what we write, we read
    (void)richtext::plainToRtf(doc.toPlainText());
    return 0;
}
