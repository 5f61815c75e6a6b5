/*
 * Writes one BK3D mesh file, with each quad stored as two triangles of position-plus-normal float
 * records. open reserves a 36-byte zero header and resets the bounds. write_quad fills the buffer
 * through QuadBytes::write, and put and flush empty the buffer into the staged file. finish checks
 * the vertex count, flushes, rewinds and overwrites the header with magic, version, count and
 * bounds. It must be called after the last write_quad.
 */
#include "mesh/bk3d_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace brakmor {

static void put_f32(char*& p, float v) {
    std::memcpy(p, &v, 4); // the engine only targets little-endian machines
    p += 4;
}

// The normal is (q − p0) × (p2 − p0), with q being p1, or p3 when flipped, so it follows the
// stored winding.
void QuadBytes::write(char* p, const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3,
                      bool flip, float lo[3], float hi[3]) {
    const Point3& q = flip ? p3 : p1;
    float e1[3], e2[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = static_cast<float>(q[k] - p0[k]);
        e2[k] = static_cast<float>(p2[k] - p0[k]);
    }
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                  e1[0] * e2[1] - e1[1] * e2[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A zero-area quad gets a +Y normal instead of dividing by a near-zero length.
    if (len > 1e-9f) {
        for (float& c : n)
            c = c / len;
    } else {
        n[0] = 0.0f;
        n[1] = 1.0f;
        n[2] = 0.0f;
    }
    // Corners are rounded to float before they widen the bounds, so the bounds match the stored
    // positions.
    float c[4][3];
    const Point3* corners[4] = {&p0, &p1, &p2, &p3};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) {
            c[i][k] = static_cast<float>((*corners[i])[k]);
            lo[k] = std::min(lo[k], c[i][k]);
            hi[k] = std::max(hi[k], c[i][k]);
        }
    }
    // Flipping reverses both triangles' winding. Six vertices of six floats each make 144 bytes.
    const int order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 3, 2, 0, 2, 1}};
    for (int v : order[flip ? 1 : 0]) {
        put_f32(p, c[v][0]);
        put_f32(p, c[v][1]);
        put_f32(p, c[v][2]);
        put_f32(p, n[0]);
        put_f32(p, n[1]);
        put_f32(p, n[2]);
    }
}

Bk3dWriter::Bk3dWriter(const std::string& path, uint8_t material_id, size_t buffer_bytes,
                       files::SharedFolder folder)
    : material_id_(material_id), owned_(std::make_unique_for_overwrite<char[]>(buffer_bytes)),
      buffer_(owned_.get()), capacity_(buffer_bytes) {
    open(path, std::move(folder));
}

Bk3dWriter::Bk3dWriter(const std::string& path, uint8_t material_id, std::span<char> buffer,
                       files::SharedFolder folder)
    : material_id_(material_id), buffer_(buffer.data()), capacity_(buffer.size()) {
    open(path, std::move(folder));
}

void Bk3dWriter::open(const std::string& path, files::SharedFolder folder) {
    with_error_prefix("no se pudo crear BK3D material " + std::to_string(material_id_) + " en " + path + ": ",
                      [&] { file_.open(path, std::move(folder)); });
    // Infinite starting bounds let the first corner set them, and finish uses them to tell that no
    // quad was written.
    const float inf = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 3; ++k) {
        lo_[k] = inf;
        hi_[k] = -inf;
    }
    // 36 bytes is the header's size: magic, version and count at 4 bytes each, then two 12-byte
    // bounds.
    const char zeros[36] = {};
    put(zeros, sizeof zeros, "error escribiendo quad BK3D: ");
}

Bk3dWriter::~Bk3dWriter() = default;

// Writes only the used bytes, then starts the buffer over from its beginning.
void Bk3dWriter::flush(const char* failure_prefix) {
    with_error_prefix(failure_prefix, [&] { file_.write(std::string_view(buffer_, used_)); });
    used_ = 0;
}

// Copies in pieces, flushing each time the buffer fills, so n may exceed the capacity.
void Bk3dWriter::put(const void* bytes, size_t n, const char* failure_prefix) {
    const char* src = static_cast<const char*>(bytes);
    while (n > 0) {
        if (used_ == capacity_)
            flush(failure_prefix);
        const size_t take = std::min(n, capacity_ - used_);
        std::memcpy(buffer_ + used_, src, take);
        used_ += take;
        src += take;
        n -= take;
    }
}

void Bk3dWriter::write_quad(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3,
                            bool flip) {
    // With 144 bytes free, the records go straight into the buffer. Otherwise they are built on
    // the stack and put splits them across a flush.
    if (capacity_ - used_ >= QuadBytes::size) {
        QuadBytes::write(buffer_ + used_, p0, p1, p2, p3, flip, lo_, hi_);
        used_ += QuadBytes::size;
    } else {
        char bytes[QuadBytes::size];
        QuadBytes::write(bytes, p0, p1, p2, p3, flip, lo_, hi_);
        put(bytes, sizeof bytes, "error escribiendo quad BK3D: ");
    }
    vertices_ += 6;
    triangles_ += 2;
}

StagedFile Bk3dWriter::finish() {
    // The header stores the vertex count as a uint32.
    constexpr uint64_t limit = 4294967295u;
    if (vertices_ > limit)
        throw EngineError("malla BK3D demasiado grande: " + std::to_string(vertices_) + " vertices > " +
                          std::to_string(limit));
    // A file with no quads is written with zero bounds rather than infinities.
    if (!std::isfinite(lo_[0])) {
        for (int k = 0; k < 3; ++k)
            lo_[k] = hi_[k] = 0.0f;
    }
    const std::string id = std::to_string(material_id_);
    // The records are flushed before the rewind, so the header bytes that follow land at the
    // file's start over the zeros.
    flush(("error al cerrar BK3D material " + id + ": ").c_str());
    with_error_prefix("error reposicionando cabecera BK3D: ", [&] { file_.rewind(); });
    const uint32_t version = 1;
    const auto count = static_cast<uint32_t>(vertices_);
    put("BK3D", 4, "error escribiendo magic BK3D: ");
    put(&version, 4, "error escribiendo version BK3D: ");
    put(&count, 4, "error escribiendo vertex_count BK3D: ");
    put(lo_, 12, "error escribiendo min bounds BK3D: ");
    put(hi_, 12, "error escribiendo max bounds BK3D: ");
    flush("error finalizando cabecera BK3D: ");
    with_error_prefix("error finalizando cabecera BK3D: ", [&] { file_.close(); });
    // The target is touched only when the returned file is committed.
    return std::move(file_);
}

} // namespace brakmor
