// The object's long texts as the field tools, the filter, the browsers and the
// fast-entry grid see them: the thirteen descriptive fields, then flex 1 to 8.
#pragma once

#include <QString>
#include <array>

namespace objects {

struct LongText {
    const char *field;      // object field (memo)
    const char *label;      // its field in the labels record
    const char *name;       // default name ("Type" .. "Measurements", "Flex 1" .. "Flex 8")
    const char *code;       // autotext list ("" for the flex fields)
    const char *indexCopy;  // its 200-character copy
    const char *tag;        // the ordering tag on that copy
};

inline constexpr std::array<LongText, 21> kLongTexts = {{
    {"type", "type", "Type", "TYP", "itype", "type"},
    {"material", "material", "Material", "MAT", "imat", "material"},
    {"date", "date", "Date", "DAT", "idate", "date"},
    {"origin", "origin", "Origin", "ORG", "iorigin", "origin"},
    {"maker", "maker", "Maker", "MAK", "imaker", "maker"},
    {"inscript", "inscript", "Inscription", "INS", "iinsc", "inscript"},
    {"title", "title", "Title", "TIT", "ititle", "title"},
    {"subject", "subject", "Subject", "DES", "isubject", "subject"},
    {"descriptio", "desc", "Description", "DES", "idesc", "descriptio"},
    {"features", "features", "Features", "FEA", "ifeature", "feature"},
    {"provenance", "provenance", "Provenance", "PRO", "iprov", "provenance"},
    {"condition", "condition", "Condition", "CON", "icond", "condition"},
    {"measure", "measure", "Measurements", "MEA", "imeas", "measure"},
    {"flex1", "flex1", "Flex 1", "", "iflex1", "flex1"},
    {"flex2", "flex2", "Flex 2", "", "iflex2", "flex2"},
    {"flex3", "flex3", "Flex 3", "", "iflex3", "flex3"},
    {"flex4", "flex4", "Flex 4", "", "iflex4", "flex4"},
    {"flex5", "flex5", "Flex 5", "", "iflex5", "flex5"},
    {"flex6", "flex6", "Flex 6", "", "iflex6", "flex6"},
    {"flex7", "flex7", "Flex 7", "", "iflex7", "flex7"},
    {"flex8", "flex8", "Flex 8", "", "iflex8", "flex8"},
}};

// The entry of an object field (case-blind), or nullptr.
inline const LongText *longText(const QString &field)
{
    for (const LongText &t : kLongTexts)
        if (field.compare(QLatin1String(t.field), Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

}  // namespace objects
