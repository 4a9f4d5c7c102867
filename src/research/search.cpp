/*
 * Turns search conditions into hits over a table, and provides what surrounds a search: field
 * captions, a command-line parser, a log entry and web search addresses. Conditions come from a
 * caller or from parseWhere; check() holds the rules for both, and run() applies them before it
 * reads a record. run() evaluates each condition over the records, by the word index where that
 * answers and by reading otherwise, then joins the results with AND before OR. The order of
 * allTextFields() ties it together: its positions are the bits of the index masks and decide which
 * field a hit names.
 */
#include "research/search.h"

#include <QDateTime>
#include <algorithm>
#include <map>

#include "research/wordindex.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace research {

using xbase::Err;
using xbase::Error;
using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

Error bad(const QString &text)
{
    return Error{Err::InvalidArgument, text.toStdString()};
}

// A field's text in the library's code page (Windows-1252), whatever the table's.
std::string textBytes(Table &t, int index)
{
    // A field that cannot be read counts as empty, so it matches nothing and does not stop the
    // search. Code page 0 is taken as the library's own.
    auto v = t.get(index);
    if (!v || v->isNull()) return {};
    const std::uint8_t cp = t.codePage();
    if (cp == 0 || cp == store::kCodePageWindows1252) return v->str();
    return store::encodeText(store::decodeText(v->str(), cp));
}

// The typed text as it is looked for: trimmed, in the library's code page,
// folded. Nothing when a character has no place in that code page (no stored
// text can hold it).
std::optional<std::string> needle(const QString &typed)
{
    const QString t = typed.trimmed();
    const std::string bytes = store::encodeText(t);
    // The round trip finds characters the code page cannot hold: if encoding changed or dropped
    // one, the decoded text differs from the typed one. Searching with the altered bytes could
    // match text the user did not type.
    if (store::decodeText(bytes) != t) return std::nullopt;
    return fold(bytes);
}

bool holds(const std::string &text, const std::string &folded)
{
    // The second argument must already be folded, as needle() returns it. Only the stored text is
    // folded here, once for each call.
    return fold(text).find(folded) != std::string::npos;
}

// Keyed by the object table's field names, such as "descriptio", not by those of the label table.
// searchFields() reads it with at(), so each field in its list needs an entry here.
const std::map<std::string, const char *> &defaultCaptions()
{
    static const std::map<std::string, const char *> m = {{"type", "Type"},
                                                          {"material", "Material"},
                                                          {"condition", "Condition"},
                                                          {"date", "Date"},
                                                          {"origin", "Origin"},
                                                          {"maker", "Maker"},
                                                          {"inscript", "Inscription"},
                                                          {"title", "Title"},
                                                          {"subject", "Subject"},
                                                          {"descriptio", "Description"},
                                                          {"features", "Features"},
                                                          {"provenance", "Provenance"},
                                                          {"measure", "Measurements"},
                                                          {"category", "Category"},
                                                          {"subcat", "SubCategory"}};
    return m;
}

// The label field of a descriptive field.
std::string labelField(const std::string &field)
{
    // Three label columns have shorter names than the object fields they caption. The others, the
    // flex fields among them, share one name.
    if (field == "descriptio") return "desc";
    if (field == "category") return "cat";
    if (field == "subcat") return "scat";
    return field;
}

QString quoted(const QString &v)
{
    // Display only: the delimiter the text does not hold.
    if (!v.contains(QLatin1Char('"'))) return QLatin1Char('"') + v + QLatin1Char('"');
    if (!v.contains(QLatin1Char('\''))) return QLatin1Char('\'') + v + QLatin1Char('\'');
    return QLatin1Char('[') + v + QLatin1Char(']');
}

}  // namespace

// A name's position is its slot: bit 3 of an index mask stands for "type". buildLibrary and
// reindexWords number words the same way, so a changed order needs the index files written anew.
// The first matching name is also the one a hit reports. There are 23 names; a mask has 32 bits,
// and run() uses bit 31 as a stopper.
const std::vector<std::string> &allTextFields()
{
    static const std::vector<std::string> f = {
        "descriptio", "category", "subcat", "type",  "material",  "measure",    "inscript", "features",
        "title",      "subject",  "date",   "maker", "condition", "provenance", "origin",   "flex1",
        "flex2",      "flex3",    "flex4",  "flex5", "flex6",     "flex7",      "flex8"};
    return f;
}

// A name not listed here counts as text, even one that does not exist. check() therefore tests the
// name against knownFields() separately.
Kind kindOf(const std::string &field)
{
    if (field == "acq_date") return Kind::Date;
    if (field == "value" || field == "val1" || field == "val2" || field == "val3" || field == "val4")
        return Kind::Money;
    return Kind::Text;
}

QString opText(Op op)
{
    switch (op) {
        case Op::Contains:
            return QStringLiteral("Contains");
        case Op::Equal:
            return QStringLiteral("=");
        case Op::NotEqual:
            return QStringLiteral("<>");
        case Op::Greater:
            return QStringLiteral(">");
        case Op::Less:
            return QStringLiteral("<");
    }
    return {};
}

// Writes the query as a FoxPro statement for the log; run() does not execute it. It reads joins[i
// - 1] for each row after the first, so the query must have passed check().
QString statementText(const Query &q, const QString &table)
{
    QString where;
    for (std::size_t i = 0; i < q.rows.size(); ++i) {
        const Criterion &c = q.rows[i];
        if (i > 0) where += q.joins[i - 1] == Join::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        const QString field = QString::fromStdString(c.field);
        switch (kindOf(c.field)) {
            case Kind::Text:
                // "all" is spelled out as one ATC test per text field, joined by OR and kept in
                // brackets.
                if (c.field == "all") {
                    QStringList any;
                    for (const auto &f : allTextFields())
                        any << QStringLiteral("ATC(%1,%2,1)<> 0")
                                   .arg(quoted(c.text.trimmed().toUpper()), QString::fromStdString(f));
                    where += QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
                } else {
                    where +=
                        QStringLiteral("ATC(%1,%2,1)<> 0").arg(quoted(c.text.trimmed().toUpper()), field);
                }
                break;
            case Kind::Date:
                where += field + QLatin1Char(' ') + opText(c.op) + QStringLiteral(" {") +
                         c.date.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('}');
                break;
            case Kind::Money: {
                // The raw amount has four decimals, and this rounds it to cents with halves away
                // from zero. 12.3456 is 123456 raw; plus 50 it is 123506, and divided by 100 it is
                // 1235, written 12.35. For a negative amount 50 is subtracted, since integer
                // division cuts toward zero.
                const std::int64_t cents = (c.money.raw() + (c.money.raw() >= 0 ? 50 : -50)) / 100;
                where += field + QLatin1Char(' ') + opText(c.op) + QLatin1Char(' ') +
                         QString::number(double(cents) / 100.0, 'f', 2);
                break;
            }
        }
    }
    return QStringLiteral("Select * from ") + table + QStringLiteral(" WHERE ") + where +
           QStringLiteral(" ORDER BY app_id INTO CURSOR results READWRITE");
}

// Labels describe the shape of a query, not its content: how many rows it has, and of which kinds.
LogLabels logLabels(const Query &q)
{
    LogLabels l;
    l.query = q.rows.size() <= 1 ? QStringLiteral("Query 1") : QStringLiteral("Query 2");
    auto letter = [](const Criterion &c) {
        switch (kindOf(c.field)) {
            case Kind::Text:
                return QStringLiteral("C");
            case Kind::Date:
                return QStringLiteral("D");
            case Kind::Money:
                return QStringLiteral("N");
        }
        return QString();
    };
    if (q.rows.size() == 1) {
        const Kind k = kindOf(q.rows[0].field);
        l.subquery = q.rows[0].field == "all" ? QStringLiteral("All Text")
                     : k == Kind::Text        ? QStringLiteral("Subquery 1")
                     : k == Kind::Date        ? QStringLiteral("Subquery 2")
                                              : QStringLiteral("Subquery 3");
    } else {
        // The combination of kinds as digits, one a row: 1 text, 2 date, 3 money ("Subcase 132").
        QString digits;
        for (const Criterion &c : q.rows) {
            const Kind k = kindOf(c.field);
            digits += k == Kind::Text   ? QLatin1Char('1')
                      : k == Kind::Date ? QLatin1Char('2')
                                        : QLatin1Char('3');
        }
        l.subquery = QStringLiteral("Subcase ") + digits;
    }
    QString *vars[] = {&l.var1, &l.var2, &l.var3};
    // The log has three such columns, while a query may have four rows. The fourth row shows only
    // in the digits of the subquery label and in the statement.
    for (std::size_t i = 0; i < q.rows.size() && i < 3; ++i) *vars[i] = letter(q.rows[i]);
    return l;
}

// Builds the list of fields a user can pick, captioned as the appraisal captions them. Blank or
// absent labels give the default captions, and value fields appear only when the preferences
// switch them on.
std::vector<SearchField> searchFields(Table *labels, Table *preferences)
{
    std::vector<SearchField> out;
    out.push_back({QStringLiteral("All Text Fields"), "all", false});
    const bool haveLabels = store::onFirstRecord(labels);
    auto label = [&](const std::string &field, const QString &fallback) {
        QString l;
        if (haveLabels && labels->fieldIndex(labelField(field)) >= 0)
            l = store::RecordReader(*labels).text(labelField(field)).value_or({}).trimmed();
        return l.isEmpty() ? fallback : l;
    };
    for (const char *f : {"type", "material", "condition", "date", "origin", "maker", "inscript", "title",
                          "subject", "descriptio", "features", "provenance", "measure", "category", "subcat"})
        out.push_back({label(f, QString::fromLatin1(defaultCaptions().at(f))), f, true});
    for (int i = 1; i <= 8; ++i) {
        const std::string f = "flex" + std::to_string(i);
        out.push_back({label(f, QStringLiteral("Flex Field %1").arg(i)), f, true});
    }
    if (store::onFirstRecord(preferences)) {
        store::RecordReader p(*preferences);
        auto flag = [&](const char *f) { return p.logical(f).value_or(false); };
        auto text = [&](const char *f) { return p.text(f).value_or({}).trimmed(); };
        if (flag("use_val")) {
            const QString type = text("appr_type");
            // When the appraisal type is "Other", in any letter case, the caption is the user's
            // own wording from appr_typeo.
            out.push_back(
                {type.toUpper() == QLatin1String("OTHER") ? text("appr_typeo") : type, "value", true});
        }
        for (int i = 1; i <= 4; ++i) {
            const std::string f = "val" + std::to_string(i);
            if (!flag(("use_val" + std::to_string(i)).c_str())) continue;
            const QString title = text(f.c_str());
            // The main value counts as the first, so an untitled val1 is shown as "Other Value 2"
            // and val4 as "Other Value 5".
            out.push_back({title.isEmpty() ? QStringLiteral("Other Value %1").arg(i + 1) : title, f, true});
        }
    }
    out.push_back({QStringLiteral("Value Date"), "acq_date", true});
    out.push_back({QStringLiteral("Unique ID"), "guid", true});
    // Sorted by caption whatever the letter case, so "All Text Fields" takes its alphabetical
    // place too. Equal captions keep the order in which they were added.
    std::stable_sort(out.begin(), out.end(), [](const SearchField &a, const SearchField &b) {
        return a.caption.toUpper() < b.caption.toUpper();
    });
    return out;
}

namespace {

// Every field a search may name.
const std::vector<std::string> &knownFields()
{
    // Built once and kept for the life of the program. run() hands out views into these strings,
    // so the list must not become a temporary.
    static const std::vector<std::string> known = [] {
        std::vector<std::string> k = allTextFields();
        for (const char *f : {"all", "value", "val1", "val2", "val3", "val4", "acq_date", "guid"})
            k.push_back(f);
        return k;
    }();
    return known;
}

}  // namespace

// The rules that run() and statementText() rely on: one to four rows, one join between each two,
// known fields, and operators that fit the kind. The first broken rule is the one reported.
Status check(const Query &q)
{
    if (q.rows.empty() || q.rows.size() > 4)
        return bad(QStringLiteral("A search has one to four conditions"));
    // Adding one to the joins avoids subtracting from an unsigned row count. Two rows need one
    // join.
    if (q.joins.size() + 1 != q.rows.size())
        return bad(QStringLiteral("Each condition after the first needs AND or OR"));
    const std::vector<std::string> &known = knownFields();
    for (const Criterion &c : q.rows) {
        if (std::find(known.begin(), known.end(), c.field) == known.end())
            return bad(QStringLiteral("There is no field %1 to search").arg(QString::fromStdString(c.field)));
        if (c.field == "all" && q.rows.size() > 1)
            return bad(QStringLiteral("All Text Fields can only be searched alone"));
        const bool text = kindOf(c.field) == Kind::Text;
        // Both sides are yes or no, so one comparison covers two errors: a text field without
        // "contains", and a date or amount with it.
        if (text != (c.op == Op::Contains))
            return bad(QStringLiteral("%1 takes %2")
                           .arg(QString::fromStdString(c.field),
                                text ? QStringLiteral("contains") : QStringLiteral("=, <>, > or <")));
        if (text && c.text.trimmed().size() > 50)
            return bad(QStringLiteral("A search text has at most 50 characters"));
    }
    return {};
}

namespace {

// The text fields (bits by their place in allTextFields()) a condition on
// `field` looks in: all of them for "all", one for a listed field, none else.
std::uint32_t slotMask(const std::string &field)
{
    const auto &fields = allTextFields();
    // With 23 fields this gives the lowest 23 bits, 0x7FFFFF. A single field gives one bit: "type"
    // is at position 3, so its mask is 8. A field outside the list, such as guid, gives 0, which
    // tells run() that the index cannot help.
    if (field == "all") return (1u << fields.size()) - 1;
    const auto it = std::find(fields.begin(), fields.end(), field);
    return it == fields.end() ? 0 : 1u << (it - fields.begin());
}

}  // namespace

// Returns hits in record order, each with the text field that matched. There are three ways
// through: one text condition answered from the index alone, conditions that use index masks, and
// plain reading. They have to agree on what counts as a match and on which field is named.
Result<std::vector<Hit>> run(Table &t, const Query &q, const SearchOptions &o)
{
    XB_TRY(check(q));
    const std::uint32_t n = t.recordCount();
    std::unique_ptr<WordIndex> index;
    if (o.useIndex) {
        fs::path wix = t.path();
        wix.replace_extension(".wix");
        index = WordIndex::open(wix, t.path());
        // An index made for another number of records would put its masks on the wrong rows, or
        // end before the last one. Without it the search reads the table.
        if (index && index->records() != n) index.reset();
    }
    const auto &fieldSlots = allTextFields();
    std::vector<int> slotIndex;
    // The table's column number for each slot, or -1 where the table has no such column; the
    // reading loops test for that.
    for (const auto &f : fieldSlots) slotIndex.push_back(t.fieldIndex(f));

    // One text condition the word index answers alone (the common search): the
    // hits straight from its masks, without a branch a record.
    if (index && q.rows.size() == 1 && kindOf(q.rows[0].field) == Kind::Text) {
        const Criterion &c = q.rows[0];
        const std::uint32_t want = slotMask(c.field);
        const auto look = needle(c.text);
        if (!look || look->empty()) return std::vector<Hit>{};
        std::optional<WordIndex::Answer> answer;
        // A field without a bit, such as guid, skips the index and falls through to the general
        // way below. So does an answer that is not exact, since its candidates still have to be
        // read.
        if (want) answer = index->find(*look);
        if (answer && answer->exact) {
            const std::uint32_t *masks = answer->masks.data();
            std::vector<std::uint32_t> recs(std::size_t(n) + 1);
            std::vector<std::uint8_t> slotOf(std::size_t(n) + 1);
            std::size_t k = 0;
            for (std::uint32_t r = 1; r <= n; ++r) {
                const std::uint32_t bits = masks[r] & want;
                // Each record is written at place k, but k moves on only when a wanted bit is set,
                // so the next record overwrites a miss. With misses at 1 and 3 and a hit at 2,
                // recs begins with 2 and k ends at 1.
                recs[k] = r;
                // Counting trailing zeros is undefined for 0, so bit 31 is added as a stopper. It
                // lies above all the slots and changes no real result: bits 3 and 8 set still give
                // 3, the "type" field.
                slotOf[k] = static_cast<std::uint8_t>(__builtin_ctz(bits | 0x80000000u));
                k += bits != 0;
            }
            std::vector<Hit> hits(k);
            for (std::size_t i = 0; i < k; ++i) hits[i] = {recs[i], fieldSlots[slotOf[i]]};
            return hits;
        }
    }

    // Per condition, per record: matched, and the first text field that did (slot, or -1).
    struct Matches {
        // Both vectors are indexed by record number, so entry 0 is unused. A hit with slot -1 is a
        // match without a field of the list, as from a date, an amount or guid.
        std::vector<char> hit;
        std::vector<signed char> slot;
    };
    std::vector<Matches> per;
    // Stays true only while each condition that has text to look for gets an answer from the
    // index. The final pass then need not read records for their deletion marks.
    bool allIndexed = index != nullptr;  // every condition answered by the word index
    for (const Criterion &c : q.rows) {
        Matches m;
        m.hit.assign(std::size_t(n) + 1, 0);
        m.slot.assign(std::size_t(n) + 1, -1);
        const Kind kind = kindOf(c.field);
        if (kind == Kind::Text) {
            const auto look = needle(c.text);
            const std::uint32_t want = slotMask(c.field);          // the text fields this condition looks in
            // Only a field without a bit is looked up by column here. When the table has no such
            // column the index stays -1 and no record matches.
            const int single = want ? -1 : t.fieldIndex(c.field);  // a text field outside the list (guid)
            if (look && !look->empty()) {
                std::optional<WordIndex::Answer> answer;
                if (index && want) answer = index->find(*look);
                if (!answer) allIndexed = false;
                if (answer && answer->exact) {
                    // The index alone answers: a tight pass over its masks.
                    const std::uint32_t *masks = answer->masks.data();
                    char *hit = m.hit.data();
                    signed char *slot = m.slot.data();
                    for (std::uint32_t r = 1; r <= n; ++r)
                        if (const std::uint32_t bits = masks[r] & want) {
                            hit[r] = 1;
                            // The lowest set bit is the earliest field in the list, the same one
                            // the reading loops report by stopping at their first match.
                            slot[r] = static_cast<signed char>(__builtin_ctz(bits));
                        }
                } else {
                    for (std::uint32_t r = 1; r <= n; ++r) {
                        if (answer) {
                            std::uint32_t bits = answer->masks[r] & want;
                            if (!bits) continue;
                            // Candidates: the fields the index names are read to see.
                            XB_TRY(t.go(r));
                            // An answer that is not exact names fields that may hold the text.
                            // Each is read and compared, and only the confirmed bits stay; a
                            // record with none left is not a hit.
                            std::uint32_t verified = 0;
                            for (std::size_t s = 0; s < fieldSlots.size(); ++s)
                                if ((bits >> s & 1u) && slotIndex[s] >= 0 &&
                                    holds(textBytes(t, slotIndex[s]), *look))
                                    verified |= 1u << s;
                            bits = verified;
                            if (!bits) continue;
                            m.hit[r] = 1;
                            m.slot[r] = static_cast<signed char>(__builtin_ctz(bits));
                            continue;
                        }
                        XB_TRY(t.go(r));
                        if (t.deleted()) continue;
                        if (single >= 0) {
                            if (holds(textBytes(t, single), *look)) m.hit[r] = 1;
                            continue;
                        }
                        // Plain reading of the fields the mask asks for. A single-field condition
                        // passes over all slots but its own.
                        for (std::size_t s = 0; s < fieldSlots.size(); ++s) {
                            if (!(want >> s & 1u) || slotIndex[s] < 0) continue;
                            if (holds(textBytes(t, slotIndex[s]), *look)) {
                                m.hit[r] = 1;
                                m.slot[r] = static_cast<signed char>(s);
                                break;
                            }
                        }
                    }
                }
            }
            // An empty text, or one no stored text can hold, finds nothing.
        } else {
            // Dates and amounts are not in the word index, so each record is read. Deleted ones
            // are compared as well and are dropped in the final pass, because allIndexed is now
            // false.
            allIndexed = false;
            const int f = t.fieldIndex(c.field);
            if (f >= 0)
                for (std::uint32_t r = 1; r <= n; ++r) {
                    XB_TRY(t.go(r));
                    auto v = t.get(f);
                    if (!v) return v.error();
                    int cmp;
                    if (kind == Kind::Date) {
                        xbase::Date d;
                        // Dates are compared as Julian day numbers, with 0 for a stored or typed
                        // date that is missing. An empty date thus equals another empty one and is
                        // earlier than any real date, so "<" finds records without a date.
                        const std::int32_t have = v->asDate(d) ? d.jdn : 0;
                        const std::int32_t want = c.date.isValid() ? std::int32_t(c.date.toJulianDay()) : 0;
                        cmp = have < want ? -1 : have > want ? 1 : 0;
                    } else {
                        // A null amount counts as 0. Both sides are whole raw units, so "=" is
                        // exact and needs no tolerance.
                        const std::int64_t have = v->isNull() ? 0 : v->currency().raw;
                        cmp = have < c.money.raw() ? -1 : have > c.money.raw() ? 1 : 0;
                    }
                    const bool ok = c.op == Op::Equal      ? cmp == 0
                                    : c.op == Op::NotEqual ? cmp != 0
                                    : c.op == Op::Greater  ? cmp > 0
                                                           : cmp < 0;
                    m.hit[r] = ok ? 1 : 0;
                }
        }
        per.push_back(std::move(m));
    }

    // AND binds more tightly than OR: the conditions fall into OR groups of AND chains.
    const std::vector<std::string> &names = knownFields();
    // Returns the name as a view into the static list. A view of the criterion's own string would
    // be left dangling once the query is gone, while the hits may live on.
    auto nameOf = [&](const std::string &field) -> std::string_view {
        for (const std::string &k : names)
            if (k == field) return k;
        return {};
    };
    // The name given to a hit that has no slot: the field of the first single-field text
    // condition. It is "guid" for a search by GUID, and empty when the query has only dates and
    // amounts.
    std::string_view fallbackField;
    for (const Criterion &c : q.rows)
        if (kindOf(c.field) == Kind::Text && c.field != "all") {
            fallbackField = nameOf(c.field);
            break;
        }
    std::vector<Hit> hits;
    std::vector<signed char> chosen(std::size_t(n) + 1, -2);  // -2: no hit; else the slot (or -1)
    std::size_t count = 0;
    for (std::uint32_t r = 1; r <= n; ++r) {
        // Walks the conditions once for each record. An OR closes a group: if it held, the record
        // matches, and otherwise a new group begins. For A AND B OR C with only B and C true, A
        // fails the first group, the OR starts a second one, and C makes the record a hit.
        bool any = false, group = true;
        int slot = -1, groupSlot = -1;
        for (std::size_t i = 0; i < q.rows.size(); ++i) {
            if (i > 0 && q.joins[i - 1] == Join::Or) {
                if (group) {
                    any = true;
                    slot = groupSlot;
                    break;
                }
                group = true;
                groupSlot = -1;
            }
            group = group && per[i].hit[r];
            // The first condition of the group that has a slot names the field; date and amount
            // conditions leave it open for a later one.
            if (group && groupSlot < 0) groupSlot = per[i].slot[r];
        }
        // The last group has no OR after it, so its result is taken here.
        if (!any && group) {
            any = true;
            slot = groupSlot;
        }
        if (!any) continue;
        // Records the word index names are not marked deleted (it leaves them out,
        // and a deletion since makes it stale); others are read to see.
        if (!allIndexed) {
            XB_TRY(t.go(r));
            if (t.deleted()) continue;
        }
        chosen[r] = static_cast<signed char>(slot);
        ++count;
    }
    hits.reserve(count);
    for (std::uint32_t r = 1; r <= n; ++r)
        if (chosen[r] != -2)
            hits.push_back(
                {r, chosen[r] >= 0 ? std::string_view(fieldSlots[std::size_t(chosen[r])]) : fallbackField});
    return hits;
}

// ---- the text form of the command line

namespace {

// Splits the typed conditions into tokens. The position only moves forward, so each call carries
// on where the last one stopped.
struct Lexer {
    QString s;
    int i = 0;
    void blanks()
    {
        while (i < s.size() && s[i].isSpace()) ++i;
    }
    bool atEnd()
    {
        blanks();
        return i >= s.size();
    }
    // A word, an operator, or a quoted text (quoted set when it was in quotes).
    std::optional<QString> token(bool *quoted = nullptr)
    {
        blanks();
        if (quoted) *quoted = false;
        if (i >= s.size()) return std::nullopt;
        if (s[i] == QLatin1Char('"')) {
            QString out;
            ++i;
            while (i < s.size()) {
                if (s[i] == QLatin1Char('"')) {
                    // Two double quotes inside a quoted text stand for one, so "6"" vase" is read
                    // as 6" vase. A single one ends the text.
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('"')) {
                        out += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    if (quoted) *quoted = true;
                    return out;
                }
                out += s[i++];
            }
            return std::nullopt;  // no closing quote
        }
        if (s[i] == QLatin1Char('<') || s[i] == QLatin1Char('>') || s[i] == QLatin1Char('=')) {
            // The two-character operator is tried before the single ones; otherwise "<>" would
            // come out as "<" and ">". There is no such case for ">=", which gives two tokens.
            if (s.mid(i, 2) == QLatin1String("<>")) {
                i += 2;
                return QStringLiteral("<>");
            }
            return QString(s[i++]);
        }
        const int b = i;
        // A word also ends at an operator or a quote, so value>5 splits into three tokens without
        // blanks. The cases above leave a plain character at the start, so the word has at least
        // one and the scan moves on.
        while (i < s.size() && !s[i].isSpace() && s[i] != QLatin1Char('<') && s[i] != QLatin1Char('>') &&
               s[i] != QLatin1Char('=') && s[i] != QLatin1Char('"'))
            ++i;
        return s.mid(b, i - b);
    }
};

}  // namespace

// Reads field, operator and value in turn, with AND or OR between the groups of three. After a
// join the loop starts over, so a trailing "and" is reported as a missing field.
Result<Query> parseWhere(const QString &text)
{
    Lexer lx{text};
    Query q;
    while (true) {
        auto field = lx.token();
        if (!field || field->isEmpty()) return bad(QStringLiteral("A condition is missing its field"));
        auto op = lx.token();
        if (!op) return bad(QStringLiteral("The condition on %1 is missing its operator").arg(*field));
        bool quoted = false;
        auto value = lx.token(&quoted);
        if (!value)
            return bad(
                QStringLiteral("The condition on %1 is missing its value (or a closing quote)").arg(*field));
        Criterion c;
        c.field = field->toLower().toStdString();
        const QString o = op->toLower();
        // Op(-1) marks an unknown word and is turned away just below, before it can reach the
        // query.
        c.op = o == QLatin1String("contains") ? Op::Contains
               : o == QLatin1String("=")      ? Op::Equal
               : o == QLatin1String("<>")     ? Op::NotEqual
               : o == QLatin1String(">")      ? Op::Greater
               : o == QLatin1String("<")      ? Op::Less
                                              : Op(-1);
        if (int(c.op) == -1)
            return bad(QStringLiteral("%1 is not an operator (contains, =, <>, >, <)").arg(*op));
        switch (kindOf(c.field)) {
            case Kind::Text:
                c.text = *value;
                break;
            case Kind::Date: {
                c.date = QDate::fromString(*value, Qt::ISODate);
                // The ISO form is tried first, then month before day: 03/04/2020 is the 4th of
                // March.
                if (!c.date.isValid()) c.date = QDate::fromString(*value, QStringLiteral("MM/dd/yyyy"));
                if (!c.date.isValid())
                    return bad(QStringLiteral("%1 is not a date (yyyy-mm-dd or mm/dd/yyyy)").arg(*value));
                break;
            }
            case Kind::Money: {
                auto m = store::Money::parse(*value);
                if (!m) return bad(QStringLiteral("%1 is not an amount").arg(*value));
                c.money = *m;
                break;
            }
        }
        q.rows.push_back(c);
        if (lx.atEnd()) break;
        auto join = lx.token();
        const QString j = join ? join->toLower() : QString();
        if (j == QLatin1String("and"))
            q.joins.push_back(Join::And);
        else if (j == QLatin1String("or"))
            q.joins.push_back(Join::Or);
        else
            return bad(QStringLiteral("Expected AND or OR, found %1").arg(join.value_or(QString())));
    }
    // Rules about the whole query, such as known field names, fitting operators and "all" standing
    // alone, are left to check() and not repeated in the loop.
    XB_TRY(check(q));
    return q;
}

namespace {

// The address with one query value, every character of it but the unreserved
// ones percent-encoded ("&", "=", "+" and "#" cannot end or change the query).
QUrl withQuery(const QString &address, const QString &name, const QString &text)
{
    QUrl url(address);
    // The text is encoded before it is joined on, and strict mode takes the result as already
    // encoded. "Smith & Sons" becomes Smith%20%26%20Sons.
    url.setQuery(name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(text)),
                 QUrl::StrictMode);
    return url;
}

}  // namespace

// The engine's name may be in any letter case. An unknown one gives an empty QUrl, so callers
// should test for that before opening it.
QUrl webSearchUrl(const QString &engine, const QString &text)
{
    const QString e = engine.trimmed().toUpper();
    if (e == QLatin1String("GOOGLE"))
        return withQuery(QStringLiteral("https://www.google.com/search"), QStringLiteral("q"), text);
    if (e == QLatin1String("BING"))
        return withQuery(QStringLiteral("https://www.bing.com/search"), QStringLiteral("q"), text);
    if (e == QLatin1String("YAHOO"))
        return withQuery(QStringLiteral("https://search.yahoo.com/search"), QStringLiteral("p"), text);
    return {};
}

QUrl auctionSearchUrl(const QString &text)
{
    return withQuery(QStringLiteral("https://www.ebay.com/sch/i.html"), QStringLiteral("_nkw"), text);
}

// Adds one row for a search. The query should have passed check(), since statementText() relies on
// its joins. Failures come back as a status, so the caller decides whether a search without a log
// entry matters.
Status logSearch(const fs::path &shared, const Query &q, const QString &table, const QString &appraiser,
                 const QDateTime &now)
{
    std::error_code ec;
    const fs::path path = store::tablePath(shared, "sql_log");
    // The log table is created on first use.
    if (!fs::exists(path, ec)) XB_TRY(store::createTable(*store::findTable("sql_log"), shared));
    auto log = Table::open(path, xbase::OpenMode::Shared);
    if (!log) return log.error();
    const LogLabels l = logLabels(q);
    store::RecordWriter w(**log);
    w.dateTime("date", now)
        .text("query", l.query)
        .text("subquery", l.subquery)
        .text("sql", statementText(q, table))
        .text("appraiser", appraiser)
        .text("var1", l.var1)
        .text("var2", l.var2)
        .text("var3", l.var3);
    // Where the table does not number pk by itself, the next number is the highest one found plus
    // one, so an empty log starts at 1. The scan moves through the table, but the new row is only
    // added afterwards.
    if ((*log)->fieldIndex("pk") >= 0 && !(*log)->field((*log)->fieldIndex("pk")).spec.autoinc) {
        qint64 top = 0;
        for (std::uint32_t r = 1; r <= (*log)->recordCount(); ++r)
            if ((*log)->go(r)) top = std::max(top, store::RecordReader(**log).integer("pk").value_or(0));
        w.integer("pk", top + 1);
    }
    return w.append();
}

// Reads the date that buildLibrary stores. A missing table, a table without a record or an
// unreadable field gives an invalid QDate, which callers can test with isValid().
QDate lastBuilt(const fs::path &root)
{
    auto company = Table::open(store::tablePath(root / "sharedfiles", "company"), xbase::OpenMode::ReadOnly);
    if (!company || !store::onFirstRecord(company->get())) return {};
    return store::RecordReader(**company).date("archdate").value_or(QDate());
}

}  // namespace research
