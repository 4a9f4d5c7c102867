// Reaching an object in a large appraisal: setting a filter, finding by own ID,
// and opening the browse grid on 10,000 objects, each beside the engine's own
// scan of the same condition (an xBase expression counted by the table). Each
// line the fastest of the runs.
//
// usage: filter_bench [--objects N] [--runs R]
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "measure.h"
#include "objects/filter.h"
#include "objects/objectgrid.h"
#include "objects/objects.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

// Runs f the given number of times in this same process and returns the shortest time in seconds.
// Whatever f leaves behind, such as a filter that is set or a cache that is warm, is still there
// for the next run, so a cold start has to be built inside f itself.
template <class F>
double best(int runs, F &&f)
{
    // Far longer than a real run, so the first timing replaces it; with zero runs it would be
    // returned as it is.
    double b = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t = bench::Clock::now();
        f();
        b = std::min(b, bench::since(t));
    }
    return b;
}

// Takes both times in seconds and prints milliseconds. A ratio below 1 means our side was faster:
// 2 ms beside 8 ms prints 0.25. A peer time of zero prints 0.00 instead of dividing by it.
void line(const char *what, double ours, double peer, const char *peerName)
{
    std::printf("%-44s %8.1f ms   %-34s %8.1f ms   ratio %.2f\n", what, ours * 1000, peerName, peer * 1000,
                peer > 0 ? ours / peer : 0.0);
}

}  // namespace

int main(int argc, char **argv)
{
    int objects = 10000, runs = 5;
    // Options come as name and value pairs. The i + 1 test keeps the value inside argv, so a last
    // name without a value is ignored, and an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--objects"))
            objects = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
    }
    QCoreApplication app(argc, argv);
    // Declared before the appraisal is opened, so it is destroyed after it: the directory is
    // removed only once the tables have gone.
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    platform::SystemClock clock;
    platform::ScriptedUi ui;
    if (!store::install(root) || !appraisals::createAppraisal(root, QStringLiteral("Bench"), {}, clock))
        return 1;
    appraisals::OpenAppraisal open;
    if (!appraisals::openAppraisal(root, QStringLiteral("Bench"), false, ui, open)) return 1;
    xbase::Table &t = *open.table("object");

    // The fixed seed, with plain remainders in place of a library distribution, gives the same
    // records on each start, so timings from different builds can be compared.
    std::mt19937_64 rng(7);
    // Two of the ten types begin with "Sterling" and one of the five categories is Silver, drawn
    // independently. The filter below should therefore keep about 1 in 25 objects, some 400 of
    // 10,000.
    const char *types[] = {"Sterling teapot", "Oak chest",     "Sterling tray",  "Pine table",
                           "Brass lamp",      "Oil on canvas", "Porcelain vase", "Silver plate bowl",
                           "Walnut desk",     "Glass decanter"};
    const char *cats[] = {"Silver", "Furniture", "Paintings", "Porcelain", "Lighting"};
    const auto t0 = bench::Clock::now();
    for (int i = 1; i <= objects; ++i) {
        const char *type = types[rng() % 10];
        store::RecordWriter w(t);
        // The own IDs run from X1 upwards without gaps or repeats, which lets the search below
        // work out an ID that exists from the object count alone.
        w.integer("serialno", i).integer("id", i).text("id_own", QStringLiteral("X%1").arg(i));
        w.text("category", QString::fromLatin1(cats[rng() % 5])).text("type", QString::fromLatin1(type));
        w.text("itype", QString::fromLatin1(type));
        w.text("descriptio", QStringLiteral("A %1, good condition, with the usual wear of its age; item %2.")
                                 .arg(type)
                                 .arg(i));
        w.money("value", store::Money::fromCents(qint64(rng() % 500000)));
        if (!w.append()) return 1;
    }
    std::printf("%d objects made in %.1f s\n\n", objects, bench::since(t0));

    // Filter: types beginning with "sterling", category Silver.
    objects::ObjectFilter f;
    // Given in lower case while the records hold "Sterling" and "Silver"; the engine's expression
    // folds case with UPPER to ask for the same thing.
    f.conditions = {{"type", "sterling"}, {"category", "silver"}};
    std::size_t shown = 0;
    const double filter = best(runs, [&] {
        (void)objects::setObjectFilter(t, f);
        // Walking the result belongs to the timed part, so work that a filter puts off until its
        // records are read is counted too.
        shown = store::visibleRecords(t)->size();
    });
    (void)objects::releaseObjectFilter(t, false, false);
    // In xBase a single = compares only up to the length of the right-hand text, which makes it
    // "begins with", while == wants the whole value. The filter is released first so that the
    // engine counts without it, and parsing stays outside the timing.
    auto expr =
        xbase::Expr::parse("UPPER(LTRIM(itype)) = 'STERLING' .AND. UPPER(ALLTRIM(category)) == 'SILVER'", t);
    if (!expr) return 1;
    std::uint64_t counted = 0;
    const double scan = best(runs, [&] { counted = *t.count(&*expr); });
    line("set filter + walk the shown objects", filter, scan, "engine count, same condition");
    // The two counts should agree; if they differ, the two times above are not for the same
    // condition.
    std::printf("   (%zu shown, engine counted %llu)\n", shown, static_cast<unsigned long long>(counted));

    // Find by own ID, near the end.
    const QString wanted = QStringLiteral("X%1").arg(objects - 10);
    // With 10,000 objects the wanted ID is X9990, so a search from the top passes 9,989 records
    // before it matches. With ten objects or fewer the ID names no record.
    std::uint32_t found = 0;
    const double find = best(runs, [&] { found = objects::findObjectById(t, true, wanted); });
    // The ID is placed between quotes as it stands, which works because it holds only an X and
    // digits. ALLTRIM drops the blanks that pad a character field, since == would count them.
    auto byId = xbase::Expr::parse("ALLTRIM(id_own) == '" + wanted.toStdString() + "'", t);
    if (!byId) return 1;
    const double locate = best(runs, [&] { (void)t.locate(*byId); });
    line("find by own ID", find, locate, "engine locate, same condition");
    std::printf("   (found record %u)\n", found);

    // The browse grid: open it and show a first page, then a page in the middle.
    std::vector<objects::GridColumn> columns;
    for (const char *c : {"id", "category", "descriptio", "value", "type", "origin", "material", "measure"})
        columns.push_back(
            {c,
             QString::fromLatin1(c),
             std::string(c) == "value" ? objects::GridColumn::Kind::Money : objects::GridColumn::Kind::Memo,
             40,
             {},
             125});
    int rowsRead = 0;
    // The model is made inside the timed part, so each run opens a new grid and gains nothing from
    // rows an earlier model fetched.
    const double open1 = best(runs, [&] {
        objects::ObjectGridModel model(t, columns);
        model.reload();
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                (void)model.data(model.index(r, c), Qt::DisplayRole);
        rowsRead = model.rowsRead();
    });
    const double fullScan = best(runs, [&] { counted = *t.count(); });
    line("browse grid: open and show 30 rows", open1, fullScan, "engine count of every object");
    std::printf("   (rows read from the table: %d of %d)\n", rowsRead, objects);
    // One model serves all the scroll runs, opened before the clock starts, so only the reading of
    // the page is timed.
    objects::ObjectGridModel model(t, columns);
    model.reload();
    const double scroll = best(runs, [&] {
        // A random offset of 0 to 999 moves the page between runs, so a run seldom repeats rows
        // the model has already read. With 10,000 rows the page starts between 5,000 and 5,999.
        const int from = model.rowCount() / 2 + int(rng() % 1000);
        for (int r = from; r < from + 30 && r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                (void)model.data(model.index(r, c), Qt::DisplayRole);
    });
    std::printf("%-44s %8.1f ms\n", "browse grid: scroll to a page in the middle", scroll * 1000);
    return 0;
}
