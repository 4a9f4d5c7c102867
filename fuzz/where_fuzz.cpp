// Fuzz target: text typed or scripted into a search (the command line's
// --where criteria) and a downloaded update list. Parsing ends in a query the
// search accepts, or in an error; a query shows as a statement; nothing else.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "research/search.h"
#include "updates/updates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    auto q = research::parseWhere(QString::fromUtf8(bytes));
    if (q) {
        if (!research::check(*q)) __builtin_trap();
        if (q->rows.empty() || q->rows.size() > 4 || q->joins.size() + 1 != q->rows.size()) __builtin_trap();
        if (!research::statementText(*q, QStringLiteral("objectarchive"))
                 .startsWith(QLatin1String("Select * from ")))
            __builtin_trap();
        (void)research::logLabels(*q);
    }
    auto list = updates::readUpdateList(bytes);
    if (list && (list->latest.isEmpty() ||
                 (!list->download.isEmpty() && !list->download.startsWith(QLatin1String("https://")))))
        __builtin_trap();
    if (list) (void)updates::compareVersions(list->latest, QStringLiteral("7.5.1.200"));
    return 0;
}
