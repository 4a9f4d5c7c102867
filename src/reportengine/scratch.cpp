/*
 * Builds the temporary tables that report sections read, either empty with given fields and tags
 * or filled from an open table. Both ways create the file first and then open it exclusively, and
 * the first failing step ends the call with its error. Copying walks the source once to pick and
 * key its rows, sorts them, then goes back to each by record number.
 */
#include "reportengine/scratch.h"

#include <algorithm>

#include "xbase/field.h"

namespace reports {

namespace fs = std::filesystem;
using xbase::Result;
using xbase::Table;

QString sortNumber(qint64 n)
{
    // Padding makes text order match number order: 9 and 10 become 000000000009 and 000000000010.
    // This holds from zero up to 12 digits.
    return QStringLiteral("%1").arg(n, 12, 10, QLatin1Char('0'));
}

Result<std::unique_ptr<Table>> scratch(const fs::path &folder, const char *name, const char *fields,
                                       const std::vector<xbase::TagDef> &tags)
{
    const fs::path p = folder / (std::string(name) + ".dbf");
    auto specs = xbase::parseFieldList(fields);
    if (!specs) return specs.error();
    XB_TRY(Table::create(p, *specs));
    auto t = Table::open(p, xbase::OpenMode::Exclusive, false);
    if (!t) return t.error();
    if (!tags.empty()) XB_TRY((*t)->createTags(tags));
    return t;
}

Result<std::unique_ptr<Table>> copyRows(const fs::path &folder, const char *name, Table *from,
                                        const std::vector<std::string> &fields,
                                        const std::function<bool(Table &)> &keep,
                                        const std::function<QString(Table &)> &sortKey)
{
    if (!from) return std::unique_ptr<Table>();
    std::vector<xbase::FieldSpec> specs;
    std::vector<int> source;
    std::vector<std::string> names = fields;
    if (names.empty())
        for (int i = 0; i < from->fieldCount(); ++i) names.push_back(from->field(i).spec.name);
    for (const std::string &f : names) {
        const int i = from->fieldIndex(f);
        if (i < 0) continue;
        xbase::FieldSpec spec = from->field(i).spec;
        if (!spec.name.empty() && spec.name[0] == '_') continue;  // the engine's own column
        spec.autoinc = false;                                     // the copy keeps the values
        specs.push_back(spec);
        // Runs parallel to specs: when the second of three columns is skipped, source is {0, 2},
        // so the copy's field 1 reads source field 2.
        source.push_back(i);
    }
    const fs::path p = folder / (std::string(name) + ".dbf");
    XB_TRY(Table::create(p, specs));
    auto t = Table::open(p, xbase::OpenMode::Exclusive, false);
    if (!t) return t.error();
    std::vector<std::pair<QString, std::uint32_t>> rows;
    XB_TRY(from->goTop());
    while (!from->eof()) {
        if (!keep || keep(*from)) rows.emplace_back(sortKey ? sortKey(*from) : QString(), from->recno());
        XB_TRY(from->skip(1));
    }
    // Stability keeps rows with equal keys in the order the source was walked; without a sortKey
    // every key is empty, so that order stands.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[key, recno] : rows) {
        // This moves the source's own position, so callers must not rely on its current record
        // afterwards.
        XB_TRY(from->go(recno));
        std::vector<xbase::Assignment> set;
        for (std::size_t i = 0; i < source.size(); ++i) {
            auto v = from->get(source[i]);
            if (!v) return v.error();
            set.emplace_back(int(i), *v);
        }
        XB_TRY((*t)->append(set));
    }
    return t;
}

}  // namespace reports
