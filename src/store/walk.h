// Walking a table by record number over its live (not deleted) records,
// whatever its order or filter, with the current record kept.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/table.h"

namespace store {

inline std::vector<std::uint32_t> liveRecords(xbase::Table &t)
{
    std::vector<std::uint32_t> out;
    const std::uint32_t at = t.recno();
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r)
        if (t.go(r) && !t.deleted()) out.push_back(r);
    if (at >= 1 && at <= t.recordCount()) (void)t.go(at);
    return out;
}

// f(table) on each live record; the first failure ends the walk and is returned.
template <class F>
xbase::Status eachLiveRecord(xbase::Table &t, F &&f)
{
    const std::uint32_t at = t.recno();
    xbase::Status result;
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        if (!t.go(r) || t.deleted()) continue;
        if (auto st = f(t); !st) {
            result = st;
            break;
        }
    }
    if (at >= 1 && at <= t.recordCount()) (void)t.go(at);
    return result;
}

}  // namespace store
