#include "mesh/bk3d_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace brakmor;

TEST(MeshExport, WriteFailureNamesTheStep) {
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
