/*
 * Changes object fields outside the normal edit form, for one object or for all the shown ones,
 * and handles the stock phrases offered for the long texts. The bulk tools collect the shown
 * records in a Walk, check the whole change first, build a plan of record number to Fill, and hand
 * it to applyPlan. Each record then goes through writeOne, which locks it, writes it and refreshes
 * what is derived from it; setObjectField uses the same path for a single record. When own IDs
 * change, relinkOwnIds carries them into the tables that repeat them, after the objects themselves
 * are written.
 */
#include "objects/fieldtools.h"

#include <QMap>
#include <algorithm>
#include <functional>
#include <optional>

#include "appraisals/open.h"
#include "objects/fields.h"
#include "objects/objects.h"
#include "objects/values.h"
#include "platform/ui.h"
#include "store/money.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace objects {

using platform::Buttons;
using platform::Icon;
using xbase::Result;
using xbase::Status;
using xbase::Table;

// ---- autotext

QString autotextCode(const QString &field)
{
    // The idxentry field is not among the long texts, so it is given the type list here. Unknown
    // fields and the flex fields both end with an empty code, for which autotextPhrases returns no
    // phrases.
    if (field.compare(QLatin1String("idxentry"), Qt::CaseInsensitive) == 0) return QStringLiteral("TYP");
    const LongText *t = longText(field);
    return t ? QString::fromLatin1(t->code) : QString();
}

QStringList autotextPhrases(Table &stdtext, const QString &code)
{
    QStringList out;
    if (code.isEmpty()) return out;
    (void)store::eachLiveRecord(stdtext, [&](Table &t) {
        store::RecordReader r(t);
        // Code and phrase are trimmed before use, and blank phrases are left out. Identical
        // phrases are not merged, so a phrase stored twice is listed twice.
        if (r.text("ctxtcode").value_or({}).trimmed().compare(code, Qt::CaseInsensitive) == 0) {
            const QString phrase = r.text("ctxttext").value_or({}).trimmed();
            if (!phrase.isEmpty()) out << phrase;
        }
        return Status{};
    });
    std::sort(out.begin(), out.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

QString autotextSelection(const QString &selected)
{
    // Breaks and tabs are taken out with nothing put in their place, so a selection of "oak", a
    // tab and "chair" becomes "oakchair".
    QString s = selected;
    // Qt gives a paragraph break inside a selection as U+2029.
    s.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char('\t')).remove(QChar(0x2029));
    return s;
}

PhraseAdded addAutotext(Table &stdtext, const QString &code, const QString &selection, platform::Ui &ui)
{
    QString phrase = autotextSelection(selection);
    // The limit is tested after breaks are removed but before trailing blanks are cut, so those
    // blanks count toward it.
    if (phrase.size() > kPhraseLimit) {
        ui.message({QStringLiteral("Oops,Autotext is limited to 120 characters per entry..Try Again"),
                    QStringLiteral("Oops,Too many characters"), Icon::Exclamation, Buttons::Ok, 0, 0});
        return PhraseAdded::TooLong;
    }
    while (!phrase.isEmpty() && phrase.back().isSpace()) phrase.chop(1);
    // Typographic double quotes: the opening one becomes an apostrophe, the closing one goes.
    phrase.replace(QChar(0x201C), QLatin1Char('\'')).remove(QChar(0x201D));
    // An empty code or phrase is turned into an error so that it shares the failure message below
    // with a refused append. A selection of blanks alone ends here.
    Status st = code.isEmpty() || phrase.isEmpty()
                    ? Status(xbase::Error{xbase::Err::InvalidArgument, "Nothing to add"})
                    : store::RecordWriter(stdtext).text("ctxttext", phrase).text("ctxtcode", code).append();
    // The phrase is reported as added only once the table has also been synced.
    if (st) st = stdtext.sync();
    if (!st) {
        ui.message({QStringLiteral("Error-Text not added"), QStringLiteral("Unable to insert selected text"),
                    Icon::Stop, Buttons::Ok, 0, 0});
        return PhraseAdded::Failed;
    }
    ui.message({QStringLiteral("Selected text added"), QStringLiteral("Selected text added..."),
                Icon::Information, Buttons::Ok, 0, 0});
    return PhraseAdded::Added;
}

Inserted insertPhrase(const QString &text, const QString &phrase, int cursor)
{
    // Positions are measured on the trimmed text. The result carries the new text and the cursor
    // position just after the inserted phrase and any blank that follows it.
    const QString t = text.trimmed(), p = phrase.trimmed();
    const int length = int(t.size());
    // Positions 0 and 1 both count as the start. With "abcdef" and "xy" this gives "xy abcdef" and
    // cursor 3, at the "a".
    if (cursor <= 1) return {p + QLatin1Char(' ') + t, int(p.size()) + 1};
    // Inside the text the phrase gets a blank on both sides: "abcdef" with "xy" at 3 gives "abc xy
    // def" and cursor 3 + 2 + 2 = 7, at the "d".
    if (cursor < length)
        return {t.left(cursor) + QLatin1Char(' ') + p + QLatin1Char(' ') + t.mid(cursor),
                cursor + int(p.size()) + 2};
    // At the end a single blank goes before the phrase: "abcdef" with "xy" at 6 gives "abcdef xy"
    // and cursor 9.
    return {t + QLatin1Char(' ') + p, cursor + int(p.size()) + 1};
}

// ---- one object

namespace {

QString nameOf(Table &t, bool own)
{
    store::RecordReader r(t);
    // This is the name users see in the bulk reports, so it follows the numbering the appraisal
    // works with.
    return own ? r.text("id_own").value_or({}).trimmed() : QString::number(r.integer("id").value_or(0));
}

// The width a text may have in the field; -1 for no limit (memo, varchar up to its width too).
int widthOf(const Table &t, int field)
{
    const auto &spec = t.field(field).spec;
    switch (spec.type) {
        case xbase::FieldType::Character:
        case xbase::FieldType::Varchar:
            return spec.length;
        default:
            return -1;
    }
}

// The text as the field's value; nullopt when it cannot be read as one.
std::optional<xbase::Value> valueFor(const Table &t, int field, const QString &text, QString &why)
{
    const auto &spec = t.field(field).spec;
    const QString s = text.trimmed();
    using xbase::FieldType;
    switch (spec.type) {
        case FieldType::Currency: {
            // Empty text means zero for amounts and numbers and a blank date for dates, so
            // clearing a field is accepted as input.
            auto m = store::Money::parse(s.isEmpty() ? QStringLiteral("0") : s);
            if (!m) {
                why = QStringLiteral("\"%1\" is not an amount.").arg(s);
                return std::nullopt;
            }
            return xbase::Value::currency(m->currency());
        }
        case FieldType::Integer:
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Double: {
            bool ok = true;
            const double n = s.isEmpty() ? 0 : s.toDouble(&ok);
            // An integer field takes whole numbers only: "2.5" is refused there but accepted by
            // the other numeric types.
            if (!ok || (spec.type == FieldType::Integer && n != double(qint64(n)))) {
                why = QStringLiteral("\"%1\" is not a number.").arg(s);
                return std::nullopt;
            }
            return spec.type == FieldType::Integer ? xbase::Value::integer(std::int32_t(n))
                                                   : xbase::Value::number(n);
        }
        case FieldType::Date: {
            if (s.isEmpty()) return xbase::Value::date(xbase::Date{});
            // Month first is tried before the ISO form, so 03/04/2020 is the 4th of March and
            // 2020-03-04 gives the same day.
            QDate d = QDate::fromString(s, QStringLiteral("MM/dd/yyyy"));
            if (!d.isValid()) d = QDate::fromString(s, Qt::ISODate);
            if (!d.isValid()) {
                why = QStringLiteral("\"%1\" is not a date.").arg(s);
                return std::nullopt;
            }
            return xbase::Value::date(store::fromQDate(d));
        }
        case FieldType::Logical: {
            // Whatever is not one of these spellings of true counts as false, so a logical field
            // has no refusal.
            const QString u = s.toUpper();
            return xbase::Value::logical(u == QLatin1String("T") || u == QLatin1String(".T.") ||
                                         u == QLatin1String("Y") || u == QLatin1String("TRUE") ||
                                         u == QLatin1String("1"));
        }
        default:
            return std::nullopt;  // texts are written by the caller
    }
}

// Writes one object: the record lock unless the editor holds it, the values,
// the index copies, the value code, the change log. False when the record is
// held by another user (nothing written).
Result<bool> writeOne(ObjectEditor &ed, std::uint32_t recno, bool held,
                      const std::function<Status(store::RecordWriter &)> &fill, bool logIt)
{
    Table &t = ed.table();
    XB_TRY(t.go(recno));
    // `held` means the editor already has this record locked. Locking is then skipped here, and so
    // is unlocking, which would end the editor's lock in the middle of its edit.
    if (!held) {
        t.setLockRetries(3);
        if (!t.lockRecord(recno)) return false;
    }
    auto release = [&] {
        if (!held) (void)t.unlockRecord(recno);
    };
    store::RecordWriter w(t);
    Status st = fill(w);
    if (st) st = w.replace();
    // The order matters: the index copies and the value code are worked out from the record, so
    // the new values must be written first.
    if (st) st = refreshIndexCopies(t);
    if (st) {
        const QString code = codedValue(store::RecordReader(t).money("value").value_or(store::Money()));
        // The code is rewritten only when it differs, which spares a second write for changes that
        // leave the value alone.
        if (store::RecordReader(t).text("coded").value_or({}) != code)
            st = store::RecordWriter(t).text("coded", code).replace();
    }
    // The log entry is made last and still under the lock, and a failure in an earlier step
    // prevents it.
    if (st && logIt) st = ed.audit(QStringLiteral("Saved"));
    // Released before the status is looked at, so a failed write gives up the lock as well.
    release();
    if (!st) return st.error();
    return true;
}

Status relinkRows(Table *rows, const char *key, const char *field, const std::map<qint64, QString> &ownIds)
{
    // A missing table or one without these fields counts as done, not as an error, since there is
    // nothing in it to relink.
    if (!rows || rows->fieldIndex(key) < 0 || rows->fieldIndex(field) < 0) return {};
    return store::eachLiveRecord(*rows, [&](Table &t) -> Status {
        auto v = t.get(key);
        if (!v || v->isNull()) return {};
        auto it = ownIds.find(static_cast<qint64>(v->num()));
        if (it == ownIds.end()) return {};
        // Rows that already carry the right own ID are not written again.
        if (store::RecordReader(t).text(field).value_or({}) == it->second) return {};
        return store::RecordWriter(t).text(field, it->second).replace();
    });
}

}  // namespace

Status relinkOwnIds(appraisals::OpenAppraisal &open, const std::map<qint64, QString> &ownIds)
{
    // The map goes from serial number to new own ID. The tables repeat that ID under different
    // field names, hence the separate calls; a new table that stores own IDs needs a call here
    // too.
    if (ownIds.empty()) return {};
    XB_TRY(relinkRows(open.table("comparable"), "serialno", "id_own", ownIds));
    XB_TRY(relinkRows(open.table("objectset"), "serialno", "own_id", ownIds));
    XB_TRY(relinkRows(open.table("objectval"), "serialno", "own_id", ownIds));
    for (const char *name : {"appraisalimages", "addendumimages"})
        XB_TRY(relinkRows(open.table(name), "obj_linksn", "obj_link_o", ownIds));
    return {};
}

Result<bool> setObjectField(ObjectEditor &ed, std::uint32_t recno, const std::string &field,
                            const QString &text)
{
    Table &t = ed.table();
    platform::Ui &ui = ed.ui();
    if (ed.open().noadd) {
        ui.message(
            {kEditRefused, QStringLiteral("Editing Objects Not Allowed"), Icon::Stop, Buttons::Ok, 0, 0});
        return false;
    }
    const int index = t.fieldIndex(field);
    if (index < 0) return xbase::Error{xbase::Err::FieldNotFound, "Variable '" + field + "' is not found."};
    // Worked out before the move to recno, while the table still shows which record the editor is
    // on.
    const bool held = ed.state() != ObjectEditor::State::Browse && !t.eof() && t.recno() == recno;
    XB_TRY(t.go(recno));
    const int width = widthOf(t, index);
    QString why;
    // Stays empty for character, varchar and memo fields, and the write below takes that as the
    // sign to store the text itself.
    std::optional<xbase::Value> value;
    if (t.field(index).spec.type == xbase::FieldType::Character ||
        t.field(index).spec.type == xbase::FieldType::Varchar ||
        t.field(index).spec.type == xbase::FieldType::Memo) {
        if (width >= 0 && text.size() > width) {
            ui.message({QStringLiteral("The text is longer than the field holds (%1 characters).").arg(width),
                        QStringLiteral("Text too long"), Icon::Exclamation, Buttons::Ok, 0, 0});
            return false;
        }
    } else if (!(value = valueFor(t, index, text, why))) {
        ui.message({why, QStringLiteral("Objects"), Icon::Exclamation, Buttons::Ok, 0, 0});
        return false;
    }
    // The old own ID has to be read before the write, because the test for relinking compares it
    // with the new one.
    const QString ownBefore =
        field == "id_own" ? store::RecordReader(t).text("id_own").value_or({}) : QString();
    const qint64 serial = serialOf(t);
    // A change to a record the editor holds is written without a log entry here; otherwise it is
    // logged at once.
    auto done = writeOne(
        ed, recno, held,
        [&](store::RecordWriter &w) -> Status {
            if (value) {
                XB_TRY(t.replace(index, *value));
            } else {
                w.text(field, text);
            }
            return {};
        },
        !held);
    if (!done) return done.error();
    if (!*done) {
        ui.message({kInEdit, QStringLiteral("Object in Edit Mode"), Icon::Exclamation, Buttons::Ok, 0, 0});
        return false;
    }
    // Rows in the other tables are touched only if the own ID really changed, blanks at the ends
    // aside.
    if (field == "id_own" && ownBefore.trimmed() != text.trimmed()) {
        XB_TRY(relinkOwnIds(ed.open(), {{serial, text}}));
        XB_TRY(t.go(recno));
    }
    return true;
}

// ---- the Replace Field Data tools

namespace {

void addLongTexts(std::vector<FieldChoice> &out, Table *labels, bool descriptive)
{
    for (const LongText &f : kLongTexts) {
        const bool flex = QLatin1String(f.field).startsWith(QLatin1String("flex"));
        // One table serves both groups: with `descriptive` true the flex fields are skipped, with
        // false all the others are.
        if (flex == descriptive) continue;
        const QString own = store::firstRecordText(labels, f.label);
        out.push_back({own.isEmpty() ? QString::fromLatin1(f.name) : own, f.field});
    }
}

}  // namespace

std::vector<FieldChoice> replaceChoices(Table *labels, bool ownNumbering)
{
    std::vector<FieldChoice> out;
    if (ownNumbering) out.push_back({QStringLiteral("Own ID"), "id_own"});
    addLongTexts(out, labels, true);
    out.push_back({QStringLiteral("Quantity"), "quantity"});
    out.push_back({QStringLiteral("Acquisition Date"), "acq_date"});
    out.push_back({QStringLiteral("Weight"), "weight"});
    addLongTexts(out, labels, false);
    return out;
}

std::vector<FieldChoice> swapChoices(Table *labels, bool ownNumbering)
{
    std::vector<FieldChoice> out;
    if (ownNumbering) out.push_back({QStringLiteral("Own ID"), "id_own"});
    // Only text fields are offered besides the own ID, because swapFields reads and writes both
    // sides as text.
    addLongTexts(out, labels, true);
    addLongTexts(out, labels, false);
    return out;
}

std::string fieldForShown(const std::vector<FieldChoice> &choices, const QString &shown)
{
    // If two fields carry the same label the first in the list wins. No match gives an empty name,
    // which replaceWithValue and swapFields refuse.
    for (const FieldChoice &c : choices)
        if (c.shown.trimmed().compare(shown.trimmed(), Qt::CaseInsensitive) == 0) return c.field;
    return {};
}

QString bulkReport(const BulkResult &r)
{
    // At most 40 names are written out: 45 objects give 40 names and "and 5 more".
    auto list = [](const QStringList &ids) {
        QStringList shown = ids.mid(0, 40);
        if (ids.size() > 40) shown << QStringLiteral("and %1 more").arg(ids.size() - 40);
        return shown.join(QStringLiteral(", "));
    };
    // A run with no refusal and no problem gives an empty string; the number changed is mentioned
    // only along with failures.
    QStringList parts;
    if (!r.refused.isEmpty()) parts << r.refused;
    if (!r.tooLong.isEmpty())
        parts << QStringLiteral("Nothing was changed: the text of these objects would not fit the field: ") +
                     list(r.tooLong);
    if (!r.sameOwnId.isEmpty())
        parts << QStringLiteral("Nothing was changed: these objects would share an own ID: ") +
                     list(r.sameOwnId);
    if (!r.failed.isEmpty())
        parts
            << QStringLiteral(
                   "%1 objects were changed.  These objects could not be changed (in use by another user): ")
                       .arg(r.changed) +
                   list(r.failed);
    return parts.join(QStringLiteral("\n\n"));
}

namespace {

struct Walk {
    ObjectEditor &ed;
    Table &t;
    bool own;
    BulkResult result;
};

// The shown objects, in the workspace's order. Refused (and said why) when the
// appraisal may not be changed or an object is being added or edited.
std::optional<std::vector<std::uint32_t>> shownObjects(Walk &w)
{
    if (w.ed.open().noadd) {
        w.result.refused = kEditRefused;
        return std::nullopt;
    }
    // The bulk tools take and release each record's lock themselves, which requires that the
    // editor holds none.
    if (w.ed.state() != ObjectEditor::State::Browse) {
        w.result.refused = QStringLiteral("Save the object being added or edited first.");
        return std::nullopt;
    }
    auto rows = visibleRecords(w.t);
    if (!rows) {
        w.result.refused = QString::fromStdString(rows.error().text());
        return std::nullopt;
    }
    return std::move(*rows);
}

// Own IDs each object would have after the change (serial -> own ID, for the
// changed ones): objects that would share one with another object are named.
QStringList sharedOwnIds(Table &t, const std::map<std::uint32_t, QString> &next)
{
    // All live objects are looked at, not just the shown ones, since a new own ID may clash with
    // an object outside the current view. Keys are in upper case, so "a1" and "A1" clash, while
    // empty IDs are ignored.
    QMap<QString, QStringList> holders;
    (void)store::eachLiveRecord(t, [&](Table &row) {
        auto it = next.find(row.recno());
        const QString id =
            (it != next.end() ? it->second : store::RecordReader(row).text("id_own").value_or({})).trimmed();
        if (!id.isEmpty())
            holders[id.toUpper()] << store::RecordReader(row).text("id_own").value_or({}).trimmed();
        return Status{};
    });
    QStringList out;
    for (auto it = holders.cbegin(); it != holders.cend(); ++it)
        if (it->size() > 1) {
            // Each holder is named by its present own ID: if A1 and B2 would both become C3, the
            // list reads "A1 -> C3" and "B2 -> C3".
            for (const QString &before : *it)
                out << (before.isEmpty() ? QStringLiteral("(no own ID)") : before) + QStringLiteral(" -> ") +
                           it.key();
        }
    return out;
}

// What one object gets: the writer's values (or the record written directly).
using Fill = std::function<Status(store::RecordWriter &)>;
// The texts given to fields, as a Fill.
Fill textsFill(std::vector<std::pair<std::string, QString>> texts)
{
    // The texts are moved into the function, because the plan runs after the loop that built them
    // has ended.
    return [texts = std::move(texts)](store::RecordWriter &out) -> Status {
        for (const auto &[field, text] : texts) out.text(field, text);
        return {};
    };
}

// Writes the planned objects one by one; newOwnIds: the own ID each object whose
// own ID changes gets, for the rows hanging on it.
Result<BulkResult> applyPlan(Walk &w, const std::map<std::uint32_t, Fill> &plan,
                             const std::map<std::uint32_t, QString> &newOwnIds = {})
{
    std::map<qint64, QString> ownIds;
    // The map is walked by record number, not in the order shown on screen.
    for (const auto &[recno, fill] : plan) {
        XB_TRY(w.t.go(recno));
        // The name is taken before the write, which may change the own ID it is made from.
        const QString name = nameOf(w.t, w.own);
        const qint64 serial = serialOf(w.t);
        auto done = writeOne(w.ed, recno, false, fill, true);
        // A record in use and a write that fails are treated alike: the object is named and the
        // run goes on with the rest.
        if (!done || !*done) {
            w.result.failed << name;
            continue;
        }
        ++w.result.changed;
        if (auto it = newOwnIds.find(recno); it != newOwnIds.end()) ownIds[serial] = it->second;
    }
    // Done once after the loop, so each linked table is walked a single time however many objects
    // changed. Objects that failed are not in the map, and their rows keep the old ID.
    XB_TRY(relinkOwnIds(w.ed.open(), ownIds));
    return w.result;
}

}  // namespace

Result<BulkResult> replaceWithValue(ObjectEditor &ed, const std::string &field, const QString &value)
{
    Walk w{ed, ed.table(), ed.ownNumbering(), {}};
    auto rows = shownObjects(w);
    if (!rows) return w.result;
    Table &t = w.t;
    const int index = t.fieldIndex(field);
    if (field.empty() || index < 0) {
        w.result.refused = QStringLiteral("Choose the field to replace first.");
        return w.result;
    }
    const int width = widthOf(t, index);
    const bool isText = t.field(index).spec.type == xbase::FieldType::Character ||
                        t.field(index).spec.type == xbase::FieldType::Memo;
    QString why;
    std::optional<xbase::Value> typed;
    if (!isText && !(typed = valueFor(t, index, value, why))) {
        w.result.refused = why;
        return w.result;
    }
    // One value goes to all the objects, so if it does not fit, each shown object is named and
    // nothing is written.
    if (isText && width >= 0 && value.size() > width) {
        for (std::uint32_t r : *rows)
            if (t.go(r)) w.result.tooLong << nameOf(t, w.own);
        return w.result;
    }
    // Giving the same own ID to two or more objects is refused here, but clearing it passes, since
    // empty IDs do not clash.
    if (field == "id_own") {
        std::map<std::uint32_t, QString> next;
        for (std::uint32_t r : *rows) next[r] = value;
        w.result.sameOwnId = sharedOwnIds(t, next);
        if (!w.result.sameOwnId.isEmpty()) return w.result;
    }
    std::map<std::uint32_t, Fill> plan;
    std::map<std::uint32_t, QString> newOwnIds;
    for (std::uint32_t r : *rows) {
        XB_TRY(t.go(r));
        // Objects whose quantity comes from their set details keep it.
        if (field == "quantity" && store::RecordReader(t).logical("use_set").value_or(false)) continue;
        plan[r] = [&t, index, typed, field, value](store::RecordWriter &out) -> Status {
            if (!typed) {
                out.text(field, value);
                return {};
            }
            // A typed value is written straight to the record, not through the writer, because
            // recalcValues must find the new quantity or weight already in place.
            XB_TRY(t.replace(index, *typed));
            // The values follow their quantity or weight before the object is logged.
            if (field == "quantity" || field == "weight") XB_TRY(recalcValues(t));
            return {};
        };
        if (field == "id_own") newOwnIds[r] = value;
    }
    return applyPlan(w, plan, newOwnIds);
}

Result<BulkResult> findAndReplace(ObjectEditor &ed, const QString &find, const QString &replacement)
{
    Walk w{ed, ed.table(), ed.ownNumbering(), {}};
    auto rows = shownObjects(w);
    if (!rows) return w.result;
    // Both texts are trimmed, so blanks at their ends cannot be searched for or inserted. An empty
    // replacement deletes the found text; an empty search changes nothing.
    const QString f = find.trimmed(), r = replacement.trimmed();
    if (f.isEmpty()) return w.result;
    std::map<std::uint32_t, Fill> plan;
    for (std::uint32_t recno : *rows) {
        XB_TRY(w.t.go(recno));
        store::RecordReader in(w.t);
        std::vector<std::pair<std::string, QString>> texts;
        for (const LongText &lt : kLongTexts) {
            const QString before = in.text(lt.field).value_or({});
            // Case counts: replacing "oak" with "ash" turns "oak, Oak" into "ash, Oak".
            if (!before.contains(f, Qt::CaseSensitive)) continue;
            QString after = before;
            after.replace(f, r, Qt::CaseSensitive);
            texts.emplace_back(lt.field, after);
        }
        // Objects without a match stay out of the plan, so they are neither locked nor logged.
        if (!texts.empty()) plan[recno] = textsFill(std::move(texts));
    }
    return applyPlan(w, plan);
}

Result<BulkResult> swapFields(ObjectEditor &ed, const std::string &first, const std::string &second)
{
    Walk w{ed, ed.table(), ed.ownNumbering(), {}};
    auto rows = shownObjects(w);
    if (!rows) return w.result;
    Table &t = w.t;
    const int a = t.fieldIndex(first), b = t.fieldIndex(second);
    if (first.empty() || second.empty() || a < 0 || b < 0) {
        w.result.refused = QStringLiteral("Choose the two fields to swap first.");
        return w.result;
    }
    if (a == b) return w.result;
    const int widthA = widthOf(t, a), widthB = widthOf(t, b);
    std::map<std::uint32_t, Fill> plan;
    std::map<std::uint32_t, QString> ownNext;
    for (std::uint32_t recno : *rows) {
        XB_TRY(t.go(recno));
        store::RecordReader in(t);
        // Both texts are read before anything is written, so neither side of the swap can
        // overwrite the other.
        const QString textA = in.text(first).value_or({}).trimmed(),
                      textB = in.text(second).value_or({}).trimmed();
        // Each text must fit the other's field. The loop goes on after a misfit so that the report
        // names all such objects, and a single one stops the whole swap below.
        if ((widthA >= 0 && textB.size() > widthA) || (widthB >= 0 && textA.size() > widthB)) {
            w.result.tooLong << nameOf(t, w.own);
            continue;
        }
        plan[recno] = textsFill({{first, textB}, {second, textA}});
        // Either side may be the own ID; the text coming from the other field is then the new ID,
        // to be checked for clashes and passed on for relinking.
        if (first == "id_own") ownNext[recno] = textB;
        if (second == "id_own") ownNext[recno] = textA;
    }
    if (!w.result.tooLong.isEmpty()) return w.result;
    if (!ownNext.empty()) {
        w.result.sameOwnId = sharedOwnIds(t, ownNext);
        if (!w.result.sameOwnId.isEmpty()) return w.result;
    }
    return applyPlan(w, plan, ownNext);
}

}  // namespace objects
