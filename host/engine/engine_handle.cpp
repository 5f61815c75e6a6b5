/*
 * Owns one engine through a unique pointer whose deleter calls engine_free; renew frees the old
 * engine before engine_new makes another.
 */
#include "engine/engine_handle.h"

#include <brakmor_engine.h>

void EngineHandle::Deleter::operator()(Engine* engine) const {
    engine_free(engine);
}

EngineHandle::EngineHandle() : engine_(engine_new()) {}

EngineHandle::~EngineHandle() = default;

void EngineHandle::reset() {
    engine_.reset();
}

void EngineHandle::renew() {
    engine_.reset();
    engine_.reset(engine_new());
}
