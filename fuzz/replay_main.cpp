// Runs fuzz targets over their corpora once, without mutation: the seeds and
// every input that once crashed (the regression corpus) must pass on every
// build, with or without sanitizers. fuzz_replay holds every target;
// fuzz_replay_engine only the table engine's (it needs no Qt).
//
//   fuzz_replay TARGET FILE-OR-FOLDER...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Declares a target's two entry points as weak, so a program linked without that target still
// links and sees null addresses in their place. For example, cdx_edit gives fuzz_cdx_edit_one and
// fuzz_cdx_edit_init.
#define CURAVEL_FUZZ_TARGET(name)                                                                       \
    extern "C" int fuzz_##name##_one(const std::uint8_t *data, std::size_t size) __attribute__((weak)); \
    extern "C" int fuzz_##name##_init(int *argc, char ***argv) __attribute__((weak));
CURAVEL_FUZZ_TARGET(table)
CURAVEL_FUZZ_TARGET(cdx_edit)
CURAVEL_FUZZ_TARGET(expr)
CURAVEL_FUZZ_TARGET(rtf)
CURAVEL_FUZZ_TARGET(layout)
CURAVEL_FUZZ_TARGET(zip)
CURAVEL_FUZZ_TARGET(csv)
CURAVEL_FUZZ_TARGET(repair)
CURAVEL_FUZZ_TARGET(xlsx)
CURAVEL_FUZZ_TARGET(where)
CURAVEL_FUZZ_TARGET(wordindex)
CURAVEL_FUZZ_TARGET(picture)
#undef CURAVEL_FUZZ_TARGET

namespace {

// One row per target name. A null `one` means the target isn't linked into this program; a null
// `init` means only that it has no setup to run.
struct Target {
    const char *name;
    int (*one)(const std::uint8_t *, std::size_t);
    int (*init)(int *, char ***);
};

// Same macro name, now producing a table row: `#name` turns the target's name into the string
// matched against the command line. A new target has to be added to both lists.
#define CURAVEL_FUZZ_TARGET(name) {#name, fuzz_##name##_one, fuzz_##name##_init},
const Target kTargets[] = {CURAVEL_FUZZ_TARGET(table) CURAVEL_FUZZ_TARGET(cdx_edit) CURAVEL_FUZZ_TARGET(expr)
                               CURAVEL_FUZZ_TARGET(rtf) CURAVEL_FUZZ_TARGET(layout) CURAVEL_FUZZ_TARGET(zip)
                                   CURAVEL_FUZZ_TARGET(csv) CURAVEL_FUZZ_TARGET(repair)
                                       CURAVEL_FUZZ_TARGET(xlsx) CURAVEL_FUZZ_TARGET(where)
                                           CURAVEL_FUZZ_TARGET(wordindex) CURAVEL_FUZZ_TARGET(picture)};
#undef CURAVEL_FUZZ_TARGET

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET FILE-OR-FOLDER...\n");
        return 2;
    }
    const Target *target = nullptr;
    for (const Target &t : kTargets)
        if (std::strcmp(t.name, argv[1]) == 0) target = &t;
    // A misspelt name and a known target that isn't linked in end here alike, before any input is
    // read.
    if (!target || !target->one) {
        std::fprintf(stderr, "Error 1: no fuzz target named %s in this program\n", argv[1]);
        return 2;
    }
    // Setup runs once, ahead of every input, and may change argc and argv before the loop below
    // reads them.
    if (target->init) target->init(&argc, &argv);
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const fs::path p = argv[i];
        if (fs::is_directory(p)) {
            // README is skipped only while walking a folder; one named directly on the command
            // line is run as input.
            for (const auto &e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file() && e.path().filename() != "README") inputs.push_back(e.path());
        } else if (fs::exists(p)) {
            inputs.push_back(p);
        }
    }
    // Folder iteration has no specified order, so sorting keeps the run order repeatable.
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path &p : inputs) {
        std::ifstream in(p, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Printed and flushed before the run, so if the target crashes, the last name shown is the
        // input responsible.
        std::fprintf(stderr, "%s\n", p.c_str());
        std::fflush(stderr);
        target->one(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    }
    // Reached only when no input ended the process; the targets' return values are not looked at.
    std::printf("%s: %zu inputs passed\n", target->name, inputs.size());
    return 0;
}
