/*
 * Formats a double as text, choosing fixed or scientific notation by its decimal exponent.
 */
#include "matching/strength_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace lumarix {

std::string shortest_decimal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string scientific(buf, sci.ptr);
    // 0.1 gives 1e-01, so the exponent is -1 and the fixed form is used.
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    if (exponent < -4 || exponent >= 16) return scientific;
    auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string text(buf, fixed.ptr);
    // A whole number such as 2 prints without a point.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace lumarix
