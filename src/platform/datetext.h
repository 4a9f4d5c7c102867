// Dates as the appraiser types them: the program's one format, MM/DD/YYYY,
// typed with or without its separators.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace platform {

// A typed date: "10022026", "10/2/2026", "10-02-26", "2026-10-02" are all the
// second of October 2026; two-digit years fall within a hundred years ending ten
// years after today's. Empty text is an empty date (an invalid QDate); text that
// is no date is nothing.
std::optional<QDate> parseDateText(const QString &text, const QDate &today);

// "10/02/2026"; an empty date is empty text.
QString dateText(const QDate &date);

}  // namespace platform
