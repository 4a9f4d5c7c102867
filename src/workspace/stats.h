// The Quality/Stats page's statistics of the open appraisal.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <map>

#include "store/money.h"
#include "timeexpense/timeexpense.h"

namespace appraisals {
class OpenAppraisal;
}

namespace workspace {

struct WeightTotal {
    double weight = 0;
    int objects = 0;  // objects with a weight over 0
};

struct Statistics {
    timeexpense::Hours hours;
    store::Money extended;  // hours × rate, to the cent per entry
    store::Money expenses;
    store::Money value;
    std::array<store::Money, 4> otherValues{};
    int objects = 0;
    std::map<QString, WeightTotal> weights;  // by unit, in the units' order
    int images = 0;
    double megabytes = 0;  // of the picture files that exist
};

inline const QStringList kWeightUnits = {QStringLiteral("Lbs"), QStringLiteral("Troy Oz"),
                                         QStringLiteral("Oz"), QStringLiteral("Grams"),
                                         QStringLiteral("DWT")};

Statistics statistics(appraisals::OpenAppraisal &open);

}  // namespace workspace
