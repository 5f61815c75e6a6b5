#pragma once

#include "core/engine_error.h"
#include "files/staged_write.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The few file-system calls the engine makes, over the platform's own API (POSIX or Win32), with
// UTF-8 paths. Each throws EngineError with the system's own text on failure; callers put what they
// were doing in front of it.
namespace brakmor {

// Names that are not regular files (a pipe, a socket, a device, a folder) are refused with the text
// "no es un archivo regular" by every call below, followed through links, and left as they are.

// Writes into a new file beside the file path finally names, flushes it to disk and renames it over
// that file, so that a failed save never leaves the previous file damaged and a link stays a link.
void write_file_replacing(const std::string& path, std::string_view bytes);

// The bytes of a file of at most max_bytes, or nothing for a larger one. A file whose size is already
// larger is not read; one that grows while it is read is read no further than max_bytes + 1 bytes.
std::optional<std::string> read_file_up_to(const std::string& path, uint64_t max_bytes);

// The engine's face of files::StagedWrite: a file written under a staged name beside the file a path
// finally names, which takes that file's place only when committed, each failure thrown as an
// EngineError. A file this user may not write is refused with "no tienes permiso para escribir
// <path>", a new one in a folder where this user may not make files with "no tienes permiso para
// crear archivos en <folder>", and one on a disk mounted read-only with "<folder> está en un disco en
// el que no se puede escribir".
class StagedFile {
  public:
    // Made in beside where that is the target's folder.
    void open(const std::string& path, files::SharedFolder beside = {});
    void write(std::string_view bytes);
    void rewind();
    // Has the system put the bytes on the disk.
    void sync();
    void close();
    // Renames the closed file over the target, walked again first.
    void commit();
    // Removes a committed file again when it took the place of none.
    void withdraw() { file_.withdraw(); }

    const std::string& target() const { return file_.target(); }

  private:
    files::StagedWrite file_;
    std::string path_;
};

} // namespace brakmor
