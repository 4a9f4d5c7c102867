/*
 * Narrows an object table to the records that meet a set of field conditions and value or date
 * ranges, and supplies the orderings, captions and column choices that go with such lists.
 * Conditions are first compiled to field indexes and folded entries, then run as a predicate on
 * each record; where a tag can answer one of them, its keys also give a candidate list. The filter
 * dialog's filter and the simpler list filter both occupy the table's filter, so setting one
 * displaces the other. A shared token tells the two apart. Captions come from the labels table,
 * with built-in names where it has none.
 */
#include "objects/filter.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "objects/fields.h"
#include "objects/objects.h"
#include "store/codepage.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using xbase::Status;
using xbase::Table;

namespace {

// The filter dialog's filter holds this token; it dies with the filter.
std::weak_ptr<int> g_filterToken;

// Levels are matched whole, other fields by their beginning; narrowByIndex also uses this split to
// decide which conditions can be answered before the text copies are refreshed.
bool isLevel(const std::string &f)
{
    return f == "chapter" || f == "category" || f == "subcat";
}

// The field a condition reads: a level or the name itself, a long text's 200-character copy.
std::string readField(const std::string &field)
{
    if (isLevel(field) || field == "idxentry") return field;
    const LongText *t = longText(QString::fromStdString(field));
    // An unknown name gives an empty string, which compile turns into a FieldNotFound error.
    return t ? t->indexCopy : std::string();
}

// An empty label counts as none, so a caption built here falls back to its default instead of
// showing blank.
QString orDefault(Table *labels, const char *labelField, const char *fallback)
{
    const QString own = store::firstRecordText(labels, labelField);
    return own.isEmpty() ? QString::fromLatin1(fallback) : own;
}

// One condition made ready for repeated testing: the field is looked up and the entry folded once,
// so only the record's text is folded for each record.
struct Compiled {
    int field;
    // True asks for equality with the entry, false for a text that starts with it.
    bool level;
    QString entry;  // trimmed, upper case
};

// Limits are inclusive, and an unset optional or invalid date leaves that side open.
struct Ranges {
    std::optional<store::Money> valueFrom, valueTo;
    QDate acquiredFrom, acquiredTo;
    // Lets the filter skip reading value and date when no limit was given.
    bool any() const { return valueFrom || valueTo || acquiredFrom.isValid() || acquiredTo.isValid(); }
};

bool inRanges(Table &t, const Ranges &r)
{
    store::RecordReader in(t);
    if (r.valueFrom || r.valueTo) {
        // An object without a value is compared as a default Money, so unlike a missing date it
        // isn't ruled out in advance.
        const store::Money v = in.money("value").value_or(store::Money());
        if ((r.valueFrom && v < *r.valueFrom) || (r.valueTo && v > *r.valueTo)) return false;
    }
    if (r.acquiredFrom.isValid() || r.acquiredTo.isValid()) {
        // An object without a date is outside every date range.
        const QDate d = in.date("acq_date").value_or(QDate());
        if (!d.isValid()) return false;
        if ((r.acquiredFrom.isValid() && d < r.acquiredFrom) || (r.acquiredTo.isValid() && d > r.acquiredTo))
            return false;
    }
    return true;
}

// All conditions must hold for the table's current record; an empty list admits it.
bool test(Table &t, const std::vector<Compiled> &conditions)
{
    for (const Compiled &c : conditions) {
        // The table's code page: the reader decodes it.
        const QString text = store::RecordReader(t).text(t.field(c.field).spec.name).value_or({}).trimmed();
        // An empty entry asks for objects whose field is blank; without this branch the prefix
        // test would admit everything, since every text starts with an empty string.
        if (c.entry.isEmpty()) {
            if (!text.isEmpty()) return false;
            continue;
        }
        const QString upper = text.toUpper();
        // With the entry "OAK", a text field holding "Oak table" passes, while a category "Oak
        // table" fails and only "Oak" in any letter case passes.
        if (c.level ? upper != c.entry : !upper.startsWith(c.entry)) return false;
    }
    return true;
}

// Keeps the conditions in their given order and fails on the first field that can't be read, so no
// condition is silently dropped.
xbase::Result<std::vector<Compiled>> compile(const Table &object, const ObjectFilter &f)
{
    std::vector<Compiled> out;
    for (const FilterCondition &c : f.conditions) {
        const std::string read = readField(c.field);
        const int index = read.empty() ? -1 : object.fieldIndex(read);
        if (index < 0)
            return xbase::Error{xbase::Err::FieldNotFound, "Variable '" + c.field + "' is not found."};
        out.push_back({index, isLevel(c.field), c.entry.trimmed().toUpper()});
    }
    return out;
}

// The first condition (of the groupings, or of the texts) a tag on its field
// answers: the objects it can admit, read from the tag's keys alone, so that
// moving through the filter reads no other record. The keys are tested as the
// records are (trimmed, upper case). Nothing when no tag answers.
xbase::Result<std::optional<std::vector<std::uint32_t>>> narrowByIndex(
    Table &object, const std::vector<Compiled> &conditions, bool groupings)
{
    for (const Compiled &c : conditions) {
        // One pass handles either the levels or the other fields, as the caller asks, because the
        // latter may rest on copies that are not yet current.
        if (c.level != groupings) continue;
        const std::string name = object.field(c.field).spec.name;
        for (const auto &d : object.tagDefs()) {
            // Only a tag keyed on the bare field will do, since its keys are then the field's
            // texts. A tag with a FOR expression may leave records out, and objects missing from
            // it would wrongly vanish from the candidates.
            if (QString::fromStdString(d.keyExpr).compare(QString::fromStdString(name),
                                                          Qt::CaseInsensitive) != 0 ||
                !d.forExpr.empty())
                continue;
            const std::uint8_t codePage = object.codePage();
            // The tag's order puts equal keys together: each one is tested once.
            std::string last;
            // The flag any marks that a key has been seen; without it a blank first key would
            // equal the initial empty last and take the unset verdict.
            bool lastKept = false, any = false;
            auto found = object.recordsByKey(d.name, [&](std::string_view key) {
                if (any && key == last) return lastKept;
                const QString text = store::decodeText(key, codePage).trimmed();
                const QString upper = text.toUpper();
                lastKept = c.entry.isEmpty() ? text.isEmpty()
                                             : (c.level ? upper == c.entry : upper.startsWith(c.entry));
                last.assign(key);
                any = true;
                return lastKept;
            });
            if (!found) return found.error();
            // One answered condition is enough: the list may hold too many objects, but the filter
            // still tests the remaining conditions. An empty optional moves on to the next tag.
            if (*found) return found;
        }
    }
    return std::optional<std::vector<std::uint32_t>>{};
}

}  // namespace

// The initialiser is positional, so it must follow the order in which Ranges declares its members.
static Ranges rangesOf(const ObjectFilter &f)
{
    return {f.valueFrom, f.valueTo, f.acquiredFrom, f.acquiredTo};
}

// Tests the current record without moving or setting a filter. Text copies are read as they stand,
// not refreshed first, and a condition that doesn't compile admits nothing.
bool admits(Table &object, const ObjectFilter &filter)
{
    auto compiled = compile(object, filter);
    return compiled && test(object, *compiled) && inRanges(object, rangesOf(filter));
}

// Conditions and order are checked before the table is touched, so an unknown field or tag leaves
// the previous filter in place. On success the table stands at the first object in the chosen
// order.
Status setObjectFilter(Table &object, const ObjectFilter &filter)
{
    auto compiled = compile(object, filter);
    if (!compiled) return compiled.error();
    const std::string order = filter.order.empty() ? std::string("id") : filter.order;
    bool orderKnown = false;
    for (const auto &d : object.tagDefs())
        if (QString::fromStdString(d.name).compare(QString::fromStdString(order), Qt::CaseInsensitive) == 0)
            orderKnown = true;
    if (!orderKnown) return xbase::Error{xbase::Err::TagNotFound, "Tag '" + order + "' is not found."};

    // The copies the conditions and the order read are brought up to date from their texts.
    std::vector<std::string> copies;
    for (const FilterCondition &c : filter.conditions)
        if (longText(QString::fromStdString(c.field))) copies.push_back(c.field);
    for (const LongText &t : kLongTexts)
        if (order == t.tag) copies.push_back(t.field);
    // The steps from here need the whole table, not what an earlier filter showed. A failure
    // further down returns with that earlier filter already gone.
    object.clearFilter();
    // A grouping condition a tag answers names the objects that can be shown
    // (from the tag's keys alone); only theirs need fresh copies then.
    auto narrowed = narrowByIndex(object, *compiled, true);
    if (!narrowed) return narrowed.error();
    // Moves the table's record position, which the closing goTop settles again. Deleted records
    // are passed over.
    auto refresh = [&](std::uint32_t r) -> Status {
        XB_TRY(object.go(r));
        return object.deleted() ? Status{} : refreshIndexCopies(object, copies);
    };
    if (!copies.empty() && *narrowed) {
        for (std::uint32_t r : **narrowed) XB_TRY(refresh(r));
    } else if (!copies.empty()) {
        // Without a grouping to narrow by, any record could match, so each one from 1 to the
        // record count is brought up to date.
        for (std::uint32_t r = 1, count = object.recordCount(); r <= count; ++r) XB_TRY(refresh(r));
    }
    // Else a text's copy that a tag orders, now that the copies are current.
    if (!*narrowed) {
        // This pass must follow the refresh: read earlier, a stale key could leave out an object
        // whose text now matches.
        narrowed = narrowByIndex(object, *compiled, false);
        if (!narrowed) return narrowed.error();
    }
    // The predicate holds the lasting reference and this local one ends on return, so the weak
    // pointer expires once the table drops the predicate.
    auto token = std::make_shared<int>(0);
    g_filterToken = token;
    object.setFilter([conditions = std::move(*compiled), ranges = rangesOf(filter), token](Table &t) {
        return test(t, conditions) && (!ranges.any() || inRanges(t, ranges));
    });
    // Candidates only limit which records are visited; the predicate set above still decides,
    // ranges included.
    if (*narrowed) object.setCandidates(**narrowed);
    XB_TRY(object.setOrder(order));
    return object.goTop();
}

// The sort key wins over the own number when both are asked for. A table lacking the chosen tag
// isn't an error: the move to the top still takes place.
Status releaseObjectFilter(Table &object, bool useSort, bool useNumber)
{
    object.clearFilter();
    const char *order = useSort ? "sort_key" : useNumber ? "id_own" : "id";
    if (auto st = object.setOrder(order); !st && st.error().code != xbase::Err::TagNotFound) return st;
    return object.goTop();
}

// True only for a filter made by setObjectFilter; one from setListFilter carries no token.
bool objectFilterSet()
{
    return !g_filterToken.expired();
}

// Each entry pairs a caption with the tag name that setObjectFilter accepts as its order.
std::vector<Ordering> filterOrderings(Table *labels)
{
    const QString cat = orDefault(labels, "cat", "Category"), sub = orDefault(labels, "scat", "SubCategory");
    std::vector<Ordering> out = {{QStringLiteral("ID"), "id"},
                                 {cat, "category"},
                                 {sub, "subcat"},
                                 {cat + QStringLiteral(" and ") + sub, "catsub"},
                                 {orDefault(labels, "chap", "Chapter"), "chapter"},
                                 {QStringLiteral("Index"), "idxentry"}};
    for (const LongText &t : kLongTexts) out.push_back({orDefault(labels, t.label, t.name), t.tag});
    return out;
}

const QStringList &listFilterCaptions()
{
    static const QStringList c = {QStringLiteral("All Objects (default)"),
                                  QStringLiteral("All Objects-Completed"),
                                  QStringLiteral("All Objects-Not Completed"),
                                  QStringLiteral("Mine-All Objects"),
                                  QStringLiteral("Mine-Completed"),
                                  QStringLiteral("Mine-Not Completed")};
    return c;
}

// Leaves the table's order as it is and changes only which objects show.
Status setListFilter(Table &object, ListFilter which, const QString &appraiser)
{
    if (which == ListFilter::All) {
        object.clearFilter();
        return object.goTop();
    }
    const bool mine = which == ListFilter::Mine || which == ListFilter::MineCompleted ||
                      which == ListFilter::MineNotCompleted;
    // Three states: unset means completion isn't tested, otherwise the record's flag must equal
    // it. An unreadable flag counts as not completed.
    std::optional<bool> complete;
    if (which == ListFilter::Completed || which == ListFilter::MineCompleted) complete = true;
    if (which == ListFilter::NotCompleted || which == ListFilter::MineNotCompleted) complete = false;
    // Folded once here; a blank appraiser matches the objects that have none entered.
    const QString me = appraiser.trimmed().toUpper();
    object.setFilter([mine, complete, me](Table &t) {
        store::RecordReader r(t);
        if (mine && r.text("appraiser").value_or({}).trimmed().toUpper() != me) return false;
        if (complete && r.logical("complete").value_or(false) != *complete) return false;
        return true;
    });
    return object.goTop();
}

namespace {

// The code is what callers pass and may differ from the field read: "chap" reads field "chapter".
// The label is the labels table's own field name, such as "desc" for "descriptio".
struct Column2Def {
    const char *code;
    const char *field;
    const char *label;
    const char *choice;   // its default name in the drop-down
    const char *heading;  // its default heading in the lists
};

const Column2Def kColumn2[] = {
    {"type", "type", "type", "Type", "Type"},
    {"material", "material", "material", "Material", "Material"},
    {"condition", "condition", "condition", "Condition", "Condition"},
    {"date", "date", "date", "Date", "Date"},
    {"origin", "origin", "origin", "Origin", "Origin"},
    {"maker", "maker", "maker", "Maker", "Maker"},
    {"inscript", "inscript", "inscript", "Inscription", "Inscription"},
    {"title", "title", "title", "Title", "Title"},
    {"subject", "subject", "subject", "Subject", "Subject"},
    {"descriptio", "descriptio", "desc", "Description", "Description"},
    {"features", "features", "features", "Features", "Features"},
    {"provenance", "provenance", "provenance", "Provenance", "Provenance"},
    {"measure", "measure", "measure", "Measurements", "Measurements"},
    {"category", "category", "cat", "Category", "Category"},
    {"subcat", "subcat", "scat", "SubCategory", "SubCategory"},
    {"chap", "chapter", "chap", "Chapter", "Chapter"},
    {"flex1", "flex1", "flex1", "Flex Field 1", "Flex 1"},
    {"flex2", "flex2", "flex2", "Flex Field 2", "Flex 2"},
    {"flex3", "flex3", "flex3", "Flex Field 3", "Flex 3"},
    {"flex4", "flex4", "flex4", "Flex Field 4", "Flex 4"},
    {"flex5", "flex5", "flex5", "Flex Field 5", "Flex 5"},
    {"flex6", "flex6", "flex6", "Flex Field 6", "Flex 6"},
    {"flex7", "flex7", "flex7", "Flex Field 7", "Flex 7"},
    {"flex8", "flex8", "flex8", "Flex Field 8", "Flex 8"},
};

}  // namespace

// "Name" is sorted in with the rest, not pinned on top: under the default captions it falls
// between "Measurements" and "Origin". The stable sort keeps table order where two captions are
// equal.
std::vector<Column2Choice> column2Choices(Table *labels)
{
    std::vector<Column2Choice> out = {{QStringLiteral("Name"), QStringLiteral("Name")}};
    for (const Column2Def &d : kColumn2)
        out.push_back({orDefault(labels, d.label, d.choice), QString::fromLatin1(d.code)});
    std::stable_sort(out.begin(), out.end(), [](const Column2Choice &a, const Column2Choice &b) {
        return a.shown.compare(b.shown, Qt::CaseInsensitive) < 0;
    });
    return out;
}

// A blank code means the name column, while an unknown one gives nullopt, leaving the caller to
// choose. Codes match in any letter case.
std::optional<Column2> column2For(const QString &codeIn, Table *labels, bool automaticNumbers)
{
    const QString code = codeIn.trimmed();
    if (code.isEmpty() || code.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
        return Column2{"idxentry", QStringLiteral("Name")};
    for (const Column2Def &d : kColumn2)
        if (code.compare(QLatin1String(d.code), Qt::CaseInsensitive) == 0) {
            QString heading = store::firstRecordText(labels, d.label);
            if (heading.isEmpty())
                heading = automaticNumbers && QLatin1String(d.code) == QLatin1String("provenance")
                              ? QStringLiteral("Provanance")
                              : QString::fromLatin1(d.heading);
            return Column2{d.field, heading};
        }
    return std::nullopt;
}

}  // namespace objects
