/*
 * Turns FIELD=VALUE arguments into checked, typed writes on a table's current record. Data passes
 * through four steps in a fixed order: parsing into field and text pairs, checking them against
 * the table's field specs, matching the classification values to the appraisal's lists, and
 * writing. The values stay text throughout and are converted again at the write, which relies on
 * the check having accepted them. Failures come back as errors that begin with the field name or
 * quote the argument, and the first one ends the step.
 */
#include "objects/assignments.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

#include "objects/fields.h"
#include "objects/groupings.h"
#include "objects/objects.h"
#include "store/codepage.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using xbase::Err;
using xbase::FieldType;

namespace {

xbase::Error refused(Err code, const std::string &field, const QString &why)
{
    return xbase::Error{code, field + ": " + why.toStdString()};
}

// Fields the program keeps: the numbers and keys, the coded value, the index
// copies of the long texts (made from them on every save).
bool keptByProgram(const std::string &f)
{
    // Compared exactly, so the name must arrive in lower case, as parseFieldValues delivers it.
    static const char *kept[] = {"serialno", "guid",   "app_id", "cappserial", "id",        "own_id",
                                 "coded",    "compno", "pk",     "customerid", "nextobjno", "nextserial"};
    for (const char *k : kept)
        if (f == k) return true;
    for (const LongText &t : kLongTexts)
        if (f == t.indexCopy) return true;
    return false;
}

// Three outcomes: true, false, or no value for text that is neither. Empty text counts as false,
// so "print=" switches a logical field off instead of being refused.
std::optional<bool> yesNo(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("yes") || t == QLatin1String("y") || t == QLatin1String("true") ||
        t == QLatin1String(".t.") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("no") || t == QLatin1String("n") || t == QLatin1String("false") ||
        t == QLatin1String(".f.") || t == QLatin1String("0") || t.isEmpty())
        return false;
    return std::nullopt;
}

}  // namespace

// Only the first "=" separates, so "Name=a=b" gives the field "name" with the text "a=b". The
// field name is trimmed and lowered, while the value keeps its blanks because a text field stores
// them as given. One bad argument discards the whole list.
xbase::Result<std::vector<FieldValue>> parseFieldValues(const QStringList &args)
{
    std::vector<FieldValue> out;
    for (const QString &a : args) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return xbase::Error{Err::InvalidArgument, "\"" + a.toStdString() + "\" is not FIELD=VALUE"};
        out.push_back({a.left(eq).trimmed().toLower().toStdString(), a.mid(eq + 1)});
    }
    return out;
}

// Stops at the first value that fails and touches no record, so a caller that writes only after
// success never leaves a record half changed. The typed kinds are tested on the trimmed text and
// accept empty text, which the write turns into zero, false or an invalid date.
xbase::Status checkFieldValues(xbase::Table &object, const std::vector<FieldValue> &values)
{
    // id_own is the object's own, edited on the object; its copies in the rows follow it.
    const bool objectTable = object.fieldIndex("idxentry") >= 0;
    for (const FieldValue &v : values) {
        const int fi = object.fieldIndex(v.field);
        if (fi < 0) return refused(Err::FieldNotFound, v.field, QStringLiteral("there is no such field"));
        if (keptByProgram(v.field) || (!objectTable && v.field == "id_own"))
            return refused(Err::FieldNotFound, v.field,
                           QStringLiteral("the program keeps this field itself"));
        const xbase::FieldSpec &spec = object.field(fi).spec;
        const QString t = v.text.trimmed();
        switch (spec.type) {
            case FieldType::Character:
            case FieldType::Varchar:
            case FieldType::Memo: {
                // Tested before the width, because the width is measured on the text encoded in
                // this code page. Both tests use the untrimmed text, so trailing blanks count
                // towards the field's length.
                const QString missing = store::charactersNotIn(v.text, object.codePage());
                if (!missing.isEmpty())
                    return refused(Err::TypeMismatch, v.field,
                                   QStringLiteral("the table's code page (%1) has no %2")
                                       .arg(store::codePageName(object.codePage()), missing));
                // The encoded bytes are what must fit, not the QString's characters. Memo fields
                // are exempt from the width test but not from the code page test.
                if (spec.type != FieldType::Memo &&
                    qsizetype(store::encodeText(v.text, object.codePage()).size()) > spec.length)
                    return refused(
                        Err::NumericOverflow, v.field,
                        QStringLiteral("%1 characters do not fit in %2").arg(v.text.size()).arg(spec.length));
                break;
            }
            case FieldType::Currency:
                if (!t.isEmpty() && !store::Money::parse(t))
                    return refused(Err::TypeMismatch, v.field,
                                   QStringLiteral("\"%1\" is not an amount").arg(t));
                break;
            case FieldType::Integer: {
                bool ok = t.isEmpty();
                const qlonglong n = t.toLongLong(&ok);
                // toLongLong also reports failure for empty text, hence the separate test; n is
                // then 0 and passes the range check. Digits too long even for 64 bits end here as
                // "not a whole number", while 3000000000 converts and is refused below as too
                // large.
                if (!t.isEmpty() && !ok)
                    return refused(Err::TypeMismatch, v.field,
                                   QStringLiteral("\"%1\" is not a whole number").arg(t));
                // The lower bound is symmetrical with the upper one, so -2147483648 is refused
                // although 32 bits could hold it.
                if (n < -2147483647LL || n > 2147483647LL)
                    return refused(Err::NumericOverflow, v.field, QStringLiteral("%1 is too large").arg(t));
                break;
            }
            case FieldType::Numeric:
            case FieldType::Float:
            case FieldType::Double: {
                if (t.isEmpty()) break;
                bool ok = false;
                const double d = t.toDouble(&ok);
                if (!ok || !std::isfinite(d))
                    return refused(Err::TypeMismatch, v.field,
                                   QStringLiteral("\"%1\" is not a number").arg(t));
                // The width covers the sign, the point and the decimals after rounding. With
                // length 6 and 2 decimals, 123.45 gives "123.45" and fits, while 1234.5 gives
                // "1234.50", seven characters, and is refused. 999.996 is refused too, since it
                // rounds to "1000.00". Double fields skip this test.
                if (spec.type != FieldType::Double &&
                    QString::number(d, 'f', spec.decimals).size() > spec.length)
                    return refused(Err::NumericOverflow, v.field,
                                   QStringLiteral("%1 does not fit in %2 digits").arg(t).arg(spec.length));
                break;
            }
            case FieldType::Date:
                if (!t.isEmpty() && !QDate::fromString(t, Qt::ISODate).isValid())
                    return refused(Err::TypeMismatch, v.field,
                                   QStringLiteral("\"%1\" is not a date (YYYY-MM-DD)").arg(t));
                break;
            case FieldType::DateTime:
                if (!t.isEmpty() && !QDateTime::fromString(t, Qt::ISODate).isValid())
                    return refused(
                        Err::TypeMismatch, v.field,
                        QStringLiteral("\"%1\" is not a date and time (YYYY-MM-DDThh:mm:ss)").arg(t));
                break;
            case FieldType::Logical:
                // This asks whether the text was understood, not whether it means yes: "no" yields
                // an optional holding false, which passes.
                if (!yesNo(t))
                    return refused(Err::TypeMismatch, v.field,
                                   QStringLiteral("\"%1\" is not yes or no").arg(t));
                break;
            default:
                return refused(Err::TypeMismatch, v.field,
                               QStringLiteral("this kind of field is not set by text"));
        }
    }
    return {};
}

// Changes the values in place, so the caller must write the same vector it passed in. Fields other
// than the three classification fields pass through untouched, and so does an empty
// classification, which clears the field. Values respelled before a later one is refused stay
// respelled.
xbase::Status acceptGroupings(appraisals::OpenAppraisal &open, std::vector<FieldValue> &values,
                              bool addMissing, platform::Ui &ui)
{
    struct Named {
        const char *field;
        Level level;
        const char *caption;
    };
    static const Named levels[] = {{"chapter", Level::Chapter, "Chapter"},
                                   {"category", Level::Category, "Category"},
                                   {"subcat", Level::Subcategory, "Subcategory"}};
    for (FieldValue &v : values)
        for (const Named &n : levels) {
            if (v.field != n.field || v.text.trimmed().isEmpty()) continue;
            bool known = false;
            for (const auto &row : groupingRows(open, n.level))
                if (row.name.trimmed().compare(v.text.trimmed(), Qt::CaseInsensitive) == 0) {
                    // Takes over the list's spelling, so "furniture" becomes "Furniture" if the
                    // list has it so. The loop runs on, so among names differing only in case the
                    // last one wins.
                    v.text = row.name.trimmed();
                    known = true;
                }
            if (known) continue;
            if (!addMissing)
                return refused(
                    Err::InvalidArgument, v.field,
                    QStringLiteral("\"%1\" is not in this appraisal's list (add it with groupings add, "
                                   "or give --add-groupings)")
                        .arg(v.text.trimmed()));
            // Two layers: an error ends the call, while success without a name leaves the text as
            // typed.
            auto accepted = acceptGroupingName(open, n.level, v.text, QString::fromLatin1(n.caption), ui);
            if (!accepted) return accepted.error();
            if (*accepted) v.text = **accepted;
        }
    return {};
}

// Needs the values checkFieldValues accepted for this same table: the field index, the parsed
// amount and the yes/no are used here without another test. The values collect in one writer and
// go to the record with the single replace() at the end. An empty list returns before a writer is
// made.
xbase::Status writeFieldValues(xbase::Table &object, const std::vector<FieldValue> &values)
{
    if (values.empty()) return {};
    store::RecordWriter w(object);
    for (const FieldValue &v : values) {
        const xbase::FieldSpec &spec = object.field(object.fieldIndex(v.field)).spec;
        const QString t = v.text.trimmed();
        switch (spec.type) {
            case FieldType::Currency:
                // Empty text must be caught first, because it stands for a zero amount and is not
                // handed to the parser.
                w.money(v.field, t.isEmpty() ? store::Money() : *store::Money::parse(t));
                break;
            case FieldType::Integer:
                w.integer(v.field, t.toLongLong());
                break;
            case FieldType::Numeric:
            case FieldType::Float:
            case FieldType::Double:
                w.number(v.field, t.toDouble());
                break;
            case FieldType::Date:
                w.date(v.field, QDate::fromString(t, Qt::ISODate));
                break;
            case FieldType::DateTime:
                w.dateTime(v.field, QDateTime::fromString(t, Qt::ISODate));
                break;
            case FieldType::Logical:
                w.logical(v.field, *yesNo(t));
                break;
            default:
                // Character, varchar and memo fields arrive here; the check has refused the other
                // kinds. They get the untrimmed text, the same text whose width was measured.
                w.text(v.field, v.text);
        }
    }
    return w.replace();
}

}  // namespace objects
