// Fuzz target: a workbook from anywhere (a client's inventory). Whatever the
// bytes, reading its first sheet for an import ends in rows and named
// problems, never a crash, a hang or an entry read beyond its limit.
#include <QByteArray>
#include <cstdint>

#include "importexport/objectimport.h"
#include "importexport/xlsxread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    auto rows = importexport::readXlsxRows(bytes);
    if (rows)
        for (const auto &r : *rows)
            if (r.line < 1) __builtin_trap();
    const auto file = importexport::readImport(bytes, true);
    for (const auto &row : file.rows)
        if (row.values.size() != importexport::importColumns().size()) __builtin_trap();
    return 0;
}
