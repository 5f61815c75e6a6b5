/*
 * Checks that when a quad write is refused by the system while a FullDisk limit of 16 is held,
 * Bk3dWriter throws EngineError whose text names the quad step before the system's reason.
 */
#include "mesh/bk3d_writer.h"
#include "full_disk.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace brakmor;

TEST(MeshExport, WriteFailureNamesTheStep) {
    test::TempDir dir;
    const FullDisk limit(16);
    Bk3dWriter writer(dir.file("full.bk3d"), 1, 64);
    const Point3 p{0, 0, 0}, q{1, 0, 0}, r{1, 1, 0}, t{0, 1, 0};
    try {
        writer.write_quad(p, q, r, t, false);
        ADD_FAILURE() << "no failure";
    } catch (const EngineError& failure) {
        EXPECT_STREQ(failure.what(), "error escribiendo quad BK3D: File too large");
    }
}
