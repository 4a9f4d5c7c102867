/*
 * Supplies the captions of an object's fields and tells which descriptive fields a report format
 * uses. The lists are built on the first call and shared by reference afterwards, so callers must
 * not expect a copy of their own.
 */
#include "objects/labels.h"

namespace objects {

const std::vector<LabelField> &labelFields()
{
    static const std::vector<LabelField> f = [] {
        std::vector<LabelField> v = {{"id", "ID:"},
                                     {"chap", "Chapter:"},
                                     {"cat", "Category:"},
                                     {"scat", "Subcategory:"},
                                     {"type", "Type:"},
                                     {"material", "Material:"},
                                     {"date", "Date:"},
                                     {"origin", "Origin:"},
                                     {"maker", "Maker:"},
                                     {"inscript", "Inscription:"},
                                     {"title", "Title:"},
                                     {"subject", "Subject:"},
                                     {"desc", "Description:"},
                                     {"features", "Features:"},
                                     {"provenance", "Provenance:"},
                                     {"condition", "Condition:"},
                                     {"measure", "Measurements:"}};
        static const char *flex[] = {"flex1", "flex2", "flex3", "flex4", "flex5", "flex6", "flex7", "flex8"};
        // The loop bound must match the size of flex. The number shown is one above the index: i =
        // 0 pairs flex1 with "Flex Field 1:".
        for (int i = 0; i < 8; ++i) v.push_back({flex[i], QStringLiteral("Flex Field %1:").arg(i + 1)});
        return v;
    }();
    return f;
}

// "  Artist " becomes "Artist:", while a blank label gives defaultCaption unchanged, so the
// default must bring its own colon, as the captions in labelFields() do.
QString shownLabel(const QString &label, const QString &defaultCaption)
{
    return label.trimmed().isEmpty() ? defaultCaption : label.trimmed() + QLatin1Char(':');
}

// These names are not interchangeable with the keys of labelFields(): the description is
// "descriptio" here and "desc" there.
const QStringList &descriptiveFields()
{
    static const QStringList f = {"title",      "type",      "material", "date",       "origin",
                                  "maker",      "inscript",  "subject",  "descriptio", "features",
                                  "provenance", "condition", "measure"};
    return f;
}

// The format is matched trimmed but with exact letter case. A format other than these two gets all
// the descriptive fields and an empty message, so an empty message means no restriction.
FieldRestriction restrictionFor(const QString &reportFormat)
{
    const QString f = reportFormat.trimmed();
    if (f == QLatin1String("Use Report Format D"))
        return {{QStringLiteral("descriptio")},
                QStringLiteral(
                    "You have report format D selected.  Report format D only uses the description, first "
                    "value, and the date acquired, fields.")};
    if (f == QLatin1String("Condensed (Table)"))
        return {{QStringLiteral("title"), QStringLiteral("date"), QStringLiteral("descriptio"),
                 QStringLiteral("condition"), QStringLiteral("measure")},
                QStringLiteral(
                    "You have  the Condensed - Table report format.  This  format only uses the description, "
                    "dimensions, condition, date, and first value fields.")};
    return {descriptiveFields(), QString()};
}

}  // namespace objects
