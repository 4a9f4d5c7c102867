// Fuzz target: a CSV file from anywhere (a glossary to import, later objects).
// Reading ends in rows and named bad rows, every row's line within the file and
// in order; importing it as a glossary appends at most one entry per row.
#include <QByteArray>
#include <cstdint>

#include "fuzz_input.h"
#include "library/glossary.h"
#include "store/catalogue.h"
#include "store/csv.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const store::CsvTable csv = store::readCsv(bytes);
    const int lines = int(bytes.count('\n') + bytes.count('\r')) + 1;
    int last = 0;
    for (const store::CsvRow &r : csv.rows) {
        if (r.line < 1 || r.line > lines || r.line < last) __builtin_trap();
        last = r.line;
    }
    for (const store::CsvBadRow &b : csv.bad)
        if (b.line < 1 || b.line > lines) __builtin_trap();

    const fs::path &dir = fuzzinput::scratch("csv");
    static bool made = false;
    if (!made) {
        for (const char *t : {"glossarylib", "glossarylibtype"})
            if (!store::createTable(*store::findTable(t), dir, true)) __builtin_trap();
        made = true;
    }
    auto lib = xbase::Table::open(dir / "glossarylib.dbf", xbase::OpenMode::Exclusive);
    auto types = xbase::Table::open(dir / "glossarylibtype.dbf", xbase::OpenMode::Exclusive);
    if (!lib || !types) __builtin_trap();
    (void)(*lib)->zap();
    (void)(*types)->zap();
    auto r = library::importGlossaryBytes(**lib, **types, bytes);
    if (r && (r->appended > int(csv.rows.size()) || (*lib)->recordCount() != std::uint32_t(r->appended)))
        __builtin_trap();
    return 0;
}
