#include "mesh/bk3d_writer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>

using namespace brakmor;

namespace {

// Files of this process end at `bytes`: a write past it fails as on a full disk, with EFBIG instead
// of ENOSPC (and no signal).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

} // namespace

TEST(MeshExport, WriteFailureNamesTheStep) {
    test::TempDir dir;
    const FileSizeLimit limit(16);
    Bk3dWriter writer(dir.file("full.bk3d"), 1, 64);
    const Point3 p{0, 0, 0}, q{1, 0, 0}, r{1, 1, 0}, t{0, 1, 0};
    try {
        writer.write_quad(p, q, r, t, false);
        ADD_FAILURE() << "no failure";
    } catch (const EngineError& failure) {
        EXPECT_STREQ(failure.what(), "error escribiendo quad BK3D: File too large");
    }
}
