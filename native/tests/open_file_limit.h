#pragma once

#include <sys/resource.h>

// While it lives, this process may hold no more than `count` open descriptors: an open past them fails
// with "Too many open files".
class OpenFileLimit {
  public:
    explicit OpenFileLimit(rlim_t count) {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = count;
        set_ = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;
    bool set() const { return set_; }

  private:
    rlimit old_{};
    bool set_ = false;
};
