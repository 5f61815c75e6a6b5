/*
 * Stores the engine's last error text with any NUL bytes replaced by spaces; if building that text
 * throws, the error is cleared rather than left half-set.
 */
#include "engine_state.h"

#include <algorithm>

void Engine::set_error(std::string_view message) {
    try {
        std::string text(message);
        std::replace(text.begin(), text.end(), '\0', ' ');
        last_error = std::move(text);
    } catch (...) {
        last_error.reset();
    }
}

void Engine::set_error_formatted(std::string_view prefix, std::string_view cause) {
    try {
        std::string text(prefix);
        text.append(cause);
        set_error(text);
    } catch (...) {
        last_error.reset();
    }
}
