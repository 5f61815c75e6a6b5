#pragma once

#include "api/engine_state.h"
#include "core/engine_error.h"
#include "core/stopwatch.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace brakmor {

// Whether an entry point starts by clearing the previous error text.
enum class PreviousError { Cleared, Kept };

// The one place where the engine's exceptions become the C interface's false and error text. Runs an
// entry point's body after the handle test and the error reset; a body reports a failure only by
// throwing. The bodies build their results before they touch the engine, so a throw leaves the engine
// as it was.
template <class Body>
bool guarded_call(Engine* engine, Body&& body, PreviousError previous = PreviousError::Cleared) {
    if (engine == nullptr)
        return false;
    if (previous == PreviousError::Cleared)
        engine->clear_error();
    try {
        body(*engine);
        return true;
    } catch (const EngineError& e) {
        engine->set_error(e.what());
    } catch (const std::bad_alloc&) {
        engine->set_error("memoria insuficiente para completar la operación");
    } catch (const std::exception& e) {
        engine->set_error_formatted("error interno: ", e.what());
    } catch (...) {
        engine->set_error("error interno desconocido");
    }
    return false;
}

// engine_new's boundary: it has no error text to set and may not return null, so a handle that cannot
// be made ends the program.
template <class Make> Engine* new_handle(Make&& make) noexcept {
    try {
        return make().release();
    } catch (...) {
        std::abort();
    }
}

bool is_valid_utf8(std::string_view text);

// The text of a NUL-terminated UTF-8 path, or nothing for null or invalid UTF-8.
std::optional<std::string> c_path_to_string(const char* path);

} // namespace brakmor
