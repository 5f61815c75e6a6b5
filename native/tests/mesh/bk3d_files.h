/*
 * Reads back BK3D files byte for byte and checks their header and triangle winding. It also
 * installs a grid as an engine's base and runs the material mesh export with stderr captured.
 */
#pragma once

// Reading back what the mesh export writes: the BK3D files and the manifest of an export call.
#include "api/engine_state.h"
#include "engine_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace brakmor::test {

struct Vertex {
    std::array<float, 3> p, n;
};

// The 36-byte header holds magic, version and vertex count at offsets 0, 4 and 8, then lo and hi
// as three floats each. Each 24-byte vertex follows: position, then normal.
struct Bk3dFile {
    char magic[4] = {};
    uint32_t version = 0, vertex_count = 0;
    std::array<float, 3> lo{}, hi{};
    std::vector<Vertex> vertices;
    size_t size = 0;
};

inline Bk3dFile read_bk3d(const std::string& path) {
    const std::string bytes = read_bytes(path);
    Bk3dFile f;
    f.size = bytes.size();
    // A file shorter than the header leaves every field but size at its default.
    if (bytes.size() < 36)
        return f;
    std::memcpy(f.magic, bytes.data(), 4);
    std::memcpy(&f.version, bytes.data() + 4, 4);
    std::memcpy(&f.vertex_count, bytes.data() + 8, 4);
    std::memcpy(f.lo.data(), bytes.data() + 12, 12);
    std::memcpy(f.hi.data(), bytes.data() + 24, 12);
    // Trailing bytes short of a full 24-byte vertex are dropped. Values are copied as raw bytes in
    // host order.
    f.vertices.resize((bytes.size() - 36) / 24);
    for (size_t i = 0; i < f.vertices.size(); ++i) {
        std::memcpy(f.vertices[i].p.data(), bytes.data() + 36 + 24 * i, 12);
        std::memcpy(f.vertices[i].n.data(), bytes.data() + 48 + 24 * i, 12);
    }
    return f;
}

inline void expect_well_formed(const Bk3dFile& f) {
    EXPECT_EQ(std::string(f.magic, 4), "BK3D");
    EXPECT_EQ(f.version, 1u);
    // The stored count must match the number of whole vertices that follow the header.
    EXPECT_EQ(f.vertex_count, (f.size - 36) / 24);
    // Every triangle turns counter-clockwise around its stored normal.
    for (size_t t = 0; t + 2 < f.vertices.size(); t += 3) {
        const auto& a = f.vertices[t].p;
        const auto& b = f.vertices[t + 1].p;
        const auto& c = f.vertices[t + 2].p;
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        // Only the first vertex's normal is compared against the edge cross product.
        const auto& n = f.vertices[t].n;
        EXPECT_GT(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 0.0f) << "triangle " << t / 3;
    }
}

inline void install_grid(Engine* e, VoxelGrid grid) {
    e->history.set_base(std::make_shared<const VoxelGrid>(std::move(grid)));
}

struct Export {
    bool ok;
    std::string manifest;
    std::string log;
};

// The manifest buffer holds 4096 bytes. The log collects everything written to stderr during the
// call.
inline Export export_meshes(Engine* e, const std::string& dir, const char* prefix, uint32_t max_dim) {
    char manifest[4096];
    testing::internal::CaptureStderr();
    const bool ok = engine_export_material_meshes(e, dir.c_str(), prefix, max_dim, manifest, sizeof manifest);
    const std::string log = testing::internal::GetCapturedStderr();
    // On failure the manifest field carries the engine's last error instead.
    return {ok, ok ? std::string(manifest) : last_error(e), log};
}

} // namespace brakmor::test
