// The command line's start: an empty command of each group of curavel-cli,
// the whole process from launch to exit, beside the sqlite3 shell answering a
// count from a file (the peer an office's scripts would otherwise call) and
// /bin/true (the cost of starting any process here). The groups: a plain
// record count (the engine alone), the table commands and the research search
// (the engine and Qt Core), the data commands (the logic on Qt Core), and the
// commands that draw (Qt Gui loaded), whose start the goal leaves out.
//
// usage: cli_bench [--runs R] [--cli PATH]
//   PATH: curavel-cli (by default the one beside this benchmark in the build tree)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "measure.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::since;
using bench::Stats;

namespace {

// The program run to its end with its output thrown away; the wall time, or
// a negative one when it failed.
double timed(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = since(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

bool measure(const std::vector<std::string> &argv, int runs, Stats &out)
{
    std::vector<bench::Sample> v;
    for (int r = 0; r < runs; ++r) {
        const double s = timed(argv);
        if (s < 0) return false;
        v.push_back({s, 0});
    }
    out = bench::statsOf(v);
    return true;
}

void line(const char *what, const Stats &s, const Stats &peer)
{
    std::printf("%-52s %6.1f ms (med %6.1f) | sqlite3 %5.1f ms | ratio %5.2f\n", what, s.min * 1000,
                s.median * 1000, peer.min * 1000, s.min / peer.min);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    const int runs = bench::intOption(argc, argv, "--runs", 30);
    std::string cli;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--cli")) cli = argv[i + 1];
    std::error_code ec;
    if (cli.empty())
        cli = (fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "src" / "curavel-cli")
                  .string();
    char dirTemplate[] = "/tmp/cli-bench-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 1;
    const fs::path tmp = dirTemplate;
    const std::string data = (tmp / "data").string();
    const std::string company = (tmp / "data" / "sharedfiles" / "company.dbf").string();
    const std::string db = (tmp / "peer.db").string();
    if (timed({cli, "--data", data, "init"}) < 0 || timed({cli, "--data", data, "research", "rebuild"}) < 0 ||
        timed({"sqlite3", db, "create table t(a); insert into t values (1);"}) < 0) {
        std::fprintf(stderr, "could not make the data tree (or the sqlite3 shell is missing)\n");
        return 1;
    }
    std::printf("command-line start: the whole process of an empty command of each group, %d runs a line\n\n",
                runs);
    Stats peer, floor;
    if (!measure({"sqlite3", db, "select count(*) from t"}, runs, peer) ||
        !measure({"/bin/true"}, runs, floor))
        return 1;
    line("(/bin/true: starting any process)", floor, peer);
    const struct {
        const char *what;
        std::vector<std::string> args;
    } groups[] = {
        {"count: table count (the engine)", {cli, "table", "count", company}},
        {"table: table info (the engine, Qt Core)", {cli, "table", "info", company}},
        {"research search, no hit (the engine, Qt Core)", {cli, "--data", data, "research", "search", "zqx"}},
        {"data: tables (the logic on Qt Core)", {cli, "tables"}},
        {"data: users list", {cli, "--data", data, "users", "list"}},
        {"data: log show error", {cli, "--data", data, "log", "show", "error"}},
        {"data: multiuser status", {cli, "--data", data, "multiuser", "status"}},
        {"drawing: report --kinds (Qt Gui loaded)", {cli, "--data", data, "report", "--kinds"}},
    };
    for (const auto &g : groups) {
        Stats s;
        if (!measure(g.args, runs, s)) {
            std::printf("%-52s failed\n", g.what);
            continue;
        }
        line(g.what, s, peer);
    }
    fs::remove_all(tmp, ec);
    return 0;
}
