// Fuzz target: a word index file as found beside the research library (it may
// be damaged or written by anyone). The header's stamp is made to match the
// fuzz library, so the index's own checks are what is exercised: it opens or
// is refused, and a search over an opened one stays inside its records.
#include <QString>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "research/wordindex.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const fs::path &dir = fuzzinput::scratch("wordindex");
    const fs::path library = dir / "objectarchive.dbf";
    static std::string valid;  // an index of the fuzz library, for its magic and stamp
    if (valid.empty()) {
        fuzzinput::write(library, "not a table, only a file with a size and a time");
        fuzzinput::write(dir / "objectarchive.fpt", "memo");
        research::WordIndexBuilder b;
        b.add(1, 0, "Sterling silver bowl");
        b.add(2, 3, "Chair, mahogany");
        if (!b.write(dir / "valid.wix", library, 2)) __builtin_trap();
        std::ifstream in(dir / "valid.wix", std::ios::binary);
        valid.assign(std::istreambuf_iterator<char>(in), {});
        if (valid.size() < 48) __builtin_trap();
    }
    std::string bytes(reinterpret_cast<const char *>(data), size);
    if (bytes.size() < 48) bytes.resize(48, '\0');
    std::memcpy(bytes.data(), valid.data(), 8);             // the magic
    std::memcpy(bytes.data() + 16, valid.data() + 16, 32);  // the library's stamp
    fuzzinput::write(dir / "fuzz.wix", bytes);
    auto idx = research::WordIndex::open(dir / "fuzz.wix", library);
    if (!idx) return 0;
    for (const char *t : {"STERLING", "AIR", "A B", "ZZZ"}) {
        auto a = idx->find(t);
        if (a && a->masks.size() != std::size_t(idx->records()) + 1) __builtin_trap();
    }
    return 0;
}
