// Fuzz target: an expression as a user types it into a filter or as an index
// file stores it. Parsing and evaluating it against a small table of every
// field type (records with nulls, empty values and extremes), as a condition
// and as an index key, ends in a value or a numbered error: never a crash, a
// hang, an unbounded allocation or undefined behaviour.
#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "xbase/expr.h"
#include "xbase/field.h"
#include "xbase/key.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace xbase;

namespace {

struct Fixture {
    fs::path dir;
    std::unique_ptr<Table> table;
    std::unique_ptr<Table> other;
};

Fixture &fixture()
{
    static Fixture f = [] {
        Fixture x;
        x.dir = fs::temp_directory_path() / ("curavel-fuzz-expr-" + std::to_string(::getpid()));
        fs::create_directories(x.dir);
        const char *fields =
            "name C(10), id N(9,0), price Y, born D, ok L, note M, n I, nl N(5,0) NULL, "
            "stamp T, ratio B(4), wide N(20,6), bin Q(8), vc V(12)";
        for (const char *file : {"t.dbf", "o.dbf"}) {
            for (const char *ext : {".dbf", ".fpt", ".cdx"})
                fs::remove(x.dir / (fs::path(file).stem().string() + ext));
            (void)Table::create(x.dir / file, parseFieldList(fields).value());
        }
        x.table = Table::open(x.dir / "t.dbf", OpenMode::Exclusive).value();
        x.other = Table::open(x.dir / "o.dbf", OpenMode::Exclusive).value();
        for (Table *t : {x.table.get(), x.other.get()}) {
            (void)t->append({{0, Value::text("Vase")},
                             {1, Value::number(42)},
                             {2, Value::currency(Currency{125000})},
                             {3, Value::date(Date::fromYmd(2024, 1, 15))},
                             {4, Value::logical(true)},
                             {5, Value::text("long text")},
                             {6, Value::integer(-7)},
                             {7, Value::null()},
                             {8, Value::dateTime(DateTime::fromParts(2026, 12, 13, 9, 30, 0))},
                             {9, Value::number(0.5)},
                             {10, Value::number(-123456.25)}});
            (void)t->append();  // every field empty
            (void)t->append({{0, Value::text("zzzzzzzzzz")},
                             {1, Value::number(-99999999)},
                             {2, Value::currency(Currency{std::numeric_limits<std::int64_t>::min()})},
                             {3, Value::date(Date::fromYmd(9999, 12, 31))},
                             {6, Value::integer(std::numeric_limits<std::int32_t>::min())},
                             {9, Value::number(1e300)},
                             {10, Value::number(9999999999999.5)}});
            (void)t->markDeleted();
        }
        setExprClock([] { return DateTime::fromParts(2026, 12, 14, 9, 0, 0); });
        return x;
    }();
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096) return 0;
    Fixture &f = fixture();
    const std::string text(reinterpret_cast<const char *>(data), size);
    Table *other = f.other.get();
    auto parsed = Expr::parse(text, *f.table, [other](std::string_view alias) -> Table * {
        return alias == "o" || alias == "O" || alias == "other" || alias == "OTHER" ? other : nullptr;
    });
    if (!parsed) return 0;
    (void)parsed->setParam("search", Value::text("Va"));
    (void)parsed->dependsOnlyOnFields();
    for (std::uint32_t r = 1; r <= f.table->recordCount(); ++r) {
        if (!f.table->go(r) || !f.other->go(r)) continue;
        auto v = parsed->eval(*f.table);
        (void)parsed->test(*f.table);
        if (!v) continue;
        (void)v->str();
        // As an index key: the key of every type the expression can give.
        auto spec = keySpecFor(*v, false, true);
        if (spec) {
            (void)makeKey(*spec, *v);
            (void)makeSearchKey(*spec, *v);
        }
    }
    return 0;
}
