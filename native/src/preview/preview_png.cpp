/*
 * Renders the middle Z slice of a voxel grid as an RGBA image at twice the grid's size, with one
 * fixed colour per material, and writes such an image as a PNG file. render_preview builds the
 * pixels. write_preview_png accepts the path only by its extension, encodes the whole image in
 * memory with libpng's simplified API, then passes the bytes to a StagedFile. It calls open,
 * write, close and commit in that order, and each step's error message gets its own prefix.
 */
#include "preview/preview_png.h"

#include "io/file_io.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace brakmor {

namespace {

// libpng's own default limit on each side of an image.
constexpr uint32_t max_image_side = 1000000;

// Returns the text after the last dot, but only when that dot comes after the last slash or
// backslash, in ASCII lower case. "a.d/f" gives "", "x.PNG" gives "png", and "x." gives "", which
// write_preview_png refuses as having no extension.
std::string lower_extension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
    });
    return ext;
}

} // namespace

std::array<uint8_t, 3> preview_colour(uint8_t id) {
    static constexpr std::array<std::array<uint8_t, 3>, 7> palette{{{58, 58, 58},
                                                                    {236, 236, 236},
                                                                    {58, 58, 58},
                                                                    {179, 179, 179},
                                                                    {176, 138, 60},
                                                                    {184, 115, 51},
                                                                    {128, 128, 128}}};
    // Ids 0 and 2 share the dark grey, and any id of 7 or more takes palette[0].
    return id < palette.size() ? palette[id] : palette[0];
}

PreviewImage render_preview(const VoxelGrid& grid) {
    // The sides are checked halved, so the doubled image stays within the limit. The message
    // computes the doubled sizes in 64 bits, so they cannot wrap.
    if (grid.nx > max_image_side / 2 || grid.ny > max_image_side / 2)
        throw EngineError("imagen demasiado grande (" + std::to_string(uint64_t{grid.nx} * 2) + " x " +
                          std::to_string(uint64_t{grid.ny} * 2) + " píxeles)");
    PreviewImage out;
    out.width = grid.nx * 2;
    out.height = grid.ny * 2;
    // Every byte starts at 255, so alpha is opaque; the copies below write only RGB.
    out.rgba.assign(size_t{out.width} * out.height * 4, 255);
    const uint32_t z = grid.nz / 2;
    const size_t stride = size_t{out.width} * 4;
    for (uint32_t r = 0; r < grid.ny; ++r) {
        // Image row r takes grid row ny - 1 - r, which puts the highest Y at the top.
        const uint8_t* voxels = grid.data() + grid.index(0, grid.ny - 1 - r, z);
        uint8_t* line = out.rgba.data() + size_t{r} * 2 * stride;
        for (uint32_t c = 0; c < grid.nx; ++c) {
            const auto rgb = preview_colour(voxels[c]);
            for (int dx = 0; dx < 2; ++dx)
                std::memcpy(line + (size_t{c} * 2 + dx) * 4, rgb.data(), 3);
        }
        // Copies each finished pixel line onto the line below it, which turns each voxel into a 2
        // x 2 block.
        std::memcpy(line + stride, line, stride);
    }
    return out;
}

void write_preview_png(const PreviewImage& image, const std::string& path) {
    const std::string ext = lower_extension(path);
    if (ext.empty())
        throw EngineError("no se puede deducir el formato de imagen: el nombre no tiene extensión");
    if (ext != "png" && ext != "apng")
        throw EngineError("formato de imagen no soportado para la extensión \"" + ext + "\"");
    png_image png;
    // libpng's simplified API expects the png_image zeroed before version and the fields are set.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    // The preview is written on every refresh and read back at once: speed matters more than size.
    png.flags = PNG_IMAGE_FLAG_FAST;
    // Encoded in memory before the file is touched, so a failed encode keeps the previous image; the
    // file layer writes it beside the file and puts it in its place, only ever into a regular file.
    const auto stride = static_cast<png_int_32>(image.width * 4);
    // An upper bound on the encoded size. The write call lowers size to the bytes actually
    // written.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    const auto bytes = std::make_unique_for_overwrite<char[]>(size);
    const bool encoded =
        png_image_write_to_memory(&png, bytes.get(), &size, 0, image.rgba.data(), stride, nullptr) != 0;
    // The message is copied out before png_image_free.
    const std::string message = png.message;
    png_image_free(&png);
    if (!encoded)
        throw EngineError(message.empty() ? "error del codificador PNG" : message);
    StagedFile file;
    with_error_prefix("no se pudo crear el archivo: ", [&] { file.open(path); });
    with_error_prefix("error al escribir el archivo: ", [&] { file.write({bytes.get(), size}); });
    with_error_prefix("error al cerrar el archivo: ", [&] {
        file.close();
        file.commit();
    });
}

} // namespace brakmor
