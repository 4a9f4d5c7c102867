// Measuring a piece of work in a child process of its own: its wall time and
// the memory it added to the process at its peak (the parent's pages the child
// inherits are not counted). Shared by the benchmarks.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Sample {
    double seconds = 0, peakMb = 0;
};

struct Stats {
    double min = 0, median = 0, peakMb = 0;
};

inline Stats statsOf(const std::vector<Sample> &v)
{
    Stats s;
    if (v.empty()) return s;
    std::vector<double> t;
    for (const auto &x : v) {
        t.push_back(x.seconds);
        s.peakMb = std::max(s.peakMb, x.peakMb);
    }
    std::sort(t.begin(), t.end());
    s.min = t.front();
    s.median = t[t.size() / 2];
    return s;
}

// A line of /proc/self/status in KB ("VmRSS:", "VmHWM:").
inline long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// Runs work in a child process; work returns false (or exits) when it failed,
// which ends the benchmark.
inline Sample inChild(const std::function<bool()> &work)
{
    int fds[2];
    if (pipe(fds) != 0) std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        {
            std::ofstream("/proc/self/clear_refs") << "5";
        }  // the peak starts here
        const long base = statusKb("VmRSS:");
        const auto start = Clock::now();
        if (!work()) _exit(3);
        Sample s{since(start), double(std::max(0L, statusKb("VmHWM:") - base)) / 1024.0};
        if (write(fds[1], &s, sizeof s) != sizeof s) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    Sample s;
    const bool got = read(fds[0], &s, sizeof s) == sizeof s;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a measured child failed\n");
        std::exit(2);
    }
    return s;
}

// "--name N" among the arguments, else the fallback.
inline int intOption(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

// One result line: ours beside the peer, and the ratio of the best runs.
inline void compare(const char *what, const Stats &ours, const char *peer, const Stats &theirs)
{
    std::printf("%-40s ours %7.3f (med %7.3f) s %5.0f MB | %s %7.3f (med %7.3f) s %5.0f MB | ratio %5.2f\n",
                what, ours.min, ours.median, ours.peakMb, peer, theirs.min, theirs.median, theirs.peakMb,
                ours.min / theirs.min);
    std::fflush(stdout);
}

}  // namespace bench
