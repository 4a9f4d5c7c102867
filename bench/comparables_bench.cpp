// The comparable library over many appraisals, beside the floor: reading the
// same comparable tables with the engine alone (every field of every record,
// no texts made). Three lines, each the fastest of the runs, each in a child
// process of its own with a warm page cache:
//   engine alone        open each table read-only and walk it, reading each field
//   library build       buildComparableLibrary: the entries the form shows
//   library form opens  the build, then the "All Comparables" form filled and drawn
// The goal: the form opens in under 1 s with 500 appraisals of 20 comparables.
//
// usage: comparables_bench [--appraisals N] [--per N] [--runs R] [--dir FOLDER]
#include <QApplication>
#include <QDate>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "measure.h"
#include "objects/comparables.h"
#include "objects/forms/comparablelibrary.h"
#include "platform/scripted_ui.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

bool make(const fs::path &root, int appraisals, int per)
{
    std::mt19937_64 rng(7);
    const fs::path shared = root / "sharedfiles";
    fs::create_directories(shared);
    if (!store::createTable(*store::findTable("database"), shared)) return false;
    auto reg = xbase::Table::open(shared / "database.dbf", xbase::OpenMode::Exclusive);
    if (!reg) return false;
    static const char *words[] = {"sterling", "silver", "georgian", "teapot",   "hallmarked",
                                  "london",   "1780",   "auction",  "dealer",   "retail",
                                  "mahogany", "chest",  "original", "condition"};
    for (int a = 0; a < appraisals; ++a) {
        const QString name = QStringLiteral("Estate%1").arg(a + 1, 3, 10, QLatin1Char('0'));
        const fs::path folder = root / name.toStdString();
        fs::create_directories(folder);
        if (!store::createTable(*store::findTable("comparable"), folder)) return false;
        auto t = xbase::Table::open(folder / "comparable.dbf", xbase::OpenMode::Exclusive);
        if (!t) return false;
        for (int c = 1; c <= per; ++c) {
            QString desc;
            for (int w = 0; w < 45; ++w) desc += QString::fromLatin1(words[rng() % 14]) + QLatin1Char(' ');
            if (!store::RecordWriter(**t)
                     .integer("serialno", (c + 1) / 2)
                     .integer("id", (c + 1) / 2)
                     .integer("order", c)
                     .text("name", QStringLiteral("Sale %1 of %2").arg(c).arg(name))
                     .text("desc", desc)
                     .text("valuetype", QStringLiteral("Auction price"))
                     .money("value", store::Money::fromCents(qint64(rng() % 500000)))
                     .date("date", QDate(2020, 1, 1).addDays(qint64(rng() % 2000)))
                     .text("image", (folder / ("comp" + std::to_string(c) + ".jpg")).string().c_str())
                     .logical("print", true)
                     .append())
                return false;
        }
        (*t)->close();
        if (!store::RecordWriter(**reg).text("database", name).logical("show", true).append()) return false;
    }
    return true;
}

// The floor: every field of every record, read by the engine, nothing made of it.
bool engineAlone(const fs::path &root, long long &fields)
{
    auto reg = appraisals::readRegister(root);
    if (!reg) return false;
    for (const auto &row : *reg) {
        auto t = xbase::Table::open(root / row.name.trimmed().toStdString() / "comparable.dbf",
                                    xbase::OpenMode::ReadOnly);
        if (!t) return false;
        xbase::Table &c = **t;
        if (!c.goTop()) return false;
        const int n = c.fieldCount();
        while (!c.eof()) {
            for (int f = 0; f < n; ++f)
                if (c.get(f)) ++fields;
            if (!c.skip(1)) break;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    int appraisals = 500, per = 20, runs = 3;
    std::string dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--appraisals"))
            appraisals = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--per"))
            per = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--dir"))
            dir = argv[i + 1];
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path root =
        dir.empty() ? fs::temp_directory_path() / "curavel-comparables-bench" : fs::path(dir);
    fs::remove_all(root);
    const auto t0 = bench::Clock::now();
    if (!make(root, appraisals, per)) {
        std::fprintf(stderr, "could not make the data\n");
        return 1;
    }
    std::printf("data: %d appraisals x %d comparables = %d entries (made in %.1f s) in %s\n", appraisals, per,
                appraisals * per, bench::since(t0), root.string().c_str());

    std::vector<bench::Sample> floor, build, form;
    long long fields = 0;
    std::size_t entries = 0;
    (void)engineAlone(root, fields);  // warms the page cache
    for (int r = 0; r < runs; ++r) {
        floor.push_back(bench::inChild([&] {
            long long n = 0;
            return engineAlone(root, n);
        }));
        build.push_back(bench::inChild([&] {
            auto e = objects::buildComparableLibrary(root);
            return e.ok() && !e->empty();
        }));
        form.push_back(bench::inChild([&] {
            auto e = objects::buildComparableLibrary(root);
            if (!e) return false;
            platform::ScriptedUi ui;
            appraisals::OpenAppraisal none;
            objects::ComparableLibraryForm f(std::move(*e), none, ui, false);
            static_cast<QWidget &>(f).show();
            QApplication::processEvents();
            (void)f.grab();
            return true;
        }));
    }
    {
        auto e = objects::buildComparableLibrary(root);
        entries = e ? e->size() : 0;
    }
    const bench::Stats f = bench::statsOf(floor), b = bench::statsOf(build), o = bench::statsOf(form);
    std::printf("%-22s %10s %10s %10s\n", "", "fastest s", "median s", "peak MB");
    std::printf("%-22s %10.3f %10.3f %10.1f\n", "engine alone", f.min, f.median, f.peakMb);
    std::printf("%-22s %10.3f %10.3f %10.1f   (%.2f x the engine alone; %zu entries)\n", "library build",
                b.min, b.median, b.peakMb, b.min / f.min, entries);
    std::printf("%-22s %10.3f %10.3f %10.1f   goal: under 1 s -> %s\n", "library form opens", o.min, o.median,
                o.peakMb, o.min < 1.0 ? "met" : "NOT met");
    fs::remove_all(root);
    return 0;
}
