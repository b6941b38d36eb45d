#pragma once

#include <string>

namespace lumarix {

// The shortest decimal that reads back as the same double, always with a
// fractional part or an exponent: 2 -> "2.0", 0.1 -> "0.1", 1e-05 -> "1e-05".
std::string shortest_decimal(double value);

}  // namespace lumarix
