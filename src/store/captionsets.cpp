/*
 * Holds the caption sets built into the program and writes them into a library made of two tables:
 * a parent with one row per set and a child with one row per standard name. The list of standard
 * names fixes the row order that the caption table follows, and both lists are built once, on
 * first use. Adding sets begins by reading the names already in the parent, so a repeated call
 * adds nothing twice; child rows are tied to their set by the parent's pk. A second routine fills
 * in rows of one set and touches the child table alone.
 */
#include "store/captionsets.h"

#include <set>

#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace store {

// The position in this list matters: builtInCaptionSets() pairs its caption rows with these names
// by index, so a name inserted or moved here needs the same change in that table. Each second
// value is a field of the labels table, where Description is "desc", though the object table calls
// it "descriptio".
const std::vector<std::pair<QString, const char *>> &standardLabelNames()
{
    static const std::vector<std::pair<QString, const char *>> n = [] {
        std::vector<std::pair<QString, const char *>> v = {
            {"Category", "cat"},        {"SubCategory", "scat"},      {"Chapter", "chap"},
            {"Type", "type"},           {"Material", "material"},     {"Date", "date"},
            {"Origin", "origin"},       {"Maker", "maker"},           {"Inscription", "inscript"},
            {"Title", "title"},         {"Subject", "subject"},       {"Description", "desc"},
            {"Features", "features"},   {"Provenance", "provenance"}, {"Condition", "condition"},
            {"Measurements", "measure"}};
        static const char *flex[] = {"flex1", "flex2", "flex3", "flex4", "flex5", "flex6", "flex7", "flex8"};
        // Index 0 becomes "Flex 1" with "flex1", and so on, which brings the list from 16 to 24
        // names.
        for (int i = 0; i < 8; ++i) v.push_back({QStringLiteral("Flex %1").arg(i + 1), flex[i]});
        return v;
    }();
    return n;
}

const std::vector<BuiltInCaptionSet> &builtInCaptionSets()
{
    static const std::vector<BuiltInCaptionSet> sets = [] {
        // One column per set, one line per standard name; "-" is a row with no
        // caption, an empty cell no row at all.
        const QStringList names = {"Household Cont", "Vehicle", "Jewelry", "Fine Art", "Aircraft"};
        // Captions are stored in new_name, a C(15) field, so 15 characters is the limit; "Factory
        // Options" and "Condition/Paint" use all of it. Each row needs five cells, as the loop
        // below reads one per set name without checking the length.
        const std::vector<std::vector<const char *>> table = {
            {"Room", "Make", "Jewelry Type", "Art Type", "Manufacturer"},
            {"Item Type", "Model", "Insure", "Medium", "Model"},
            {"-", "-", "-", "-", "Type"},
            {"-", "Year", "-", "Artist", "Serial Number"},
            {"-", "VIN", "-", "Nationality", "Registration"},
            {"-", "Mileage", "Est. Weight", "Dates", "Year / Hours"},
            {"-", "Engine", "Color", "Title", "Airframe"},
            {"-", "Transmission", "Cut", "Date", "Engine"},
            {"-", "Exterior", "Clarity", "-", "Propeller"},
            {"-", "-", "Flouresence", "-", "Avionics"},
            {"-", "Powertrain", "Circa", "-", "Interior"},
            {"-", "Chassis", "-", "-", "General Info"},
            {"-", "Exterior", "-", "Inscription", "Addl Equip"},
            {"-", "Interior", "Maker", "-", "Condition/Paint"},
            {"-", "-", "-", "-", "Dimensions"},
            {"-", "Documentation", "Mounting", "Dimensions", "Inspections"},
            {"-", "Undercarriage", "Provenance", "Sale Of", "Modifications"},
            {"-", "Factory Options", "Inscription", "Estimate", "Damage History"},
            {"-", "Aftermarket", "-", "Sold For", "Safety"},
            {"-", "-", "-", "-", "Logbooks"},
            {"-", "-", "-", "-", ""},
            {"-", "-", "-", "-", ""},
            {"-", "-", "-", "-", ""},
            {"-", "-", "-", "-", ""},
        };
        std::vector<BuiltInCaptionSet> out;
        BuiltInCaptionSet standard{QStringLiteral("Default"), {}};
        for (const auto &[name, field] : standardLabelNames()) standard.rows.push_back({name, QString()});
        out.push_back(std::move(standard));
        for (int s = 0; s < names.size(); ++s) {
            BuiltInCaptionSet set{names[s], {}};
            for (std::size_t r = 0; r < table.size(); ++r) {
                // With r = 3 the standard name is "Type": Vehicle gets "Year", Fine Art "Artist",
                // and Household Cont a row with an empty caption. The last four cells of Aircraft
                // are empty, so that set ends at "Flex 4" with 20 rows.
                const QString cell = QString::fromLatin1(table[r][std::size_t(s)]);
                if (cell.isEmpty()) continue;
                set.rows.push_back(
                    {standardLabelNames()[r].first, cell == QLatin1String("-") ? QString() : cell});
            }
            out.push_back(std::move(set));
        }
        return out;
    }();
    return sets;
}

xbase::Result<int> addBuiltInCaptionSets(xbase::Table &parent, xbase::Table &child,
                                         const std::vector<QString> &names)
{
    std::set<QString> present;
    XB_TRY(eachLiveRecord(parent, [&](xbase::Table &row) {
        present.insert(RecordReader(row).text("name").value_or({}).trimmed().toUpper());
        return xbase::Status{};
    }));
    int added = 0;
    for (const BuiltInCaptionSet &set : builtInCaptionSets()) {
        // Matched exactly, case included, unlike the library check that follows; a requested name
        // that is no built-in set is passed over without an error.
        if (std::find(names.begin(), names.end(), set.name) == names.end()) continue;
        // insert() tests and records in one step: second is false when the library already has the
        // name.
        if (!present.insert(set.name.toUpper()).second) continue;
        XB_TRY(RecordWriter(parent).text("name", set.name).append());
        // Read back after the append because pk is AUTOINC and has no value before it; this relies
        // on the parent still standing on the new record.
        const qint64 pk = RecordReader(parent).integer("pk").value_or(0);
        for (const auto &[standard, caption] : set.rows)
            XB_TRY(RecordWriter(child)
                       .integer("fk", pk)
                       .text("old_name", standard)
                       .text("new_name", caption)
                       .append());
        ++added;
    }
    return added;
}

// Rows already there keep their captions, and a second call returns 0. Whether the parent has a
// set with key 1 is not checked.
xbase::Result<int> addGroupingCaptionRows(xbase::Table &child)
{
    std::set<QString> present;
    XB_TRY(eachLiveRecord(child, [&](xbase::Table &row) {
        RecordReader r(row);
        if (r.integer("fk").value_or(0) == 1)
            present.insert(r.text("old_name").value_or({}).trimmed().toUpper());
        return xbase::Status{};
    }));
    int added = 0;
    for (const char *name : {"Category", "SubCategory", "Chapter"}) {
        if (present.count(QString::fromLatin1(name).toUpper())) continue;
        XB_TRY(RecordWriter(child)
                   .integer("fk", 1)
                   .text("old_name", QString::fromLatin1(name))
                   .text("new_name", QString())
                   .append());
        ++added;
    }
    return added;
}

}  // namespace store
