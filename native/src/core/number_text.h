#pragma once

#include <string>

namespace brakmor {

// value with a fixed count of decimals, independent of the process locale.
std::string fixed_decimals(double value, int decimals);

} // namespace brakmor
