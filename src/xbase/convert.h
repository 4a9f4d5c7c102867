// Converting a value to what another field type stores, for copying records
// between tables whose fields share a name but not a type.
#pragma once

#include "xbase/field.h"
#include "xbase/value.h"

namespace xbase {

// The blank value of a field ("", 0, empty date, false).
Value blankValue(const FieldSpec &spec);

// v as the given field would hold it; what cannot be converted becomes blank.
// A null stays null where the field accepts nulls, and turns blank elsewhere.
Value convertValue(const Value &v, const FieldSpec &target);

}  // namespace xbase
