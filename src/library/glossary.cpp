/*
 * Imports terms into a shared library, keeps the list of their types, and builds one appraisal's
 * glossary by looking for library terms in its texts. Import and single additions append to the
 * library first and then call addMissingTypes, which compares the library with the type list. The
 * build drops entries not marked manual, gathers library terms whose type is in use, and searches
 * the objects and then each requested text area, sharing one set of keys so that no term is added
 * twice. Table position is shared state: walk puts it back, while the build's own loops leave it
 * moved.
 */
#include "library/glossary.h"

#include <QDateTime>
#include <QFile>
#include <set>

#include "appraisals/open.h"
#include "library/terms.h"
#include "merge/mergecodes.h"
#include "store/csv.h"
#include "store/record.h"
#include "xbase/table.h"

namespace library {

using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

// Compares type and term without regard to case or outer blanks. The separator keeps the two parts
// apart: without it, type "A" with term "BC" and type "AB" with term "C" would give the same key.
QString key(const QString &type, const QString &term)
{
    return type.trimmed().toUpper() + QLatin1Char('\x1f') + term.trimmed().toUpper();
}

// Walks the live records of a table in an order, putting order and position back afterwards.
template <class F>
Status walk(Table &t, const char *order, F &&f)
{
    // Order and position are read before setOrder, since goTop and skip change the position. The
    // callback gets the table itself and must leave it on the same record, because skip goes on
    // from there.
    const std::string was = t.order();
    const std::uint32_t at = t.recno();
    Status result;
    if (auto st = t.setOrder(order); !st) return st;
    if (auto st = t.goTop(); st) {
        while (!t.eof()) {
            if (!t.deleted()) f(t);
            if (!t.skip(1)) break;
        }
    } else {
        result = st;
    }
    (void)t.setOrder(was);
    // A position past the last record, such as 11 in a table of 10, is not a record to return to,
    // so it is not restored.
    if (at >= 1 && at <= t.recordCount()) (void)t.go(at);
    return result;
}

// Gives 0 for a field the table does not have. The import takes 0 as "no known width" and then
// neither cuts nor reports.
int fieldWidth(Table &t, const char *field)
{
    const int i = t.fieldIndex(field);
    return i < 0 ? 0 : t.field(i).spec.length;
}

}  // namespace

// ---- import

Result<GlossaryImport> importGlossary(Table &lib, Table &types, const QString &file)
{
    QFile f(file);
    // A missing file is told apart from one that exists but cannot be opened, so the caller gets a
    // different error code for each.
    if (!f.exists()) return xbase::Error{xbase::Err::FileNotFound, ("File not found: " + file).toStdString()};
    if (!f.open(QIODevice::ReadOnly))
        return xbase::Error{xbase::Err::AccessDenied, ("File access denied: " + file).toStdString()};
    return importGlossaryBytes(lib, types, f.readAll());
}

Result<GlossaryImport> importGlossaryBytes(Table &lib, Table &types, const QByteArray &bytes)
{
    GlossaryImport r;
    const store::CsvTable csv = store::readCsv(bytes);
    // Widths come from the library table itself, so the cutting below follows the table's
    // structure and not a number fixed here.
    const int typeWidth = fieldWidth(lib, "type"), termWidth = fieldWidth(lib, "term");
    // Problems carry their line number until the end, because the reader's bad rows are collected
    // before the rows handled in the loop.
    std::vector<std::pair<int, QString>> problems;
    for (const store::CsvBadRow &b : csv.bad) problems.emplace_back(b.line, b.reason);
    // Only the first parsed row can be a heading. "Item Type, Search Term" is skipped there, while
    // the same words further down are imported as a term.
    bool first = true;
    store::Appended added;
    for (const store::CsvRow &row : csv.rows) {
        // value() gives an empty string for a column the row lacks, so a short row is handled like
        // one with blank cells.
        const QString type = row.fields.value(0).trimmed(), term = row.fields.value(1).trimmed();
        const QString define = row.fields.value(2).trimmed();
        // A first row of column names is not a term.
        if (first && type.contains(QLatin1String("type"), Qt::CaseInsensitive) &&
            term.contains(QLatin1String("term"), Qt::CaseInsensitive)) {
            first = false;
            r.headerSkipped = true;
            continue;
        }
        first = false;
        // A blank type or definition is accepted; only a blank term rejects the row.
        if (term.isEmpty()) {
            problems.emplace_back(
                row.line, QStringLiteral("there is no term (type, term and definition are expected)"));
            continue;
        }
        // A cut is a notice and not a rejection. With a width of 30, a term of 34 characters is
        // stored as its first 30, reported here, and still counted in appended.
        if (termWidth && term.size() > termWidth)
            problems.emplace_back(row.line,
                                  QStringLiteral("the term was cut to %1 characters").arg(termWidth));
        if (typeWidth && type.size() > typeWidth)
            problems.emplace_back(row.line,
                                  QStringLiteral("the type was cut to %1 characters").arg(typeWidth));
        auto st = store::RecordWriter(lib)
                      .text("type", typeWidth ? type.left(typeWidth) : type)
                      .text("term", termWidth ? term.left(termWidth) : term)
                      .text("define", define)
                      .append();
        // A row the table cannot hold (characters outside its code page) is named; a failing file stops the
        // import.
        if (!st && st.error().code == xbase::Err::TypeMismatch) {
            problems.emplace_back(row.line, QString::fromStdString(st.error().message));
            continue;
        }
        if (!st) {
            // Any other failure stops the import, and it takes back what it added.
            added.takeBack();
            return xbase::Error{st.error().code, QStringLiteral("Line %1: %2; no term was imported")
                                                     .arg(row.line)
                                                     .arg(QString::fromStdString(st.error().message))
                                                     .toStdString()};
        }
        // Each appended row is noted so that takeBack can undo it if a later line fails. Rows
        // skipped as problems never reach this point.
        added.add(lib);
        ++r.appended;
    }
    // The sort must be stable: one line can have several messages, and they keep the order in
    // which they were found, the term's before the type's.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[line, reason] : problems)
        r.problems << QStringLiteral("Line %1: %2").arg(line).arg(reason);
    // Runs once after all rows are in. It looks at the whole library, so typesAdded can include
    // types that were missing before this import.
    auto newTypes = addMissingTypes(lib, types);
    if (!newTypes) return newTypes.error();
    r.typesAdded = *newTypes;
    return r;
}

QStringList glossaryTypes(Table &types)
{
    // Blank type names are left out, and walk passes over deleted records, so a deleted type
    // counts as absent and addMissingTypes adds it again if an entry uses it.
    QStringList out;
    (void)walk(types, "type", [&](Table &t) {
        const QString ty = store::RecordReader(t).text("type").value_or({}).trimmed();
        if (!ty.isEmpty()) out << ty;
    });
    return out;
}

Result<int> addMissingTypes(Table &lib, Table &types)
{
    std::set<QString> known;
    for (const QString &t : glossaryTypes(types)) known.insert(t.toUpper());
    std::vector<QString> missing;
    XB_TRY(walk(lib, "type", [&](Table &t) {
        const QString ty = store::RecordReader(t).text("type").value_or({}).trimmed();
        // insert().second both tests and remembers the name. With "Silver" listed and "silver",
        // "Glass" and "GLASS" in the library, only the first spelling of glass met is added, and
        // the result is 1.
        if (!ty.isEmpty() && known.insert(ty.toUpper()).second) missing.push_back(ty);
    }));
    // New types are written only after the walk has ended, and with use set, so the next build
    // includes their terms.
    for (const QString &ty : missing)
        XB_TRY(store::RecordWriter(types).text("type", ty).logical("use", true).append());
    return int(missing.size());
}

bool typeInUse(Table &lib, const QString &type)
{
    const QString wanted = type.trimmed().toUpper();
    bool used = false;
    (void)walk(lib, "type", [&](Table &t) {
        // walk has no early exit, so once a match is found the remaining records are passed over
        // without being read.
        used = used || store::RecordReader(t).text("type").value_or({}).trimmed().toUpper() == wanted;
    });
    return used;
}

Status addToGlossaryLibrary(Table &lib, Table &types, const QString &type, const QString &term,
                            const QString &define)
{
    // The entry goes in before the type check, because addMissingTypes finds new types by reading
    // the library.
    XB_TRY(store::RecordWriter(lib)
               .text("type", type.trimmed())
               .text("term", term.trimmed())
               .text("define", define)
               .append());
    auto added = addMissingTypes(lib, types);
    return added ? Status{} : Status{added.error()};
}

// ---- the build

std::vector<QString> extraTexts(appraisals::OpenAppraisal &open, const char *area)
{
    std::vector<QString> out;
    const std::string a = area;
    // These descriptions are returned as stored, without merging, in record order. Blank ones are
    // included, and the table is left on the last record visited.
    auto each = [&](const char *table) {
        if (Table *t = open.table(table))
            for (std::uint32_t r = 1; r <= t->recordCount(); ++r)
                if (t->go(r) && !t->deleted())
                    out.push_back(store::RecordReader(*t).text("desc").value_or({}));
    };
    if (a == "setdetails") {
        each("objectset");
        return out;
    }
    if (a == "comparables") {
        each("comparable");
        return out;
    }
    Table *customer = open.table("customer");
    if (!customer || !store::goFirstRecord(*customer)) return out;
    // An area name that matches none of the branches leaves this list empty, and the result is
    // then empty too.
    std::vector<const char *> fields;
    if (a == "transmittal")
        fields = {"uspap"};
    else if (a == "certification")
        fields = {"cert"};
    else if (a == "cover")
        fields = {"scope", "cover1", "cover2", "cover3", "cover4", "cover5"};
    else if (a == "addendum")
        fields = {"biblio", "resources", "addendum1", "addendum2", "addendum3", "limit", "privacy"};
    // Searched as the report prints them: merged.
    merge::Context context;
    // The object table's open mode stands for the whole appraisal: shared means several users.
    context.multiUser = open.table("object") && open.table("object")->mode() == xbase::OpenMode::Shared;
    context.today = QDate::currentDate();
    const merge::Values values = merge::collect(open, context);
    (void)store::goFirstRecord(*customer);
    // The customer table is put on its first record again after collect, so these reads do not
    // depend on where collect left it.
    for (const char *f : fields) {
        const QString text = store::RecordReader(*customer).text(f).value_or({});
        if (!text.trimmed().isEmpty()) out.push_back(merge::mergeText(text, values));
    }
    return out;
}

Result<int> buildGlossary(appraisals::OpenAppraisal &open, const ExtraTexts &extra, platform::Ui &ui)
{
    Table *glossary = open.table("glossary");
    Table *lib = open.table("glossarylib");
    Table *types = open.table("glossarylibtype");
    Table *object = open.table("object");
    if (!glossary || !lib || !types || !object)
        return xbase::Error{xbase::Err::FileNotFound, "The glossary tables are not open"};
    ui.notice(QStringLiteral("Building glossary for objects....stand by...."), 1);
    // Built entries go; hand-made ones stay.
    for (std::uint32_t r = 1; r <= glossary->recordCount(); ++r) {
        XB_TRY(glossary->go(r));
        // An entry whose manual flag cannot be read counts as built and is removed.
        if (!glossary->deleted() && !store::RecordReader(*glossary).logical("manual").value_or(false))
            XB_TRY(glossary->markDeleted());
    }
    // Packing needs exclusive use of the table. In shared mode the removed records stay, marked as
    // deleted, which is why the loops below test deleted().
    if (glossary->mode() == xbase::OpenMode::Exclusive) XB_TRY(glossary->pack());
    // At this point it holds just the hand-made entries. A library term with the same type and
    // term is therefore not added beside them.
    std::set<QString> present;
    for (std::uint32_t r = 1; r <= glossary->recordCount(); ++r) {
        XB_TRY(glossary->go(r));
        if (glossary->deleted()) continue;
        store::RecordReader g(*glossary);
        present.insert(key(g.text("type").value_or({}), g.text("term").value_or({})));
    }
    std::set<QString> inUse;
    XB_TRY(walk(*types, "type", [&](Table &t) {
        store::RecordReader r(t);
        if (r.logical("use").value_or(false)) inUse.insert(r.text("type").value_or({}).trimmed().toUpper());
    }));
    struct Entry {
        QString type, term, define;
    };
    std::vector<Entry> entries;
    // Entries are taken in term order, so each search appends its finds in that order.
    XB_TRY(walk(*lib, "term", [&](Table &t) {
        store::RecordReader r(t);
        Entry e{r.text("type").value_or({}).trimmed(), r.text("term").value_or({}).trimmed(), {}};
        if (!e.term.isEmpty() && inUse.count(e.type.toUpper())) {
            e.define = r.text("define").value_or({}).trimmed();
            entries.push_back(std::move(e));
        }
    }));
    auto search = [&](const TextIndex &index) -> Status {
        if (index.empty()) return {};
        for (const Entry &e : entries) {
            const QString k = key(e.type, e.term);
            // The key includes the type, so one term listed under two types in use is added once
            // for each.
            if (present.count(k) || !index.contains(e.term)) continue;
            XB_TRY(store::RecordWriter(*glossary)
                       .text("type", e.type)
                       .text("term", e.term)
                       .text("define", e.define)
                       .append());
            // Recorded at once: a term found in the objects is not added again when the cover
            // documents contain it too.
            present.insert(k);
        }
        return {};
    };
    {
        TextIndex objects;
        // The objects are searched first and whatever the options say; the areas below depend on
        // their check boxes.
        for (std::uint32_t r = 1; r <= object->recordCount(); ++r) {
            XB_TRY(object->go(r));
            if (object->deleted()) continue;
            store::RecordReader o(*object);
            for (const char *f : objectTextFields()) objects.add(o.text(f).value_or({}));
        }
        XB_TRY(search(objects));
    }
    ui.notice(QStringLiteral("Finished building glossary for objects...."), 1);
    const struct {
        bool on;
        const char *area, *start, *done;
    } areas[] = {
        {extra.transmittal, "transmittal", "Building glossary for transmittal....stand by....",
         "Finished building glossary for transmittal...."},
        {extra.certification, "certification", "Building glossary for certification....stand by....",
         "Finished building glossary for certification...."},
        {extra.setDetails, "setdetails", "Building glossary for object set details....stand by....",
         "Finished building glossary for object set details...."},
        {extra.coverDocuments, "cover", "Building glossary for cover documents....stand by....",
         "Finished building glossary for cover documents...."},
        {extra.addendumDocuments, "addendum", "Building glossary for addendum documents....stand by....",
         "Finished building glossary for addendums...."},
        {extra.comparables, "comparables", "Building glossary for comparables....stand by....",
         "Finished building glossary for comparables...."},
    };
    for (const auto &a : areas) {
        if (!a.on) continue;
        ui.notice(QString::fromLatin1(a.start), 1);
        // Each area has an index of its own, so its notices enclose its own search.
        TextIndex index;
        for (const QString &t : extraTexts(open, a.area)) index.add(t);
        XB_TRY(search(index));
        ui.notice(QString::fromLatin1(a.done), 1);
    }
    // Counts hand-made and built entries together, leaving out records that are only marked
    // deleted.
    int count = 0;
    for (std::uint32_t r = 1; r <= glossary->recordCount(); ++r)
        if (glossary->go(r) && !glossary->deleted()) ++count;
    if (Table *prefs = open.table("preferences"); prefs && store::goFirstRecord(*prefs))
        XB_TRY(store::RecordWriter(*prefs).dateTime("dglossbd", QDateTime::currentDateTime()).replace());
    return count;
}

}  // namespace library
