/*
 * Reads, finds, deletes and copies prospects, and turns a copied one into a new appraisal's
 * customer. The functions work through the table's current record: listing and searching leave it
 * moved, so callers must reposition it, while captureProspect reads whatever record it stands on.
 * The captured map is later handed to createAppraisalFromProspect, which needs no open prospect
 * table.
 */
#include "prospects/prospects.h"

#include <algorithm>

#include "appraisals/create.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace prospects {

using xbase::Result;
using xbase::Status;
using xbase::Table;

// Rows come in record order, and r is kept with the names because skipped deletions make row and
// record numbers differ.
Result<std::vector<ProspectRow>> prospectList(Table &prospect)
{
    std::vector<ProspectRow> out;
    for (std::uint32_t r = 1; r <= prospect.recordCount(); ++r) {
        XB_TRY(prospect.go(r));
        if (prospect.deleted()) continue;
        store::RecordReader rd(prospect);
        out.push_back(
            {r, rd.text("firstname").value_or({}).trimmed(), rd.text("lastname").value_or({}).trimmed()});
    }
    return out;
}

Status addProspect(Table &prospect)
{
    return prospect.appendBlank();
}

Result<std::optional<std::uint32_t>> findProspect(Table &prospect, const QString &text)
{
    const QString wanted = text.trimmed().toUpper();
    // Each name starts with an empty string, so a blank search would otherwise match the first
    // prospect.
    if (wanted.isEmpty()) return std::optional<std::uint32_t>();
    std::vector<std::pair<QString, std::uint32_t>> byName;
    for (std::uint32_t r = 1; r <= prospect.recordCount(); ++r) {
        XB_TRY(prospect.go(r));
        if (prospect.deleted()) continue;
        byName.emplace_back(store::RecordReader(prospect).text("lastname").value_or({}).trimmed().toUpper(),
                            r);
    }
    // Sorting makes the first match the alphabetical one: for "sm", SMITH in record 5 wins over
    // SMYTHE in record 2. Equal names keep record order, so the lower number wins.
    std::stable_sort(byName.begin(), byName.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[name, recno] : byName)
        if (name.startsWith(wanted)) return std::optional<std::uint32_t>(recno);
    return std::optional<std::uint32_t>();
}

Status deleteProspect(Table &prospect, std::uint32_t recno)
{
    XB_TRY(prospect.go(recno));
    XB_TRY(prospect.lockRecord(recno));
    // The result is held so that the lock is released even when marking fails.
    const Status st = prospect.markDeleted();
    (void)prospect.unlockRecord(recno);
    return st;
}

const std::vector<std::string> &clientFields()
{
    static const std::vector<std::string> f = {
        "conttitle", "firstname", "lastname", "company", "address1", "address2", "city",
        "state",     "zip",       "country",  "phone1",  "phone2",   "cell",     "fax",
        "email",     "website",   "contname", "comment", "note",     "rate",     "fee"};
    return f;
}

Result<std::map<std::string, xbase::Value>> captureProspect(Table &prospect)
{
    std::map<std::string, xbase::Value> out;
    if (prospect.eof() || prospect.bof())
        return xbase::Error{xbase::Err::EndOfFile, "There is no prospect to copy"};
    for (const auto &f : clientFields()) {
        // A table without one of these fields is still copied; the field is just left out of the
        // map.
        if (prospect.fieldIndex(f) < 0) continue;
        auto v = prospect.get(f);
        if (!v) return v.error();
        out[f] = *v;
    }
    return out;
}

QUrl mapUrl(const QString &address1, const QString &city, const QString &state, const QString &zip)
{
    // Simplifying closes the gaps that empty parts leave: "1 Main St", "Austin", no state and
    // "78701" give "1 Main St, Austin 78701".
    const QString where = address1.trimmed() + QStringLiteral(", ") + city.trimmed() + QLatin1Char(' ') +
                          state.trimmed() + QLatin1Char(' ') + zip.trimmed();
    return platform::webUrl(QStringLiteral("www.google.com"), QStringLiteral("/maps"),
                            {{QStringLiteral("q"), where.simplified()}});
}

Status createAppraisalFromProspect(const std::filesystem::path &root, const QString &name,
                                   const appraisals::CreateOptions &options,
                                   const std::map<std::string, xbase::Value> &prospect,
                                   const platform::Clock &clock)
{
    XB_TRY(appraisals::createAppraisal(root, name, options, clock));
    const auto folder = store::appraisalFolder(root, name.trimmed());
    auto customer = Table::open(store::tablePath(folder, "customer"), xbase::OpenMode::Exclusive);
    if (!customer) return customer.error();
    XB_TRY(store::goFirstRecord(**customer));
    // The replace below needs a record to write to, so an empty customer table gets a blank one
    // first.
    if ((*customer)->eof()) XB_TRY((*customer)->appendBlank());
    std::vector<xbase::Assignment> values;
    for (const auto &[field, value] : prospect) {
        // Fields are matched by name, and those the customer table lacks are dropped.
        const int i = (*customer)->fieldIndex(field);
        if (i >= 0) values.emplace_back(i, value);
    }
    XB_TRY((*customer)->replace(values));
    // The captured fields do not include datestart, so the customer starts with today's date, not
    // the prospect's follow-up date.
    return store::RecordWriter(**customer).date("datestart", clock.today()).replace();
}

}  // namespace prospects
