// Names, folders, the commit of the files, the manifest and the progress line shared by both mesh
// builders.
#include "core/number_text.h"
#include "io/json_writer.h"
#include "mesh/bk3d_writer.h"
#include "mesh/mesh_export.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace brakmor {

// Length of the UTF-8 sequence that starts with byte c (the text was checked before).
static size_t sequence_length(unsigned char c) {
    // A byte below 0x80 is a whole ASCII character, so the loop in sanitize_mesh_prefix steps one
    // byte.
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        return 2;
    if ((c & 0xF0) == 0xE0)
        return 3;
    // Any other lead byte counts as four; this relies on the text having been checked as UTF-8
    // before.
    return 4;
}

std::string sanitize_mesh_prefix(std::string_view prefix) {
    std::string out;
    for (size_t i = 0; i < prefix.size();) {
        const auto c = static_cast<unsigned char>(prefix[i]);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '_' || c == '-';
        out += keep ? static_cast<char>(c) : '_';
        // Stepping over the whole sequence turns each non-ASCII character into a single '_', so
        // "añ-1" becomes "a_-1".
        i += sequence_length(c);
    }
    // Only an empty input gets the default; a prefix made only of dropped characters still gives
    // underscores.
    return out.empty() ? std::string("brakmor_preview") : out;
}

std::string mesh_file_path(const std::string& dir, std::string_view prefix, uint8_t material_id) {
    char id[8];
    // material_id is at most 255, so "%03u" always gives exactly three digits, e.g. 7 becomes
    // "007".
    std::snprintf(id, sizeof id, "%03u", static_cast<unsigned>(material_id));
    const std::string name = std::string(prefix) + "_mat" + id + ".bk3d";
    return (std::filesystem::path(dir) / name).string();
}

void create_mesh_directory(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A path that already exists but is not a directory is reported as not_a_directory.
    if (!ec && !std::filesystem::is_directory(dir, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        throw EngineError("no se pudo crear directorio de preview " + dir + ": " + ec.message());
}

void ExportedMeshes::commit() {
    for (size_t k = 0; k < files.size(); ++k) {
        try {
            // Files are committed in order; if the third of four fails, the first two are
            // withdrawn, and the fourth, never committed, goes with the object.
            files[k].commit();
        } catch (const EngineError& e) {
            for (size_t j = 0; j < k; ++j)
                files[j].withdraw();
            // entries[k] describes files[k] because the two vectors are filled in pairs.
            throw EngineError("no se pudo crear BK3D material " + std::to_string(entries[k].material_id) +
                              " en " + entries[k].obj_path + ": " + e.what());
        }
    }
}

std::string write_manifest(const std::vector<MeshManifestEntry>& entries) {
    std::string out;
    out.reserve(128);
    out += '[';
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out += ',';
        out += "{\"material_id\":";
        out += std::to_string(entries[i].material_id);
        out += ",\"obj_path\":";
        // The path goes through json::append_string, while the id is written as a bare number.
        json::append_string(out, entries[i].obj_path);
        out += '}';
    }
    out += ']';
    return out;
}

void log_mesh_export(uint32_t nx, uint32_t ny, uint32_t nz, uint32_t max_dim, size_t mats,
                     double downsample_ms, double export_ms, double total_ms, uint64_t faces, uint64_t verts,
                     bool fast_path) {
    std::string line = "[Native] meshExportMat grid " + std::to_string(nx) + "x" + std::to_string(ny) + "x" +
                       std::to_string(nz) + " maxDim " + std::to_string(max_dim) + " mats " +
                       std::to_string(mats) + " downsampleMs " + fixed_decimals(downsample_ms, 1) +
                       " exportMs " + fixed_decimals(export_ms, 1) + " totalMs " +
                       fixed_decimals(total_ms, 1) + " faces " + std::to_string(faces) + " verts " +
                       std::to_string(verts);
    // Only callers passing fast_path get this suffix; export_grid_meshes passes false.
    if (fast_path)
        line += " fastPath seed-layers";
    line += '\n';
    // The whole line, newline included, is built first and written with one call.
    std::fputs(line.c_str(), stderr);
}

} // namespace brakmor
