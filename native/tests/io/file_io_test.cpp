// The engine's file layer, on POSIX here and, cross-built with MinGW-w64, on Win32 under Wine.
#include "files/path_walk.h"
#include "files/staged_names.h"
#include "files/staged_write.h"
#include "io/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include "file_nodes.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace brakmor;

namespace {

std::filesystem::path fs_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& p) {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
}

// A fresh folder, addressed in UTF-8 as the engine's callers address files.
class Folder {
  public:
    Folder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("brakmor_file_io_" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~Folder() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string file(const std::string& name) const { return utf8_of(path_) + "/" + name; }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            out.insert(utf8_of(entry.path().filename()));
        return out;
    }

  private:
    std::filesystem::path path_;
};

std::string failure_text(const std::function<void()>& step) {
    try {
        step();
    } catch (const EngineError& e) {
        return e.what();
    }
    return {};
}

// What a file holds now, read as the engine reads it.
std::string read_back(const std::string& path) {
    return read_file_up_to(path, 1u << 20).value_or("(larger than 1 MiB)");
}

unsigned long own_pid() {
#ifdef _WIN32
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

} // namespace

TEST(FileLayer, ReplacesWholeThroughATemporaryFile) {
    Folder folder;
    const std::string path = folder.file("bar.kelm");
    write_file_replacing(path, std::string(100000, 'x'));
    write_file_replacing(path, "short");
    EXPECT_EQ(read_back(path), "short");
    EXPECT_EQ(folder.names(), std::set<std::string>{"bar.kelm"});

    // A target that cannot be replaced keeps what was there, with no temporary file beside it.
    std::filesystem::create_directory(fs_path(folder.file("blocked.kelm")));
    EXPECT_NE(failure_text([&] { write_file_replacing(folder.file("blocked.kelm"), "x"); }), "");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"bar.kelm", "blocked.kelm"}));
    EXPECT_TRUE(std::filesystem::is_directory(fs_path(folder.file("blocked.kelm"))));
}

// Up to 255 bytes is a legal name; the temporary name beside it must not pass that either.
TEST(FileLayer, LongAndNonAsciiNames) {
    const std::string accented = "acero \xc3\xb1"
                                 "and\xc3\xba \xe2\x9c\x93 \xe5\x88\x83"; // ñandú ✓ 刃
    const std::string names[] = {
        std::string(241, 'a') + ".kelm",
        std::string(250, 'b') + ".kelm",
        accented + ".kelm",
        accented + std::string(255 - accented.size() - 5, 'c') + ".kelm",
    };
    for (const std::string& name : names) {
        Folder folder;
        const std::string path = folder.file(name);
        write_file_replacing(path, "first");
        write_file_replacing(path, "second");
        EXPECT_EQ(read_back(path), "second") << name.size();
        EXPECT_EQ(folder.names(), std::set<std::string>{name}) << name.size();
        StagedFile out;
        out.open(path);
        out.write("abcdef");
        out.rewind();
        out.write("XY");
        out.close();
        out.commit();
        EXPECT_EQ(read_back(path), "XYcdef") << name.size();
        EXPECT_EQ(folder.names(), std::set<std::string>{name}) << name.size();
    }
}

TEST(FileLayer, ReadOnlyTargetsAreRefusedAndKept) {
    Folder folder;
    const std::string path = folder.file("kept.kelm");
    write_file_replacing(path, "original");
    std::filesystem::permissions(fs_path(path),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    const std::string text = failure_text([&] { write_file_replacing(path, "replaced"); });
    EXPECT_NE(text, "");
    EXPECT_EQ(text.find("Unknown error"), std::string::npos) << text;
    EXPECT_EQ(read_back(path), "original");
    EXPECT_EQ(folder.names(), std::set<std::string>{"kept.kelm"});
}

#ifndef _WIN32
// A replaced file keeps its mode and group; a new one gets the mode the umask leaves.
TEST(FileLayer, ReplacingKeepsModeAndGroup) {
    Folder folder;
    const std::string path = folder.file("private.kelm");
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664), mode_t(0604)}) {
        write_file_replacing(path, "first");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        write_file_replacing(path, "second");
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(read_back(path), "second");
    }
    // Through a link, the file it leads to keeps its own.
    const std::string link = folder.file("link.kelm");
    ASSERT_EQ(::symlink("private.kelm", link.c_str()), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    write_file_replacing(link, "through");
    struct stat target {};
    ASSERT_EQ(::stat(path.c_str(), &target), 0);
    EXPECT_EQ(target.st_mode & 07777, mode_t(0600));
    EXPECT_EQ(read_back(path), "through");
    ASSERT_EQ(::unlink(link.c_str()), 0);
    const mode_t mask = ::umask(027);
    write_file_replacing(folder.file("new.kelm"), "new");
    ::umask(mask);
    struct stat fresh {};
    ASSERT_EQ(::stat(folder.file("new.kelm").c_str(), &fresh), 0);
    EXPECT_EQ(fresh.st_mode & 07777, mode_t(0640));
}
#endif

// A staged file leaves its target as it was until it is committed, and goes when dropped; taking a
// committed file back removes only a file that took the place of none.
TEST(FileLayer, AStagedFileTakesItsPlaceOnlyWhenCommitted) {
    Folder folder;
    const std::string path = folder.file("mesh.bk3d");
    write_file_replacing(path, "old");
    {
        StagedFile file;
        file.open(path);
        file.write("new");
        file.close();
        EXPECT_EQ(read_back(path), "old");
        StagedFile moved = std::move(file);
    }
    EXPECT_EQ(read_back(path), "old");
    EXPECT_EQ(folder.names(), std::set<std::string>{"mesh.bk3d"});

    StagedFile file;
    file.open(path);
    file.write("new");
    file.commit();
    EXPECT_EQ(read_back(path), "new");
    file.withdraw();
    EXPECT_EQ(read_back(path), "new");
    StagedFile fresh;
    fresh.open(folder.file("fresh.bk3d"));
    fresh.write("fresh");
    fresh.commit();
    EXPECT_EQ(read_back(folder.file("fresh.bk3d")), "fresh");
    fresh.withdraw();
    EXPECT_EQ(folder.names(), std::set<std::string>{"mesh.bk3d"});
#ifndef _WIN32
    // A node put at the name while the file was written stays, and the file goes.
    StagedFile late;
    late.open(path);
    late.write("late");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    test::make_fifo(path);
    EXPECT_EQ(failure_text([&] { late.commit(); }), "no es un archivo regular");
    late = StagedFile();
    EXPECT_EQ(std::filesystem::status(fs_path(path)).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(folder.names(), std::set<std::string>{"mesh.bk3d"});
#endif
}

// A save killed half-way leaves its staged file; the next save of that document removes it, of the
// older names (an attempt number) and of today's (a random part), and nothing that only looks alike.
// A staged file of this process's today's kind may be another thread's save, running now.
TEST(FileLayer, LeftoversOfAKilledSaveGo) {
    Folder folder;
    const std::string random = "-0123456789abcdef";
    const std::string own = std::to_string(own_pid());
    const std::set<std::string> gone = {"bar.kelm.saving-999999999-0", "bar.kelm.saving-" + own + "-7",
                                        "bar.kelm.saving-999999999" + random};
    std::set<std::string> kept = {"bar.kelm.saving-notes",
                                  "bar.kelm.saving-1x-0",
                                  "other.kelm.saving-999999999-0",
                                  "bar.kelm.backup",
                                  "bar.kelm.saving-999999999-0-1",
                                  "bar.kelm.saving-" + own + random,
                                  "bar.kelm.saving-999999999-0123456789abcdeg",
                                  "bar.kelm.saving-999999999-0123456789abcde"};
#ifndef _WIN32
    // The parent process is alive: it may be saving that document right now.
    kept.insert("bar.kelm.saving-" + std::to_string(::getppid()) + "-0");
    kept.insert("bar.kelm.saving-" + std::to_string(::getppid()) + random);
#endif
    for (const std::set<std::string>* names :
         std::initializer_list<const std::set<std::string>*>{&gone, &kept})
        for (const std::string& name : *names)
            std::ofstream(fs_path(folder.file(name)), std::ios::binary) << "{\"version\": 1, \"st";
#ifndef _WIN32
    // Another user's file of a dead process's name is not this save's to remove.
    const std::string others = "bar.kelm.saving-999999998" + random;
    std::ofstream(fs_path(folder.file(others)), std::ios::binary) << "theirs";
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.file(others).c_str(), 65534, 65534), 0);
        kept.insert(others);
    }
#endif
    write_file_replacing(folder.file("bar.kelm"), "{}");
    std::set<std::string> expected = kept;
    expected.insert("bar.kelm");
    EXPECT_EQ(folder.names(), expected);
}

// A long name's staged names are cut to fit and tagged with its hash, the older ones shorter: what a
// killed save of either kind left goes all the same.
TEST(FileLayer, LeftoversOfALongNameGo) {
    Folder folder;
    const std::string name = std::string(240, 'l') + ".kelm";
    const std::set<std::string> gone = {files::name_within(name, 8 + 10 + 1 + 2) + ".saving-999999999-0",
                                        files::name_within(name, files::staged_suffix_max_bytes) +
                                            ".saving-999999999-0123456789abcdef"};
    for (const std::string& left : gone) {
        ASSERT_LE(left.size(), files::file_name_max_bytes) << left;
        std::ofstream(fs_path(folder.file(left)), std::ios::binary) << "{";
    }
    write_file_replacing(folder.file(name), "{}");
    EXPECT_EQ(folder.names(), std::set<std::string>{name});
}

// A target resolved once is written while the name still leads there, and refused once it leads
// elsewhere, as the window saves a name it resolved before asking.
TEST(FileLayer, ATargetResolvedBeforeIsWrittenOnlyWhileTheNameLeadsThere) {
    Folder folder;
    const std::string path = folder.file("doc.kelm");
    write_file_replacing(path, "first");
    const std::string target = files::walk_path(path).target;
    EXPECT_TRUE(files::replace_file(target, "second", target));
    EXPECT_EQ(read_back(path), "second");
    EXPECT_EQ(files::replace_file(path, "third", folder.file("other.kelm")).fault,
              files::WriteFault::leads_elsewhere);
    EXPECT_EQ(read_back(path), "second");
    EXPECT_EQ(folder.names(), std::set<std::string>{"doc.kelm"});
}

// Names another user could make beforehand, a process id and an attempt number, block no save: the
// staged name has a part no one can guess.
TEST(FileLayer, NamesMadeBeforehandDoNotBlockASave) {
    Folder folder;
    for (int attempt = 0; attempt < 100; ++attempt)
        std::filesystem::create_directory(fs_path(
            folder.file("doc.kelm.saving-" + std::to_string(own_pid()) + "-" + std::to_string(attempt))));
    EXPECT_EQ(failure_text([&] { write_file_replacing(folder.file("doc.kelm"), "saved"); }), "");
    EXPECT_EQ(read_back(folder.file("doc.kelm")), "saved");
    EXPECT_EQ(folder.names().size(), 101u);
}

TEST(FileLayer, ReadingRefusesWhatIsNotAFile) {
    Folder folder;
    EXPECT_NE(failure_text([&] { read_back(folder.file("missing.kelm")); }), "");
    const std::string missing = failure_text([&] { read_back(folder.file("missing.kelm")); });
    // The system's own text, not a placeholder for a code it could not name.
    EXPECT_EQ(missing.find("Unknown error"), std::string::npos) << missing;
    EXPECT_EQ(missing.rfind("error ", 0), std::string::npos) << missing;
    std::filesystem::create_directory(fs_path(folder.file("folder.kelm")));
    EXPECT_NE(failure_text([&] { read_back(folder.file("folder.kelm")); }), "");
#ifndef _WIN32
    // A named pipe once blocked until someone wrote to it; a device never ends.
    const std::string fifo = folder.file("pipe.kelm");
    test::make_fifo(fifo);
    EXPECT_EQ(failure_text([&] { read_back(fifo); }), "no es un archivo regular");
    EXPECT_EQ(failure_text([&] { read_back("/dev/zero"); }), "no es un archivo regular");
#endif
}

// Each writer on a name that is not a regular file: refused with the reading's words, the node left
// as it was and nothing written beside it. A link to a regular file is saved as any other name.
TEST(FileLayer, WritersLeaveWhatIsNotAFileAlone) {
    using std::filesystem::file_type;
    struct Node {
        const char* name;
        std::function<void(const std::string&)> make;
        file_type type; // of what the name leads to
    };
    const std::vector<Node> nodes = {
        {"folder", [](const std::string& p) { std::filesystem::create_directory(fs_path(p)); },
         file_type::directory},
#ifndef _WIN32
        // A writer once blocked on a pipe nobody read, or replaced it with a file.
        {"pipe", test::make_fifo, file_type::fifo},
        {"socket", test::make_socket_node, file_type::socket},
        {"link to a pipe",
         [](const std::string& p) {
             test::make_fifo(p + ".target");
             std::filesystem::create_symlink(fs_path(p + ".target"), fs_path(p));
         },
         file_type::fifo},
#endif
    };
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> writers = {
        {"replacing", [](const std::string& p) { write_file_replacing(p, "bytes"); }},
        {"staged file", [](const std::string& p) { StagedFile().open(p); }},
    };
    for (const Node& node : nodes) {
        for (const auto& [writer, write] : writers) {
            Folder folder;
            const std::string path = folder.file("node.kelm");
            node.make(path);
            const std::set<std::string> before = folder.names();
            EXPECT_EQ(failure_text([&] { write(path); }), "no es un archivo regular")
                << node.name << ", " << writer;
            EXPECT_EQ(std::filesystem::status(fs_path(path)).type(), node.type)
                << node.name << ", " << writer;
            EXPECT_EQ(folder.names(), before) << node.name << ", " << writer;
        }
    }
#ifndef _WIN32
    for (const auto& [writer, write] : writers) {
        Folder folder;
        write_file_replacing(folder.file("target.kelm"), "before");
        std::filesystem::create_symlink(fs_path(folder.file("target.kelm")),
                                        fs_path(folder.file("link.kelm")));
        EXPECT_EQ(failure_text([&] { write(folder.file("link.kelm")); }), "") << writer;
    }
#endif
}

// A file past the bound is not handed back; the bound holds for the bytes read, not only for the size
// the system reports when the file is opened.
TEST(FileLayer, ReadingStopsPastTheBound) {
    Folder folder;
    const std::string path = folder.file("doc.kelm");
    write_file_replacing(path, std::string(1000, 'x'));
    EXPECT_EQ(read_file_up_to(path, 1000), std::string(1000, 'x'));
    EXPECT_EQ(read_file_up_to(path, 999), std::nullopt);
    EXPECT_EQ(read_file_up_to(path, 0), std::nullopt);
    write_file_replacing(path, "");
    EXPECT_EQ(read_file_up_to(path, 0), std::string());
#ifdef __linux__
    // The system reports a size of 0 for this file, which holds far more than 16 bytes.
    ASSERT_EQ(std::filesystem::file_size("/proc/self/maps"), 0u);
    EXPECT_EQ(read_file_up_to("/proc/self/maps", 16), std::nullopt);
#endif
}
