// The object fields as the pages and the report name them: the fields whose
// captions an appraisal can change, and the descriptive fields a report format uses.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace objects {

// The object fields whose captions can be changed, with their default captions.
struct LabelField {
    const char *field;
    QString defaultCaption;
};
const std::vector<LabelField> &labelFields();
// The caption shown for a field: the label with ":" appended, or the default.
QString shownLabel(const QString &label, const QString &defaultCaption);

// Which of the thirteen descriptive object fields a report format uses: formats
// D and "Condensed (Table)" print only a few, so the others are disabled with a
// red notice; every other format enables all.
struct FieldRestriction {
    QStringList enabled;  // of descriptiveFields()
    QString notice;       // empty when nothing is restricted
};
const QStringList &descriptiveFields();
FieldRestriction restrictionFor(const QString &reportFormat);

}  // namespace objects
