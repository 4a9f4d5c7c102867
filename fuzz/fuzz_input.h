// Helpers shared by the fuzz targets: splitting one input into files.
#pragma once

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzinput {

// Takes a [u32 LE length][bytes] part from the front of the input (shorter
// when the input ends first); false when not even the length is there.
inline bool take(const std::uint8_t *&data, std::size_t &size, std::string &out)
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

inline void write(const std::filesystem::path &p, const std::string &bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// A scratch folder of this process, made once.
inline const std::filesystem::path &scratch(const char *target)
{
    static const std::filesystem::path dir = [target] {
        auto d = std::filesystem::temp_directory_path() /
                 ("curavel-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Writes t.dbf with its memo (.fpt, or .dbt for dBase tables) and index
// (none when empty), removing what an earlier input left.
inline std::filesystem::path writeTable(const std::filesystem::path &dir, const std::string &dbf,
                                        const std::string &memo, const std::string &cdx)
{
    for (const char *n : {"t.dbf", "t.fpt", "t.dbt", "t.cdx"}) std::filesystem::remove(dir / n);
    write(dir / "t.dbf", dbf);
    write(dir / (!dbf.empty() && (dbf[0] == '\x83' || dbf[0] == '\x8B') ? "t.dbt" : "t.fpt"), memo);
    if (!cdx.empty()) write(dir / "t.cdx", cdx);
    return dir / "t.dbf";
}

}  // namespace fuzzinput
