#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace brakmor::test {

// A file this process created, with the mode asked for when it was created and the mode and group it
// had when its first byte was written.
struct CreatedFile {
    std::string path;
    mode_t mode_asked = 0;
    bool written = false;
    mode_t mode_at_first_byte = 0;
    gid_t group_at_first_byte = 0;
    uid_t owner_at_first_byte = 0;
};

// While it lives, notes every file this process creates under folder through open or openat (from
// any folder's descriptor), in the order they are created. One at a time.
class CreatedFiles {
  public:
    explicit CreatedFiles(const std::string& folder);
    ~CreatedFiles();
    CreatedFiles(const CreatedFiles&) = delete;
    CreatedFiles& operator=(const CreatedFiles&) = delete;

    std::vector<CreatedFile> list() const;
    // Runs step when a noted file takes its first byte, before the byte is written.
    void at_first_byte(std::function<void(const CreatedFile&)> step);
    // Refuses to give a file under folder an owner, a mode or an ACL with error (0: gives them).
    void refuse_access(int error);
};

} // namespace brakmor::test
