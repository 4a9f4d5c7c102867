// Decimal text of numbers, rounded the way users expect.
#pragma once

#include <string>

namespace xbase {

// d with exactly dec decimals, rounded half away from zero on its shortest
// 15-digit decimal form (so 2.675 gives "2.68", though its binary value is a hair
// below); "-0.00" never appears. Empty for infinities and NaN.
std::string formatFixed(double d, int dec);

// d rounded to dec decimals by the same rule.
double roundHalfAway(double d, int dec);

}  // namespace xbase
