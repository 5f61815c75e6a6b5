#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, every file this process writes takes no more than `bytes`: a write past them fails
// as a full disk fails it, with no root and no file system of its own (the kernel's file size limit).
class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Past the limit the kernel sends SIGXFSZ, which would end the test; ignored, the write fails.
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool set() const { return set_; }

  private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
    bool set_ = false;
};
