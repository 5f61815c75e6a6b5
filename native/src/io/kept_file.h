#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brakmor {

// A small file the system writes anew for every read (a figure of /proc or of a control group), kept
// open and read again from its start: a reading costs one call and no walk of its path. Such files
// exist on Linux only; elsewhere it never opens.
class KeptFile {
  public:
    KeptFile() = default;
    // A file that cannot be opened leaves it closed.
    explicit KeptFile(const std::string& path);
    KeptFile(KeptFile&& other) noexcept;
    KeptFile& operator=(KeptFile&& other) noexcept;
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;
    ~KeptFile();

    bool is_open() const { return fd_ >= 0; }
    // The file's first bytes, as many as buffer holds, read into buffer; nothing when it is closed or
    // the system refuses the read (the group it belongs to was removed).
    std::optional<std::string_view> read(std::span<char> buffer) const;

  private:
    int fd_ = -1;
};

} // namespace brakmor
