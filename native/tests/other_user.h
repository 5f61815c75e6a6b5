#pragma once

// While it lives, the process acts as another user (nobody, of group nogroup and no other) wherever
// the system asks who it is: only the effective ids change, so that it can come back. Only the
// superuser can; for another, active() is false.
#include <vector>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace brakmor::test {

inline constexpr uid_t nobody_uid = 65534;
inline constexpr gid_t nogroup_gid = 65534;

class AsNobody {
  public:
    AsNobody() {
        if (::geteuid() != 0)
            return;
        groups_.resize(static_cast<size_t>(::getgroups(0, nullptr)));
        if (::getgroups(static_cast<int>(groups_.size()), groups_.data()) < 0)
            return;
        active_ = ::setgroups(0, nullptr) == 0 && ::setresgid(-1, nogroup_gid, -1) == 0 &&
                  ::setresuid(-1, nobody_uid, -1) == 0;
        if (!active_)
            restore();
    }
    ~AsNobody() {
        if (active_)
            restore();
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

    bool active() const { return active_; }

  private:
    void restore() {
        (void)::setresuid(-1, 0, -1);
        (void)::setresgid(-1, 0, -1);
        (void)::setgroups(groups_.size(), groups_.data());
    }

    std::vector<gid_t> groups_;
    bool active_ = false;
};

} // namespace brakmor::test
