// Field values as the engine hands them out and takes them in.
//
// Text is bytes in the table's code page; converting it is the caller's business.
// Currency is an exact count of ten-thousandths, never a double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase {

// A calendar date held as its Julian day number; 0 is the empty date.
struct Date {
    std::int32_t jdn = 0;

    bool empty() const { return jdn == 0; }
    static Date fromYmd(int year, int month, int day);  // invalid -> empty
    void toYmd(int &year, int &month, int &day) const;
    // "YYYYMMDD" as stored in D fields; spaces for the empty date.
    std::string dtos() const;
    // Parses "YYYYMMDD"; blanks give the empty date; anything else fails.
    static bool fromDtos(std::string_view text, Date &out);
    friend bool operator==(Date a, Date b) { return a.jdn == b.jdn; }
};

// A date and a time of day in milliseconds; day 0 is the empty datetime.
struct DateTime {
    std::int32_t jdn = 0;
    std::int32_t msec = 0;

    bool empty() const { return jdn == 0; }
    static DateTime fromParts(int year, int month, int day, int hour, int minute, int second, int msec = 0);
    Date date() const { return Date{jdn}; }
    friend bool operator==(DateTime a, DateTime b) { return a.jdn == b.jdn && a.msec == b.msec; }
};

// Currency in ten-thousandths (four implied decimals).
struct Currency {
    std::int64_t raw = 0;
    friend bool operator==(Currency a, Currency b) { return a.raw == b.raw; }
    // "12.5000", "-0.0001": always four decimals.
    std::string toString() const;
    // Accepts an optional sign, digits and up to four decimals; more decimals fail.
    static bool parse(std::string_view text, Currency &out);
};

class Value {
public:
    enum class Kind { Null, Text, Number, Integer, Currency, Date, DateTime, Logical, Bytes };

    Value() = default;  // null
    static Value null() { return Value(); }
    static Value text(std::string bytes);
    static Value bytes(std::string bytes);
    static Value number(double v);
    static Value integer(std::int32_t v);
    static Value currency(Currency v);
    static Value date(Date v);
    static Value dateTime(DateTime v);
    static Value logical(bool v);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }

    // Accessors: valid for the matching kind; others give a neutral value.
    const std::string &str() const { return s_; }  // Text and Bytes
    double num() const;                            // Number, Integer, Currency
    std::int32_t integer() const { return static_cast<std::int32_t>(i_); }
    Currency currency() const { return Currency{i_}; }
    Date date() const { return Date{static_cast<std::int32_t>(i_)}; }
    DateTime dateTime() const { return DateTime{static_cast<std::int32_t>(i_), ms_}; }
    bool logical() const { return i_ != 0; }
    // The date of a Date or DateTime value; false for other kinds.
    bool asDate(Date &out) const;

    friend bool operator==(const Value &a, const Value &b);

private:
    Kind kind_ = Kind::Null;
    std::string s_;
    double d_ = 0;
    std::int64_t i_ = 0;
    std::int32_t ms_ = 0;
};

// Julian day numbers of the proleptic Gregorian calendar.
std::int32_t julianDay(int year, int month, int day);
void fromJulianDay(std::int32_t jdn, int &year, int &month, int &day);

}  // namespace xbase
