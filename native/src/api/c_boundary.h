#pragma once

#include "api/engine_state.h"
#include "core/engine_error.h"
#include "core/stopwatch.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace brakmor {

// Runs an entry point's body after the handle test and the error reset, turning anything thrown into
// false plus a text. The bodies build their results before they touch the engine, so a throw leaves
// the engine as it was.
template <class Body> bool guarded_call(Engine* engine, Body&& body) {
    if (engine == nullptr)
        return false;
    engine->clear_error();
    try {
        return body(*engine);
    } catch (const EngineError& e) {
        engine->set_error(e.what());
    } catch (const GridTooLarge&) {
        engine->set_error("memoria insuficiente: la grilla pedida no cabe en el espacio de direcciones");
    } catch (const std::bad_alloc&) {
        engine->set_error("memoria insuficiente para completar la operación");
    } catch (const std::exception& e) {
        engine->set_error_formatted("error interno: ", e.what());
    } catch (...) {
        engine->set_error("error interno desconocido");
    }
    return false;
}

bool is_valid_utf8(std::string_view text);

// The text of a NUL-terminated UTF-8 path, or nothing for null or invalid UTF-8.
std::optional<std::string> c_path_to_string(const char* path);

} // namespace brakmor
