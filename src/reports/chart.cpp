/*
 * Totals the appraisal's objects per category and hands the rows to the caller, storing the same
 * rows in a scratch table on the way. chartByCategory reads the category list first, then walks
 * the object table once into a map keyed by trimmed name, and last emits the map's rows in list
 * order with the uncategorised row at the end. chartTable supplies the scratch table, opened
 * exclusively, just before the rows are written. Sums filed under a name the list lacks stay in
 * the map and get no row.
 */
#include "reports/chart.h"

#include <filesystem>

#include "appraisals/open.h"
#include "store/record.h"
#include "xbase/field.h"
#include "xbase/table.h"

namespace reports {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

// The chart table: wide enough for any appraisal's sums (the narrow columns an
// older installation's file may have are made wider; the table holds nothing
// between runs).
constexpr const char *kChartFields =
    "category C(40), value N(16,2), count N(7,0), value1 N(16,2), value2 N(16,2)";

// Returns the scratch table empty and open for exclusive use. A file with a usable layout is
// zapped and kept; a missing, unreadable or outdated one is created anew.
xbase::Result<std::unique_ptr<Table>> chartTable(const fs::path &file)
{
    std::error_code ec;
    if (fs::exists(file, ec)) {
        {
            auto t = Table::open(file, xbase::OpenMode::Exclusive);
            // Another user charting at this moment: said, never pulled from under them.
            if (!t &&
                (t.error().code == xbase::Err::AccessDenied || t.error().code == xbase::Err::InUseByAnother))
                return t.error();
            if (t) {
                const int v = (*t)->fieldIndex("value");
                // A value column of 16 or more and a value2 field mark a usable layout; a file
                // with value N(12,2) falls through and is rebuilt.
                if (v >= 0 && (*t)->field(v).spec.length >= 16 && (*t)->fieldIndex("value2") >= 0) {
                    XB_TRY((*t)->zap());
                    return t;
                }
            }
        }  // closed before it is replaced
        // The index and memo companions go with the table; removing one that does not exist is no
        // error.
        for (const char *ext : {".dbf", ".cdx", ".fpt"})
            fs::remove(fs::path(file).replace_extension(ext), ec);
    }
    XB_TRY(Table::create(file, *xbase::parseFieldList(kChartFields)));
    return Table::open(file, xbase::OpenMode::Exclusive);
}

}  // namespace

xbase::Result<ChartData> chartByCategory(appraisals::OpenAppraisal &open)
{
    ChartData out;
    Table *list = open.table("category");
    Table *object = open.table("object");
    if (!list || !object) return xbase::Error{xbase::Err::FileNotFound, "The appraisal is not open"};
    std::vector<QString> names;
    XB_TRY(list->goTop());
    while (!list->eof()) {
        names.push_back(store::RecordReader(*list).text("category").value_or({}).trimmed());
        XB_TRY(list->skip(1));
    }
    if (names.empty()) {
        out.emptyText = QStringLiteral("There are no categories setup to chart");
        out.emptyTitle = QStringLiteral("No Categories to Chart");
        return out;
    }
    // Sums per category name, exactly as the objects hold them.
    std::map<QString, ChartRow> sums;
    ChartRow none{QStringLiteral("No Category"), {}, {}, {}, 0};
    XB_TRY(object->goTop());
    while (!object->eof()) {
        store::RecordReader r(*object);
        const QString cat = r.text("category").value_or({}).trimmed();
        // sums[cat] starts a zero row at the first sight of a name. The uncategorised row gathers
        // value and count, but not value1 and value2.
        ChartRow &row = cat.isEmpty() ? none : sums[cat];
        row.value += r.money("value").value_or(store::Money());
        if (!cat.isEmpty()) {
            row.value1 += r.money("val1").value_or(store::Money());
            row.value2 += r.money("val2").value_or(store::Money());
        }
        ++row.count;
        XB_TRY(object->skip(1));
    }
    auto table = chartTable(open.root / "sharedfiles" / "tempsumchart.dbf");
    if (!table) return table.error();
    auto keep = [&](ChartRow row) -> xbase::Status {
        if (row.count == 0) return {};
        // raw() counts ten-thousandths, so a raw 1,250,000 is stored as 125.00.
        auto amount = [](store::Money m) { return double(m.raw()) / 10000.0; };
        XB_TRY(store::RecordWriter(**table)
                   .text("category", row.category)
                   .number("value", amount(row.value))
                   .number("count", double(row.count))
                   .number("value1", amount(row.value1))
                   .number("value2", amount(row.value2))
                   .append());
        out.rows.push_back(std::move(row));
        return {};
    };
    for (const QString &name : names) {
        auto it = sums.find(name);
        if (it == sums.end()) continue;
        // Copied before the erase below, which invalidates the iterator.
        ChartRow row = it->second;
        row.category = name;
        sums.erase(it);  // a name listed twice is charted once
        XB_TRY(keep(row));
    }
    XB_TRY(keep(none));
    if (out.rows.empty()) {
        out.emptyText = QStringLiteral("There are no objects assigned to any categories to chart");
        out.emptyTitle = QStringLiteral("No Objects to Chart");
    }
    return out;
}

}  // namespace reports
