/*
 * Checks the PNG preview. Each test installs a grid as the engine's base, renders it with
 * engine_render_preview_png into a folder of its own, and reads the file back through libpng's
 * simplified API as RGBA. The cases pin the image at two pixels per voxel on each side, the colour
 * of each material id, and that the middle z slice is drawn with the highest y row on top. They
 * also pin the error text and metrics on failure, and that a failed encode leaves an existing file
 * alone.
 */
#include "api/engine_state.h"
#include "engine_fixture.h"
#include "preview/preview_png.h"
#include "temp_dir.h"
#include "test_grids.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>

using namespace brakmor;
using namespace brakmor::test;

namespace {

struct Png {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels are row-major at four bytes each; widening y to size_t keeps y * width from wrapping
    // in 32 bits on large images.
    std::array<uint8_t, 4> at(uint32_t x, uint32_t y) const {
        const uint8_t* p = rgba.data() + (size_t{y} * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

Png read_png(const std::filesystem::path& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    // The file must carry alpha itself: asking for RGBA below only fixes the buffer layout, so
    // without this check an opaque file would pass too.
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, PNG_FORMAT_FLAG_ALPHA);
    image.format = PNG_FORMAT_RGBA;
    Png out{image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
    EXPECT_NE(png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr), 0) << image.message;
    return out;
}

class PreviewTest : public testing::Test {
  protected:
    void SetUp() override {
        // Naming the folder after the test keeps the files of different tests apart; TearDown
        // removes it with everything in it.
        dir_ =
            std::filesystem::temp_directory_path() /
            ("brakmor_preview_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    // Puts grid in as the engine's only step.
    void install(VoxelGrid grid) {
        engine_->history.set_base(std::make_shared<const VoxelGrid>(std::move(grid)));
    }

    std::filesystem::path dir_;
    // A new engine per test, so no grid, error or metric carries over between tests.
    EnginePtr engine_{engine_new()};
};

} // namespace

TEST_F(PreviewTest, OneVoxelGivesTwoByTwoPixels) {
    install(filled_grid(1, 1, 1, 1, 1, 1, 4));
    ASSERT_TRUE(engine_render_preview_png(engine_.get(), path("one.png").c_str()))
        << last_error(engine_.get());
    const Png png = read_png(path("one.png"));
    ASSERT_EQ(png.width, 2u);
    ASSERT_EQ(png.height, 2u);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            EXPECT_EQ(png.at(x, y), (std::array<uint8_t, 4>{176, 138, 60, 255}));
}

TEST_F(PreviewTest, MiddleSliceWithHighestRowOnTop) {
    // The drawn slice is z = nz / 2, which is 1, 1 and 2 here. Voxel (x, y) becomes pixel columns
    // 2x and 2x+1 and, counted from the top, pixel rows 2(ny-1-y) and the one after, so y = 0
    // lands on rows 2 and 3.
    for (uint32_t nz : {2u, 3u, 4u}) {
        VoxelGrid g(3, 2, nz, 3, 2, 1);
        g.at(0, 0, nz / 2) = 1; // bottom-left
        g.at(2, 1, nz / 2) = 9; // top-right, an id without a colour of its own
        g.at(1, 0, nz / 2) = 6;
        // Always true for these depths; the grey expected at the top-middle pixels shows that this
        // id 3 in slice 0 is not drawn.
        if (nz / 2 > 0)
            g.at(1, 1, 0) = 3; // another slice: not drawn
        install(std::move(g));
        // The upper-case extension is accepted.
        ASSERT_TRUE(engine_render_preview_png(engine_.get(), path("mid.PNG").c_str()));
        const Png png = read_png(path("mid.PNG"));
        ASSERT_EQ(png.width, 6u);
        ASSERT_EQ(png.height, 4u);
        const std::array<uint8_t, 4> grey{58, 58, 58, 255}, light{236, 236, 236, 255},
            mid{128, 128, 128, 255};
        for (uint32_t dy = 0; dy < 2; ++dy)
            for (uint32_t dx = 0; dx < 2; ++dx) {
                EXPECT_EQ(png.at(dx, 2 + dy), light) << nz;
                EXPECT_EQ(png.at(2 + dx, 2 + dy), mid) << nz;
                // Id 9 and the empty top-middle voxel both come out in the grey used for id 0.
                EXPECT_EQ(png.at(4 + dx, dy), grey) << nz;
                EXPECT_EQ(png.at(2 + dx, dy), grey) << nz;
            }
    }
}

TEST_F(PreviewTest, LargeImageIsDrawnWhole) {
    // 1024 x 640 pixels, 2.5 MiB: an image far larger than the small cases above.
    constexpr uint32_t nx = 512, ny = 320;
    // Voxels here are 40/512 by 9.6/320 mm, not square, yet each is still two by two pixels: the
    // image size follows voxel counts, not millimetres.
    VoxelGrid g(nx, ny, 1, 40, 9.6, 1);
    for (uint32_t y = 0; y < ny; ++y)
        for (uint32_t x = 0; x < nx; ++x)
            g.at(x, y, 0) = static_cast<uint8_t>((x + 3 * y) % 8);
    install(std::move(g));
    ASSERT_TRUE(engine_render_preview_png(engine_.get(), path("large.png").c_str()))
        << last_error(engine_.get());
    const Png png = read_png(path("large.png"));
    ASSERT_EQ(png.width, 2 * nx);
    ASSERT_EQ(png.height, 2 * ny);
    // Mismatches are counted, not asserted one by one, so a wrong image gives one failure instead
    // of up to 655,360.
    size_t wrong = 0;
    for (uint32_t py = 0; py < png.height; ++py)
        for (uint32_t px = 0; px < png.width; ++px) {
            // Inverse of the drawing: pixel row 0 maps to y = 319 and pixel row 639 to y = 0.
            const uint32_t x = px / 2, y = ny - 1 - py / 2;
            // Expected colours come from preview_colour itself, so this case checks placement and
            // completeness while PreviewPalette pins the colours.
            const auto rgb = preview_colour(static_cast<uint8_t>((x + 3 * y) % 8));
            if (png.at(px, py) != std::array<uint8_t, 4>{rgb[0], rgb[1], rgb[2], 255})
                ++wrong;
        }
    EXPECT_EQ(wrong, 0u);
}

TEST(PreviewPalette, ColoursByMaterial) {
    const std::array<uint8_t, 3> grey{58, 58, 58};
    EXPECT_EQ(preview_colour(0), grey);
    EXPECT_EQ(preview_colour(2), grey);
    EXPECT_EQ(preview_colour(7), grey);
    // Ids 0, 2, 7 and 255 share one grey, so an id without its own entry looks like an empty
    // voxel.
    EXPECT_EQ(preview_colour(255), grey);
    EXPECT_EQ(preview_colour(1), (std::array<uint8_t, 3>{236, 236, 236}));
    EXPECT_EQ(preview_colour(3), (std::array<uint8_t, 3>{179, 179, 179}));
    EXPECT_EQ(preview_colour(5), (std::array<uint8_t, 3>{184, 115, 51}));
}

TEST_F(PreviewTest, FailuresAndMetrics) {
    EXPECT_FALSE(engine_render_preview_png(engine_.get(), path("a.png").c_str()));
    EXPECT_EQ(last_error(engine_.get()), "no hay grid para renderizar");
    EXPECT_FALSE(engine_render_preview_png(engine_.get(), nullptr));
    EXPECT_EQ(last_error(engine_.get()), "path de salida inválido");
    // A name the engine cannot take as a path gives the same error as no name at all.
    EXPECT_FALSE(engine_render_preview_png(engine_.get(), "\xff\xfe.png"));
    EXPECT_EQ(last_error(engine_.get()), "path de salida inválido");

    ASSERT_TRUE(create_matrix(engine_.get(), 4, 3, 5));
    // Seeding preview_ms with -1 lets the check below show that a failed save never writes the
    // metric.
    engine_->last_metrics.preview_ms = -1.0;
    const OpMetrics before = metrics(engine_.get());
    // A wrong extension and a missing folder both fail with the fixed prefix followed by a
    // non-empty detail.
    for (const char* name : {"a.jpg", "a.bmp", "noext", "missing/dir/a.png"}) {
        EXPECT_FALSE(engine_render_preview_png(engine_.get(), path(name).c_str())) << name;
        const std::string err = last_error(engine_.get());
        EXPECT_EQ(err.rfind("no se pudo guardar PNG: ", 0), 0u) << name;
        EXPECT_GT(err.size(), std::strlen("no se pudo guardar PNG: ")) << name;
    }
    EXPECT_EQ(metrics(engine_.get()).preview_ms, -1.0);

    // An .apng name is accepted, unlike .jpg, .bmp or none.
    ASSERT_TRUE(engine_render_preview_png(engine_.get(), path("ok.apng").c_str()));
    OpMetrics after = metrics(engine_.get());
    EXPECT_GE(after.preview_ms, 0.0);
    // With preview_ms put back, the whole struct must match byte for byte: a render changes no
    // other metric.
    after.preview_ms = before.preview_ms;
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    // A grid with zero columns gives its own error, distinct from having no grid.
    install(VoxelGrid(0, 3, 3, 1, 1, 1));
    EXPECT_FALSE(engine_render_preview_png(engine_.get(), path("z.png").c_str()));
    EXPECT_EQ(last_error(engine_.get()), "grid vacío");
}

// An image the encoder refuses (it has no pixels) leaves the file as it was: the file is touched only
// once the image is encoded.
TEST_F(PreviewTest, AFailedEncodeKeepsThePreviousImage) {
    const std::string file = path("kept.png");
    write_bytes(file, "previous image");
    EXPECT_THROW(write_preview_png(PreviewImage{}, file), EngineError);
    EXPECT_EQ(read_bytes(file), "previous image");
}
