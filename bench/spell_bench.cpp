// The spell checker against hunspell (en_US) on the same 100,000-word English
// text, in one run, finding the suspect words (hunspell -l lists them; neither
// makes suggestions). The text is made of words both accept, one in fifty
// misspelt, so both flag alike. hunspell runs with LC_ALL=C, its fast path.
// Lines: the check in-process with our dictionary load counted, and both as
// whole processes (curavel-cli spell --file --list against hunspell -l), the
// first of ours building the word cache and the later ones reading it.
//
// usage: spell_bench [--words N] [--data DIR] [--cli PATH] [--runs R]
//   DIR: an installed data tree (by default one is installed in a temporary
//   folder); PATH: curavel-cli (by default the one beside this benchmark)
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "spell/checker.h"
#include "spell/dictionary.h"
#include "store/install.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A whole process, its output to a file: wall time (negative when it failed).
double run(const std::vector<std::string> &argv, const std::string &in, const std::string &out, bool cLocale)
{
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (cLocale) setenv("LC_ALL", "C", 1);
        if (!in.empty() && !freopen(in.c_str(), "r", stdin)) _exit(126);
        if (!freopen(out.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        std::vector<char *> a;
        for (const auto &x : argv) a.push_back(const_cast<char *>(x.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int lines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return int(f.readAll().count('\n'));
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int words = 100000, runs = 3;
    QString data;
    std::string cli;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--words"))
            words = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--data"))
            data = QString::fromLocal8Bit(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--cli"))
            cli = argv[i + 1];
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (cli.empty()) {
        std::error_code ec;
        const fs::path guess =
            fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "src" / "curavel-cli";
        if (fs::exists(guess, ec)) cli = guess.string();
    }
    QTemporaryDir tmp;
    fs::path root =
        data.isEmpty() ? fs::path(tmp.path().toStdString()) / "appraiser" : fs::path(data.toStdString());
    if (data.isEmpty() && !store::install(root)) {
        std::fprintf(stderr, "could not install a data tree\n");
        return 1;
    }
    std::error_code ec;
    fs::remove(root / "sharedfiles" / "words.cache", ec);  // the first load reads the tables
    auto t0 = Clock::now();
    auto d = spell::Dictionary::open(root / "sharedfiles");
    const double firstLoad = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!d) {
        std::fprintf(stderr, "%s\n", d.error().text().c_str());
        return 1;
    }
    // Words both dictionaries accept: ours, lower case, that hunspell -G passes.
    QStringList candidates;
    for (int t = 0; t < 2; ++t)
        for (const QString &w : (*d)->words(t))
            if (w.size() >= 3 && w == w.toLower() && !w.contains(QLatin1Char('\''))) candidates << w;
    const QString poolIn = tmp.filePath(QStringLiteral("pool.txt")),
                  poolOut = tmp.filePath(QStringLiteral("good.txt"));
    {
        QFile f(poolIn);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(candidates.join(QLatin1Char('\n')).toUtf8());
    }
    if (run({"hunspell", "-d", "en_US", "-G"}, poolIn.toStdString(), poolOut.toStdString(), true) < 0) {
        std::fprintf(stderr, "hunspell failed (are hunspell and hunspell-en-us installed?)\n");
        return 1;
    }
    QStringList pool;
    {
        QFile f(poolOut);
        if (!f.open(QIODevice::ReadOnly)) return 1;
        for (const QByteArray &w : f.readAll().split('\n'))
            if (!w.isEmpty()) pool << QString::fromUtf8(w);
    }
    if (pool.isEmpty()) return 1;
    // An appraisal-like text: the shared words in sentences, one in fifty misspelt.
    std::mt19937 rng(7);
    QString text;
    text.reserve(words * 8);
    for (int i = 0; i < words; ++i) {
        QString w = pool[int(rng() % pool.size())];
        if (rng() % 50 == 0 && w.size() > 3) std::swap(w[1], w[2]);
        if (i % 12 == 0) w[0] = w[0].toUpper();
        text += w;
        text += (i % 12 == 11) ? QStringLiteral(". ") : QStringLiteral(" ");
        if (i % 120 == 119) text += QLatin1Char('\n');
    }
    const QString file = tmp.filePath(QStringLiteral("text.txt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(text.toUtf8());
    }

    // In-process: the dictionary load (from its cache, as every start after
    // the first) and the check.
    t0 = Clock::now();
    auto again = spell::Dictionary::open(root / "sharedfiles");
    if (!again) return 1;
    spell::Checker checker(**again, text);
    int suspects = 0;
    while (checker.next()) ++suspects;
    const double ours = std::chrono::duration<double>(Clock::now() - t0).count();

    const std::string out = tmp.filePath(QStringLiteral("out.txt")).toStdString();
    double theirs = 1e9;
    for (int r = 0; r < runs; ++r) {
        const double s = run({"hunspell", "-d", "en_US", "-l"}, file.toStdString(), out, true);
        if (s < 0) return 1;
        theirs = std::min(theirs, s);
    }
    const int hunspellSuspects = lines(QString::fromStdString(out));

    std::printf("spell check of %d words; %lld words in the shared pool\n\n", words,
                static_cast<long long>(pool.size()));
    std::printf("dictionary load from the word tables (the first start): %.3f s\n", firstLoad);
    std::printf("%-52s ours %7.3f s (%d suspects) | hunspell %7.3f s (%d suspects) | ratio %5.2f\n",
                "in-process, dictionary load included", ours, suspects, theirs, hunspellSuspects,
                ours / theirs);
    if (!cli.empty()) {
        const std::string rootArg = root.string();
        double best = 1e9;
        int cliSuspects = 0;
        // Taken in turns with hunspell's runs, so a machine that slows down or
        // speeds up meanwhile weighs on both sides alike.
        for (int r = 0; r < runs; ++r) {
            const double h = run({"hunspell", "-d", "en_US", "-l"}, file.toStdString(), out, true);
            if (h >= 0) theirs = std::min(theirs, h);
            const double s = run({cli, "--data", rootArg, "spell", "--file", file.toStdString(), "--list"},
                                 {}, out, false);
            if (s < 0) {
                std::fprintf(stderr, "curavel-cli failed\n");
                return 1;
            }
            best = std::min(best, s);
            cliSuspects = lines(QString::fromStdString(out));
        }
        std::printf("%-52s ours %7.3f s (%d suspects) | hunspell %7.3f s | ratio %5.2f\n",
                    "whole process: curavel-cli spell --file --list", best, cliSuspects, theirs,
                    best / theirs);
    } else {
        std::printf("(no curavel-cli found: --cli PATH times the whole process)\n");
    }
    return 0;
}
