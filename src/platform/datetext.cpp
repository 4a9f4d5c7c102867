/*
 * Recognises a typed date by its shape: plain digits are cut at fixed positions, separated text is
 * split by a pattern, and both ways end in made(), which refuses impossible dates.
 */
#include "platform/datetext.h"

#include <QRegularExpression>
#include <QStringList>

namespace platform {

namespace {

int fullYear(int year, int digits, const QDate &today)
{
    if (digits > 2) return year;
    const int pivot = today.year() + 10;  // 2-digit years end ten years from now
    // With today in 2026 the pivot is 2036: 36 stays 2036, while 37 first gives 2037, lies past
    // the pivot and becomes 1937.
    int full = pivot / 100 * 100 + year;
    if (full > pivot) full -= 100;
    return full;
}

std::optional<QDate> made(int month, int day, int year)
{
    const QDate d(year, month, day);
    // QDate accepts the year 26, so a year typed as 0026 has to be refused here.
    if (!d.isValid() || year < 1000) return std::nullopt;
    return d;
}

}  // namespace

std::optional<QDate> parseDateText(const QString &text, const QDate &today)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return QDate();
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    if (digitsOnly.match(t).hasMatch()) {
        // MMDDYYYY or MMDDYY.
        if (t.size() != 8 && t.size() != 6) return std::nullopt;
        const int yearDigits = int(t.size()) - 4;
        return made(t.left(2).toInt(), t.mid(2, 2).toInt(), fullYear(t.mid(4).toInt(), yearDigits, today));
    }
    static const QRegularExpression parts(QStringLiteral("^([0-9]{1,4})[/.-]([0-9]{1,2})[/.-]([0-9]{1,4})$"));
    const auto m = parts.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const QString a = m.captured(1), b = m.captured(2), c = m.captured(3);
    if (a.size() == 4) return made(b.toInt(), c.toInt(), a.toInt());  // ISO: YYYY-MM-DD
    // The pattern lets one to four digits through at both ends; three-digit first groups and years
    // of one or three digits stop here.
    if (a.size() > 2 || (c.size() != 2 && c.size() != 4)) return std::nullopt;
    return made(a.toInt(), b.toInt(), fullYear(c.toInt(), int(c.size()), today));
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

}  // namespace platform
