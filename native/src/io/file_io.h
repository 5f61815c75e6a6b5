#pragma once

#include "core/engine_error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The few file-system calls the engine makes, over the platform's own API (POSIX or Win32), with
// UTF-8 paths. Each throws EngineError with the system's own text on failure; callers put what they
// were doing in front of it.
namespace brakmor {

// Names that are not regular files (a pipe, a socket, a device, a folder) are refused with the text
// "no es un archivo regular" by every call below, followed through links, and left as they are.

// The file path finally names: the target of a link, and of the links that one leads to (a relative
// one read from its link's folder), else path itself. Throws the system's text for a loop of links.
std::string final_target(const std::string& path);

// Writes into a new file beside the file path finally names, flushes it to disk and renames it over
// that file, so that a failed save never leaves the previous file damaged and a link stays a link.
void write_file_replacing(const std::string& path, std::string_view bytes);

// The bytes of a file of at most max_bytes, or nothing for a larger one. A file whose size is already
// larger is not read; one that grows while it is read is read no further than max_bytes + 1 bytes.
std::optional<std::string> read_file_up_to(const std::string& path, uint64_t max_bytes);

// A file opened for writing from its start, written in large blocks: an existing file (through links)
// is truncated and keeps its mode, a new one is created as a staged file is (POSIX).
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, invalid)) {}
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();

    void open(const std::string& path);
    void write(std::string_view bytes);
    void rewind();
    void close();
    bool is_open() const { return handle_ != invalid; }

  private:
    friend class StagedFile;
    static constexpr intptr_t invalid = -1;
    intptr_t handle_ = invalid; // a file descriptor or a Win32 HANDLE
};

// A file written under a temporary name beside the file a path finally names, which takes that file's
// place only when committed: until then the target keeps its bytes, and a file never committed goes
// with the object. It is created readable and writable by its user alone and takes its final mode and
// group before its first byte (POSIX): a replaced file's, or the mode the umask gives a new file.
class StagedFile {
  public:
    StagedFile() = default;
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    ~StagedFile();

    // Refuses a target that is not a regular file, or is read-only (as Windows refuses it), then
    // creates the temporary file.
    void open(const std::string& path);
    void write(std::string_view bytes) { file_.write(bytes); }
    void rewind() { file_.rewind(); }
    // Has the system put the bytes on the disk.
    void sync();
    void close() { file_.close(); }
    // Renames the closed file over the target, checked again first.
    void commit();
    // Removes a committed file again when it took the place of none.
    void withdraw();

    const std::string& target() const { return target_; }

  private:
    void discard() noexcept;

    OutputFile file_;
    std::string target_;
    std::string temp_; // empty once committed or removed
    bool replacing_ = false;
    bool committed_ = false;
    bool synced_ = false;
};

} // namespace brakmor
