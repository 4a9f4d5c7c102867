// The three classification lists (chapters, categories, subcategories) and the
// appraisal's switches that decide which levels are in use.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "objects/objects.h"
#include "platform/ui.h"
#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}

namespace objects {

struct GroupingRow {
    std::uint32_t recno = 0;
    QString name;
    QString description;
    bool show = false;
};

// The list's table and its name field: chapter.name, category.category, scategory.category.
xbase::Table *groupingTable(appraisals::OpenAppraisal &open, Level level);
const char *groupingNameField(Level level);
// The description field: chapter.desc, category.cat_desc, scategory.cat_desc.
const char *groupingDescField(Level level);

std::vector<GroupingRow> groupingRows(appraisals::OpenAppraisal &open, Level level);

// Every chapter, category and subcategory some object uses is put in its list
// (shown) when it is missing there (names compared trimmed, in any case), so
// the summaries list every grouping. Returns how many were added.
xbase::Result<int> addMissingGroupings(appraisals::OpenAppraisal &open);
// Every live row's name in a list table (trimmed, each once whatever its letter
// case, sorted): the filter's and the fast-entry grid's drop-downs.
QStringList listNames(xbase::Table *list, const char *field);
// The same for a grouping level, shown or not.
QStringList groupingNames(appraisals::OpenAppraisal &open, Level level);
// The names offered in the object page's drop-down: the shown rows, in order.
QStringList groupingChoices(appraisals::OpenAppraisal &open, Level level);
// The subcategories offered once a category is chosen: those that go with it
// first (the starter list's, and those the appraisal's objects already use with
// it), then every other shown one; belonging gets how many come first.
QStringList subcategoryChoices(appraisals::OpenAppraisal &open, const QString &category,
                               int *belonging = nullptr);

// A name typed into an object's chapter, category or subcategory box. A name
// of the list (in any letter case, shown or not) comes back as the list spells
// it, shown if it was hidden. Another name is added to the list when the user
// says so, and refused otherwise: nullopt (the object keeps what it had).
// Never a neighbour of the name in the list. Empty text is empty.
xbase::Result<std::optional<QString>> acceptGroupingName(appraisals::OpenAppraisal &open, Level level,
                                                         const QString &typed, const QString &levelLabel,
                                                         platform::Ui &ui);

xbase::Status setShow(appraisals::OpenAppraisal &open, Level level, std::uint32_t recno, bool show);
xbase::Status setShowAll(appraisals::OpenAppraisal &open, Level level, bool show);
// "Add New ...": an empty row that is shown; returns its record number.
xbase::Result<std::uint32_t> addGrouping(appraisals::OpenAppraisal &open, Level level);
xbase::Status renameGrouping(appraisals::OpenAppraisal &open, Level level, std::uint32_t recno,
                             const QString &name, const QString &description = {});
// Asks (categories and subcategories have their own confirmations), then
// deletes only the list row: objects keep their text. False when declined.
xbase::Result<bool> deleteGrouping(appraisals::OpenAppraisal &open, Level level, std::uint32_t recno,
                                   platform::Ui &ui);

// The "Use ... on this appraisal" switches. Turning categories or subcategories
// off asks first and empties the fields of every object; false when declined.
xbase::Result<bool> setUseLevel(appraisals::OpenAppraisal &open, Level level, bool on, platform::Ui &ui,
                                const QString &categoryLabel = QStringLiteral("category"),
                                const QString &subcategoryLabel = QStringLiteral("subcategory"));

}  // namespace objects
