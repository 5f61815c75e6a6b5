#pragma once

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
};

// While it lives, notes every file this process creates under folder through open or openat, in the
// order they are created. One at a time.
class CreatedFiles {
  public:
    explicit CreatedFiles(const std::string& folder);
    ~CreatedFiles();
    CreatedFiles(const CreatedFiles&) = delete;
    CreatedFiles& operator=(const CreatedFiles&) = delete;

    std::vector<CreatedFile> list() const;
};

} // namespace brakmor::test
