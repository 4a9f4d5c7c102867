/*
 * Turns a value into the kind that a field of another type stores, and supplies the blank that
 * takes its place when it cannot. convertValue() branches first on the target type and then on the
 * kind of the value; cases that find no reading for it end in blankValue(). No error is reported,
 * so a caller cannot tell a failed conversion from a real blank.
 */
#include "xbase/convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace xbase {

Value blankValue(const FieldSpec &spec)
{
    // The switch has no default, so a compiler can point out a field type added without a blank;
    // the last return covers values outside the enumeration.
    switch (spec.type) {
        case FieldType::Character:
        case FieldType::Varchar:
        case FieldType::Memo:
            return Value::text({});
        case FieldType::Varbinary:
        case FieldType::General:
        case FieldType::Picture:
        case FieldType::Blob:
            return Value::bytes({});
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Double:
            return Value::number(0);
        case FieldType::Integer:
            return Value::integer(0);
        case FieldType::Currency:
            return Value::currency({});
        case FieldType::Date:
            return Value::date({});
        case FieldType::DateTime:
            return Value::dateTime({});
        case FieldType::Logical:
            return Value::logical(false);
    }
    return Value::text({});
}

namespace {

std::string trimmed(const std::string &s)
{
    // A text of blanks only has no first character to start from and gives an empty text.
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Currency and integers keep their own exact text; only a plain number is written with the given
// decimals, so 1.5 with 4 becomes 1.5000.
std::string numberText(const Value &v, int decimals)
{
    if (v.kind() == Value::Kind::Currency) return v.currency().toString();
    if (v.kind() == Value::Kind::Integer) return std::to_string(v.integer());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v.num());
    return buf;
}

}  // namespace

Value convertValue(const Value &v, const FieldSpec &t)
{
    if (v.isNull()) return t.nullable ? v : blankValue(t);
    const Value::Kind k = v.kind();
    const bool textLike = k == Value::Kind::Text || k == Value::Kind::Bytes;
    const bool numeric = k == Value::Kind::Number || k == Value::Kind::Integer || k == Value::Kind::Currency;
    switch (t.type) {
        case FieldType::Character:
        case FieldType::Varchar:
        case FieldType::Memo:
            if (textLike) return Value::text(v.str());
            if (numeric) return Value::text(numberText(v, 4));
            if (k == Value::Kind::Date)
                return Value::text(v.date().empty() ? std::string() : v.date().dtos());
            if (k == Value::Kind::Logical) return Value::text(v.logical() ? "T" : "F");
            return blankValue(t);
        case FieldType::Varbinary:
        case FieldType::General:
        case FieldType::Picture:
        case FieldType::Blob:
            if (textLike) return Value::bytes(v.str());
            return blankValue(t);
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Double:
        case FieldType::Integer:
        case FieldType::Currency: {
            if (textLike) {
                const std::string s = trimmed(v.str());
                // Currency is parsed by its own type and not through the double below.
                if (t.type == FieldType::Currency) {
                    Currency c;
                    return Currency::parse(s, c) ? Value::currency(c) : blankValue(t);
                }
                // from_chars() reads as far as it can: 12abc gives 12, and a text with no number
                // at the front gives 0.
                double d = 0;
                auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
                if (ec != std::errc()) d = 0;
                return t.type == FieldType::Integer
                           ? Value::integer(static_cast<std::int32_t>(std::llround(d)))
                           : Value::number(d);
            }
            if (!numeric) return blankValue(t);
            if (t.type == FieldType::Currency && k == Value::Kind::Currency) return v;
            if (t.type == FieldType::Integer) {
                if (k == Value::Kind::Integer) return v;
                // Rounded before the range test, so 2147483647.4 still fits. The test must come
                // before the cast, which is undefined for NaN and for numbers outside 32 bits.
                const double d = std::round(v.num());
                if (!std::isfinite(d) || std::fabs(d) > 2147483647.0) return blankValue(t);
                return Value::integer(static_cast<std::int32_t>(d));
            }
            // N and F keep currency amounts exact; the field rounds them.
            if (k == Value::Kind::Currency && t.type != FieldType::Double) return v;
            return t.type == FieldType::Currency ? v : Value::number(v.num());
        }
        case FieldType::Date:
            if (k == Value::Kind::Date) return v;
            if (k == Value::Kind::DateTime) return Value::date(v.dateTime().date());
            if (textLike) {
                Date d;
                // Text must be in the YYYYMMDD form that dtos() writes.
                return Date::fromDtos(trimmed(v.str()), d) ? Value::date(d) : blankValue(t);
            }
            return blankValue(t);
        case FieldType::DateTime:
            if (k == Value::Kind::DateTime) return v;
            // A date becomes the datetime at its midnight.
            if (k == Value::Kind::Date) return Value::dateTime(DateTime{v.date().jdn, 0});
            return blankValue(t);
        case FieldType::Logical:
            if (k == Value::Kind::Logical) return v;
            if (textLike) {
                const std::string s = trimmed(v.str());
                // Only the first character after leading blanks counts: Yes and true give true,
                // anything else, an empty text included, gives false.
                return Value::logical(!s.empty() &&
                                      (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y'));
            }
            if (numeric) return Value::logical(v.num() != 0);
            return blankValue(t);
    }
    return blankValue(t);
}

}  // namespace xbase
