#pragma once

// A FAT file system of its own at a folder, mounted through FUSE (mkfs.fat of Debian's dosfstools and
// fusefat, single-threaded, as it is not safe otherwise): one that keeps no owners or modes. The
// superuser's; gone with it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <sys/vfs.h>

namespace brakmor::test {

class FatImage {
  public:
    explicit FatImage(const std::string& folder) : folder_(folder), image_(folder + ".img") {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        const std::string make = "mkfs.fat -C '" + image_ + "' 8192 >/dev/null 2>&1";
        const std::string mount = "fusefat -s -o rw+ '" + image_ + "' '" + folder_ + "' >/dev/null 2>&1";
        if (ec || std::system(make.c_str()) != 0 || std::system(mount.c_str()) != 0)
            return;
        constexpr long fuse_magic = 0x65735546;
        struct statfs there {};
        mounted_ = ::statfs(folder_.c_str(), &there) == 0 && there.f_type == fuse_magic;
    }
    ~FatImage() {
        ::umount2(folder_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove(image_, ec);
    }
    FatImage(const FatImage&) = delete;
    FatImage& operator=(const FatImage&) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::string folder_;
    std::string image_;
    bool mounted_ = false;
};

} // namespace brakmor::test
