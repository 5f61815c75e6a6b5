/*
 * Formats through std::to_chars, which ignores the process locale, so the decimal separator is
 * always a dot.
 */
#include "core/number_text.h"

#include <charconv>

namespace brakmor {

std::string fixed_decimals(double value, int decimals) {
    char buf[400];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, result.ptr);
}

} // namespace brakmor
