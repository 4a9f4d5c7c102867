// Money: exact amounts in ten-thousandths, as the tables' currency fields hold them.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "xbase/value.h"

namespace store {

class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromCents(std::int64_t cents) { return Money(cents * 100); }
    // "1234.5", "-0.0001", "$1,234.50", "(12.00)" for a negative amount; nothing
    // for text that is not an amount or has more than four decimals.
    static std::optional<Money> parse(const QString &text);

    constexpr std::int64_t raw() const { return raw_; }
    xbase::Currency currency() const { return xbase::Currency{raw_}; }
    static Money fromCurrency(xbase::Currency c) { return Money(c.raw); }

    // "1234.5000" (four decimals, as stored)
    QString toString() const;
    // "1,234.50": two decimals, rounded half away from zero, thousands grouped.
    QString toDisplay() const;

    // quantity × price, rounded half away from zero to four decimals.
    Money times(std::int64_t quantity) const { return Money(raw_ * quantity); }

    friend constexpr Money operator+(Money a, Money b) { return Money(a.raw_ + b.raw_); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.raw_ - b.raw_); }
    friend constexpr Money operator-(Money a) { return Money(-a.raw_); }
    Money &operator+=(Money o)
    {
        raw_ += o.raw_;
        return *this;
    }
    Money &operator-=(Money o)
    {
        raw_ -= o.raw_;
        return *this;
    }
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(std::int64_t raw) : raw_(raw) {}
    std::int64_t raw_ = 0;
};

}  // namespace store
