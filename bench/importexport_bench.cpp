// Importing 10,000 rows from a CSV file and exporting 10,000 objects to a
// workbook, each beside its floor: the engine alone appending the same records,
// and the engine alone reading every exported value, in one run.
//   importexport_bench [--objects N] [--runs R]
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "importexport/excelexport.h"
#include "importexport/objectimport.h"
#include "measure.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using bench::inChild;
using bench::Sample;
using bench::Stats;
using bench::statsOf;

namespace {

// Writes one line per object and no heading line. The fields follow importColumns(), so a change
// of column order there carries over to this data.
QByteArray csvOf(int objects)
{
    QByteArray out;
    const char *words[] = {"silver", "sterling", "bowl", "Georgian", "oil", "canvas", "portrait", "mahogany"};
    for (int i = 1; i <= objects; ++i) {
        QStringList f;
        for (const auto &c : importexport::importColumns()) {
            // Made a std::string so that the tests below compare the text of the name.
            const std::string field = c.field;
            // The words repeat every eight objects. Object 1 gets the category "sterling", the
            // description "A sterling oil with a long description, item 1" and the value $101.50.
            // The description contains a comma, so it is quoted; the value has no thousands
            // separator and needs no quotes.
            if (field == "category")
                f << QString::fromLatin1(words[i % 8]);
            else if (field == "idxentry")
                f << QStringLiteral("Object %1").arg(i);
            else if (field == "descriptio")
                f << QStringLiteral("\"A %1 %2 with a long description, item %3\"")
                         .arg(words[i % 8], words[(i + 3) % 8])
                         .arg(i);
            else if (field == "value")
                f << QStringLiteral("$%1.50").arg(100 + i);
            else if (field == "quantity")
                f << QStringLiteral("1");
            else if (field == "acq_date")
                f << QStringLiteral("03/15/2020");
            else
                f << QString();
        }
        // Columns without data were added as empty strings, so the join still writes their commas
        // and later fields keep their places.
        out += f.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform when it is constructed;
    // offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int objects = bench::intOption(argc, argv, "--objects", 10000);
    const int runs = bench::intOption(argc, argv, "--runs", 3);
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    platform::SystemClock clock;
    if (!store::install(root)) return 1;
    // Every run gets its own pair of appraisals, Ours0 and Floor0, Ours1 and Floor1 and so on.
    // Each import then starts from a new appraisal, where a shared one would grow from run to run.
    for (int r = 0; r < runs; ++r)
        for (const char *kind : {"Ours", "Floor"})
            if (!appraisals::createAppraisal(
                    root, QStringLiteral("%1%2").arg(QString::fromLatin1(kind)).arg(r), {}, clock))
                return 1;
    const QByteArray csv = csvOf(objects);
    // Parsed once, outside the timing, for the floor to append from. The import side reads the CSV
    // again inside its own timed run, because reading is part of what it measures.
    const auto parsed = importexport::readImport(csv, false);
    std::printf("import/export benchmark: %d objects, %d runs a line\n\n", objects, runs);

    std::vector<Sample> ours, floor;
    for (int r = 0; r < runs; ++r) {
        ours.push_back(inChild([&] {
            platform::ScriptedUi ui;
            appraisals::OpenAppraisal open;
            // Opening the appraisal is timed on both sides, so it does not tilt the comparison.
            if (!appraisals::openAppraisal(root, QStringLiteral("Ours%1").arg(r), false, ui, open))
                return false;
            const auto file = importexport::readImport(csv, false);
            // A row lost in reading fails the run, so a short import cannot pass for a fast one.
            if (int(file.rows.size()) != objects) return false;
            return bool(importexport::importRows(open, file.rows, file.rowsRead, clock, false));
        }));
        // The floor: the same records, every column and index copy, appended by the engine alone.
        floor.push_back(inChild([&] {
            platform::ScriptedUi ui;
            appraisals::OpenAppraisal open;
            if (!appraisals::openAppraisal(root, QStringLiteral("Floor%1").arg(r), false, ui, open))
                return false;
            xbase::Table &t = *open.table("object");
            int n = 0;
            for (const auto &row : parsed.rows) {
                store::RecordWriter w(t);
                // Values and importColumns() run in parallel: position i in a row belongs to
                // column i, the same order in which csvOf wrote them.
                for (std::size_t i = 0; i < row.values.size(); ++i) {
                    const auto &c = importexport::importColumns()[i];
                    const QString &v = row.values[i];
                    using K = importexport::ImportColumn::Kind;
                    // An empty amount becomes zero. The others are dereferenced straight after
                    // parsing, which relies on csvOf writing amounts such as $101.50 that parse.
                    // Dates take one constant with no text to parse, and an empty number turns
                    // into 0.
                    if (c.kind == K::Money)
                        w.money(c.field, v.isEmpty() ? store::Money{} : *store::Money::parse(v));
                    else if (c.kind == K::Date)
                        w.date(c.field, QDate(2020, 3, 15));
                    else if (c.kind == K::Integer || c.kind == K::Weight)
                        w.number(c.field, v.toDouble());
                    else
                        w.text(c.field, v);
                }
                ++n;
                // The running number is padded to 12 digits, so record 1 ends in 000000000001 and
                // each record has a guid of its own and of equal length. idesc takes up to 200
                // characters from position 13 of the row; reordering the import columns would
                // change which text that is.
                w.text("guid",
                       QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')))
                    .integer("id", n)
                    .integer("serialno", n)
                    .text("idesc", row.values[13].left(200));
                if (!w.append()) return false;
            }
            return true;
        }));
    }
    bench::compare("import (read, check, append)", statsOf(ours), "floor", statsOf(floor));

    std::vector<Sample> exported, read;
    for (int r = 0; r < runs; ++r) {
        // Works on Ours0, which the first import run filled. That run was a child process, so only
        // its files carry the objects over, and the export has to come after the import.
        exported.push_back(inChild([&] {
            platform::ScriptedUi ui;
            appraisals::OpenAppraisal open;
            if (!appraisals::openAppraisal(root, QStringLiteral("Ours0"), false, ui, open)) return false;
            // Each run writes to the same name; the workbook that remains is the one the Python
            // peer loads further down.
            auto done = importexport::exportWorkbook(open, fs::path(tmp.path().toStdString()) / "out.xlsx",
                                                     importexport::ExportLayout::Titled, false);
            // Success also requires the full object count, so an export that left objects out is
            // not taken as a valid timing.
            return done && done->objects == objects;
        }));
        read.push_back(inChild([&] {
            platform::ScriptedUi ui;
            appraisals::OpenAppraisal open;
            if (!appraisals::openAppraisal(root, QStringLiteral("Ours0"), false, ui, open)) return false;
            xbase::Table &t = *open.table("object");
            std::size_t sum = 0;
            // Record numbers start at 1, so the last one equals recordCount().
            for (std::uint32_t i = 1; i <= t.recordCount(); ++i) {
                if (!t.go(i)) return false;
                for (int f = 0; f < t.fieldCount(); ++f)
                    if (auto v = t.get(f)) sum += v->str().size();
            }
            // Using the sum gives the reads a visible result, and a table that yields no text at
            // all fails the run.
            return sum > 0;
        }));
    }
    bench::compare("export (every object to .xlsx)", statsOf(exported), "floor", statsOf(read));

    // The fair peer of a spreadsheet writer: Python's XlsxWriter (constant
    // memory) writing the same sheets and cells, its loading of them included,
    // timed inside its own process (the interpreter's start left out; its
    // memory is the whole process's peak, the interpreter's included).
    const std::string dir = tmp.path().toStdString();
    // The directory macro is a string set when the program is built, so the script is found
    // whatever the current directory is. The single quotes in the commands keep paths with spaces
    // in one piece.
    const std::string peer = std::string(CURAVEL_SOURCE_DIR) + "/bench/xlsx_peer.py";
    const std::string dump =
        "/usr/bin/python3 '" + peer + "' dump '" + dir + "/out.xlsx' '" + dir + "/cells.json'";
    // Turns the exported workbook into cells.json once, before the peer's timed runs. A failure
    // ends the program with 0, because the comparisons above are already printed and the peer is
    // optional.
    if (std::system(dump.c_str()) != 0) {
        std::printf("  (the peer needs Debian's python3-xlsxwriter and python3-openpyxl)\n");
        return 0;
    }
    std::vector<Sample> python;
    for (int r = 0; r < runs; ++r) {
        const std::string run =
            "/usr/bin/python3 '" + peer + "' write '" + dir + "/cells.json' '" + dir + "/peer.xlsx'";
        // The script reports on its standard output, seconds first and then peak memory in MB.
        FILE *p = ::popen(run.c_str(), "r");
        // A negative time marks failure. It stays when the command cannot be started and is set
        // again when two numbers cannot be read, as after a Python error.
        double seconds = -1, peakMb = 0;
        if (p && std::fscanf(p, "%lf %lf", &seconds, &peakMb) != 2) seconds = -1;
        // Waits for the script to finish, so two runs never overlap and slow each other.
        if (p) ::pclose(p);
        if (seconds < 0) {
            std::printf("  (the peer failed)\n");
            return 0;
        }
        // Filled by hand because the script timed itself; timing it from here would add the start
        // of the interpreter.
        python.push_back(Sample{seconds, peakMb});
    }
    // Uses the export samples already taken, so both comparisons judge the same runs of ours.
    bench::compare("export (every object to .xlsx)", statsOf(exported), "XlsxWriter", statsOf(python));
    return 0;
}
