// The all-appraisals backup against Info-ZIP's `zip -r -6` on the same
// generated data tree, in one run: beside plain `zip -6` (which tries to
// compress the pictures too) and `zip -6 -n .jpg:.jpeg:.png`, which stores
// them as the backup does: the same work.
//
// The tree: a shared-files folder with its register, and N appraisal folders,
// each with its tables (objects with descriptive texts, so they compress) and
// photographs in the folder (random bytes, which no compressor shrinks), to a
// total size in MB. Times are wall-clock seconds with a warm page cache; the
// ratio is ours / zip (below 1: we are faster).
//
// usage: backup_bench [--appraisals N] [--mb TOTAL] [--dir FOLDER]
#include <QCoreApplication>
#include <QDateTime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "backup/backup.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool make(const fs::path &root, int appraisals, long long totalMb)
{
    std::mt19937_64 rng(42);
    const fs::path shared = root / "sharedfiles";
    fs::create_directories(shared);
    for (const char *t : {"database", "company", "chapter", "category", "scategory"})
        if (!store::createTable(*store::findTable(t), shared)) return false;
    auto reg = xbase::Table::open(shared / "database.dbf", xbase::OpenMode::Exclusive);
    if (!reg) return false;
    const long long picturesPer = totalMb * 1024 * 1024 / appraisals;
    static const char *words[] = {"mahogany",  "silver",   "georgian", "chest",  "drawers",
                                  "brass",     "original", "patina",   "carved", "walnut",
                                  "porcelain", "painted",  "signed",   "c. 1780"};
    for (int a = 0; a < appraisals; ++a) {
        const QString name = QStringLiteral("Appraisal%1").arg(a + 1, 3, 10, QLatin1Char('0'));
        const fs::path folder = root / name.toStdString();
        fs::create_directories(folder);
        for (const auto &def : store::catalogue())
            if (def.home == store::Home::Appraisal && !store::createTable(def, folder)) return false;
        auto objects = xbase::Table::open(folder / "object.dbf", xbase::OpenMode::Exclusive);
        if (!objects) return false;
        for (int o = 1; o <= 200; ++o) {
            QString text;
            for (int w = 0; w < 80; ++w) text += QString::fromLatin1(words[rng() % 14]) + QLatin1Char(' ');
            if (!store::RecordWriter(**objects)
                     .number("serialno", o)
                     .number("id", o)
                     .text("idxentry", text.left(90))
                     .text("descriptio", text)
                     .text("condition", text.left(200))
                     .append())
                return false;
        }
        (*objects)->close();
        if (!store::RecordWriter(**reg).text("database", name).logical("show", true).append()) return false;
        // Photographs of about 3 MB each, to the folder's share of the total.
        std::vector<char> buf(1 << 20);
        long long left = picturesPer;
        for (int p = 1; left > 0; ++p) {
            std::ofstream out(folder / ("object" + std::to_string(p) + ".jpg"), std::ios::binary);
            for (int mb = 0; mb < 3 && left > 0; ++mb) {
                for (auto &c : buf) c = char(rng());
                const long long n = std::min<long long>(left, (long long)buf.size());
                out.write(buf.data(), std::streamsize(n));
                left -= n;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int appraisals = 50;
    long long mb = 2000;
    fs::path dir = fs::temp_directory_path() / "curavel-backup-bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--appraisals"))
            appraisals = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--mb"))
            mb = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--dir"))
            dir = argv[i + 1];
    }
    fs::remove_all(dir);
    const fs::path root = dir / "appraiser", out = dir / "out";
    fs::create_directories(out);
    std::printf("generating %d appraisals, %lld MB of pictures in %s ...\n", appraisals, mb, dir.c_str());
    if (!make(root, appraisals, mb)) {
        std::fprintf(stderr, "could not generate the tree\n");
        return 1;
    }
    std::system(("sync; cat " + std::string("/dev/null") + " > /dev/null").c_str());

    backup::RunContext c{root, QDateTime::currentDateTime(), QStringLiteral("bench"),
                         QStringLiteral("Appraisal001"), nullptr};
    auto t0 = Clock::now();
    auto r = backup::backupAll(c, out);
    const double ours = seconds(t0);
    if (!r) {
        std::fprintf(stderr, "backup failed: %s\n", r.error().text().c_str());
        return 1;
    }
    auto zip = [&](const std::string &options, const std::string &name) -> double {
        const auto start = Clock::now();
        const std::string cmd =
            "cd '" + root.string() + "' && zip -r -6 -q " + options + " '" + (out / name).string() + "' .";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "zip failed (is Info-ZIP installed?)\n");
            std::exit(1);
        }
        return seconds(start);
    };
    const double plain = zip("", "zip.zip");
    const double stored = zip("-n .jpg:.jpeg:.png", "zipn.zip");
    auto mbOf = [](const fs::path &p) { return double(fs::file_size(p)) / 1048576.0; };
    std::printf("%-44s %10s %10s %8s\n", "", "curavel", "zip", "ratio");
    std::printf("%-44s %9.2fs %9.2fs %8.2f\n", "backup against zip -r -6 -n .jpg:.jpeg:.png", ours, stored,
                ours / stored);
    std::printf("%-44s %9.2fs %9.2fs %8.2f\n", "backup against zip -r -6", ours, plain, ours / plain);
    std::printf("%-44s %9.0fM %9.0fM (plain zip: %.0fM)\n", "archive size", mbOf(r->archive),
                mbOf(out / "zipn.zip"), mbOf(out / "zip.zip"));
    fs::remove_all(dir);
    return 0;
}
