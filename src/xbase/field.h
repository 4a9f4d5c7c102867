// Field descriptions: what a table's columns are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/error.h"

namespace xbase {

// Type letters as stored in the field descriptor.
enum class FieldType : char {
    Character = 'C',
    Varchar = 'V',
    Varbinary = 'Q',
    Numeric = 'N',
    Float = 'F',
    Double = 'B',
    Integer = 'I',
    Currency = 'Y',
    Date = 'D',
    DateTime = 'T',
    Logical = 'L',
    Memo = 'M',
    General = 'G',
    Picture = 'P',
    Blob = 'W',
};

// A column as the program asks for it when creating or altering a table.
struct FieldSpec {
    std::string name;  // at most 10 characters; stored upper case
    FieldType type = FieldType::Character;
    int length = 0;    // ignored for fixed-width types
    int decimals = 0;  // N, F, B
    bool nullable = false;
    bool autoinc = false;  // I only
    std::uint32_t autoincNext = 1;
    std::uint8_t autoincStep = 1;
    bool binary = false;  // C/M without code-page translation

    friend bool operator==(const FieldSpec &, const FieldSpec &) = default;
};

// The fixed width of a type, or 0 when the width is chosen per field.
int fixedWidth(FieldType type);
bool isMemoType(FieldType type);  // M, G, P, W: a block number into the memo file
bool isVarType(FieldType type);   // V, Q: owns a varlength bit in _NullFlags
bool isKnownType(char letter);

// Normalises a spec (upper-case name, fixed widths) and checks it can be stored.
// wideText allows character fields over 254 (FoxPro's wide fields, whose length
// goes on in the decimals byte), for tables that already have them.
Status checkFieldSpec(FieldSpec &spec, bool wideText = false);

// Parses a field list in the xBase CREATE TABLE style:
//   "name C(30), note M, qty I, price N(10,2), amount Y, pk I AUTOINC, link N(10,0) NULL"
// Also accepted: "AUTOINC NEXTVALUE n STEP s", "NOT NULL", "NOCPTRANS", and long type words
// (Character, Varchar, Numeric, Integer, Currency, Date, DateTime, Logical, Memo, General, ...).
Result<std::vector<FieldSpec>> parseFieldList(std::string_view text);

// "C(30)", "N(10,2)", "I AUTOINC", ... : the inverse of one parseFieldList item, without name.
std::string describeType(const FieldSpec &spec);

}  // namespace xbase
