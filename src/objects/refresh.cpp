/*
 * Runs the registered page refreshes in enum order, and counts an object's comparables by walking
 * their table from the top.
 */
#include "objects/refresh.h"

#include "store/record.h"
#include "xbase/table.h"

namespace objects {

void ObjectRefresh::run() const
{
    // std::map keeps the steps in the enum's order.
    for (const auto &[step, fn] : steps_) {
        if (step == RefreshStep::MultiUserDisable && !multi_) continue;
        if (fn) fn();
    }
}

int comparableCount(xbase::Table &comparable, qint64 serialno)
{
    int n = 0;
    if (!comparable.goTop()) return 0;
    while (!comparable.eof()) {
        // A row whose serial number cannot be read counts as -1, so it matches no numbered object.
        if (store::RecordReader(comparable).integer("serialno").value_or(-1) == serialno) ++n;
        if (!comparable.skip(1)) break;
    }
    return n;
}

}  // namespace objects
