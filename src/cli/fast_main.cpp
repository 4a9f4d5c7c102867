// curavel-cli as it starts, before any library but the engine is loaded: an
// office's scripts count records in a loop, and a count should start as fast
// as a database shell does. `table count FILE [--for EXPR]` with plain ASCII
// arguments is answered here; the other table commands (and any count that
// fails, to report it in the usual words) and research searches go on to
// curavel-cli-table beside this program, everything else to curavel-cli-data
// (which hands what draws to curavel-cli-full): this process becomes it.
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "xbase/expr.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

bool ascii(std::string_view s)
{
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// The count, or nothing when the table commands should answer.
std::optional<unsigned long long> quickCount(int argc, char **argv)
{
    if (!(argc == 4 || (argc == 6 && std::strcmp(argv[4], "--for") == 0))) return std::nullopt;
    if (std::strcmp(argv[1], "table") != 0 || std::strcmp(argv[2], "count") != 0) return std::nullopt;
    const std::string_view file = argv[3];
    if (file.empty() || file.substr(0, 2) == "--" || !ascii(file)) return std::nullopt;
    if (argc == 6 && !ascii(argv[5]))
        return std::nullopt;  // texts in the table's code page: the full path converts them
    xbase::Table::setDefaultDeletedHidden(true);
    xbase::Table::setLostMemoReadable(true);
    auto t = xbase::Table::open(fs::path(file), xbase::OpenMode::ReadOnly);
    if (!t || (*t)->indexMissing()) return std::nullopt;
    std::optional<xbase::Expr> cond;
    if (argc == 6) {
        auto e = xbase::Expr::parse(argv[5], **t);
        if (!e) return std::nullopt;
        cond = std::move(*e);
    }
    auto n = (*t)->count(cond ? &*cond : nullptr);
    if (!n) return std::nullopt;
    return static_cast<unsigned long long>(*n);
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3) {
        if (auto n = quickCount(argc, argv)) {
            std::printf("%llu\n", *n);
            return 0;
        }
    }
    // Table commands and research searches to the table program, anything else
    // to the data program.
    const int at = argc >= 3 && std::strcmp(argv[1], "--data") == 0 ? 3 : 1;
    const bool search =
        argc > at + 1 && std::strcmp(argv[at], "research") == 0 && std::strcmp(argv[at + 1], "search") == 0;
    const bool table = (argc >= 2 && std::strcmp(argv[1], "table") == 0) || search;
    std::error_code ec;
    const fs::path next = fs::read_symlink("/proc/self/exe", ec).parent_path() /
                          (table ? "curavel-cli-table" : "curavel-cli-data");
    argv[0] = const_cast<char *>(next.c_str());
    ::execv(next.c_str(), argv);
    std::fprintf(stderr, "Error 1: cannot start %s: %s\n", next.c_str(), std::strerror(errno));
    return 1;
}
