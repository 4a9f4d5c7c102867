/*
 * Merges the tables of another appraisal folder into the open appraisal: client, labels and
 * preferences replace the open ones, while contacts, objects, set lines and pictures are added.
 * Rows travel as name and value pairs limited to the columns the target table has, which lets
 * tables of different layouts meet. The folder's tables are read into memory before the first
 * write. Objects get new numbers, and maps from old to new numbers carry set lines and pictures
 * over to them, so the objects have to be written first.
 */
#include "importexport/priorversion.h"

#include <QFileInfo>
#include <map>

#include "appraisals/open.h"
#include "objects/fields.h"
#include "objects/objects.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/record.h"
#include "xbase/ascii.h"
#include "xbase/table.h"

namespace importexport {

namespace fs = std::filesystem;
using xbase::Result;
using xbase::Status;
using xbase::Table;
using xbase::Value;

namespace {

// A record as name → value, for the columns both tables have.
using Row = std::vector<std::pair<std::string, Value>>;

using xbase::lower;

// Every live record of the folder's table, the columns the target has (less those left out).
Result<std::vector<Row>> readRows(const fs::path &folder, const char *name, Table &target,
                                  const std::vector<std::string> &only = {},
                                  const std::vector<std::string> &leaveOut = {})
{
    std::vector<Row> rows;
    std::error_code ec;
    // A table the folder lacks reads as no rows, not as an error. A caller that must tell a
    // missing table from an empty one checks for the file itself.
    if (!fs::exists(store::tablePath(folder, name), ec)) return rows;
    auto src = Table::open(store::tablePath(folder, name), xbase::OpenMode::ReadOnly, false);
    if (!src) return src.error();
    std::vector<std::pair<int, std::string>> columns;
    for (int i = 0; i < (*src)->fieldCount(); ++i) {
        const std::string n = lower((*src)->field(i).spec.name);
        // Columns are matched by lower-case name. An empty only list sets no restriction, and
        // leaveOut applies in either case.
        if (target.fieldIndex(n) < 0) continue;
        if (!only.empty() && std::find(only.begin(), only.end(), n) == only.end()) continue;
        if (std::find(leaveOut.begin(), leaveOut.end(), n) != leaveOut.end()) continue;
        columns.emplace_back(i, n);
    }
    for (std::uint32_t r = 1; r <= (*src)->recordCount(); ++r) {
        XB_TRY((*src)->go(r));
        // Deleted records are passed over and the rest keep record order, so two reads of one
        // table can be matched by index.
        if ((*src)->deleted()) continue;
        Row row;
        for (const auto &[i, n] : columns) {
            auto v = (*src)->get(i);
            if (!v) return v.error();
            row.emplace_back(n, *v);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Value valueOf(const Row &row, const std::string &name)
{
    // A column that was not read and an empty one both come back as null.
    for (const auto &[n, v] : row)
        if (n == name) return v;
    return Value::null();
}

qint64 numberOf(const Row &row, const std::string &name)
{
    const Value v = valueOf(row, name);
    // Null becomes 0; use valueOf where a missing number must be told apart from 0.
    return v.isNull() ? 0 : qint64(v.num());
}

// Adds the row with the values in set taking precedence: a field named in both is taken from set
// only, so it is not assigned twice. Null row values are left out, and set values go in even when
// the row lacks the column.
Status append(Table &t, const Row &row, const std::vector<std::pair<std::string, Value>> &set = {})
{
    std::vector<xbase::Assignment> values;
    for (const auto &[n, v] : row) {
        bool overridden = false;
        for (const auto &s : set) overridden |= s.first == n;
        if (!overridden && !v.isNull()) values.emplace_back(t.fieldIndex(n), v);
    }
    // readRows has already limited the row's names to the target's columns, so the row must have
    // been read for this same table. Names in set had no such filter, and one the table lacks is
    // dropped here.
    for (const auto &[n, v] : set)
        if (t.fieldIndex(n) >= 0) values.emplace_back(t.fieldIndex(n), v);
    return t.append(values);
}

// A one-record table taken over whole: emptied, then the folder's record.
Status replaceAll(Table &t, const std::vector<Row> &rows,
                  const std::vector<std::pair<std::string, Value>> &set = {})
{
    if (!t.zap()) {
        // Held shared: the old records are marked deleted instead.
        for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
            XB_TRY(t.go(r));
            if (!t.deleted()) XB_TRY(t.markDeleted());
        }
    }
    // With no rows the table is left empty, so callers first make sure that the folder has the
    // table.
    for (const Row &row : rows) XB_TRY(append(t, row, set));
    return t.goTop();
}

Value text(const QString &s)
{
    return Value::text(store::encodeText(s));
}

}  // namespace

bool isPriorAppraisal(const fs::path &folder)
{
    // Only object.dbf is required. The error_code overload makes a failed lookup answer false
    // instead of throwing.
    std::error_code ec;
    return fs::exists(folder / "object.dbf", ec);
}

// With withRecords false, the open client, labels, preferences and contacts stay as they are, and
// only objects, set lines and pictures come in. pictures may be empty; image1 to image3 then keep
// the bare file name.
Result<PriorImport> importPriorAppraisal(appraisals::OpenAppraisal &open, const fs::path &folder,
                                         const fs::path &pictures, bool withRecords)
{
    PriorImport result;
    if (!isPriorAppraisal(folder))
        return xbase::Error{xbase::Err::FileNotFound,
                            " Cannot find a previous version appraisal in this folder.....try again"};
    Table *object = open.table("object");
    Table *set = open.table("objectset");
    Table *images = open.table("appraisalimages");
    Table *contacts = open.table("contacts");
    Table *customer = open.table("customer");
    Table *labels = open.table("labels");
    Table *prefs = open.table("preferences");
    if (!object || !set || !images || !contacts || !customer || !labels || !prefs)
        return xbase::Error{xbase::Err::FileNotFound, "The appraisal is not open"};

    // Everything is read first: a folder that cannot be read changes nothing.
    const std::vector<std::string> numbered = {"guid", "id", "serialno", "app_id", "cappserial"};
    // The fields in numbered identify an object within its appraisal, so the old values are not
    // read; own supplies new ones below.
    auto objects = readRows(folder, "object", *object, {}, numbered);
    if (!objects) return objects.error();
    // The numbers the folder's objects had, to follow them.
    auto objectNumbers = readRows(folder, "object", *object, {"id", "serialno"});
    // Entry i of objectNumbers belongs to entry i of objects, because both reads pass over the
    // same deleted records in the same order.
    if (!objectNumbers) return objectNumbers.error();
    auto sets = readRows(folder, "objectset", *set, {}, {"app_id"});
    auto pics = readRows(folder, "appraisalimages", *images,
                         {"image_loc", "caption", "obj_link", "obj_linksn", "obj_link_o"});
    auto contactRows = readRows(folder, "contacts", *contacts);
    auto client = readRows(folder, "customer", *customer);
    auto labelRows = readRows(folder, "labels", *labels);
    auto prefRows = readRows(folder, "preferences", *prefs);
    for (const auto *r : {&sets, &pics, &contactRows, &client, &labelRows, &prefRows})
        if (!*r) return r->error();
    std::error_code ec;
    // readRows gives no rows for a missing table, so the file is checked for here. Without this,
    // replaceAll would empty the open appraisal's table with nothing to put in its place.
    const bool hasClient = withRecords && fs::exists(store::tablePath(folder, "customer"), ec);
    const bool hasLabels = withRecords && fs::exists(store::tablePath(folder, "labels"), ec);
    const bool hasPrefs = withRecords && fs::exists(store::tablePath(folder, "preferences"), ec);
    if (!withRecords) contactRows->clear();

    const QString app = open.global;
    if (hasClient) {
        // customerid is overridden, so the client record belongs to the open appraisal and not to
        // the folder's.
        XB_TRY(replaceAll(*customer, *client, {{"customerid", text(app)}}));
        result.client = true;
    }
    if (hasLabels) {
        XB_TRY(replaceAll(*labels, *labelRows));
        result.labels = true;
    }
    if (hasPrefs) {
        XB_TRY(replaceAll(*prefs, *prefRows));
        result.preferences = true;
    }
    for (const Row &c : *contactRows) XB_TRY(append(*contacts, c));
    result.contacts = int(contactRows->size());

    // The objects after the appraisal's own: new numbers, and a map from the old ones.
    objects::AppendHold hold(*object);
    XB_TRY(hold.take());
    // One number is taken per object read, and object i gets the first number plus i.
    auto next = objects::takeNumbers(*object, prefs, int(objects->size()));
    if (!next) return next.error();
    std::map<qint64, qint64> idOf, serialOf;
    std::vector<std::string> longTexts;
    for (const auto &t : objects::kLongTexts) longTexts.push_back(t.field);
    const QString appId = appraisals::appraisalId(open);
    // The objects, their set lines and pictures go in as one change: a record
    // refused midway takes back those already added.
    store::Appended added;
    // Adds one record and notes it in added, or takes back everything noted so far and passes the
    // error on. Objects, set lines and pictures share it, so a refused picture also removes the
    // objects.
    auto put = [&added](Table &t, const Row &row,
                        const std::vector<std::pair<std::string, Value>> &own) -> Status {
        if (auto st = append(t, row, own); !st) {
            added.takeBack();
            return st;
        }
        added.add(t);
        return {};
    };
    for (std::size_t i = 0; i < objects->size(); ++i) {
        const qint64 id = next->id + qint64(i), serial = next->serialno + qint64(i);
        // Ids and serial numbers have separate maps because they need not run in step: an object
        // with id 4 and serialno 12 might become 31 and 57. The old numbers come from
        // objectNumbers, since objects was read without them.
        idOf[numberOf((*objectNumbers)[i], "id")] = id;
        serialOf[numberOf((*objectNumbers)[i], "serialno")] = serial;
        std::vector<std::pair<std::string, Value>> own = {
            {"guid", text(objects::newGuid())},
            {"app_id", text(appId)},
            {"id", Value::number(double(id))},
            {"serialno", Value::number(double(serial))},
            {"cappserial", text(objects::researchKey(appId, serial))}};
        // The first three pictures are looked for in the folder the user named.
        for (const char *f : {"image1", "image2", "image3"}) {
            const Value v = valueOf((*objects)[i], f);
            const QString path = v.isNull() ? QString() : store::decodeText(v.str()).trimmed();
            // With no override, the copied row's own value stands.
            if (path.isEmpty()) continue;
            // An old Windows path: its last part is the file's name.
            const QString name =
                QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
            // A stored C:\old\vase.jpg gives vase.jpg, which is joined to the pictures folder when
            // one was named. Whether the file exists there is not checked here.
            own.emplace_back(
                f, text(pictures.empty() ? name
                                         : QString::fromStdString((pictures / name.toStdString()).string())));
        }
        XB_TRY(put(*object, (*objects)[i], own));
        // This step does not go through put, so on failure it has to take the added records back
        // itself.
        if (auto st = objects::refreshIndexCopies(*object, longTexts); !st) {
            added.takeBack();
            return st.error();
        }
        ++result.objects;
    }
    for (const Row &s : *sets) {
        // The old serial number decides which object a set line belongs to; the id is renumbered
        // alongside it.
        const auto it = serialOf.find(numberOf(s, "serialno"));
        if (it == serialOf.end()) continue;  // a line of an object the folder no longer has
        std::vector<std::pair<std::string, Value>> own = {
            {"serialno", Value::number(double(it->second))},
            {"app_id", text(appId)},
            {"cappserial", text(objects::researchKey(appId, it->second))}};
        if (auto id = idOf.find(numberOf(s, "id")); id != idOf.end())
            own.emplace_back("id", Value::number(double(id->second)));
        XB_TRY(put(*set, s, own));
        ++result.sets;
    }
    for (const Row &p : *pics) {
        std::vector<std::pair<std::string, Value>> own = {{"app_id", text(appId)}};
        // Read with valueOf, not numberOf, so that a picture without a link is not looked up as
        // object 0. obj_link is matched against old ids and obj_linksn against old serial numbers,
        // each in its own map.
        const Value link = valueOf(p, "obj_link"), linkSn = valueOf(p, "obj_linksn");
        if (!link.isNull())
            if (auto it = idOf.find(qint64(link.num())); it != idOf.end())
                own.emplace_back("obj_link", Value::number(double(it->second)));
        if (!linkSn.isNull())
            if (auto it = serialOf.find(qint64(linkSn.num())); it != serialOf.end())
                own.emplace_back("obj_linksn", Value::number(double(it->second)));
        XB_TRY(put(*images, p, own));
        ++result.pictures;
    }
    XB_TRY(object->goTop());
    return result;
}

}  // namespace importexport
