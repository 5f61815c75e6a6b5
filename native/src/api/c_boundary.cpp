/*
 * Checks that byte strings are well-formed UTF-8 and turns C path arguments into strings for the
 * entry points. valid_utf8 reads each lead byte, gathers its continuation bytes into a code point
 * and rejects stray, truncated, overlong, surrogate and out-of-range sequences. is_valid_utf8 and
 * c_path_to_string both use it, and c_path_to_string gives nothing for null or invalid input.
 */
#include "api/c_boundary.h"

#include <cstring>

namespace brakmor {

static bool valid_utf8(const unsigned char* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            // The test i + k >= n catches a sequence cut off by the end: with lead byte 0xE2 at i
            // = 0 and n = 2, the check fails at k = 2.
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

bool is_valid_utf8(std::string_view text) {
    return valid_utf8(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::optional<std::string> c_path_to_string(const char* path) {
    if (path == nullptr)
        return std::nullopt;
    const size_t n = std::strlen(path);
    if (!valid_utf8(reinterpret_cast<const unsigned char*>(path), n))
        return std::nullopt;
    return std::string(path, n);
}

} // namespace brakmor
