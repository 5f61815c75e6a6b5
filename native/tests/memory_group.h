/*
 * Creates a memory control group beside the running process, caps its memory and swap, and runs a
 * program inside it, removing the group when the object dies. make tries each candidate parent
 * from candidate_parents in turn, and limit handles both the version 1 files and the unified
 * memory.max. run forks a child that joins the group through join before exec, so everything the
 * program allocates counts against the cap.
 */
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace brakmor::test {

// A memory control group of its own, made beside the running process with a limit (version 1 or the
// unified hierarchy, whichever holds the memory controller), and removed at the end. Making one needs
// the right to: where the system refuses it, there is none.
class MemoryGroup {
  public:
    // The group, or nothing with the reason in why.
    static std::optional<MemoryGroup> make(uint64_t limit_bytes, std::string& why) {
        for (const std::filesystem::path& parent : candidate_parents()) {
            // The group is named after this process's id. The rmdir first removes an empty
            // same-named group left by an earlier process with that id, and its failure is
            // ignored.
            std::filesystem::path dir = parent / ("brakmor-test-" + std::to_string(::getpid()));
            ::rmdir(dir.c_str());
            if (::mkdir(dir.c_str(), 0755) != 0) {
                why += dir.string() + ": " + std::strerror(errno) + "; ";
                continue;
            }
            MemoryGroup group(dir);
            // If no limit can be set, the group leaves scope at the end of this iteration, and its
            // destructor removes the directory.
            if (group.limit(limit_bytes))
                return group;
            why += dir.string() + ": no memory limit can be set; ";
        }
        // why stays empty only when there was no candidate parent, since every failure appends to
        // it.
        if (why.empty())
            why = "no memory control group hierarchy is mounted";
        return std::nullopt;
    }

    // Moving clears the source path, so only one object ever removes the directory. Declaring a
    // move constructor also removes copying.
    MemoryGroup(MemoryGroup&& other) noexcept : dir_(std::move(other.dir_)) { other.dir_.clear(); }
    MemoryGroup& operator=(MemoryGroup&&) = delete;
    // The kernel removes a group directory only once no process remains in it, and a failed rmdir
    // is ignored here.
    ~MemoryGroup() {
        if (!dir_.empty())
            ::rmdir(dir_.c_str());
    }

    // Runs argv inside the group, its output and errors into out_path; the wait status.
    int run(const std::vector<std::string>& argv, const std::string& out_path) const {
        // The pointers point into argv's strings, which outlive execv. execv does not search PATH,
        // so argv[0] must be a path.
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t pid = ::fork();
        // The child joins the group with its own pid before execv, so the program runs under the
        // limit from its start. Exit code 120 means the output file could not be opened or the
        // join failed, and 121 means execv failed. _exit skips the parent's exit handlers and
        // buffers in the child.
        if (pid == 0) {
            const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || !join(::getpid()))
                ::_exit(120);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execv(args[0], args.data());
            ::_exit(121);
        }
        int status = 0;
        // Returns -1 when fork or waitpid fails. Otherwise it returns the raw status, to be read
        // with WIFEXITED and related macros.
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
            return -1;
        return status;
    }

    // Moves the process pid into the group.
    bool join(pid_t pid) const {
        const std::string self = std::to_string(pid);
        const int procs = ::open((dir_ / "cgroup.procs").c_str(), O_WRONLY);
        // Writing the pid in decimal to cgroup.procs moves the process, and any non-negative write
        // counts as success.
        const bool joined = procs >= 0 && ::write(procs, self.data(), self.size()) >= 0;
        if (procs >= 0)
            ::close(procs);
        return joined;
    }

    // Sets the group's memory limit (and keeps it from swapping).
    bool limit(uint64_t bytes) const {
        const std::string text = std::to_string(bytes);
        // On version 1, memsw caps memory plus swap, so giving it the same value leaves no swap.
        // It is absent without swap accounting, which is why its failure is ignored.
        if (std::filesystem::exists(dir_ / "memory.limit_in_bytes")) {
            if (!write_file(dir_ / "memory.limit_in_bytes", text))
                return false;
            if (std::filesystem::exists(dir_ / "memory.memsw.limit_in_bytes"))
                write_file(dir_ / "memory.memsw.limit_in_bytes", text);
            return true;
        }
        // On the unified hierarchy, memory.max appears only after the parent enables the memory
        // controller for its children.
        if (!std::filesystem::exists(dir_ / "memory.max"))
            write_file(dir_.parent_path() / "cgroup.subtree_control", "+memory");
        if (!std::filesystem::exists(dir_ / "memory.max") || !write_file(dir_ / "memory.max", text))
            return false;
        if (std::filesystem::exists(dir_ / "memory.swap.max"))
            write_file(dir_ / "memory.swap.max", "0");
        return true;
    }

    const std::filesystem::path& dir() const { return dir_; }

  private:
    explicit MemoryGroup(std::filesystem::path dir) : dir_(std::move(dir)) {}

    static bool write_file(const std::filesystem::path& file, const std::string& text) {
        std::ofstream out(file);
        out << text;
        // Flushing before the state check makes a write the kernel rejects show up as failure.
        out.flush();
        return static_cast<bool>(out);
    }

    // The process's own group in each hierarchy holding the memory controller, then that hierarchy's
    // top (the unified hierarchy lets only a group without processes hand controllers down).
    static std::vector<std::filesystem::path> candidate_parents() {
        std::vector<std::filesystem::path> out;
        std::string v1_path, v2_path;
        {
            std::ifstream in("/proc/self/cgroup");
            std::string line;
            while (std::getline(in, line)) {
                const size_t a = line.find(':');
                const size_t b = line.find(':', a + 1);
                if (a == std::string::npos || b == std::string::npos)
                    continue;
                // Wrapping the list in commas makes ",memory," match only the whole controller
                // name. An empty list, ",,", marks the unified hierarchy's entry.
                const std::string controllers = "," + line.substr(a + 1, b - a - 1) + ",";
                const std::string path = line.substr(b + 1);
                if (controllers == ",,")
                    v2_path = path;
                else if (controllers.find(",memory,") != std::string::npos)
                    v1_path = path;
            }
        }
        std::ifstream in("/proc/self/mountinfo");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string id, parent, device, root, mount_point;
            // The leading mountinfo fields are mount id, parent id, device, the mount's root
            // within its hierarchy, and the mount point.
            fields >> id >> parent >> device >> root >> mount_point;
            const size_t dash = line.find(" - ");
            if (dash == std::string::npos)
                continue;
            std::istringstream tail(line.substr(dash + 3));
            std::string type, source, options;
            tail >> type >> source >> options;
            // After " - " come the filesystem type, the source and the super options, where
            // version 1 lists its controllers.
            const bool v1 = type == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos;
            const bool v2 = type == "cgroup2";
            const std::string& path = v1 ? v1_path : v2_path;
            if ((!v1 && !v2) || path.empty())
                continue;
            // When the mount's root is not "/", it is stripped from the front of the group path;
            // the min keeps substr in range.
            const std::string inside = root == "/" ? path : path.substr(std::min(path.size(), root.size()));
            // relative_path drops the leading '/', so the / operator appends under mount_point
            // instead of replacing it. The process's own group comes first, then the hierarchy's
            // top.
            out.push_back(std::filesystem::path(mount_point) / std::filesystem::path(inside).relative_path());
            out.push_back(mount_point);
        }
        return out;
    }

    std::filesystem::path dir_;
};

} // namespace brakmor::test
