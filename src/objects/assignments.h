// FIELD=VALUE as a script gives an object's fields: each checked against the
// table as the Objects page checks its boxes (a field it edits, a value of the
// field's kind that fits its width and the table's code page) before anything
// is written, then written into the current record at once.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "xbase/error.h"

namespace xbase {
class Table;
}
namespace appraisals {
class OpenAppraisal;
}
namespace platform {
class Ui;
}

namespace objects {

struct FieldValue {
    std::string field;  // lower case
    QString text;       // as given
};

// "name=Georgian teapot" … ; an argument without "=" or with an empty name is refused.
xbase::Result<std::vector<FieldValue>> parseFieldValues(const QStringList &args);

// Every value checked against the object table (or a table of its rows, the
// set lines and comparables, whose numbers follow the object's): a field the program keeps
// itself (numbers, keys, index copies, the coded value) or that is no field is
// refused by name (error 12), and so is a value the field cannot hold (9: not
// a number, a date, a yes/no; 39: too wide; a character the code page lacks).
// Nothing is written.
xbase::Status checkFieldValues(xbase::Table &object, const std::vector<FieldValue> &values);

// The classification values (chapter, category, subcat) in the appraisal's own
// spelling; one not in its list is refused unless addMissing, when it is added
// to the list as the page offers. Call after checkFieldValues.
xbase::Status acceptGroupings(appraisals::OpenAppraisal &open, std::vector<FieldValue> &values,
                              bool addMissing, platform::Ui &ui);

// Writes the checked values into the object table's current record.
xbase::Status writeFieldValues(xbase::Table &object, const std::vector<FieldValue> &values);

}  // namespace objects
