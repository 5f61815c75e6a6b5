#pragma once

#include "core/engine_error.h"
#include "core/voxel_grid.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brakmor {

// RGB of a material in the preview; ids above 6 share the empty grey.
std::array<uint8_t, 3> preview_colour(uint8_t material_id);

// The middle Z slice, highest Y at the top, each voxel a 2 x 2 block of RGBA pixels.
struct PreviewImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};
// Throws EngineError with the reason when the image would be too large to build.
PreviewImage render_preview(const VoxelGrid& grid);

// Writes the image as a PNG when the path's extension is png or apng (any letter case); throws
// EngineError with the reason otherwise.
void write_preview_png(const PreviewImage& image, const std::string& path);

} // namespace brakmor
