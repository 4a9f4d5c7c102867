/*
 * Turns typed amounts into a signed count of ten-thousandths and such counts back into text,
 * keeping the sign apart from the digits while parsing and while rounding for display.
 */
#include "store/money.h"

namespace store {

std::optional<Money> Money::parse(const QString &input)
{
    QString t = input.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    if (t.startsWith(QLatin1Char('-'))) {
        negative = !negative;
        t = t.mid(1).trimmed();
    }
    t.remove(QLatin1Char('$'));
    t.remove(QLatin1Char(','));
    t = t.trimmed();
    // A sign still in front here, as in "--5" or "$-5", is refused; "(-5)" has flipped the sign
    // twice and reads as 5.
    if (t.isEmpty() || t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) return std::nullopt;
    xbase::Currency c;
    if (!xbase::Currency::parse(t.toStdString(), c)) return std::nullopt;
    return Money(negative ? -c.raw : c.raw);
}

QString Money::toString() const
{
    return QString::fromStdString(xbase::Currency{raw_}.toString());
}

QString Money::toDisplay() const
{
    // Round to cents, half away from zero.
    const bool negative = raw_ < 0;
    // Negating as unsigned also works for the smallest 64-bit value, which has no positive
    // counterpart.
    const unsigned long long magnitude =
        negative ? (~static_cast<unsigned long long>(raw_) + 1) : static_cast<unsigned long long>(raw_);
    const unsigned long long cents = (magnitude + 50) / 100;
    QString whole = QString::number(cents / 100);
    for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
    const QString text =
        whole + QLatin1Char('.') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    // Raw -49 rounds to 0 cents and shows "0.00" without a minus; -50 shows "-0.01".
    return negative && cents ? QLatin1Char('-') + text : text;
}

}  // namespace store
