#pragma once

#include "files/path_walk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace brakmor::files {

// Why a write did not happen.
enum class WriteFault {
    none,
    not_regular,     // a folder, a pipe, a socket or a device is at the name: left as it is
    not_writable,    // this user may not write the file there
    folder_closed,   // this user may not make files in the target's folder
    read_only_disk,  // the target's folder is on a file system mounted read-only
    leads_elsewhere, // the name leads to another file than the one it led to
    no_copy,         // to be written in place, but its old bytes could not be copied first
    link_loop,       // the links lead round, or too deep for the system
    system,          // the system refused a step: error says which
};

struct WriteOutcome {
    WriteFault fault = WriteFault::none;
    int error = 0; // the system's error number, where it gave one
    explicit operator bool() const { return fault == WriteFault::none; }
};

// A folder held open for the staged writes made in it, however many: they share its one descriptor
// in place of one each (POSIX; nothing on Windows, where no folder is held).
struct HeldFolder;
using SharedFolder = std::shared_ptr<const HeldFolder>;
// The folder path leads to, held; empty where it cannot be opened.
SharedFolder hold_folder(std::string_view path);

// A file written under a staged name beside the file a path finally names (walked as the system
// walks it), which takes that file's place only when committed: until then the target keeps its
// bytes, and a file never committed goes with the object, from the folder it was made in.
//
// A replaced file must be one this user may write (the system is asked, and a file without write
// bits is refused as Windows refuses it); the staged file is created readable and writable by its
// user alone and takes the replaced file's mode (without set-id bits), owner, group and ACL before
// its first byte (POSIX). A new one is created as the system creates a new file in that folder.
// What a killed save of this name left goes when it is opened. Nothing here throws.
//
// Where a rename cannot keep the file what it was (its owner or group cannot be given, or its folder
// takes no new file or refuses the rename, a sticky folder), the file is written in place (POSIX):
// its old bytes first go to a private copy, synced, beside it or else in the copies folder, then it
// is emptied and written. The copy goes once the new bytes are on the disk; a write that fails or is
// never committed puts the old bytes back. A save killed in between leaves the copy, which
// copy_left_by_a_save finds.
class StagedWrite {
  public:
    StagedWrite() = default;
    StagedWrite(StagedWrite&& other) noexcept;
    StagedWrite& operator=(StagedWrite&& other) noexcept;
    StagedWrite(const StagedWrite&) = delete;
    StagedWrite& operator=(const StagedWrite&) = delete;
    ~StagedWrite();

    // Walks path; with expected, the walk must end there (a target the caller resolved before). The
    // file is made in beside where the target's folder is that one.
    WriteOutcome open(std::string_view path, std::string_view expected = {}, SharedFolder beside = {});
    // The same for the walk of path the caller has just made.
    WriteOutcome open(std::string_view path, const PathWalk& walk);
    // The program's own folder for copies of files written in place whose folder takes none (made
    // when needed); none: such a file is refused. Before open.
    void keep_copies_in(std::string folder) { copies_folder_ = std::move(folder); }
    WriteOutcome write(std::string_view bytes);
    WriteOutcome rewind();
    // Drops what was written: the file empty again, written from its start.
    WriteOutcome restart();
    // Has the system put the bytes on the disk.
    WriteOutcome sync();
    WriteOutcome close();
    // Walks the path again and renames the closed file over the target when it still leads there.
    WriteOutcome commit();
    // Removes a committed file again when it took the place of none.
    void withdraw();

    bool is_open() const { return file_ != invalid; }
    const std::string& target() const { return target_; }
    bool in_place() const { return in_place_; }

  private:
    // Forgets an earlier file and takes the walk of path to its target.
    WriteOutcome start(std::string_view path, const PathWalk& walk, std::string_view expected);
    WriteOutcome open_walked(std::string_view path, const PathWalk& walk, std::string_view expected,
                             SharedFolder beside);
    // Closes the file and walks the path again: it must still lead to the target.
    WriteOutcome closed_where_it_led();
    void discard() noexcept;
#ifndef _WIN32
    WriteOutcome open_in_place(const std::string& name);
    // Written in place, the file loses its old bytes only at the first write, once the save holds
    // its lock.
    WriteOutcome empty_in_place();
    // Puts the copy's bytes back into the file written in place; the copy goes when they are.
    void put_back() noexcept;
#endif

    static constexpr intptr_t invalid = -1;
    std::string path_;
    std::string target_;
    std::string staged_;      // the staged name, empty once committed or removed
    intptr_t file_ = invalid; // a file descriptor or a Win32 HANDLE
    SharedFolder folder_;     // the target's folder, held open (POSIX)
    bool replacing_ = false;
    bool committed_ = false;
    bool synced_ = false;
    // Written in place: the file (its device and node, to put its bytes back after it is closed) and
    // the copy of them.
    bool in_place_ = false;
    bool emptied_ = false; // its old bytes are gone from the file, to be written anew
    uint64_t written_device_ = 0;
    uint64_t written_inode_ = 0;
    SharedFolder copy_folder_;
    std::string copy_;
    std::string copies_folder_;
};

// Whether a staged write to path could begin: the name leads somewhere the system can reach, and the
// target, when there, is a regular file this user may write.
WriteOutcome may_replace(std::string_view path);

// One whole staged write of bytes to what path leads to: open, write, sync, close, commit.
WriteOutcome replace_file(std::string_view path, std::string_view bytes, std::string_view expected = {},
                          std::string_view copies_folder = {});

// The copy of its old bytes that a save of what path leads to, killed while it wrote the file in place,
// left beside it or in copies_folder; empty for none.
std::string copy_left_by_a_save(std::string_view path, std::string_view copies_folder = {});

} // namespace brakmor::files
