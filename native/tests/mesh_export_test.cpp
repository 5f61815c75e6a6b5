/*
 * Exercises per-material mesh export end to end: grids are installed directly as an engine's
 * history base, exported through engine_export_material_meshes with stderr captured, and the
 * written BK3D files are parsed back into header fields and 24-byte vertices to check counts,
 * bounds, normals, winding and manifest text. Further tests cover prefix rewriting, crop and
 * downsampled dims, identical bytes across thread counts, write and folder failures with their
 * messages, and how the manifest buffer is filled or truncated.
 */
#include "api/engine_state.h"
#include "engine_fixture.h"
#include "mesh/bk3d_writer.h"
#include "mesh/mesh_export.h"
#include "temp_dir.h"
#include "test_grids.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <array>
#include <cstring>
#include <filesystem>

using namespace brakmor;
using namespace brakmor::test;

namespace {

// One vertex as stored: position then normal, three floats each, 24 bytes.
struct Vertex {
    std::array<float, 3> p, n;
};

// Parsed form of a BK3D file; size is the byte length, kept apart from vertex_count so the header
// can be checked against it.
struct Bk3dFile {
    char magic[4] = {};
    uint32_t version = 0, vertex_count = 0;
    std::array<float, 3> lo{}, hi{};
    std::vector<Vertex> vertices;
    size_t size = 0;
};

// Layout read here: 4-byte magic, uint32 version at 4, uint32 vertex count at 8, min corner at 12,
// max corner at 24, then 24-byte vertices from 36. Values are copied in the machine's byte order.
Bk3dFile read_bk3d(const std::string& path) {
    const std::string bytes = read_bytes(path);
    Bk3dFile f;
    f.size = bytes.size();
    // A file shorter than the header returns only its size, with magic and counts left zero, so
    // expect_well_formed fails instead of reading past the end.
    if (bytes.size() < 36)
        return f;
    std::memcpy(f.magic, bytes.data(), 4);
    std::memcpy(&f.version, bytes.data() + 4, 4);
    std::memcpy(&f.vertex_count, bytes.data() + 8, 4);
    std::memcpy(f.lo.data(), bytes.data() + 12, 12);
    std::memcpy(f.hi.data(), bytes.data() + 24, 12);
    // The vertex list comes from the file size, not the header: 900 bytes give (900 - 36) / 24 =
    // 36; leftover bytes short of a whole vertex are dropped.
    f.vertices.resize((bytes.size() - 36) / 24);
    for (size_t i = 0; i < f.vertices.size(); ++i) {
        std::memcpy(f.vertices[i].p.data(), bytes.data() + 36 + 24 * i, 12);
        std::memcpy(f.vertices[i].n.data(), bytes.data() + 48 + 24 * i, 12);
    }
    return f;
}

void expect_well_formed(const Bk3dFile& f) {
    EXPECT_EQ(std::string(f.magic, 4), "BK3D");
    EXPECT_EQ(f.version, 1u);
    // The header's count must match the vertex bytes actually present.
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
        const auto& n = f.vertices[t].n;
        // (b - a) x (c - a) must point along the first vertex's normal: a = (0,0,0), b = (1,0,0),
        // c = (0,1,0) give (0,0,1), whose dot with a +Z normal is 1 > 0.
        EXPECT_GT(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 0.0f) << "triangle " << t / 3;
    }
}

// A new engine has no grid, and export then fails with the no-grid error, as the failure test
// shows.
void install_grid(Engine* e, VoxelGrid grid) {
    e->history.set_base(std::make_shared<const VoxelGrid>(std::move(grid)));
}

struct Export {
    bool ok;
    std::string manifest;
    std::string log;
};

// Runs one export with stderr captured; on failure the manifest field carries last_error, so a
// failing ASSERT prints the reason.
Export export_meshes(Engine* e, const std::string& dir, const char* prefix, uint32_t max_dim) {
    char manifest[4096];
    testing::internal::CaptureStderr();
    const bool ok = engine_export_material_meshes(e, dir.c_str(), prefix, max_dim, manifest, sizeof manifest);
    const std::string log = testing::internal::GetCapturedStderr();
    return {ok, ok ? std::string(manifest) : last_error(e), log};
}

} // namespace

TEST(MeshExport, SingleVoxelGivesSixOrderedQuads) {
    TempDir dir;
    EnginePtr e(engine_new());
    // One 2 x 3 x 4 cell of material 5 centred on the origin, hence bounds of ±1, ±1.5, ±2.
    install_grid(e.get(), filled_grid(1, 1, 1, 2.0, 3.0, 4.0, 5));
    const Export out = export_meshes(e.get(), dir.path().string(), "one", 300);
    ASSERT_TRUE(out.ok) << out.manifest;
    const std::string path = dir.file("one_mat005.bk3d");
    EXPECT_EQ(out.manifest, "[{\"material_id\":5,\"obj_path\":\"" + path + "\"}]");
    EXPECT_NE(out.log.find("[Native] meshExportMat grid 1x1x1 maxDim 300 mats 1 downsampleMs "),
              std::string::npos);
    // 6 quads x 2 triangles = 12 faces, x 3 = 36 vertices.
    EXPECT_NE(out.log.find(" faces 12 verts 36\n"), std::string::npos);

    const Bk3dFile f = read_bk3d(path);
    expect_well_formed(f);
    ASSERT_EQ(f.vertex_count, 36u);
    EXPECT_EQ(f.lo, (std::array<float, 3>{-1.0f, -1.5f, -2.0f}));
    EXPECT_EQ(f.hi, (std::array<float, 3>{1.0f, 1.5f, 2.0f}));
    const std::array<float, 3> normals[6] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                             {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    for (int q = 0; q < 6; ++q)
        for (int v = 0; v < 6; ++v)
            EXPECT_EQ(f.vertices[q * 6 + v].n, normals[q]) << "quad " << q;
    // The -X quad lies on plane 0, the +X quad on plane 1.
    EXPECT_EQ(f.vertices[0].p[0], -1.0f);
    EXPECT_EQ(f.vertices[6].p[0], 1.0f);
}

TEST(MeshExport, GreedyMergeAndMaterialBoundaries) {
    TempDir dir;
    EnginePtr e(engine_new());
    // A 4 x 1 x 1 row of one material merges into one quad per side; two neighbours of different
    // materials share no face.
    VoxelGrid g(6, 1, 1, 6.0, 1.0, 1.0);
    for (uint32_t x = 0; x < 4; ++x)
        g.at(x, 0, 0) = 1;
    g.at(4, 0, 0) = 2;
    install_grid(e.get(), std::move(g));
    ASSERT_TRUE(export_meshes(e.get(), dir.path().string(), "row", 64).ok);
    const Bk3dFile row = read_bk3d(dir.file("row_mat001.bk3d"));
    expect_well_formed(row);
    EXPECT_EQ(row.vertex_count, 5u * 6); // the +X end touches material 2
    const Bk3dFile single = read_bk3d(dir.file("row_mat002.bk3d"));
    expect_well_formed(single);
    // Material 2 likewise loses its -X face to material 1, keeping five quads.
    EXPECT_EQ(single.vertex_count, 5u * 6);
}

TEST(MeshExport, ManifestOrderEnclosedMaterialAndNames) {
    TempDir dir;
    EnginePtr e(engine_new());
    // Material 12 fills a 3 x 3 x 3 block whose centre is material 3; material 1 stands apart.
    VoxelGrid g(6, 3, 3, 6.0, 3.0, 3.0);
    for (uint32_t z = 0; z < 3; ++z)
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                g.at(x, y, z) = 12;
    g.at(1, 1, 1) = 3;
    g.at(5, 0, 0) = 1;
    install_grid(e.get(), std::move(g));
    const std::string folder = dir.file("nested/meshes");
    const Export out = export_meshes(e.get(), folder, "a b/\xc3\xa9-1", 8);
    ASSERT_TRUE(out.ok) << out.manifest;
    // This prefix is written as a_b__-1 in the file names.
    const std::string base = folder + "/a_b__-1_mat";
    EXPECT_EQ(out.manifest, "[{\"material_id\":1,\"obj_path\":\"" + base +
                                "001.bk3d\"},{\"material_id\":3,\"obj_path\":\"" + base +
                                "003.bk3d\"},{\"material_id\":12,\"obj_path\":\"" + base + "012.bk3d\"}]");
    const Bk3dFile enclosed = read_bk3d(base + "003.bk3d");
    expect_well_formed(enclosed);
    // The enclosed material still gets a header-only file: 36 bytes, no vertices, zeroed bounds.
    EXPECT_EQ(enclosed.vertex_count, 0u);
    EXPECT_EQ(enclosed.size, 36u);
    EXPECT_EQ(enclosed.lo, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(enclosed.hi, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(read_bk3d(base + "012.bk3d").vertex_count, 6u * 6);

    // An empty prefix falls back to brakmor_preview.
    ASSERT_TRUE(export_meshes(e.get(), folder, "", 8).ok);
    EXPECT_TRUE(std::filesystem::exists(folder + "/brakmor_preview_mat001.bk3d"));
}

// Rows long enough to be read 32 bytes at a time, with ids on both sides of 16 and in the last bytes of
// a row: every material of every slice is listed, whether or not it touches empty space.
TEST(MeshExport, ManifestListsEveryMaterialOfWideRows) {
    struct Voxel {
        uint32_t x, y, z;
        uint8_t id;
    };
    const Voxel voxels[] = {{0, 0, 0, 8},    {33, 1, 0, 15}, {5, 0, 1, 16},
                            {39, 1, 1, 255}, {39, 0, 2, 7},  {20, 1, 2, 128}};
    VoxelGrid g(40, 2, 3, 40.0, 2.0, 3.0);
    for (uint32_t z = 0; z < 3; ++z)
        for (uint32_t x = 0; x < 40; ++x)
            g.at(x, 1, z) = 4; // the upper row is filled, so some ids are enclosed along it
    // Written after the fill, so the ids placed at y = 1 replace material 4 there.
    for (const Voxel& v : voxels)
        g.at(v.x, v.y, v.z) = v.id;
    TempDir dir;
    EnginePtr e(engine_new());
    install_grid(e.get(), std::move(g));
    const Export out = export_meshes(e.get(), dir.path().string(), "w", 64);
    ASSERT_TRUE(out.ok) << out.manifest;
    std::string ids;
    for (size_t at = out.manifest.find("\"material_id\":"); at != std::string::npos;
         at = out.manifest.find("\"material_id\":", at + 1))
        ids += out.manifest.substr(at + 14, out.manifest.find(',', at) - at - 14) + " ";
    // Seven ids in ascending order, material 4 listed once.
    EXPECT_EQ(ids, "4 7 8 15 16 128 255 ");
}

TEST(MeshExport, SeedLayerBoxesThenGeneralPathAfterAnOperation) {
    TempDir dir;
    EnginePtr e(engine_new());
    const double t[5] = {1.0, 2.0, 1.0, 1.5, 0.5};
    const uint8_t m[5] = {1, 2, 1, 1, 2};
    ASSERT_TRUE(engine_create_stack_layers(e.get(), 20.0, 40.0, 5, t, m, 8, 24, 10));
    // Asking for max_dim 2 still logs maxDim 8.
    const Export fast = export_meshes(e.get(), dir.path().string(), "seed", 2);
    ASSERT_TRUE(fast.ok) << fast.manifest;
    EXPECT_NE(fast.log.find("[Native] meshExportMat grid 8x24x10 maxDim 8 mats 2 downsampleMs 0.0 exportMs "),
              std::string::npos);
    // Material 1 has two boxes (layer 1; layers 3 and 4) and material 2 two (layers 2 and 5): 4 x
    // 12 = 48 faces.
    EXPECT_NE(fast.log.find(" faces 48 verts 144 fastPath seed-layers\n"), std::string::npos);

    const Bk3dFile one = read_bk3d(dir.file("seed_mat001.bk3d"));
    expect_well_formed(one);
    ASSERT_EQ(one.vertex_count, 72u); // the first layer, and layers 3 and 4 together
    // Stack height 6: layer 1 spans [-3, -2], layers 3-4 span [0, 2.5].
    auto box_y = [&](size_t box) {
        float lo = 1e9f, hi = -1e9f;
        for (size_t v = box * 36; v < box * 36 + 36; ++v) {
            lo = std::min(lo, one.vertices[v].p[1]);
            hi = std::max(hi, one.vertices[v].p[1]);
        }
        return std::array<float, 2>{lo, hi};
    };
    EXPECT_EQ(box_y(0), (std::array<float, 2>{-3.0f, -2.0f}));
    EXPECT_EQ(box_y(1), (std::array<float, 2>{0.0f, 2.5f}));
    EXPECT_EQ(one.lo, (std::array<float, 3>{-10.0f, -3.0f, -20.0f}));
    EXPECT_EQ(one.hi, (std::array<float, 3>{10.0f, 2.5f, 20.0f}));
    // First quad of a box is +X: (A, y0, Z0), (A, y1, Z0), (A, y1, Z1).
    EXPECT_EQ(one.vertices[0].p, (std::array<float, 3>{10.0f, -3.0f, -20.0f}));
    EXPECT_EQ(one.vertices[1].p, (std::array<float, 3>{10.0f, -2.0f, -20.0f}));
    EXPECT_EQ(one.vertices[0].n, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    expect_well_formed(read_bk3d(dir.file("seed_mat002.bk3d")));

    // A twist by 0.0 then undo returns to the stack state, yet the next export no longer takes the
    // fast path.
    ASSERT_TRUE(engine_apply_twist(e.get(), 0.0, 8, 24, 10));
    ASSERT_TRUE(engine_undo(e.get()));
    const Export general = export_meshes(e.get(), dir.path().string(), "seed", 2);
    ASSERT_TRUE(general.ok);
    EXPECT_EQ(general.log.find("fastPath"), std::string::npos);
    EXPECT_NE(general.log.find("[Native] twistSection mesh"), std::string::npos);
}

TEST(MeshExport, CropAndDownsampleDims) {
    TempDir dir;
    EnginePtr e(engine_new());
    VoxelGrid g(104, 44, 303, 104.0, 44.0, 303.0);
    // Fills 100 consecutive x cells from x = 3, so the block spans x 3..102, y 1..40, z 2..301.
    for (uint32_t z = 2; z < 302; ++z)
        for (uint32_t y = 1; y < 41; ++y)
            std::memset(g.data() + g.index(3, y, z), 2, 100);
    install_grid(e.get(), std::move(g));
    const Export small = export_meshes(e.get(), dir.path().string(), "crop", 64);
    ASSERT_TRUE(small.ok);
    // The 100 x 40 x 300 crop, downsampled so no dim exceeds 64, is logged as 50 x 40 x 60.
    EXPECT_NE(small.log.find("grid 50x40x60 maxDim 64 mats 1"), std::string::npos) << small.log;
    const Bk3dFile box = read_bk3d(dir.file("crop_mat002.bk3d"));
    EXPECT_EQ(box.vertex_count, 36u);
    // Bounds keep the full block's size: half of 100, 40 and 300.
    EXPECT_EQ(box.lo, (std::array<float, 3>{-50.0f, -20.0f, -150.0f}));

    const Export full = export_meshes(e.get(), dir.path().string(), "crop", 300);
    EXPECT_NE(full.log.find("grid 100x40x300 maxDim 300"), std::string::npos) << full.log;
    // A max_dim of 0 is logged as maxDim 8.
    const Export eight = export_meshes(e.get(), dir.path().string(), "crop", 0);
    EXPECT_NE(eight.log.find("maxDim 8"), std::string::npos);
}

TEST(MeshExport, SameBytesWithOneThreadOrMany) {
    TempDir dir;
    EnginePtr e(engine_new());
    install_grid(e.get(), patterned_grid(37, 29, 70, 37.0, 29.0, 70.0));
    ASSERT_TRUE(export_meshes(e.get(), dir.file("many"), "p", 300).ok);
    {
        // Only this export is limited to one thread; the first ran with the default.
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        ASSERT_TRUE(export_meshes(e.get(), dir.file("one"), "p", 300).ok);
    }
    for (int id = 1; id <= 8; ++id) {
        char name[32];
        std::snprintf(name, sizeof name, "p_mat%03d.bk3d", id);
        const std::string a = read_bytes(dir.file("many/") + name);
        // Each file is larger than the 36-byte header, so all eight materials carry geometry.
        EXPECT_GT(a.size(), 36u) << name;
        EXPECT_EQ(a, read_bytes(dir.file("one/") + name)) << name;
        expect_well_formed(read_bk3d(dir.file("one/") + name));
    }
}

TEST(MeshExport, WriteFailureNamesTheStep) {
    // On Linux, /dev/full opens normally and fails every write with "No space left on device";
    // systems without it skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Bk3dWriter writer("/dev/full", 1, 64);
    const Point3 p{0, 0, 0}, q{1, 0, 0}, r{1, 1, 0}, t{0, 1, 0};
    try {
        writer.write_quad(p, q, r, t, false);
        ADD_FAILURE() << "no failure";
    } catch (const EngineError& failure) {
        EXPECT_STREQ(failure.what(), "error escribiendo quad BK3D: No space left on device");
    }
}

TEST(MeshExport, FailuresAndManifestBuffer) {
    TempDir dir;
    EnginePtr e(engine_new());
    char buf[64];
    const std::string folder = dir.path().string();
    // Argument checks run before the grid check: this new engine has no grid, yet a null folder
    // reports the path error.
    EXPECT_FALSE(engine_export_material_meshes(e.get(), nullptr, "p", 64, buf, 64));
    EXPECT_EQ(last_error(e.get()), "path directorio de mallas inválido");
    // The prefix holding the single byte 0xff is rejected with its own message, still ahead of the
    // grid check.
    EXPECT_FALSE(engine_export_material_meshes(e.get(), folder.c_str(), "\xff", 64, buf, 64));
    EXPECT_EQ(last_error(e.get()), "prefijo de mallas inválido");
    EXPECT_FALSE(engine_export_material_meshes(e.get(), folder.c_str(), "p", 64, buf, 64));
    EXPECT_EQ(last_error(e.get()), "no hay grid para exportar mallas por material");

    // From here on a 2 x 2 x 2 grid of material 4, so exports reach the file system.
    install_grid(e.get(), filled_grid(2, 2, 2, 1.0, 1.0, 1.0, 4));
    const std::string file = dir.file("plain");
    write_bytes(file, "x");
    // The folder path names a regular file, so creating the folder fails; the message is a fixed
    // text and the path, then ": " and the system's reason, checked as a prefix.
    EXPECT_FALSE(engine_export_material_meshes(e.get(), file.c_str(), "p", 64, buf, 64));
    EXPECT_EQ(last_error(e.get()).rfind("no se pudo crear directorio de preview " + file + ": ", 0), 0u)
        << last_error(e.get());
    // The system's text comes after what the engine was doing.
    const std::string blocked = dir.file("blocked_mat004.bk3d");
    // A directory where material 4's file should go makes opening that file fail with "Is a
    // directory".
    std::filesystem::create_directory(blocked);
    EXPECT_FALSE(engine_export_material_meshes(e.get(), folder.c_str(), "blocked", 64, buf, 64));
    EXPECT_EQ(last_error(e.get()), "no se pudo crear BK3D material 4 en " + blocked + ": Is a directory");

    // Captures stderr until it is read back after the last export, keeping these exports' log
    // lines out of the test output.
    testing::internal::CaptureStderr();
    // A null buffer fails only after writing: the mesh file already exists when the manifest
    // cannot be copied.
    EXPECT_FALSE(engine_export_material_meshes(e.get(), folder.c_str(), "nobuf", 64, nullptr, 64));
    EXPECT_EQ(last_error(e.get()), "buffer insuficiente para manifiesto de mallas");
    EXPECT_TRUE(std::filesystem::exists(dir.file("nobuf_mat004.bk3d")));
    buf[0] = 'x';
    // A one-byte buffer gets only the terminator and the call still succeeds; buf[0] was set to
    // 'x' to show it was overwritten.
    EXPECT_TRUE(engine_export_material_meshes(e.get(), folder.c_str(), "p", 64, buf, 1));
    EXPECT_EQ(buf[0], '\0');
    // Eleven bytes hold ten manifest characters and the terminator; truncation is not a failure.
    EXPECT_TRUE(engine_export_material_meshes(e.get(), folder.c_str(), "p", 64, buf, 11));
    EXPECT_STREQ(buf, "[{\"materia");

    // A 3 x 3 x 3 grid with no cells set has no materials, so the manifest is "[]".
    install_grid(e.get(), VoxelGrid(3, 3, 3, 1.0, 1.0, 1.0));
    EXPECT_TRUE(engine_export_material_meshes(e.get(), folder.c_str(), "p", 64, buf, 64));
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(buf, "[]");
}

TEST(MeshExport, ManifestEscaping) {
    const std::string text = write_manifest({{7, std::string("a\"b\\c\b\t\n\f\r\x01\x1f\xc3\xa9", 14)}});
    EXPECT_EQ(text,
              "[{\"material_id\":7,\"obj_path\":\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f\xc3\xa9\"}]");
    EXPECT_EQ(write_manifest({}), "[]");
}
