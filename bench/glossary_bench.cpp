// Building an appraisal's glossary: 2,000 objects against a library of 5,000
// terms, beside the naive scan (every term searched in every object text, the
// way a term search reads when written plainly) as the floor to beat. Each
// line the fastest of the runs, in a child process of its own.
//
// usage: glossary_bench [--objects N] [--terms N] [--runs R]
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "library/glossary.h"
#include "library/terms.h"
#include "measure.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

// Made-up words from syllables: a vocabulary larger than any text uses.
std::vector<QString> vocabulary(std::mt19937_64 &rng, int n)
{
    // The remainder taken below must match the 25 entries here. "que" stands twice, so it is drawn
    // twice as often as the others.
    static const char *syl[] = {"or",  "mo",   "lu",   "ba",    "ro",   "que",  "gil",  "ded", "mar",
                                "que", "try",  "ster", "ling",  "hall", "mark", "cab",  "o",   "chon",
                                "re",  "pous", "se",   "cream", "ware", "fa",   "ience"};
    // The set drops repeated words, so the result has exactly n different ones, and it hands them
    // back in sorted order, not in the order drawn.
    std::set<QString> out;
    // Ends only when n different words exist, so n must stay well below what the syllables can
    // form: at most 24² + 24³ + 24⁴, or 346,176. The 20,000 asked for here are reached easily.
    while (int(out.size()) < n) {
        QString w;
        const int parts = 2 + int(rng() % 3);
        for (int i = 0; i < parts; ++i) w += QString::fromLatin1(syl[rng() % 25]);
        out.insert(w);
    }
    return {out.begin(), out.end()};
}

// Counts the terms that occur in at least one text, at its start or after a space. A term may end
// inside a longer word, so "mark" is found in "a market" but not in "remark". The result is always
// true because the timing helper wants a success value; the count comes back through found.
bool naive(const std::vector<QString> &texts, const std::vector<QString> &terms, int &found)
{
    found = 0;
    for (const QString &t : terms) {
        // Built once for each term, outside the inner loop, so the floor is not slowed by making
        // the same string for every text.
        const QString spaced = QLatin1Char(' ') + t;
        for (const QString &text : texts)
            if (text.contains(spaced, Qt::CaseInsensitive) || text.startsWith(t, Qt::CaseInsensitive)) {
                ++found;
                // One hit is enough: a term found in many texts still counts once, and the
                // remaining texts are not searched.
                break;
            }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    int objects = 2000, terms = 5000, runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--objects"))
            objects = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--terms"))
            terms = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
    }
    // Has to be set before the application object is made. A platform already chosen in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    // Started before the installation, so the time printed for making the data includes creating
    // and opening the appraisal.
    const auto t0 = bench::Clock::now();
    platform::SystemClock clock;
    platform::ScriptedUi ui;
    if (!store::install(root) || !appraisals::createAppraisal(root, QStringLiteral("Bench"), {}, clock))
        return 1;
    appraisals::OpenAppraisal open;
    if (!appraisals::openAppraisal(root, QStringLiteral("Bench"), false, ui, open)) return 1;
    std::mt19937_64 rng(11);
    const std::vector<QString> words = vocabulary(rng, 20000);
    // Draws from the first 8,000 words only, while terms are drawn from all 20,000. About 40% of
    // the one-word terms thus come from the range the texts use, and the others match only by
    // being the beginning of a longer word. A length of zero gives an empty text.
    auto phrase = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i) s += (i ? QStringLiteral(" ") : QString()) + words[rng() % 8000];
        return s;
    };
    xbase::Table &object = *open.table("object");
    std::vector<QString> texts;
    for (int o = 1; o <= objects; ++o) {
        store::RecordWriter w(object);
        w.integer("id", o).integer("serialno", o);
        for (const char *f : library::objectTextFields()) {
            // The description gets 60 words and the other fields 0 to 3, so empty fields occur as
            // well.
            const QString t = std::string_view(f) == "descriptio" ? phrase(60) : phrase(int(rng() % 4));
            w.text(f, t);
            // The same text is kept in memory, so the naive scan searches exactly what the table
            // holds without paying for reading it.
            texts.push_back(t);
        }
        if (!w.append()) return 1;
    }
    xbase::Table &lib = *open.table("glossarylib");
    xbase::Table &types = *open.table("glossarylibtype");
    std::vector<QString> termList;
    for (int t = 0; t < terms; ++t) {
        // One word or two; from the whole vocabulary, so some occur and some do not.
        const QString term = (rng() % 4 == 0)
                                 ? words[rng() % 20000] + QStringLiteral(" ") + words[rng() % 20000]
                                 : words[rng() % 20000];
        termList.push_back(term);
        if (!store::RecordWriter(lib)
                 .text("type", QStringLiteral("General"))
                 .text("term", term)
                 .text("define", QStringLiteral("Meaning"))
                 .append())
            return 1;
    }
    if (!library::addMissingTypes(lib, types)) return 1;
    std::printf("data: %d objects, %d terms (made in %.1f s)\n", objects, terms, bench::since(t0));

    std::vector<bench::Sample> built, floor;
    int entries = 0, naiveFound = 0;
    // The two sides take turns, so a slow spell of the machine is likely to touch both and not
    // just one.
    for (int r = 0; r < runs; ++r) {
        built.push_back(bench::inChild([&] {
            auto n = library::buildGlossary(open, {}, ui);
            return n.ok();
        }));
        // The count is local because a value set in a child process never reaches this one.
        floor.push_back(bench::inChild([&] {
            int found = 0;
            return naive(texts, termList, found);
        }));
    }
    // Built once more in this process, untimed, only to learn the number of entries for the
    // report. If it fails, the number stays 0.
    if (auto n = library::buildGlossary(open, {}, ui)) entries = *n;
    (void)naive(texts, termList, naiveFound);
    const bench::Stats b = bench::statsOf(built), f = bench::statsOf(floor);
    std::printf("%-26s %10s %10s %10s\n", "", "fastest s", "median s", "peak MB");
    std::printf("%-26s %10.3f %10.3f %10.1f   (%d terms found)\n", "naive scan (the floor)", f.min, f.median,
                f.peakMb, naiveFound);
    // The ratio and the goal both go by the fastest run, not the median. A ratio below 1 means the
    // build beat the naive scan.
    std::printf("%-26s %10.3f %10.3f %10.1f   (%d entries; %.2f x the naive scan) goal: under 1 s -> %s\n",
                "glossary build", b.min, b.median, b.peakMb, entries, b.min / f.min,
                b.min < 1.0 ? "met" : "NOT met");
    return 0;
}
