// Fuzz target: an archive from anywhere (a backup, a transfer set). Listing
// it and extracting it end in files inside the chosen folder or a numbered
// error with nothing written: no entry lands outside the folder, none yields
// more than it declares, and a bomb is refused before it is written.
#include <QString>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "backup/restore.h"
#include "backup/zip.h"
#include "fuzz_input.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const fs::path &dir = fuzzinput::scratch("zip");
    const fs::path into = dir / "box" / "into";
    fs::remove_all(dir / "box");
    fs::create_directories(into);
    const fs::path archive = dir / "box" / "a.zip";
    fuzzinput::write(archive, std::string(reinterpret_cast<const char *>(data), size));

    if (auto entries = backup::listArchive(archive))
        for (const auto &e : *entries) (void)backup::unsafeEntry(e.name);
    const bool extracted = backup::extractArchive(archive, into, {}, {}, qint64(4) << 20).ok();
    // Nothing beside the folder, whatever the archive said.
    for (const auto &e : fs::directory_iterator(dir / "box"))
        if (e.path() != into && e.path() != archive) __builtin_trap();
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(into, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink()) __builtin_trap();  // links are never made
        if (!extracted) __builtin_trap();        // a refused archive leaves nothing
        if (it->is_regular_file()) (void)backup::isRestorablePicture(it->path());
    }
    return 0;
}
