// "Chart Value by Category": the total value and the number of objects of each
// category of the appraisal's list, gathered into the shared chart table
// (sharedfiles/tempsumchart.dbf, emptied before every use) for the chart window.
#pragma once

#include <QString>
#include <vector>

#include "store/money.h"
#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}

namespace reports {

struct ChartRow {
    QString category;  // the list's name, or "No Category"
    store::Money value, value1, value2;
    qint64 count = 0;
};

struct ChartData {
    std::vector<ChartRow> rows;  // in the category list's order, categories without objects left out
    // When there is nothing to chart: why, in the program's words, and the box's title.
    QString emptyText, emptyTitle;
};

// An object counts under a category when its trimmed category equals the
// list's trimmed name exactly (letter case matters); objects without a
// category form "No Category".
xbase::Result<ChartData> chartByCategory(appraisals::OpenAppraisal &open);

}  // namespace reports
