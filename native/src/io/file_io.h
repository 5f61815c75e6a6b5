#pragma once

#include "core/engine_error.h"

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

// Writes into a new file beside the target, flushes it to disk and renames it over the target, so
// that a failed save never leaves the previous file damaged.
void write_file_replacing(const std::string& path, std::string_view bytes);

// The bytes of a file of at most max_bytes, or nothing for a larger one. A file whose size is already
// larger is not read; one that grows while it is read is read no further than max_bytes + 1 bytes.
std::optional<std::string> read_file_up_to(const std::string& path, uint64_t max_bytes);

// A file opened for writing from its start (created or truncated), written in large blocks.
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    void open(const std::string& path);
    void write(std::string_view bytes);
    void rewind();
    void close();
    bool is_open() const { return handle_ != invalid; }

  private:
    static constexpr intptr_t invalid = -1;
    intptr_t handle_ = invalid; // a file descriptor or a Win32 HANDLE
};

} // namespace brakmor
