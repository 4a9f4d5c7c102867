// Narrowing the objects of the open appraisal: the object filter ("Set Filter"),
// the multi-user list filter, the second column of the object lists.
//
// A filter lives on the object table: every walk over the objects (the lists,
// navigation, reports, the replace tools) sees only what it admits. The texts a
// user types are compared as values; they never become part of an expression.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/money.h"
#include "xbase/error.h"

namespace xbase {
class Table;
}

namespace objects {

// One condition of the filter dialog. field: chapter, category, subcat, the
// name (idxentry), or one of the 21 long texts. An empty entry admits the objects whose field is empty;
// otherwise a level must equal the entry and a text begin with it (trimmed,
// letter case ignored).
struct FilterCondition {
    std::string field;
    QString entry;
};
struct ObjectFilter {
    std::vector<FilterCondition> conditions;  // all must hold; none admits every object
    // Ranges, each end inclusive and either open: the primary value, the date acquired.
    std::optional<store::Money> valueFrom, valueTo;
    QDate acquiredFrom, acquiredTo;  // invalid: open
    std::string order = "id";        // the ordering tag
};

// Whether the current record is admitted.
bool admits(xbase::Table &object, const ObjectFilter &filter);

// Sets the filter on the object table: the index copies the conditions and the
// order read are brought up to date, the order is set and the first admitted
// object becomes current. Unknown fields or tags fail before anything changes.
xbase::Status setObjectFilter(xbase::Table &object, const ObjectFilter &filter);
// Clears any filter: the workspace's order (sort key, own ID or id) comes back
// and the first object becomes current.
xbase::Status releaseObjectFilter(xbase::Table &object, bool useSort, bool useNumber);
// True while a filter set by setObjectFilter is on the open appraisal's object
// table (it ends with a release, a list filter taking its place, or the table closing).
bool objectFilterSet();

// "Order By" of the filter dialog: caption and tag.
struct Ordering {
    QString caption;
    std::string tag;
};
std::vector<Ordering> filterOrderings(xbase::Table *labels);

// The multi-user list filter.
enum class ListFilter { All, Completed, NotCompleted, Mine, MineCompleted, MineNotCompleted };
const QStringList &listFilterCaptions();  // in the order of the enum
xbase::Status setListFilter(xbase::Table &object, ListFilter which, const QString &appraiser);

// The second column of the object lists (preferences.col2).
struct Column2Choice {
    QString shown;
    QString code;
};
// "Name" and the fields, under their labels, sorted by the shown name.
std::vector<Column2Choice> column2Choices(xbase::Table *labels);
struct Column2 {
    std::string field;  // the object field shown
    QString heading;
};
// The column for a code (case-blind; empty or "Name": the name field); nothing
// for a code that names no field. automaticNumbers: the list of automatic
// numbers, which heads provenance its own way.
std::optional<Column2> column2For(const QString &code, xbase::Table *labels, bool automaticNumbers);

}  // namespace objects
