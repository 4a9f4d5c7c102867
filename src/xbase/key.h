// Index keys as the FoxPro family builds them: fixed-length byte strings that
// sort with memcmp (collation "machine").
#pragma once

#include <string>
#include <string_view>

#include "xbase/error.h"
#include "xbase/value.h"

namespace xbase {

enum class KeyType : char {
    Character = 'C',  // the text, padded with blanks to the key length
    Numeric = 'N',    // 8 bytes: the value as a double, made byte-sortable
    Integer = 'I',    // 4 bytes: a bare integer field, sign bit flipped
    Date = 'D',       // 8 bytes: the Julian day number as a sortable double
    DateTime = 'T',   // 8 bytes: day number plus fraction of the day
    Logical = 'L',    // 1 byte: T or F
};

struct KeySpec {
    KeyType type = KeyType::Character;
    int length = 0;  // stored length, the null prefix byte included
    // Keys of expressions that read a nullable field carry one leading byte:
    // 0x80 before the key of a value, and a null is a key of zero bytes, so
    // nulls sort first.
    bool nullable = false;
    char pad() const { return type == KeyType::Character ? ' ' : '\0'; }
};

// The key layout of an expression, from its value on a blank record.
// bareIntegerField: the expression is nothing but an integer field.
Result<KeySpec> keySpecFor(const Value &sample, bool bareIntegerField, bool nullable = false);

// The key of a value; a null value gives the blank key of the type.
Result<std::string> makeKey(const KeySpec &spec, const Value &v);

// A search key: like makeKey, but a text shorter than the key length stays short
// (a seek then matches every key that begins with it).
Result<std::string> makeSearchKey(const KeySpec &spec, const Value &v);

std::string encodeDouble(double d);
double decodeDouble(std::string_view key);

}  // namespace xbase
