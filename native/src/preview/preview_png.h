#pragma once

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
// False with a reason when the image would be too large to build.
bool render_preview(const VoxelGrid& grid, PreviewImage& out, std::string& reason);

// Writes the image as a PNG when the path's extension is png or apng (any letter case).
bool write_preview_png(const PreviewImage& image, const std::string& path, std::string& reason);

} // namespace brakmor
