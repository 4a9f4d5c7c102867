#include "xbase/numfmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace xbase {

// The text of a number with dec decimals, rounded half away from zero on its
// shortest 15-digit decimal form, so 2.675 stores as 2.68 as a user expects
// (its binary value is a hair below).
std::string formatFixed(double d, int dec)
{
    if (!std::isfinite(d)) return "";
    if (dec < 0) dec = 0;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific, 14);
    if (r.ec != std::errc()) return "";
    const std::string sci(buf, r.ptr);  // "1.23450000000000e+01"
    const auto e = sci.find('e');
    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);  // 15 digits
    int exp10 = std::atoi(sci.c_str() + e + 1);
    // value = 0.digits * 10^(exp10 + 1); keep intDigits + dec digits
    int intDigits = exp10 + 1;
    const int keep = intDigits + dec;
    std::string kept;
    if (keep < 0) {
        kept = "";
    } else if (keep >= static_cast<int>(digits.size())) {
        kept = digits + std::string(std::size_t(keep) - digits.size(), '0');
    } else {
        kept = digits.substr(0, std::size_t(keep));
        if (digits[std::size_t(keep)] >= '5') {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (kept[std::size_t(i)] == '9') {
                    kept[std::size_t(i)] = '0';
                } else {
                    ++kept[std::size_t(i)];
                    break;
                }
            }
            if (i < 0) {
                kept.insert(kept.begin(), '1');
                ++intDigits;
            }
        }
    }
    // Split into whole and fraction parts.
    std::string whole, frac;
    if (intDigits <= 0) {
        whole = "0";
        frac = std::string(std::size_t(std::min(-intDigits, dec)), '0') + kept;
    } else {
        whole = kept.substr(0, std::size_t(intDigits));
        frac = kept.substr(std::size_t(intDigits));
    }
    frac.resize(std::size_t(dec), '0');
    const auto nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
    std::string s = whole;
    if (dec > 0) s += "." + frac;
    const bool zero = s.find_first_not_of("0.") == std::string::npos;
    if (d < 0 && !zero) s.insert(s.begin(), '-');
    return s;
}

double roundHalfAway(double d, int dec)
{
    if (!std::isfinite(d)) return d;
    if (dec < 0) {
        const double scale = std::pow(10.0, -dec);
        return roundHalfAway(d / scale, 0) * scale;
    }
    const std::string s = formatFixed(d, std::clamp(dec, 0, 300));
    double out = d;
    std::from_chars(s.data(), s.data() + s.size(), out);
    return out;
}

}  // namespace xbase
