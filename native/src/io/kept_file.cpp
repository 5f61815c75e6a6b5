#include "io/kept_file.h"

#include <utility>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace brakmor {

#ifdef _WIN32

KeptFile::KeptFile(const std::string&) {}

KeptFile::~KeptFile() = default;

std::optional<std::string_view> KeptFile::read(std::span<char>) const {
    return std::nullopt;
}

#else

// Not blocking where something other than the system's file stands at the name.
KeptFile::KeptFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}

KeptFile::~KeptFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

// From offset 0 every read makes the system write the file anew, and one read gives all of it that
// fits: a short read is its end.
std::optional<std::string_view> KeptFile::read(std::span<char> buffer) const {
    if (fd_ < 0)
        return std::nullopt;
    ssize_t n = 0;
    do
        n = ::pread(fd_, buffer.data(), buffer.size(), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return std::nullopt;
    return std::string_view(buffer.data(), static_cast<size_t>(n));
}

#endif

KeptFile::KeptFile(KeptFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

KeptFile& KeptFile::operator=(KeptFile&& other) noexcept {
    if (this != &other) {
        KeptFile gone(std::move(*this));
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

} // namespace brakmor
