// Fuzz target: a table with its memo file and compound index, as bytes from
// anywhere (an office's old files, an archive). Whatever the bytes, opening,
// reading every value, walking every tag and verifying never crash or hang.
//
// Input: [u32 LE length][table][u32 LE length][memo][index]; the type byte of
// the table decides whether the memo is read as .fpt or .dbt.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

bool take(const std::uint8_t *&data, std::size_t &size, std::string &out)
{
    if (size < 4) return false;
    std::uint32_t n = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
                      std::uint32_t(data[3]) << 24;
    data += 4, size -= 4;
    if (n > size) n = static_cast<std::uint32_t>(size);
    out.assign(reinterpret_cast<const char *>(data), n);
    data += n, size -= n;
    return true;
}

void write(const fs::path &p, const std::string &bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("curavel-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    std::string dbf, memo;
    if (!take(data, size, dbf) || !take(data, size, memo)) return 0;
    const std::string cdx(reinterpret_cast<const char *>(data), size);
    for (const char *n : {"t.dbf", "t.fpt", "t.dbt", "t.cdx"}) fs::remove(dir / n);
    write(dir / "t.dbf", dbf);
    write(dir / (!dbf.empty() && (dbf[0] == '\x83' || dbf[0] == '\x8B') ? "t.dbt" : "t.fpt"), memo);
    if (!cdx.empty()) write(dir / "t.cdx", cdx);

    auto opened = xbase::Table::open(dir / "t.dbf", xbase::OpenMode::ReadOnly);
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
