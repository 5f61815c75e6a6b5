#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The few file-system calls the engine makes, over the platform's own API (POSIX or Win32), with
// UTF-8 paths. Each returns the system's error text on failure.
namespace brakmor {

// Writes into a new file beside the target, flushes it to disk and renames it over the target, so
// that a failed save never leaves the previous file damaged.
std::optional<std::string> write_file_replacing(const std::string& path, std::string_view bytes);

// The whole file appended to out.
std::optional<std::string> read_whole_file(const std::string& path, std::string& out);

// A file opened for writing from its start (created or truncated), written in large blocks.
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    std::optional<std::string> open(const std::string& path);
    std::optional<std::string> write(std::string_view bytes);
    std::optional<std::string> rewind();
    std::optional<std::string> close();
    bool is_open() const { return handle_ != invalid; }

  private:
    static constexpr intptr_t invalid = -1;
    intptr_t handle_ = invalid; // a file descriptor or a Win32 HANDLE
};

// Installed physical memory in bytes; UINT64_MAX when the system does not tell.
uint64_t physical_memory_bytes();

} // namespace brakmor
