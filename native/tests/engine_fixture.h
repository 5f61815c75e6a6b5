/*
 * Shared helpers for engine tests over the C interface. An owning pointer frees an Engine through
 * engine_free. Readers for the last error, metrics and state id also fail the test when their
 * engine call returns false. A helper creates a fixed matrix stack, and a table runner checks that
 * each refused call returns false and leaves its expected error text.
 */
#pragma once

#include "brakmor_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace brakmor::test {

inline constexpr double inf = std::numeric_limits<double>::infinity();
inline constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

struct EngineDeleter {
    void operator()(Engine* e) const { engine_free(e); }
};
using EnginePtr = std::unique_ptr<Engine, EngineDeleter>;

inline std::string last_error(Engine* e) {
    const char* text = engine_last_error(e);
    // A null error text becomes an empty string, so tests can compare against "".
    return text == nullptr ? std::string() : std::string(text);
}

inline OpMetrics metrics(Engine* e) {
    OpMetrics m{};
    EXPECT_TRUE(engine_last_metrics(e, &m));
    return m;
}

// A 4 x 3 matrix stack of 40 x 80 mm with 2 mm rows.
inline bool create_matrix(Engine* e, uint32_t nx = 16, uint32_t ny = 12, uint32_t nz = 20) {
    // The 12 cells fill the 4 by 3 matrix row by row.
    const std::vector<uint8_t> cells = {1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5};
    return engine_create_stack_matrix(e, 40.0, 80.0, 4, 3, 2.0, cells.data(), nx, ny, nz);
}

// One refused call of a table: it returns false and leaves text as the error.
struct FailureCase {
    const char* name;
    std::function<bool(Engine*)> call;
    const char* text;
};

inline void expect_failures(Engine* e, const std::vector<FailureCase>& cases) {
    for (const FailureCase& c : cases) {
        EXPECT_FALSE(c.call(e)) << c.name;
        // The error is read right after the call, before the next case can replace it.
        EXPECT_EQ(last_error(e), c.text) << c.name;
    }
}

inline uint64_t state_id(Engine* e) {
    uint64_t id = 0;
    EXPECT_TRUE(engine_state_id(e, &id));
    return id;
}

} // namespace brakmor::test
