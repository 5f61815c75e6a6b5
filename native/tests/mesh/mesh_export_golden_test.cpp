// Pins the exact bytes of general-path exports, so that a faster mesher or downsampler cannot change
// a single file, the manifest or the log lines, with one thread or with all of them.
#include "api/engine_state.h"
#include "engine_fixture.h"
#include "temp_dir.h"
#include "test_grids.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cinttypes>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace brakmor;
using namespace brakmor::test;

namespace {

// 64-bit FNV-1a: each byte is xored in, then the hash is multiplied by the prime; the unsigned
// char cast keeps bytes of 0x80 and above from being sign-extended before the xor.
uint64_t fnv64(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(uint64_t v) {
    // Sixteen zero-padded lowercase hex digits plus the terminator fit in 20 chars.
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

// A 6 x 8 matrix of six materials, twisted twice: empty corners, slanted faces, many material borders.
EnginePtr twisted_billet(uint32_t nx, uint32_t ny, uint32_t nz) {
    EnginePtr e(engine_new());
    std::vector<uint8_t> cells(6 * 8);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<uint8_t>(1 + (i * 7 + i / 6) % 6);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(engine_create_stack_matrix(e.get(), 40.0, 150.0, 6, 8, 3.0, cells.data(), nx, ny, nz));
    // The twist is a second history step after the stack; the state test undoes it to reach the
    // untwisted stack.
    EXPECT_TRUE(engine_apply_twist(e.get(), 2.0, nx, ny, nz));
    return e;
}

// The same matrix left untwisted: long flat faces at the cell borders, few large quads.
EnginePtr plain_billet(uint32_t nx, uint32_t ny, uint32_t nz) {
    EnginePtr e(engine_new());
    std::vector<uint8_t> cells(6 * 8);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<uint8_t>(1 + (i * 5 + i / 6) % 6);
    EXPECT_TRUE(engine_create_stack_matrix(e.get(), 40.0, 150.0, 6, 8, 1.5, cells.data(), nx, ny, nz));
    return e;
}

EnginePtr patterned_engine() {
    EnginePtr e(engine_new());
    // The grid is set as the history base directly rather than built by an engine create call.
    e->history.set_base(std::make_shared<const VoxelGrid>(patterned_grid(37, 29, 70, 37.0, 29.0, 70.0)));
    return e;
}

// The whole observable output of one export as text: the log with its times blanked, the manifest with
// the folder blanked, hashed, and the hash of every listed file by material id.
std::string export_fingerprint(Engine* e, const TempDir& dir, uint32_t max_dim) {
    const std::string folder = dir.path().string();
    char manifest[4096];
    // Capture stderr around the export so its log lines become part of the fingerprint.
    testing::internal::CaptureStderr();
    const bool ok = engine_export_material_meshes(e, folder.c_str(), "g", max_dim, manifest, sizeof manifest);
    const std::string log = testing::internal::GetCapturedStderr();
    if (!ok)
        return "failed: " + last_error(e);
    // The timings vary from run to run; "downsampleMs 0.4" becomes "downsampleMs _", as the golden
    // strings show.
    std::string out = std::regex_replace(log, std::regex("Ms [0-9]+\\.[0-9]"), "Ms _");
    const std::string text(manifest);
    // The manifest holds absolute paths inside a fresh temp folder; stripping "folder/" leaves
    // only file names, so the hash does not depend on the folder.
    out += "manifest " + hex(fnv64(std::regex_replace(text, std::regex(folder + "/"), "")));
    // Only ids whose file name appears in the manifest are hashed, in ascending id order, one line
    // each.
    for (int id = 1; id < 256; ++id) {
        char name[32];
        std::snprintf(name, sizeof name, "g_mat%03d.bk3d", id);
        if (text.find(name) != std::string::npos)
            out += std::string("\n") + std::to_string(id) + " " + hex(fnv64(read_bytes(dir.file(name))));
    }
    return out;
}

// The enumerator values index the engines array in the first test, so their order must match it.
enum class Source { twisted, plain, patterned };

struct GoldenCase {
    const char* name;
    Source source;
    uint32_t max_dim;
    const char* expected;
};

// Each expected string is the log with blanked times, the manifest hash, then one "id hash" line
// per material. Every logged grid has each dim at most maxDim, sources listing the same ids share
// one manifest hash, and the plain matrix logs 248 faces at both resolutions.
const GoldenCase golden_cases[] = {
    {"twisted, full resolution", Source::twisted, 300,
     "[Native] meshExportMat grid 18x38x90 maxDim 300 mats 6 downsampleMs _ exportMs _ totalMs _ faces 7520 "
     "verts 22560\n"
     "[Native] twistSection mesh middleZ widthMm=24.00 heightMm=24.00 ratio=1.000 filled=553\n"
     "manifest 99e06d05143f4fbb\n"
     "1 9f9bece389055485\n"
     "2 1a52fef7066d2389\n"
     "3 71e5ccb884b6a258\n"
     "4 5836d375a49c3fc8\n"
     "5 540a2bf9392cc0bc\n"
     "6 f9d0c53d60e595f4"},
    {"twisted, rows kept whole", Source::twisted, 32,
     "[Native] meshExportMat grid 18x19x30 maxDim 32 mats 6 downsampleMs _ exportMs _ totalMs _ faces 3202 "
     "verts 9606\n"
     "[Native] twistSection mesh middleZ widthMm=24.00 heightMm=24.00 ratio=1.000 filled=276\n"
     "manifest 99e06d05143f4fbb\n"
     "1 33b9d7afd82f962b\n"
     "2 761b493fe5bde6fd\n"
     "3 e52535f050e60b5b\n"
     "4 9593cedfac134781\n"
     "5 9dcb4a4661ef9768\n"
     "6 ec410c003e5e8fee"},
    {"twisted, every axis reduced", Source::twisted, 8,
     "[Native] meshExportMat grid 6x8x8 maxDim 8 mats 6 downsampleMs _ exportMs _ totalMs _ faces 454 verts "
     "1362\n"
     "[Native] twistSection mesh middleZ widthMm=24.00 heightMm=24.00 ratio=1.000 filled=38\n"
     "manifest 99e06d05143f4fbb\n"
     "1 5bf70a4f4713cd90\n"
     "2 b37f129db852ad82\n"
     "3 e2e7ae82a8b89448\n"
     "4 254f320d1a6765f4\n"
     "5 042e726e2425daa3\n"
     "6 2cdd25a0a4b0d7bf"},
    {"patterned, full resolution", Source::patterned, 300,
     "[Native] meshExportMat grid 37x29x70 maxDim 300 mats 8 downsampleMs _ exportMs _ totalMs _ faces "
     "117852 verts 353556\n"
     "[Native] twistSection mesh middleZ widthMm=37.00 heightMm=29.00 ratio=1.276 filled=954\n"
     "manifest 9a3132405b8e9b2d\n"
     "1 bf7c5b376bbd8583\n"
     "2 717a7ea62babfbce\n"
     "3 9d36cf01b1215bf0\n"
     "4 e3777c1ad6aa2616\n"
     "5 2e2ff62fe6d76505\n"
     "6 ea0252244df4f663\n"
     "7 d7940921776e3f2e\n"
     "8 cf4d8a0cc7c83075"},
    {"patterned, reduced", Source::patterned, 20,
     "[Native] meshExportMat grid 19x15x18 maxDim 20 mats 8 downsampleMs _ exportMs _ totalMs _ faces 9184 "
     "verts 27552\n"
     "[Native] twistSection mesh middleZ widthMm=37.00 heightMm=29.00 ratio=1.276 filled=253\n"
     "manifest 9a3132405b8e9b2d\n"
     "1 58e5f8c78b2e5e1c\n"
     "2 08fac8362cc0f0ac\n"
     "3 ab20744ccf454f4e\n"
     "4 bfe342c9967fef13\n"
     "5 afbae379f082a003\n"
     "6 5fe46b8065026d9e\n"
     "7 aab470d213c9f47c\n"
     "8 74fd66a2c354186b"},
    {"plain matrix, full resolution", Source::plain, 300,
     "[Native] meshExportMat grid 30x38x90 maxDim 300 mats 6 downsampleMs _ exportMs _ totalMs _ faces 248 "
     "verts 744\n"
     "[Native] twistSection mesh middleZ widthMm=40.00 heightMm=12.00 ratio=3.333 filled=1140\n"
     "manifest 99e06d05143f4fbb\n"
     "1 b10c477319c57808\n"
     "2 04a338f63ad712fc\n"
     "3 ff26f8a3dd46a550\n"
     "4 cfe905fed7b4f3df\n"
     "5 68ae2c493ceed25c\n"
     "6 49e6f61fc7dac477"},
    {"plain matrix, reduced", Source::plain, 32,
     "[Native] meshExportMat grid 30x19x30 maxDim 32 mats 6 downsampleMs _ exportMs _ totalMs _ faces 248 "
     "verts 744\n"
     "[Native] twistSection mesh middleZ widthMm=40.00 heightMm=12.00 ratio=3.333 filled=570\n"
     "manifest 99e06d05143f4fbb\n"
     "1 c28607f7750f683d\n"
     "2 f3b37ea589cdd835\n"
     "3 5ce215ad2f0e6ae9\n"
     "4 29ba63bc9405f29d\n"
     "5 4c69c39f8225855c\n"
     "6 9d2cd2f45979bf8c"},
};

} // namespace

TEST(MeshExportGolden, BytesMatchWithOneThreadAndWithAll) {
    EnginePtr twisted = twisted_billet(30, 38, 90);
    EnginePtr plain = plain_billet(30, 38, 90);
    EnginePtr patterned = patterned_engine();
    // Ordered twisted, plain, patterned to match Source.
    Engine* const engines[] = {twisted.get(), plain.get(), patterned.get()};
    // hardware_concurrency may return 0; at least 2 keeps the second pass distinct from the
    // single-thread one.
    const int all = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    // Engines are reused across both passes and all cases, so whatever an engine keeps between
    // exports is exercised too.
    for (const int threads : {1, all}) {
        // The limit holds for one pass over all cases and is lifted when the loop body ends,
        // before the next thread count applies.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        for (const GoldenCase& c : golden_cases) {
            // A fresh folder per case keeps an earlier case's files out of this one's folder.
            TempDir dir;
            EXPECT_EQ(export_fingerprint(engines[static_cast<int>(c.source)], dir, c.max_dim), c.expected)
                << c.name << ", " << threads << " threads";
        }
    }
}

// An engine keeps the mesher's memory from one export to the next: going from a twisted state to its
// stack and back must write what new engines write for each.
TEST(MeshExportGolden, AnEngineExportsEachStateAsANewEngineWould) {
    EnginePtr e = twisted_billet(30, 38, 90);
    for (const uint32_t max_dim : {300u, 8u}) {
        TempDir twisted_dir, stack_dir, again_dir;
        // Twisted, back to the stack by undo, then forward by redo: the third export must repeat
        // the first byte for byte.
        const std::string twisted = export_fingerprint(e.get(), twisted_dir, max_dim);
        ASSERT_TRUE(engine_undo(e.get()));
        const std::string stack = export_fingerprint(e.get(), stack_dir, max_dim);
        ASSERT_TRUE(engine_redo(e.get()));
        EXPECT_EQ(export_fingerprint(e.get(), again_dir, max_dim), twisted) << max_dim;
        TempDir fresh_twisted, fresh_stack;
        // The temporary engine lives until the end of the full expression, so it outlives the
        // export call.
        EXPECT_EQ(export_fingerprint(twisted_billet(30, 38, 90).get(), fresh_twisted, max_dim), twisted)
            << max_dim;
        // Built the same way and undone once, so it reaches the stack state that e reached by its
        // undo.
        EnginePtr stack_engine = twisted_billet(30, 38, 90);
        ASSERT_TRUE(engine_undo(stack_engine.get()));
        EXPECT_EQ(export_fingerprint(stack_engine.get(), fresh_stack, max_dim), stack) << max_dim;
    }
}
