/*
 * Compares tables on disk with the catalogue and changes them where they fall short: absent
 * columns and tags are added, columns are retyped when the rules in safeChange allow it, and new
 * columns get starting values. planColumns works out the difference without touching the table,
 * and conformColumns carries the plan out, taking exclusive access only when there is something to
 * do. The verify functions run this over the template, shared and appraisal folders, creating
 * permitted tables first. A ChangeReport is handed through the calls and gathers what was changed
 * and what was left alone. An error ends the run, but tables already brought up to date stay that
 * way.
 */
#include "repair/structure.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/ascii.h"
#include "xbase/table.h"

namespace repair {

namespace fs = std::filesystem;
using xbase::FieldSpec;
using xbase::FieldType;
using xbase::Result;
using xbase::Status;
using xbase::Table;

// Appends in order without removing duplicates, so merging the same report twice would list its
// lines twice.
void ChangeReport::merge(const ChangeReport &other)
{
    changes.insert(changes.end(), other.changes.begin(), other.changes.end());
    notes.insert(notes.end(), other.notes.begin(), other.notes.end());
}

// A register that cannot be opened gives an empty list, and a row that cannot be read is skipped,
// so the caller gets no error from here.
std::vector<fs::path> registeredAppraisals(const fs::path &root)
{
    std::vector<fs::path> out;
    auto list = Table::open(root / "sharedfiles" / "database.dbf", xbase::OpenMode::ReadOnly, false);
    if (!list) return out;
    Table &t = **list;
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        if (!t.go(r) || t.deleted()) continue;
        const QString name = store::RecordReader(t).text("database").value_or({}).trimmed();
        // The name becomes part of a folder path, so blank names, the two dot names and names with
        // a slash are dropped before the path is built.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
            name.contains(QLatin1Char('/')))
            continue;
        const fs::path folder = store::appraisalFolder(root, name);
        std::error_code ec;
        if (!fs::exists(folder / "object.dbf", ec)) continue;
        bool seen = false;
        // Two register rows can lead to the same folder; the first one keeps its place and the
        // later one is left out.
        for (const auto &f : out) seen |= f == folder;
        if (!seen) out.push_back(folder);
    }
    return out;
}

namespace {

// Names a table in the report by its folder and table name, so a folder "smith" with table
// "object" reads "smith/object".
QString label(const fs::path &folder, const std::string &table)
{
    return QString::fromStdString(folder.filename().string() + "/" + table);
}

// Ignores case, as a table may spell a column differently from the catalogue. The pointer leads
// into def.fields and is good only as long as def is; null means the catalogue has no such column.
const FieldSpec *catalogueField(const store::TableDef &def, const std::string &name)
{
    for (const auto &f : def.fields)
        if (QString::fromStdString(f.name).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

bool isText(FieldType t)
{
    return t == FieldType::Character || t == FieldType::Varchar;
}
// Integer and Currency are left out, so in safeChange a column that already has one of these types
// matches none of the conversion rules.
bool isNumber(FieldType t)
{
    return t == FieldType::Numeric || t == FieldType::Float || t == FieldType::Double;
}

// The name is not compared, so a column that differs only in the case of its name is not
// rewritten.
bool sameSpec(const FieldSpec &a, const FieldSpec &b)
{
    return a.type == b.type && a.length == b.length && a.decimals == b.decimals && a.nullable == b.nullable &&
           a.autoinc == b.autoinc;
}

// Whether every value of a number column is whole (and fits an integer); the
// rows that are not, by object id where the table has one.
std::vector<QString> fractionalRows(Table &t, const std::string &field)
{
    std::vector<QString> out;
    const bool hasId = t.fieldIndex("id") >= 0;
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        // Rows marked deleted are examined as well, so a fraction in one of them also keeps the
        // column from becoming an integer.
        if (!t.go(r)) continue;
        store::RecordReader rd(t);
        const double v = rd.number(field).value_or(0);
        // 3.0 passes, while 2.5 is listed for its fraction and 2147483647 for its size, since the
        // limit itself is excluded.
        if (v == std::floor(v) && std::fabs(v) < 2147483647.0) continue;
        const QString who = hasId ? QStringLiteral("object %1").arg(rd.integer("id").value_or(0))
                                  : QStringLiteral("record %1").arg(r);
        out.push_back(QStringLiteral("%1 (%2)").arg(who).arg(v));
    }
    return out;
}

// Whether a column may take the catalogue's type and width without losing a value.
bool safeChange(Table &t, const FieldSpec &have, const FieldSpec &want, QString &why)
{
    // Checked ahead of the types: a column whose null or auto-increment setting differs is kept as
    // it is, even if its type and width would fit.
    if (have.nullable != want.nullable || (have.autoinc != want.autoinc)) {
        why = QStringLiteral("its null or auto-increment setting differs");
        return false;
    }
    // Character and Varchar may change into each other, provided the new width is at least the old
    // one.
    if (isText(have.type) && isText(want.type)) {
        if (want.length >= have.length) return true;
        why = QStringLiteral("the catalogue's width is narrower");
        return false;
    }
    if (have.type == want.type && (have.type == FieldType::Numeric || have.type == FieldType::Float)) {
        // Both sides of the decimal point must keep their room. From length 8 with 2 decimals to
        // length 10 with 2, 8 is compared with 6 and passes; to length 8 with 4 decimals, 4 is
        // compared with 6 and the change is refused.
        if (want.length - want.decimals >= have.length - have.decimals && want.decimals >= have.decimals)
            return true;
        why = QStringLiteral("the catalogue's width is narrower");
        return false;
    }
    // The one rule that depends on the data and not just the layout: all rows are read, and a
    // single unsuitable value keeps the column and is named in the note.
    if (isNumber(have.type) && want.type == FieldType::Integer) {
        const auto rows = fractionalRows(t, have.name);
        if (rows.empty()) return true;
        QStringList names;
        for (const auto &r : rows) names << r;
        why = QStringLiteral("it holds values that are not whole numbers: %1")
                  .arg(names.join(QStringLiteral(", ")));
        return false;
    }
    // Currency holds four decimal places, so a column with more would be rounded.
    if (isNumber(have.type) && want.type == FieldType::Currency && have.decimals <= 4) return true;
    // Pairs that no rule above accepts end here, for instance text to number or Integer to
    // Numeric.
    why = QStringLiteral("%1 cannot become %2 without losing values")
              .arg(QString::fromStdString(xbase::describeType(have)),
                   QString::fromStdString(xbase::describeType(want)));
    return false;
}

// The value a column starts with in the rows a table already holds when it is
// added; nothing when it starts blank.
struct Start {
    // Matched exactly against the catalogue's table name, whereas the field name below is matched
    // without regard to case.
    const char *table;
    const char *field;
    // Decides which of the members below is read. Today and AppraisalName read none of them and
    // take their value from the Context.
    enum Kind { Text, Flag, Number, Today, AppraisalName } kind;
    const char *text = nullptr;
    bool flag = false;
    int number = 0;
    // Means physical record 1, whether or not it is marked deleted; later rows keep the column
    // blank.
    bool firstRowOnly = false;
};

const std::vector<Start> &starts()
{
    // The values are positional, so a row that needs a later member must fill in the earlier ones:
    // in the cert_titl row, false and 0 merely stand in front of the true for firstRowOnly.
    static const std::vector<Start> s = {
        {"comparable", "app_id", Start::AppraisalName},
        {"objectset", "app_id", Start::AppraisalName},
        {"customer", "bibliot", Start::Text, "Bibliography Report Section"},
        {"customer", "resourcet", Start::Text, "Resources Report Section"},
        {"customer", "privacyt", Start::Text, "Privacy Report Section"},
        {"customer", "limitt", Start::Text, "Limiting Conditions Report Section"},
        {"customer", "profilet", Start::Text, "Professional Profile Report Section"},
        {"preferences", "ti_maker", Start::Text, "Artist/Maker Report Section"},
        {"preferences", "ti_index", Start::Text, "Index"},
        {"preferences", "ti_valsum", Start::Text, "Value Summary"},
        {"preferences", "use_cat", Start::Flag, nullptr, true, 0, true},
        {"preferences", "cert_titl", Start::Text, "Certification", false, 0, true},
        {"preferences", "ti_cert", Start::Text, "Certification", false, 0, true},
        {"preferences", "print_det", Start::Flag, nullptr, true},
        {"company", "first_time", Start::Flag, nullptr, true},
        {"company", "wstate", Start::Number, nullptr, false, 2},
        {"company", "is_word", Start::Flag, nullptr, true},
        {"company", "is_excel", Start::Flag, nullptr, true},
        {"company", "is_out", Start::Flag, nullptr, true},
        {"company", "update", Start::Today},
        {"database", "include", Start::Flag, nullptr, true},
    };
    return s;
}

// Writes only to columns named in `added`, so values the user already had in existing columns are
// not overwritten. The columns must exist by now, which is why it runs after the structure change.
Status fillStarts(Table &t, const std::string &table, const std::vector<std::string> &added,
                  const Context &ctx)
{
    std::vector<const Start *> todo;
    for (const Start &s : starts())
        if (table == s.table && std::any_of(added.begin(), added.end(), [&](const std::string &a) {
                return QString::fromStdString(a).compare(QLatin1String(s.field), Qt::CaseInsensitive) == 0;
            }))
            if (s.kind != Start::AppraisalName || !ctx.appraisal.isEmpty()) todo.push_back(&s);
    // Spares reading and rewriting the rows when none of the new columns has a starting value.
    if (todo.empty()) return {};
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        XB_TRY(t.go(r));
        store::RecordWriter w(t);
        bool any = false;
        for (const Start *s : todo) {
            // When preferences gains only cert_titl, record 1 is written and `any` stays false for
            // the rest, so those rows are not rewritten.
            if (s->firstRowOnly && r != 1) continue;
            any = true;
            switch (s->kind) {
                case Start::Text:
                    w.text(s->field, QString::fromLatin1(s->text));
                    break;
                case Start::Flag:
                    w.logical(s->field, s->flag);
                    break;
                case Start::Number:
                    w.integer(s->field, s->number);
                    break;
                case Start::Today:
                    w.date(s->field, ctx.today);
                    break;
                case Start::AppraisalName:
                    w.text(s->field, ctx.appraisal);
                    break;
            }
        }
        if (any) XB_TRY(w.replace());
    }
    return {};
}

// A comparable that gains its sort key takes its object's.
Status fillComparableSortKeys(const fs::path &folder, Table &comparable)
{
    // Without a readable object table the new keys simply stay blank, and the verification goes
    // on.
    auto object = Table::open(store::tablePath(folder, "object"), xbase::OpenMode::ReadOnly, false);
    if (!object) return {};
    std::map<qint64, QString> keys;
    for (std::uint32_t r = 1; r <= (*object)->recordCount(); ++r) {
        if (!(*object)->go(r) || (*object)->deleted()) continue;
        store::RecordReader rd(**object);
        // If two live objects share a serial number, the later record's key replaces the earlier
        // one.
        keys[rd.integer("serialno").value_or(0)] = rd.text("sort_key").value_or({});
    }
    for (std::uint32_t r = 1; r <= comparable.recordCount(); ++r) {
        XB_TRY(comparable.go(r));
        const auto it = keys.find(store::RecordReader(comparable).integer("serialno").value_or(0));
        // A comparable whose object is unknown or has a blank key is left as it is, saving a
        // write.
        if (it == keys.end() || it->second.trimmed().isEmpty()) continue;
        XB_TRY(store::RecordWriter(comparable).text("sort_key", it->second).replace());
    }
    return {};
}

using xbase::upper;

}  // namespace

namespace {

// What bringing one table to the catalogue's layout takes: the new column
// list, the columns added, the tags missing, and what the report says.
struct Plan {
    // Starts as the table's own columns in their own order, so columns unknown to the catalogue
    // stay in the list and survive the rewrite.
    std::vector<FieldSpec> specs;
    std::vector<std::string> added;
    std::vector<xbase::TagDef> missingTags;
    ChangeReport report;
    bool restructure = false;
    // Notes do not count: a table whose only difference is a column that must be kept needs no
    // exclusive open.
    bool any() const { return restructure || !missingTags.empty(); }
};

// Reads the table but does not alter it, so it can run on a read-only table first and again on the
// exclusive one. Names in `add` must be listed once each, because the check for an existing column
// looks at the table and not at the growing plan.
Plan planColumns(Table &t, const fs::path &folder, const store::TableDef &def,
                 const std::vector<std::string> &add, const std::vector<std::string> &alter)
{
    Plan plan;
    plan.specs = t.fieldSpecs();
    for (const auto &name : alter) {
        const int i = t.fieldIndex(name);
        const FieldSpec *want = catalogueField(def, name);
        // A column the table lacks is no matter for `alter`; the loop over `add` takes care of it.
        if (i < 0 || !want) continue;
        FieldSpec &have = plan.specs[std::size_t(i)];
        if (sameSpec(have, *want)) continue;
        QString why;
        if (!safeChange(t, have, *want, why)) {
            plan.report.notes.push_back(QStringLiteral("%1: %2 kept as %3 because %4")
                                            .arg(label(folder, def.name),
                                                 QString::fromStdString(name).toLower(),
                                                 QString::fromStdString(xbase::describeType(have)), why));
            continue;
        }
        // The text has to be built before the assignment below, while `have` still describes the
        // old type.
        plan.report.changes.push_back(QStringLiteral("%1: %2 changed from %3 to %4")
                                          .arg(label(folder, def.name),
                                               QString::fromStdString(name).toLower(),
                                               QString::fromStdString(xbase::describeType(have)),
                                               QString::fromStdString(xbase::describeType(*want))));
        // Taking over the whole catalogue entry would also replace the name, so the table's own
        // spelling is put back.
        const std::string stored = have.name;
        have = *want;
        have.name = stored;
        plan.restructure = true;
    }
    for (const auto &name : add) {
        const FieldSpec *want = catalogueField(def, name);
        if (!want || t.fieldIndex(name) >= 0) continue;
        // New columns go at the end, leaving the positions of the existing ones unchanged.
        plan.specs.push_back(*want);
        plan.added.push_back(name);
        plan.report.changes.push_back(
            QStringLiteral("%1: added %2")
                .arg(label(folder, def.name), QString::fromStdString(name).toLower()));
        plan.restructure = true;
    }
    const auto have = t.tagDefs();
    for (const auto &want : def.tags) {
        bool found = false;
        // Tags are compared by name alone. One with the right name but another key expression
        // counts as present here and is put right by the reindex.
        for (const auto &h : have) found |= upper(h.name) == upper(want.name);
        if (!found) plan.missingTags.push_back(want);
    }
    return plan;
}

}  // namespace

// Looks first, then opens exclusively, changes the structure, fills new columns and makes the
// tags, in that order: values need their columns, and tags may be built on the new columns and
// their values.
Result<std::vector<std::string>> conformColumns(const fs::path &folder, const store::TableDef &def,
                                                const std::vector<std::string> &add,
                                                const std::vector<std::string> &alter, const Context &ctx,
                                                ChangeReport &report)
{
    const fs::path path = store::tablePath(folder, def.name);
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::vector<std::string>{};
    // A table already in the catalogue's layout is only read: the program (the
    // spell checker's word tables) or another may hold it open meanwhile.
    {
        auto looked = Table::open(path, xbase::OpenMode::ReadOnly);
        // A failed look is not an error yet. The exclusive open below tries again, and its error
        // is the one returned.
        if (looked) {
            Plan plan = planColumns(**looked, folder, def, add, alter);
            if (!plan.any()) {
                // Even with nothing to change, the notes on columns kept as they were must reach
                // the caller.
                report.merge(plan.report);
                return std::vector<std::string>{};
            }
        }
    }
    auto opened = Table::open(path, xbase::OpenMode::Exclusive);
    if (!opened) return opened.error();
    Table &t = **opened;
    // Planned afresh, because the table was closed in between and another program may have changed
    // it. The first plan was not merged in this case, so nothing is reported twice.
    Plan plan = planColumns(t, folder, def, add, alter);
    report.merge(plan.report);
    if (plan.restructure) XB_TRY(t.changeStructure(plan.specs));
    XB_TRY(fillStarts(t, def.name, plan.added, ctx));
    // Only a sort_key added in this run is filled; a table that already had the column keeps its
    // keys.
    if (def.name == "comparable" &&
        std::any_of(plan.added.begin(), plan.added.end(), [](const std::string &a) {
            return QString::fromStdString(a).compare(QLatin1String("sort_key"), Qt::CaseInsensitive) == 0;
        }))
        XB_TRY(fillComparableSortKeys(folder, t));
    // The catalogue's tags the table lacks.
    if (!plan.missingTags.empty()) {
        // Columns and values are already in place here, so a failure to make tags becomes a note
        // instead of failing the verification.
        if (auto st = t.createTags(plan.missingTags); !st) {
            report.notes.push_back(
                QStringLiteral("%1: tags not made (%2); a reindex makes them")
                    .arg(label(folder, def.name), QString::fromStdString(st.error().text())));
        } else {
            for (const auto &m : plan.missingTags)
                report.changes.push_back(QStringLiteral("%1: tag %2 made")
                                             .arg(label(folder, def.name), QString::fromStdString(m.name)));
        }
    }
    XB_TRY(t.sync());
    // Names the added columns only; retyped columns and new tags appear in the report alone.
    return plan.added;
}

Result<std::vector<std::string>> conformTable(const fs::path &folder, const store::TableDef &def,
                                              const Context &ctx, ChangeReport &report)
{
    // The same list serves as `add` and `alter` without conflict: a column the table has can only
    // be altered, and one it lacks can only be added.
    std::vector<std::string> names;
    for (const auto &f : def.fields) names.push_back(f.name);
    return conformColumns(folder, def, names, names, ctx, report);
}

Result<bool> ensureTable(const fs::path &folder, const store::TableDef &def, ChangeReport &report)
{
    std::error_code ec;
    if (fs::exists(store::tablePath(folder, def.name), ec)) return false;
    // A folder that is not there is not created. The false returned is the same as for an existing
    // table, and conformColumns then finds no file and skips it.
    if (!fs::is_directory(folder, ec)) return false;
    // A stale index of a table that is gone would be taken for the new one's.
    fs::remove(folder / (def.name + ".cdx"), ec);
    XB_TRY(store::createTable(def, folder));
    report.changes.push_back(QStringLiteral("%1: created").arg(label(folder, def.name)));
    return true;
}

// Mends the two known cut names by exact match. In the verification it follows conformTable, so
// that a widened type column can take the longer text.
Status repairDocumentTypes(const fs::path &folder, ChangeReport &report)
{
    const fs::path path = store::tablePath(folder, "template");
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    // Both cut forms are 15 characters long. Any other type, including one already whole, gives an
    // empty string, which the loops below read as nothing to do; a second run therefore changes
    // nothing.
    auto wholeType = [](const QString &type) {
        if (type == QLatin1String("Limiting Condit")) return QStringLiteral("Limiting Conditions");
        if (type == QLatin1String("Privacy Stateme")) return QStringLiteral("Privacy Statement");
        return QString();
    };
    // Read first: a library without cut types is not taken from whoever holds it.
    if (auto looked = Table::open(path, xbase::OpenMode::ReadOnly, false)) {
        bool any = false;
        // Stops at the first cut type found, since one is enough to require the exclusive open.
        for (std::uint32_t r = 1; r <= (*looked)->recordCount() && !any; ++r)
            any = (*looked)->go(r) &&
                  !wholeType(store::RecordReader(**looked).text("type").value_or({}).trimmed()).isEmpty();
        if (!any) return {};
    }
    auto opened = Table::open(path, xbase::OpenMode::Exclusive);
    if (!opened) return opened.error();
    Table &t = **opened;
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        XB_TRY(t.go(r));
        const QString type = store::RecordReader(t).text("type").value_or({}).trimmed();
        const QString whole = wholeType(type);
        if (whole.isEmpty()) continue;
        XB_TRY(store::RecordWriter(t).text("type", whole).replace());
        report.changes.push_back(
            QStringLiteral("%1: \"%2\" now reads \"%3\"").arg(label(folder, "template"), type, whole));
    }
    return {};
}

bool createdWhenMissing(const store::TableDef &def, Place place)
{
    using store::Home;
    // Expects one single place. A combination such as Template and Shared together, value 3,
    // matches no case and gives false.
    switch (place) {
        case Template:
            return def.home == Home::Appraisal || def.home == Home::SharedAndTemplate ||
                   def.home == Home::TemplateOnly;
        case Shared:
            return def.home == Home::Shared || def.home == Home::SharedAndTemplate;
        // Keep these four names in step with core() in reindex.cpp. A table listed in both would
        // be made empty here, and the reindex would no longer report it as missing.
        case Appraisal:
            // An appraisal's core tables are never made empty in its place: one
            // that is gone is reported by the reindex as missing.
            return def.home == Home::Appraisal && (def.name == "maker" || def.name == "attachobj" ||
                                                   def.name == "todo" || def.name == "objectval");
    }
    return false;
}

Result<ChangeReport> verifySharedStructure(const fs::path &root, const QDate &today, bool multi)
{
    ChangeReport report;
    // The appraisal name is left empty, so fillStarts skips the app_id columns: neither the
    // template nor the shared files belong to one appraisal.
    Context plain{today, {}};
    const fs::path templ = root / "default", shared = root / "sharedfiles";
    for (const auto &def : store::catalogue()) {
        if (!createdWhenMissing(def, Template)) continue;
        // Created before it is conformed, so a table just made goes through the same check as an
        // old one.
        XB_TRY(ensureTable(templ, def, report));
        auto done = conformTable(templ, def, plain, report);
        if (!done) return done.error();
    }
    for (const auto &def : store::catalogue()) {
        if (!createdWhenMissing(def, Shared)) continue;
        XB_TRY(ensureTable(shared, def, report));
        // Other workstations keep the shared tables open in multi-user mode.
        if (multi) continue;
        auto done = conformTable(shared, def, plain, report);
        if (!done) return done.error();
    }
    // Comes after both loops because it writes longer text into a column they may just have
    // widened. The shared library is left out in multi-user mode, as its columns were not
    // conformed there.
    XB_TRY(repairDocumentTypes(templ, report));
    if (!multi) XB_TRY(repairDocumentTypes(shared, report));
    return report;
}

Result<ChangeReport> verifyAppraisalStructure(const fs::path &root, const QString &appraisal,
                                              const QDate &today)
{
    using store::Home;
    ChangeReport report;
    const fs::path folder = store::appraisalFolder(root, appraisal);
    std::error_code ec;
    // A blank name or a folder without an object table yields an empty report and no error, so a
    // caller cannot tell it from an appraisal that needed no change.
    if (appraisal.trimmed().isEmpty() || !fs::exists(folder / "object.dbf", ec)) return report;
    // The name written to app_id is that of the folder on disk, not the argument as it was passed
    // in.
    Context own{today, QString::fromStdString(folder.filename().string())};
    for (const auto &def : store::catalogue()) {
        if (def.home != Home::Appraisal) continue;
        // A core table that is gone is not made here; conformTable then finds no file and passes
        // over it without an error.
        if (createdWhenMissing(def, Appraisal)) XB_TRY(ensureTable(folder, def, report));
        auto done = conformTable(folder, def, own, report);
        if (!done) return done.error();
    }
    return report;
}

// The shared half runs first, and an error in it returns before the appraisal is touched. If the
// second half fails, its error is returned and the report of the first is lost, though its changes
// remain on disk.
Result<ChangeReport> verifyStructure(const fs::path &root, const QString &appraisal, const QDate &today,
                                     bool multi)
{
    auto report = verifySharedStructure(root, today, multi);
    if (!report) return report.error();
    auto own = verifyAppraisalStructure(root, appraisal, today);
    if (!own) return own.error();
    report->merge(*own);
    return report;
}

}  // namespace repair
