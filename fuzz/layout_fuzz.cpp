// Fuzz target: a report layout, as an office edits or receives one. Parsing it
// and running it over a small table end in pages or a reason: never a crash,
// a hang or a runaway allocation.
#include <unistd.h>
#include <QDir>
#include <cstdint>
#include <filesystem>
#include <string>

#include "qt_app.h"
#include "reportengine/runner.h"
#include "xbase/field.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

xbase::Table &table()
{
    static std::unique_ptr<xbase::Table> t = [] {
        const fs::path dir =
            fs::temp_directory_path() / ("curavel-fuzz-layout-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (const char *n : {"t.dbf", "t.fpt", "t.cdx"}) fs::remove(dir / n);
        (void)xbase::Table::create(
            dir / "t.dbf",
            xbase::parseFieldList("name C(20), qty N(8,2), note M, born D, ok L, pic C(60)").value());
        auto opened = xbase::Table::open(dir / "t.dbf", xbase::OpenMode::Exclusive).value();
        for (int i = 0; i < 3; ++i)
            (void)opened->append({{0, xbase::Value::text("Item " + std::to_string(i))},
                                  {1, xbase::Value::number(i * 2.5)},
                                  {2, xbase::Value::text(std::string(std::size_t(i) * 400, 'w'))},
                                  {5, xbase::Value::text("missing.jpg")}});
        return opened;
    }();
    return *t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 100000) return 0;
    auto layout =
        reports::parseLayout(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), "fuzz");
    if (!layout) return 0;
    xbase::Table &t = table();
    (void)t.goTop();
    std::vector<reports::ChainEntry> chain(1);
    chain[0].layout = *layout;
    chain[0].table = &t;
    reports::Runner runner;
    runner.setValue("title", xbase::Value::text("Fuzz"));
    (void)runner.runTwoPass(chain);
    return 0;
}
