// Fuzz target: a damaged table handed to the repair. Whatever the bytes, the
// check and the rebuild never crash or hang; a rebuild that succeeds leaves a
// table that reads back clean, and one that fails leaves the damaged files where
// they were.
//
// Input: as the table target's, [u32 LE length][table][u32 LE length][memo][index],
// written as an appraisal's object table.
#include <cstdint>
#include <fstream>
#include <iterator>

#include "fuzz_input.h"
#include "repair/check.h"
#include "repair/fixes.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string dbf, memo;
    if (!fuzzinput::take(data, size, dbf) || !fuzzinput::take(data, size, memo)) return 0;
    const std::string cdx(reinterpret_cast<const char *>(data), size);
    const fs::path &dir = fuzzinput::scratch("repair");
    const fs::path folder = dir / "appraisal", aside = dir / "aside";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::remove_all(aside, ec);
    fs::create_directories(folder);
    fuzzinput::write(folder / "object.dbf", dbf);
    fuzzinput::write(folder / "object.fpt", memo);
    if (!cdx.empty()) fuzzinput::write(folder / "object.cdx", cdx);

    (void)repair::checkFolder(folder, true);
    auto rebuilt = repair::rebuildTable(folder, "object", aside);
    if (rebuilt) {
        auto t = xbase::Table::open(folder / "object.dbf", xbase::OpenMode::ReadOnly);
        if (!t || !(*t)->verify().empty()) __builtin_trap();
    } else if (fs::exists(folder / "object.dbf", ec) && contents(folder / "object.dbf") != dbf) {
        // A failed rebuild puts the damaged table back as it was.
        __builtin_trap();
    }
    return 0;
}
