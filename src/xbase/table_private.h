// State shared by the aliases of one open table (the same open file).
#pragma once

#include <set>
#include <vector>

#include "xbase/table.h"

namespace xbase {

struct Table::Shared {
    std::uint32_t count = 0;                 // cached record count (exclusive use)
    bool countChecked = false;               // exclusive use: checked against the file once
    std::vector<std::uint32_t> autoincNext;  // by field index
    std::set<std::uint32_t> lockedRecords;
    int appendHolds = 0;  // nested holds of the header/append lock
    bool tableLocked = false;
    std::vector<TagRuntime> tags;  // compiled key and FOR expressions, by tag index
    // Read-ahead of records in exclusive use: bytes of the file from aheadStart.
    std::string ahead;
    std::uint64_t aheadStart = 0;
    std::uint32_t lastLoaded = 0;  // read ahead only when records come in sequence
};

}  // namespace xbase
