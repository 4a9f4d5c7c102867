// Start-up with a large appraisal open against start-up with the Sample, in
// one run: the start-up's own step (every table of the appraisal packed and
// all its tags built again) in-process, and the whole program from its launch
// to the main window with the workspace shown.
//
// usage: startup_bench [--objects N] [--runs R] [--program PATH]
//   PATH: the desktop program (by default the one beside this benchmark in the
//   build tree); it runs offscreen with a configuration folder of its own.
#include <sys/wait.h>
#include <unistd.h>
#include <QDate>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/startup.h"
#include "appraisals/create.h"
#include "appraisals/open.h"
#include "large_appraisal.h"
#include "measure.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "repair/reindex.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::inChild;
using bench::Sample;
using bench::since;
using bench::Stats;
using bench::statsOf;

namespace {

// The program from launch until it has shown its main window and quit.
double launch(const std::string &program, const fs::path &config)
{
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("CURAVEL_CONFIG_DIR", config.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("CURAVEL_QUIT_WHEN_SHOWN", "1", 1);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return since(start);
}

// The company record as a returning user leaves it: this appraisal opens next,
// no first-start form, no update reminder.
bool lastAppraisal(const fs::path &root, const QString &name)
{
    auto t = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::Exclusive);
    if (!t || !store::goFirstRecord(**t)) return false;
    return bool(store::RecordWriter(**t)
                    .text("lastdb", name)
                    .logical("first_time", false)
                    .date("update", QDate::currentDate())
                    .replace());
}

void line(const char *what, const Stats &big, const Stats &sample)
{
    std::printf(
        "%-44s large %7.3f (med %7.3f) s %5.0f MB | Sample %7.3f (med %7.3f) s %5.0f MB | ratio %5.2f\n",
        what, big.min, big.median, big.peakMb, sample.min, sample.median, sample.peakMb,
        big.min / sample.min);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int objects = 10000, runs = 3;
    std::string program;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--objects"))
            objects = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--program"))
            program = argv[i + 1];
    }
    if (program.empty()) {
        std::error_code ec;
        const fs::path guess =
            fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "src" / "curavel";
        if (fs::exists(guess, ec)) program = guess.string();
    }
    QTemporaryDir tmp;
    if (qEnvironmentVariableIsSet("STARTUP_BENCH_KEEP")) {
        tmp.setAutoRemove(false);
        std::printf("data tree kept in %s\n", qPrintable(tmp.path()));
    }
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    platform::SystemClock clock;
    if (!store::install(root) || !appraisals::createAppraisal(root, QStringLiteral("Large"), {}, clock) ||
        !bench::fillLargeAppraisal(root, QStringLiteral("Large"), objects)) {
        std::fprintf(stderr, "could not make the appraisals\n");
        return 1;
    }
    std::printf("start-up benchmark: an appraisal of %d objects against the Sample, %d runs a line\n\n",
                objects, runs);

    auto reindex = [&](const char *name) {
        return [&root, name] { return bool(repair::reindexAppraisal(root, QString::fromLatin1(name))); };
    };
    std::vector<Sample> big, sample;
    for (int r = 0; r < runs; ++r) {
        big.push_back(inChild(reindex("Large")));
        sample.push_back(inChild(reindex("Sample")));
    }
    line("start-up reindex (pack, every tag)", statsOf(big), statsOf(sample));

    if (program.empty()) {
        std::printf("(no desktop program found: --program PATH times the whole start)\n");
        return 0;
    }
    // The whole program, its configuration pointing at this data tree.
    const fs::path config = fs::path(tmp.path().toStdString()) / "config";
    fs::create_directories(config);
    if (!store::createTable(*store::findTable("network"), config)) return 1;
    {
        auto t = xbase::Table::open(config / "network.dbf", xbase::OpenMode::Exclusive);
        if (!t || !store::RecordWriter(**t).text("location", QString::fromStdString(root.string())).append())
            return 1;
    }
    std::vector<Sample> wholeBig, wholeSample;
    for (int r = 0; r < runs; ++r) {
        for (const char *name : {"Large", "Sample"}) {
            if (!lastAppraisal(root, QString::fromLatin1(name))) return 1;
            const double s = launch(program, config);
            if (s < 0) {
                std::fprintf(stderr, "the program failed to start (%s)\n", program.c_str());
                return 1;
            }
            (name[0] == 'L' ? wholeBig : wholeSample).push_back({s, 0});
        }
    }
    line("launch to the main window (splash: 2 s)", statsOf(wholeBig), statsOf(wholeSample));
    return 0;
}
