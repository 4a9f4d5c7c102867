/*
 * Implements calendar dates, datetimes, fixed-point currency and the tagged Value that can carry
 * them. Date parts pass validYmd and then julianDay, so invalid ones end as jdn 0, the number that
 * also stands for the empty date; fromJulianDay leads back. Currency text is read and written in
 * integer arithmetic alone, so no rounding enters. The Value factories store each payload in one
 * of a few shared members and set kind_, which num, asDate and operator== consult before choosing
 * a member.
 */
#include "xbase/value.h"

#include <cstdio>
#include <limits>

namespace xbase {

// Counts days in a shifted calendar whose years start in March. For 1 March 2000, a = 0, y = 6800
// and m = 0, so 1 + 0 + 2482000 + 1700 - 68 + 17 - 32045 = 2451605.
std::int32_t julianDay(int year, int month, int day)
{
    // Fliegel & Van Flandern, valid for the proleptic Gregorian calendar.
    const std::int64_t a = (14 - month) / 12;
    const std::int64_t y = static_cast<std::int64_t>(year) + 4800 - a;
    // January and February become months 10 and 11 of the year before, which puts the leap day
    // last, where it cannot shift a later month.
    const std::int64_t m = month + 12 * a - 3;
    return static_cast<std::int32_t>(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

// Undoes julianDay: b counts centuries, d the years within one and m the months since March.
// 2451605 gives a = 2483649, b = 68 and c = d = e = m = 0, hence 1 March 2000.
void fromJulianDay(std::int32_t jdn, int &year, int &month, int &day)
{
    const std::int64_t a = static_cast<std::int64_t>(jdn) + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

static bool validYmd(int y, int m, int d)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int max = (m == 2 && leap) ? 29 : days[m - 1];
    return d <= max;
}

Date Date::fromYmd(int year, int month, int day)
{
    if (!validYmd(year, month, day)) return Date{};
    // Year 1 already starts at 1721426, so a valid date cannot collide with the 0 of the empty
    // date.
    return Date{julianDay(year, month, day)};
}

void Date::toYmd(int &year, int &month, int &day) const
{
    if (empty()) {
        year = month = day = 0;
        return;
    }
    fromJulianDay(jdn, year, month, day);
}

std::string Date::dtos() const
{
    if (empty()) return std::string(8, ' ');
    int y, m, d;
    toYmd(y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m, d);
    return buf;
}

bool Date::fromDtos(std::string_view text, Date &out)
{
    if (text.find_first_not_of(' ') == std::string_view::npos) {
        out = Date{};
        return true;
    }
    // Some writers leave NULs or zeros in empty dates.
    if (text.find_first_not_of(std::string_view("\0 0", 3)) == std::string_view::npos) {
        out = Date{};
        return true;
    }
    if (text.size() != 8) return false;
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    std::size_t pos = 0;
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < widths[p]; ++i, ++pos) {
            const char c = text[pos];
            if (c < '0' || c > '9') return false;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    // fromYmd would turn 20240230 into an empty date; checking here makes it a failure and leaves
    // out untouched.
    if (!validYmd(parts[0], parts[1], parts[2])) return false;
    out = Date::fromYmd(parts[0], parts[1], parts[2]);
    return true;
}

// One part out of range empties the whole value, even a leap second of 60. The largest time,
// 23:59:59.999, gives 86399999, which fits in 32 bits.
DateTime DateTime::fromParts(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const Date d = Date::fromYmd(year, month, day);
    if (d.empty() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return DateTime{};
    return DateTime{d.jdn, ((hour * 60 + minute) * 60 + second) * 1000 + msec};
}

std::string Currency::toString() const
{
    const bool neg = raw < 0;
    // Work in unsigned to survive INT64_MIN.
    const std::uint64_t mag = neg ? (~static_cast<std::uint64_t>(raw) + 1) : static_cast<std::uint64_t>(raw);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", neg ? "-" : "",
                  static_cast<unsigned long long>(mag / 10000), static_cast<unsigned long long>(mag % 10000));
    return buf;
}

// Collects whole and decimal digits apart and writes out only on success. "12.5" gives whole 12
// and frac 5, padded to 5000, so raw becomes 125000.
bool Currency::parse(std::string_view text, Currency &out)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    bool neg = false;
    if (text.front() == '-' || text.front() == '+') {
        neg = text.front() == '-';
        text.remove_prefix(1);
    }
    std::uint64_t whole = 0;
    std::uint64_t frac = 0;
    int fracDigits = 0;
    bool seenPoint = false, seenDigit = false;
    for (char c : text) {
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        seenDigit = true;
        if (seenPoint) {
            if (++fracDigits > 4) return false;
            frac = frac * 10 + static_cast<unsigned>(c - '0');
        } else {
            // Tested before the multiplication, with room for a digit of 9, so whole cannot wrap.
            if (whole > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return false;
            whole = whole * 10 + static_cast<unsigned>(c - '0');
        }
    }
    // Refuses a lone sign or point, while ".5" and "5." pass.
    if (!seenDigit) return false;
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Arranged so that the test itself cannot overflow; mag then stays within INT64_MAX and can be
    // negated.
    if (whole > (limit - frac) / 10000) return false;
    const std::uint64_t mag = whole * 10000 + frac;
    out.raw = neg ? -static_cast<std::int64_t>(mag) : static_cast<std::int64_t>(mag);
    return true;
}

Value Value::text(std::string bytes)
{
    Value v;
    v.kind_ = Kind::Text;
    v.s_ = std::move(bytes);
    return v;
}

Value Value::bytes(std::string bytes)
{
    Value v;
    v.kind_ = Kind::Bytes;
    v.s_ = std::move(bytes);
    return v;
}

Value Value::number(double d)
{
    Value v;
    v.kind_ = Kind::Number;
    v.d_ = d;
    return v;
}

Value Value::integer(std::int32_t i)
{
    Value v;
    v.kind_ = Kind::Integer;
    v.i_ = i;
    return v;
}

Value Value::currency(Currency c)
{
    Value v;
    v.kind_ = Kind::Currency;
    v.i_ = c.raw;
    return v;
}

Value Value::date(Date d)
{
    Value v;
    v.kind_ = Kind::Date;
    v.i_ = d.jdn;
    return v;
}

Value Value::dateTime(DateTime t)
{
    Value v;
    v.kind_ = Kind::DateTime;
    v.i_ = t.jdn;
    v.ms_ = t.msec;
    return v;
}

Value Value::logical(bool b)
{
    Value v;
    v.kind_ = Kind::Logical;
    v.i_ = b ? 1 : 0;
    return v;
}

// Currency 125000 gives 12.5, but raw counts beyond 2^53 may round, so exact amounts need
// currency() instead.
double Value::num() const
{
    switch (kind_) {
        case Kind::Number:
            return d_;
        case Kind::Integer:
            return static_cast<double>(i_);
        case Kind::Currency:
            return static_cast<double>(i_) / 10000.0;
        default:
            return 0;
    }
}

// An empty Date or DateTime still returns true, with an empty out; for other kinds out is left
// alone.
bool Value::asDate(Date &out) const
{
    if (kind_ == Kind::Date) {
        out = date();
        return true;
    }
    if (kind_ == Kind::DateTime) {
        out = dateTime().date();
        return true;
    }
    return false;
}

bool operator==(const Value &a, const Value &b)
{
    // Kinds are not converted: Integer 5 and Number 5.0 differ.
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Value::Kind::Null:
            return true;
        case Value::Kind::Text:
        case Value::Kind::Bytes:
            return a.s_ == b.s_;
        case Value::Kind::Number:
            return a.d_ == b.d_;
        case Value::Kind::DateTime:
            return a.i_ == b.i_ && a.ms_ == b.ms_;
        default:
            return a.i_ == b.i_;
    }
}

}  // namespace xbase
