// The spell checker against hunspell (en_US) on the same 100,000-word English
// text, in one run: words per second for both, finding the suspect words
// (hunspell -l lists them; neither makes suggestions).
//
// usage: spell_bench [--words N] [--data DIR]   (DIR: an installed data tree;
// by default one is installed in a temporary folder)
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "spell/checker.h"
#include "spell/dictionary.h"
#include "store/install.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int words = 100000;
    QString data;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--words")) words = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--data")) data = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir tmp;
    fs::path root = data.isEmpty() ? fs::path(tmp.path().toStdString()) / "appraiser" : fs::path(data.toStdString());
    if (data.isEmpty() && !store::install(root)) {
        std::fprintf(stderr, "could not install a data tree\n");
        return 1;
    }
    auto d = spell::Dictionary::open(root / "sharedfiles");
    if (!d) {
        std::fprintf(stderr, "%s\n", d.error().text().c_str());
        return 1;
    }
    // An appraisal-like text: dictionary words in sentences, one in fifty misspelt.
    QStringList pool;
    for (int t = 0; t < 2; ++t)
        for (const QString &w : (*d)->words(t))
            if (w.size() >= 3 && w == w.toLower()) pool << w;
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

    auto t0 = Clock::now();
    spell::Checker checker(**d, text);
    int suspects = 0;
    while (checker.next()) ++suspects;
    const double ours = std::chrono::duration<double>(Clock::now() - t0).count();

    t0 = Clock::now();
    const std::string cmd = "hunspell -d en_US -l < '" + file.toStdString() + "' | wc -l > '" +
                            tmp.filePath(QStringLiteral("h.txt")).toStdString() + "'";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "hunspell failed (are hunspell and hunspell-en-us installed?)\n");
        return 1;
    }
    const double theirs = std::chrono::duration<double>(Clock::now() - t0).count();
    QFile h(tmp.filePath(QStringLiteral("h.txt")));
    h.open(QIODevice::ReadOnly);
    const int hunspellSuspects = h.readAll().trimmed().toInt();

    std::printf("%-20s %12s %12s %10s\n", "", "words/s", "seconds", "suspects");
    std::printf("%-20s %12.0f %12.3f %10d\n", "curavel", words / ours, ours, suspects);
    std::printf("%-20s %12.0f %12.3f %10d\n", "hunspell en_US", words / theirs, theirs, hunspellSuspects);
    std::printf("ratio (ours / hunspell, time): %.2f\n", ours / theirs);
    return 0;
}
