/*
 * Keeps an appraisal's chapter, category and subcategory lists in step with the text its objects
 * carry, and switches the levels on and off. The level picks a table and its field names, and the
 * other functions work through those, so one body serves all three lists. Objects hold a grouping
 * as plain text, not as a link to a list row, so names are matched trimmed and without regard to
 * letter case. Functions that change a row first move the shared table to its record number, so
 * callers cannot count on a table's position afterwards.
 */
#include "objects/groupings.h"

#include <QSet>

#include <set>

#include "appraisals/open.h"
#include "store/record.h"
#include "store/starter.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace objects {

using xbase::Result;
using xbase::Status;
using xbase::Table;

// The result is null when open.table() gives none, so the callers here test it before use.
Table *groupingTable(appraisals::OpenAppraisal &open, Level level)
{
    switch (level) {
        case Level::Chapter:
            return open.table("chapter");
        case Level::Category:
            return open.table("category");
        case Level::Subcategory:
            return open.table("scategory");
    }
    return nullptr;
}

const char *groupingNameField(Level level)
{
    return level == Level::Chapter ? "name" : "category";
}

const char *groupingDescField(Level level)
{
    return level == Level::Chapter ? "desc" : "cat_desc";
}

// For each level, the names already listed are gathered first, then the objects are walked and
// unknown names appended. If "Silver", "silver " and "SILVER" are on three objects and none is
// listed, the first adds the row "Silver" and the other two match it, so the count is 1.
xbase::Result<int> addMissingGroupings(appraisals::OpenAppraisal &open)
{
    Table *object = open.table("object");
    if (!object) return 0;
    struct Level_ {
        Level level;
        const char *objectField;
    };
    int added = 0;
    for (const Level_ &l : {Level_{Level::Category, "category"}, Level_{Level::Subcategory, "subcat"},
                            Level_{Level::Chapter, "chapter"}}) {
        Table *list = groupingTable(open, l.level);
        if (!list) continue;
        const char *name = groupingNameField(l.level);
        std::set<QString> listed;
        XB_TRY(list->goTop());
        while (!list->eof()) {
            listed.insert(store::RecordReader(*list).text(name).value_or({}).trimmed().toUpper());
            XB_TRY(list->skip(1));
        }
        XB_TRY(object->goTop());
        while (!object->eof()) {
            const QString value = store::RecordReader(*object).text(l.objectField).value_or({}).trimmed();
            // insert() both tests and remembers: second is true only for a name not met before, in
            // the list or on an earlier object.
            if (!value.isEmpty() && listed.insert(value.toUpper()).second) {
                XB_TRY(store::RecordWriter(*list).text(name, value).logical("show", true).append());
                ++added;
            }
            XB_TRY(object->skip(1));
        }
        XB_TRY(list->goTop());
    }
    return added;
}

// Returns copies, so callers may move the table while going through them. Read failures are not
// reported: a missing table or failed goTop() gives an empty list, and a failed skip() ends it
// with the rows read so far.
std::vector<GroupingRow> groupingRows(appraisals::OpenAppraisal &open, Level level)
{
    std::vector<GroupingRow> rows;
    Table *t = groupingTable(open, level);
    if (!t || !t->goTop()) return rows;
    while (!t->eof()) {
        store::RecordReader r(*t);
        GroupingRow row;
        row.recno = t->recno();
        row.name = r.text(groupingNameField(level)).value_or({});
        row.description = r.text(groupingDescField(level)).value_or({});
        row.show = r.logical("show").value_or(false);
        rows.push_back(row);
        if (!t->skip(1)) break;
    }
    return rows;
}

QStringList listNames(Table *list, const char *field)
{
    QStringList out;
    if (!list) return out;
    (void)store::eachLiveRecord(*list, [&](Table &row) {
        const QString v = store::RecordReader(row).text(field).value_or({}).trimmed();
        // The first spelling met is the one kept.
        if (!v.isEmpty() && !out.contains(v, Qt::CaseInsensitive)) out << v;
        return Status{};
    });
    out.sort(Qt::CaseInsensitive);
    return out;
}

QStringList groupingNames(appraisals::OpenAppraisal &open, Level level)
{
    return listNames(groupingTable(open, level), groupingNameField(level));
}

QStringList groupingChoices(appraisals::OpenAppraisal &open, Level level)
{
    QStringList out;
    // Names stay in table order and repeats are not removed, unlike in listNames().
    for (const auto &row : groupingRows(open, level))
        if (row.show && !row.name.trimmed().isEmpty()) out << row.name.trimmed();
    return out;
}

// Gathers the upper-cased names that go with the category, then splits the shown list by them.
// With Bowl, Chair and Lamp shown and only CHAIR gathered, the result is Chair, Bowl, Lamp and
// belonging is 1. A gathered name that is not a shown row is not offered. A blank category gathers
// nothing, so the list keeps its order and belonging is 0.
QStringList subcategoryChoices(appraisals::OpenAppraisal &open, const QString &category, int *belonging)
{
    const QStringList all = groupingChoices(open, Level::Subcategory);
    QSet<QString> goes;  // upper-cased
    if (!category.trimmed().isEmpty()) {
        for (const QString &s : store::starterSubcategoriesOf(category)) goes.insert(s.toUpper());
        if (Table *object = open.table("object"))
            (void)store::eachLiveRecord(*object, [&](Table &t) -> xbase::Status {
                store::RecordReader rd(t);
                if (rd.text("category")
                        .value_or({})
                        .trimmed()
                        .compare(category.trimmed(), Qt::CaseInsensitive) == 0)
                    if (const QString sub = rd.text("subcat").value_or({}).trimmed(); !sub.isEmpty())
                        goes.insert(sub.toUpper());
                return {};
            });
    }
    QStringList first, rest;
    for (const QString &s : all) (goes.contains(s.toUpper()) ? first : rest) << s;
    if (belonging) *belonging = int(first.size());
    return first + rest;
}

// Three outcomes must be told apart by the caller: an error, nullopt when the user declines, and a
// string, which is empty when the box was cleared.
Result<std::optional<QString>> acceptGroupingName(appraisals::OpenAppraisal &open, Level level,
                                                  const QString &typed, const QString &levelLabel,
                                                  platform::Ui &ui)
{
    const QString name = typed.trimmed();
    if (name.isEmpty()) return std::optional<QString>(QString());
    // Hidden rows are searched too, so typing a hidden name shows that row again instead of adding
    // a second one.
    for (const auto &row : groupingRows(open, level))
        if (row.name.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            if (!row.show) XB_TRY(setShow(open, level, row.recno, true));
            return std::optional<QString>(row.name.trimmed());
        }
    const QString label = levelLabel.trimmed().toLower();
    if (!ui.ask(
            QStringLiteral("\"%1\" is not in this appraisal's %2 list.  Do you want to add it to the list?")
                .arg(name, label),
            QStringLiteral("Add %1").arg(levelLabel.trimmed())))
        return std::optional<QString>();
    auto added = addGrouping(open, level);
    if (!added) return added.error();
    // addGrouping() makes a row without a name, so the name is written in a second step using the
    // record number it returned.
    XB_TRY(renameGrouping(open, level, *added, name));
    return std::optional<QString>(name);
}

Status setShow(appraisals::OpenAppraisal &open, Level level, std::uint32_t recno, bool show)
{
    Table *t = groupingTable(open, level);
    if (!t) return {};
    XB_TRY(t->go(recno));
    return store::RecordWriter(*t).logical("show", show).replace();
}

// groupingRows() has finished its walk before setShow() starts moving the table, and rows already
// in the wanted state are not written.
Status setShowAll(appraisals::OpenAppraisal &open, Level level, bool show)
{
    for (const auto &row : groupingRows(open, level))
        if (row.show != show) XB_TRY(setShow(open, level, row.recno, show));
    return {};
}

Result<std::uint32_t> addGrouping(appraisals::OpenAppraisal &open, Level level)
{
    Table *t = groupingTable(open, level);
    // An error here, where setShow() and renameGrouping() quietly succeed, because there is no
    // record number to return.
    if (!t) return xbase::makeError(xbase::Err::FileNotFound, "grouping table");
    XB_TRY(store::RecordWriter(*t).logical("show", true).append());
    return t->recno();
}

// Leaving out the description does not keep the old one: the default empty text is written over
// it.
Status renameGrouping(appraisals::OpenAppraisal &open, Level level, std::uint32_t recno, const QString &name,
                      const QString &description)
{
    Table *t = groupingTable(open, level);
    if (!t) return {};
    XB_TRY(t->go(recno));
    store::RecordWriter w(*t);
    w.text(groupingNameField(level), name.trimmed());
    // A list written by an older version may lack the column: the name still changes.
    if (t->fieldIndex(groupingDescField(level)) >= 0) w.text(groupingDescField(level), description);
    return w.replace();
}

// False means declined or no such table; a failure to reach or mark the row comes back as an
// error. The notice appears only after the row has been marked.
Result<bool> deleteGrouping(appraisals::OpenAppraisal &open, Level level, std::uint32_t recno,
                            platform::Ui &ui)
{
    Table *t = groupingTable(open, level);
    if (!t) return false;
    QString question, title, done;
    switch (level) {
        case Level::Category:
            question = QStringLiteral("Are you sure you want to delete this category?");
            title = QStringLiteral("Delete Category Confirmation");
            done = QStringLiteral("Category Deleted.......");
            break;
        case Level::Subcategory:
            question = QStringLiteral("Are you sure you want to delete this subcategory?");
            title = QStringLiteral("Delete Subcategory Confirmation");
            done = QStringLiteral("Subcategory Deleted.......");
            break;
        case Level::Chapter:
            question = QStringLiteral("Are you sure you want to delete this chapter?");
            title = QStringLiteral("Delete Chapter Confirmation");
            done = QStringLiteral("Chapter Deleted.......");
            break;
    }
    if (!ui.ask(question, title, 1)) return false;
    XB_TRY(t->go(recno));
    XB_TRY(t->markDeleted());
    ui.notice(done, 1);
    return true;
}

namespace {

// The record numbers are collected before the first write, so rewriting records cannot disturb the
// walk.
Status emptyOnEveryObject(Table &object, const std::vector<const char *> &fields)
{
    const std::uint32_t at = object.recno();
    auto all = visibleRecords(object);
    if (!all) return all.error();
    for (std::uint32_t r : *all) {
        XB_TRY(object.go(r));
        store::RecordWriter w(object);
        for (const char *f : fields) w.text(f, QString());
        XB_TRY(w.replace());
    }
    // The earlier position is restored only if it is a real record: with 10 records, a saved
    // position of 11 is not gone back to.
    if (at >= 1 && at <= object.recordCount()) XB_TRY(object.go(at));
    return {};
}

}  // namespace

// For a level being turned off, the order is ask, empty the objects, then save the switch.
// Declining therefore changes nothing, and an error while emptying leaves the preferences as they
// were. False is also returned when the preferences have no first record.
Result<bool> setUseLevel(appraisals::OpenAppraisal &open, Level level, bool on, platform::Ui &ui,
                         const QString &categoryLabel, const QString &subcategoryLabel)
{
    Table *prefs = open.table("preferences");
    Table &object = *open.table("object");
    if (!store::onFirstRecord(prefs)) return false;
    store::RecordWriter settings(*prefs);
    if (level == Level::Category) {
        if (!on) {
            if (!ui.ask(
                    QStringLiteral(
                        "Changing from use Categories to not using Categories will clear out the category "
                        "and subcategory fields on all objects in this appraisal.\n\nAre you sure you "
                        "want to continue?"),
                    QStringLiteral("Change use categories to not use categories warning"), 1))
                return false;
            XB_TRY(emptyOnEveryObject(object, {"category", "subcat"}));
            XB_TRY(store::goFirstRecord(*prefs));
            // Subcategories go off along with categories, as their text has just been emptied too.
            // Turning categories on again sets use_cat alone and does not bring these back.
            settings.logical("use_sub", false).logical("use_summ", false).logical("print_sub", false);
        }
        settings.logical("use_cat", on);
    } else if (level == Level::Subcategory) {
        if (!on) {
            if (!ui.ask(QStringLiteral(
                            "Changing from use subcategories to not using subcategories will clear out the "
                            "subcategory field on\nall objects in this appraisal.\n\nAre you sure you want "
                            "to continue?"),
                        QStringLiteral("Change use subcategories to not use subcategories warning"), 1))
                return false;
            XB_TRY(emptyOnEveryObject(object, {"subcat"}));
            XB_TRY(store::goFirstRecord(*prefs));
        }
        // Turning subcategories on does not touch use_cat.
        settings.logical("use_sub", on);
    } else {
        // Chapters are switched without a question, and turning them off keeps the objects'
        // chapter text and leaves print_chap as it was.
        if (on) {
            ui.info(QStringLiteral(
                        "Objects will now be grouped by chapter and sorted by %1 and %2 within each chapter.")
                        .arg(categoryLabel, subcategoryLabel),
                    QStringLiteral("Use Chapters"));
            settings.logical("print_chap", true);
        }
        settings.logical("use_chap", on);
    }
    XB_TRY(settings.replace());
    return true;
}

}  // namespace objects
