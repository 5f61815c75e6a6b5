#pragma once

#include "core/engine_error.h"
#include "io/file_io.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brakmor {

using Point3 = std::array<double, 3>;

// The 144 bytes of one quad (two triangles of three 24-byte vertices) and the quad's corner bounds.
struct QuadBytes {
    static constexpr size_t size = 144;
    // Writes the records to out and widens lo / hi by the corners as stored.
    static void write(char* out, const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3,
                      bool flip, float lo[3], float hi[3]);
};

// Streams one BK3D file under a temporary name beside it: a zero header, the vertex records, then the
// header rewritten in place. Every failure throws EngineError with its text, and the temporary file
// goes with the writer; the target is touched only when the file finish gives back is committed.
class Bk3dWriter {
  public:
    // The file is made in folder where that is the path's folder: an export's files share it.
    Bk3dWriter(const std::string& path, uint8_t material_id, size_t buffer_bytes,
               files::SharedFolder folder = {});
    // Writes through buffer, which the caller keeps from one file to the next; it must outlive the writer.
    Bk3dWriter(const std::string& path, uint8_t material_id, std::span<char> buffer,
               files::SharedFolder folder = {});
    ~Bk3dWriter();
    Bk3dWriter(const Bk3dWriter&) = delete;
    Bk3dWriter& operator=(const Bk3dWriter&) = delete;

    void write_quad(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3, bool flip);
    // Size check, header, final flush and close: the file, to be committed.
    StagedFile finish();

    uint64_t vertex_count() const { return vertices_; }
    uint64_t triangle_count() const { return triangles_; }

  private:
    void open(const std::string& path, files::SharedFolder folder);
    void put(const void* bytes, size_t n, const char* failure_prefix);
    void flush(const char* failure_prefix);

    StagedFile file_;
    uint8_t material_id_;
    std::unique_ptr<char[]> owned_;
    char* buffer_; // only the used bytes are ever written or read
    size_t capacity_;
    size_t used_ = 0;
    float lo_[3];
    float hi_[3];
    uint64_t vertices_ = 0;
    uint64_t triangles_ = 0;
};

} // namespace brakmor
