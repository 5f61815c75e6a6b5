// The metrics record is copied byte for byte into caller memory: its layout is part of the interface.
#include "brakmor_engine.h"

#include <cstddef>

static_assert(sizeof(OpMetrics) == 64);
static_assert(offsetof(OpMetrics, op_code) == 0);
static_assert(offsetof(OpMetrics, exec_mode) == 4);
static_assert(offsetof(OpMetrics, nx) == 8);
static_assert(offsetof(OpMetrics, ny) == 12);
static_assert(offsetof(OpMetrics, nz) == 16);
static_assert(offsetof(OpMetrics, voxel_count) == 24);
static_assert(offsetof(OpMetrics, reserved_ms) == 32);
static_assert(offsetof(OpMetrics, op_ms) == 40);
static_assert(offsetof(OpMetrics, preview_ms) == 48);
static_assert(offsetof(OpMetrics, total_ms) == 56);
static_assert(sizeof(bool) == 1);
