// Fuzz target: a table with its memo file and compound index, as bytes from
// anywhere (an office's old files, an archive). Whatever the bytes, opening,
// reading every value, walking every tag and verifying never crash or hang.
//
// Input: [u32 LE length][table][u32 LE length][memo][index]; the type byte of
// the table decides whether the memo is read as .fpt or .dbt.
#include <algorithm>
#include <cstdint>

#include "fuzz_input.h"
#include "xbase/table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string dbf, memo;
    if (!fuzzinput::take(data, size, dbf) || !fuzzinput::take(data, size, memo)) return 0;
    const std::string cdx(reinterpret_cast<const char *>(data), size);
    const auto path = fuzzinput::writeTable(fuzzinput::scratch("table"), dbf, memo, cdx);

    auto opened = xbase::Table::open(path, xbase::OpenMode::ReadOnly);
    if (!opened) return 0;
    xbase::Table &t = **opened;
    const std::uint32_t count = std::min<std::uint32_t>(t.recordCount(), 2000);
    for (std::uint32_t r = 1; r <= count; ++r) {
        if (!t.go(r)) break;
        for (int f = 0; f < t.fieldCount(); ++f) (void)t.get(f);
    }
    for (const auto &tag : t.tagDefs()) {
        if (!t.setOrder(tag.name)) continue;
        int steps = 0;
        for (auto st = t.goTop(); st && !t.eof() && steps < 5000; st = t.skip(1)) ++steps;
        (void)t.seek(xbase::Value::text("a"));
    }
    (void)t.verify();
    return 0;
}
