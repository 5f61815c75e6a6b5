// The mode and group of each file the engine writes, from its creation to its first byte. A file
// created with the umask's mode and given its own a moment later can be opened by another user in
// between, and an open descriptor stays: a private document read or, under umask 000, changed.
#include "engine_fixture.h"
#include "fat_image.h"
#include "files/file_access.h"
#include "files/staged_write.h"
#include "full_disk.h"
#include "io/created_files.h"
#include "io/file_io.h"
#include "other_user.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace brakmor;
using namespace brakmor::test;

namespace {

// A writer of one or more named files in a folder: "" when they were written, else why not.
struct Road {
    const char* name;
    std::vector<std::string> files;
    std::function<std::string(Engine*, const std::string& folder)> write;
};

std::string failure_of(bool written, Engine* e) {
    return written ? std::string() : last_error(e);
}

// The window's reasons in the engine's words, for the folder of the file.
std::string fault_text(files::WriteFault fault, const std::string& folder) {
    switch (fault) {
    case files::WriteFault::none:
        return {};
    case files::WriteFault::not_writable:
        return "no tienes permiso para escribir";
    case files::WriteFault::folder_closed:
        return "no tienes permiso para crear archivos en " + folder;
    case files::WriteFault::read_only_disk:
        return folder + " está en un disco en el que no se puede escribir";
    case files::WriteFault::leads_elsewhere:
        return "leads elsewhere";
    default:
        return "refused";
    }
}

// Every road by which a file is saved: the engine's three and the window's.
const std::vector<Road>& roads() {
    static const std::vector<Road> all = {
        {"document",
         {"doc.kelm"},
         [](Engine* e, const std::string& folder) {
             return failure_of(engine_save_recipe(e, (folder + "/doc.kelm").c_str()), e);
         }},
        {"preview",
         {"step.png"},
         [](Engine* e, const std::string& folder) {
             return failure_of(engine_render_preview_png(e, (folder + "/step.png").c_str()), e);
         }},
        {"meshes",
         {"p_mat001.bk3d", "p_mat002.bk3d"},
         [](Engine* e, const std::string& folder) {
             char manifest[512];
             testing::internal::CaptureStderr();
             const bool ok =
                 engine_export_material_meshes(e, folder.c_str(), "p", 64, manifest, sizeof manifest);
             testing::internal::GetCapturedStderr();
             return failure_of(ok, e);
         }},
        // The window's documents, matrix files and worksheet take the same staged write.
        {"window",
         {"matrix.txt"},
         [](Engine*, const std::string& folder) {
             return fault_text(files::replace_file(folder + "/matrix.txt", "bytes").fault, folder);
         }},
    };
    return all;
}

// The access ACL of path as the system stores it; "" for none.
std::string acl_of(const std::string& path) {
    char bytes[4096];
    const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", bytes, sizeof bytes);
    return n < 0 ? std::string() : std::string(bytes, static_cast<size_t>(n));
}

void set_acl(const std::string& options, const std::string& path) {
    const std::string command = "setfacl " + options + " '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << " (setfacl is in Debian's acl package)";
}

struct stat stat_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct Case {
    const char* name;
    mode_t umask;
    bool replacing;
    mode_t mode; // of the replaced file, else what the umask leaves of 0666
};

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

// Two layers of materials 1 and 2, so the meshes are two files.
bool two_layer_stack(Engine* e) {
    const double thicknesses[2] = {2.0, 3.0};
    const uint8_t ids[2] = {1, 2};
    return engine_create_stack_layers(e, 10.0, 20.0, 2, thicknesses, ids, 4, 4, 4);
}

// What a road's writing failed with, and the files it created in folder meanwhile.
struct Written {
    std::string failure;
    std::vector<CreatedFile> created;
};

// With refused_access, giving a file there an owner, a mode or an ACL fails with that error.
Written write_noting(const Road& road, const std::string& folder,
                     std::function<void(const CreatedFile&)> at_first_byte = nullptr,
                     int refused_access = 0) {
    EnginePtr e(engine_new());
    if (!two_layer_stack(e.get()))
        return {"no stack: " + last_error(e.get()), {}};
    CreatedFiles noted(folder);
    noted.at_first_byte(std::move(at_first_byte));
    noted.refuse_access(refused_access);
    Written written;
    written.failure = road.write(e.get(), folder);
    written.created = noted.list();
    return written;
}

// Each of the road's files in dir, holding "old", of this owner, group, mode and ACL entries (setfacl
// -m, or ""): their ACLs as the system stores them.
std::vector<std::string> old_files(const TempDir& dir, const Road& road, uid_t owner, gid_t group,
                                   mode_t mode, const char* acl) {
    std::vector<std::string> acls;
    for (const std::string& name : road.files) {
        const std::string path = dir.file(name);
        write_bytes(path, "old");
        EXPECT_EQ(::chown(path.c_str(), owner, group), 0) << path;
        EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
        if (*acl != '\0')
            set_acl(std::string("-m ") + acl, path);
        acls.push_back(acl_of(path));
    }
    return acls;
}

} // namespace

// A replaced file's copy is created readable and writable by its user alone and has its final mode
// and group before its first byte; a new file is created as the system creates one (0666 under the
// umask), so that it is never wider than its final form.
TEST(FileModes, AFileIsPrivateUntilItHasItsModeAndGroup) {
    const std::vector<Case> cases = {
        {"new, umask 022", 022, false, 0644},
        {"new, umask 000", 0, false, 0666},
        {"new, umask 077", 077, false, 0600},
        {"new, umask 027", 027, false, 0640},
        {"replacing 0600", 022, true, 0600},
        {"replacing 0640", 022, true, 0640},
        {"replacing 0666 under umask 077", 077, true, 0666},
    };
    // The superuser may give a replaced file's group to its copy whatever groups it is in.
    const gid_t other_group = ::geteuid() == 0 ? 65534 : ::getegid();
    for (const Road& road : roads()) {
        for (const Case& c : cases) {
            const std::string label = std::string(road.name) + ", " + c.name;
            TempDir dir;
            gid_t group = ::getegid();
            if (c.replacing) {
                group = other_group;
                for (const std::string& name : road.files) {
                    write_bytes(dir.file(name), "old");
                    ASSERT_EQ(::chown(dir.file(name).c_str(), static_cast<uid_t>(-1), group), 0);
                    ASSERT_EQ(::chmod(dir.file(name).c_str(), c.mode), 0);
                }
            }
            const mode_t mask = ::umask(c.umask);
            const auto [failure, created] = write_noting(road, dir.path().string());
            ::umask(mask);
            ASSERT_EQ(failure, "") << label;

            EXPECT_EQ(created.size(), road.files.size()) << label;
            for (const CreatedFile& file : created) {
                EXPECT_EQ(octal(file.mode_asked), c.replacing ? "0600" : "0666")
                    << label << ": " << file.path;
                EXPECT_TRUE(file.written) << label << ": " << file.path;
                EXPECT_EQ(octal(file.mode_at_first_byte), octal(c.mode)) << label << ": " << file.path;
                EXPECT_EQ(file.group_at_first_byte, group) << label << ": " << file.path;
            }
            for (const std::string& name : road.files) {
                struct stat info {};
                ASSERT_EQ(::stat(dir.file(name).c_str(), &info), 0) << label << ": " << name;
                EXPECT_EQ(octal(info.st_mode & 07777), octal(c.mode)) << label << ": " << name;
                EXPECT_EQ(info.st_gid, group) << label << ": " << name;
            }
        }
    }
}

// A new file gets the mode and ACL the system gives a file created in its folder, as a folder's
// default ACL says (not the umask's mode alone), from its first byte on.
TEST(FileModes, ANewFileTakesWhatTheSystemGivesThere) {
    struct Folder {
        const char* name;
        mode_t umask;
        const char* default_acl;
    };
    const std::vector<Folder> folders = {
        {"a group may write", 022, "u::rw-,g::rw-,o::r--"},
        {"private, under umask 000", 0, "u::rw-,g::---,o::---"},
        {"a named user may write", 022, "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---"},
    };
    for (const Road& road : roads()) {
        for (const Folder& f : folders) {
            const std::string label = std::string(road.name) + ", " + f.name;
            TempDir dir;
            set_acl(std::string("-d -m ") + f.default_acl, dir.path().string());
            const mode_t mask = ::umask(f.umask);
            const int reference = ::open(dir.file("reference").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            const auto [failure, created] = write_noting(road, dir.path().string());
            ::umask(mask);
            ASSERT_GE(reference, 0);
            ::close(reference);
            ASSERT_EQ(failure, "") << label;
            const mode_t given = stat_of(dir.file("reference")).st_mode & 07777;
            ASSERT_EQ(created.size(), road.files.size()) << label;
            for (const CreatedFile& file : created)
                EXPECT_EQ(octal(file.mode_at_first_byte), octal(given)) << label << ": " << file.path;
            for (const std::string& name : road.files) {
                EXPECT_EQ(octal(stat_of(dir.file(name)).st_mode & 07777), octal(given))
                    << label << ": " << name;
                EXPECT_EQ(acl_of(dir.file(name)), acl_of(dir.file("reference"))) << label << ": " << name;
            }
        }
    }
}

// A replaced file's bytes are new and the rest is the file's own: its owner (where the process may
// give it), group, mode without set-id bits, and ACL, all before the first byte.
TEST(FileModes, AReplacedFileKeepsItsOwnerGroupModeAndAcl) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file another user's owner needs the superuser";
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
        const char* acl; // setfacl -m entries, or ""
        mode_t kept;     // the mode expected after the save
    };
    const std::vector<Case> cases = {
        {"a named user's grant", 0640, 0, 0, "u:nobody:rw-", 0660},
        {"a named group's grant", 0600, 0, 0, "g:nogroup:r--", 0640},
        {"setuid", 04755, 0, 0, "", 0755},
        {"setgid", 02755, 0, nogroup_gid, "", 0755},
        {"setuid and setgid", 06755, 0, 0, "", 0755},
        {"nobody's setuid file", 04755, nobody_uid, nogroup_gid, "", 0755},
        {"nobody's private file", 0600, nobody_uid, nogroup_gid, "", 0600},
        {"nobody's file with a grant", 0640, nobody_uid, nogroup_gid, "u:daemon:rw-", 0660},
    };
    for (const Road& road : roads()) {
        for (const Case& c : cases) {
            const std::string label = std::string(road.name) + ", " + c.name;
            TempDir dir;
            const std::vector<std::string> acls = old_files(dir, road, c.owner, c.group, c.mode, c.acl);
            for (const std::string& name : road.files)
                ASSERT_EQ(octal(stat_of(dir.file(name)).st_mode & 07777), octal(c.acl[0] ? c.kept : c.mode))
                    << label;
            const auto [failure, created] = write_noting(road, dir.path().string());
            ASSERT_EQ(failure, "") << label;
            for (const CreatedFile& file : created) {
                EXPECT_EQ(octal(file.mode_at_first_byte), octal(c.kept)) << label << ": " << file.path;
                EXPECT_EQ(file.owner_at_first_byte, c.owner) << label << ": " << file.path;
                EXPECT_EQ(file.group_at_first_byte, c.group) << label << ": " << file.path;
            }
            for (size_t k = 0; k < road.files.size(); ++k) {
                const std::string path = dir.file(road.files[k]);
                const struct stat info = stat_of(path);
                EXPECT_NE(read_bytes(path), "old") << label;
                EXPECT_EQ(octal(info.st_mode & 07777), octal(c.kept)) << label << ": " << path;
                EXPECT_EQ(info.st_uid, c.owner) << label << ": " << path;
                EXPECT_EQ(info.st_gid, c.group) << label << ": " << path;
                EXPECT_EQ(acl_of(path), acls[k]) << label << ": " << path;
            }
        }
    }
}

// The access ACL of path as getfacl shows it, numeric, without its header.
std::string acl_text(const std::string& path) {
    const std::string command = "getfacl -cnE '" + path + "' 2>/dev/null";
    std::string text;
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            text.append(buffer, n);
        ::pclose(out);
    }
    return text;
}

// Another user's new file for a colleague's document cannot have the colleague's owner or group: its
// ACL grants them by name what the document gives them, through a mask that widens nothing else.
TEST(FileModes, AFileWithoutItsOwnerOrGroupGrantsThemByName) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs the superuser";
    struct Case {
        const char* name;
        mode_t mode;
        gid_t group;
        const char* acl; // setfacl -m entries of the document, or ""
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"no ACL", 0640, 4242, "",
         "user::rw-\nuser:4242:rw-\ngroup::---\ngroup:4242:r--\nmask::rw-\nother::---\n\n"},
        {"its own group given", 0644, nogroup_gid, "",
         "user::rw-\nuser:4242:rw-\ngroup::r--\nmask::rw-\nother::r--\n\n"},
        {"a named user's grant", 0640, 4242, "u:1:rw-",
         "user::rw-\nuser:1:rw-\nuser:4242:rw-\ngroup::---\ngroup:4242:r--\nmask::rw-\nother::---\n\n"},
        {"a grant the mask narrows", 0600, 4242, "u:1:rwx,g::rw-,m::r--",
         "user::rw-\nuser:1:r--\nuser:4242:rw-\ngroup::---\ngroup:4242:r--\nmask::rw-\nother::---\n\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        const std::string document = dir.file("plan.kelm");
        write_bytes(document, "theirs");
        ASSERT_EQ(::chmod(document.c_str(), c.mode), 0);
        if (c.acl[0] != '\0')
            set_acl(std::string("-m ") + c.acl, document);
        const files::FileAccess access{c.mode, 4242u, unsigned(c.group), acl_of(document)};
        int fd = -1;
        int error = 0;
        {
            const AsNobody other;
            ASSERT_TRUE(other.active());
            const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            fd = files::create_file(folder, "preview.png", &access, error);
            ::close(folder);
        }
        ASSERT_GE(fd, 0) << c.name << ": " << std::strerror(error);
        ::close(fd);
        const struct stat info = stat_of(dir.file("preview.png"));
        EXPECT_EQ(info.st_uid, nobody_uid) << c.name;
        EXPECT_EQ(acl_text(dir.file("preview.png")), c.expected) << c.name;
    }
}

// In a folder anyone may write, or a group's project folder, a colleague's document this user may
// read but not write is refused as such: its bytes and owner stay, and nothing is left beside it.
TEST(FileModes, AFileThisUserMayNotWriteIsNotReplaced) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs the superuser";
    struct Folder {
        const char* name;
        mode_t mode;
        gid_t group;
    };
    const std::vector<Folder> folders = {
        {"anyone may write", 0777, 0},
        {"a group's project folder", 02775, nogroup_gid},
    };
    for (const Road& road : roads()) {
        for (const Folder& f : folders) {
            const std::string label = std::string(road.name) + ", " + f.name;
            TempDir dir;
            const std::string folder = dir.path().string();
            ASSERT_EQ(::chown(folder.c_str(), 0, f.group), 0);
            ASSERT_EQ(::chmod(folder.c_str(), f.mode), 0);
            for (const std::string& name : road.files) {
                write_bytes(dir.file(name), "colleague's");
                ASSERT_EQ(::chmod(dir.file(name).c_str(), 0644), 0);
            }
            const std::set<std::string> before = names_in(folder);
            std::string failure;
            {
                const AsNobody other;
                ASSERT_TRUE(other.active());
                failure = write_noting(road, folder).failure;
            }
            EXPECT_NE(failure.find("no tienes permiso para escribir"), std::string::npos)
                << label << ": " << failure;
            for (const std::string& name : road.files) {
                EXPECT_EQ(read_bytes(dir.file(name)), "colleague's") << label;
                EXPECT_EQ(stat_of(dir.file(name)).st_uid, 0u) << label;
            }
            EXPECT_EQ(names_in(folder), before) << label;
        }
    }
}

// A new file in a folder where this user may not make files, or on a disk mounted read-only, is
// refused with the folder named and why, on every road; nothing is made there. Both were told only as
// the system's "Permission denied" and "Read-only file system".
TEST(FileModes, ANewFileWhereNoneMayBeMadeIsToldSo) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user and mounting a disk need the superuser";
    struct Folder {
        const char* name;
        mode_t mode; // of the superuser's folder; 0: a read-only disk, written by this user
    };
    const std::vector<Folder> folders = {
        {"a group's folder of a group this user is not in", 02775},
        {"another user's folder", 0755},
        {"a read-only disk", 0},
    };
    for (const Road& road : roads()) {
        for (const Folder& f : folders) {
            const std::string label = std::string(road.name) + ", " + f.name;
            TempDir dir;
            const std::string folder = dir.file("closed");
            std::filesystem::create_directory(folder);
            const bool read_only = f.mode == 0;
            if (read_only) {
                if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
                    std::printf("skipped %s: no tmpfs can be mounted here\n", label.c_str());
                    continue;
                }
            } else {
                ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
                ASSERT_EQ(::chmod(folder.c_str(), f.mode), 0);
            }
            std::string failure;
            if (read_only) {
                failure = write_noting(road, folder).failure;
                ::umount2(folder.c_str(), MNT_DETACH);
            } else {
                const AsNobody other;
                ASSERT_TRUE(other.active());
                failure = write_noting(road, folder).failure;
            }
            const std::string told = read_only ? folder + " está en un disco en el que no se puede escribir"
                                               : "no tienes permiso para crear archivos en " + folder;
            EXPECT_NE(failure.find(told), std::string::npos) << label << ": " << failure;
            EXPECT_EQ(names_in(folder), std::set<std::string>()) << label;
        }
    }
}

// On a file system that keeps no owners or modes, a file is written again on every road: its owner
// and mode cannot be given there, and there is nothing to keep. Each file was written once and never
// again ("Function not implemented").
TEST(FileModes, AFileSystemWithoutOwnersOrModesIsWrittenAgain) {
    struct Disk {
        const char* name;
        int refusal; // interposed; 0: a FAT image through FUSE
    };
    const std::vector<Disk> disks = {
        {"FAT through FUSE", 0},
        {"refused as not implemented", ENOSYS},
        {"refused as not supported", EOPNOTSUPP},
        {"refused as not permitted", EPERM},
    };
    for (const Road& road : roads()) {
        for (const Disk& d : disks) {
            const std::string label = std::string(road.name) + ", " + d.name;
            TempDir dir;
            const std::string folder = dir.file("disk");
            std::optional<FatImage> fat;
            if (d.refusal == 0) {
                // fusefat 0.1a spins for ever on the second of two renames over files in a row.
                if (road.files.size() > 1) {
                    std::printf("skipped %s: fusefat cannot rename over two files\n", label.c_str());
                    continue;
                }
                if (::geteuid() == 0)
                    fat.emplace(folder);
                if (!fat || !fat->mounted()) {
                    std::printf("skipped %s: no FAT image can be mounted through FUSE here\n", label.c_str());
                    continue;
                }
            } else {
                std::filesystem::create_directory(folder);
            }
            ASSERT_EQ(write_noting(road, folder, nullptr, d.refusal).failure, "") << label << ", new";
            for (const std::string& name : road.files)
                write_bytes(folder + "/" + name, "old");
            ASSERT_EQ(write_noting(road, folder, nullptr, d.refusal).failure, "") << label << ", replaced";
            for (const std::string& name : road.files)
                EXPECT_NE(read_bytes(folder + "/" + name), "old") << label << ": " << name;
            for (const std::string& file : names_in(folder))
                EXPECT_EQ(file.find(".saving-"), std::string::npos) << label << ": " << file;
        }
    }
}

// A link put at the name, or in place of the folder on the way, or a link above the folder turned
// to another one, while the staged file is written: the save is refused, the link stays, and no
// staged file is left, neither in the folder it was made in nor where the link leads. A link above
// the held folder turned elsewhere leaves that folder and the name in it as they were: only the walk
// again sees that the name now leads to another file.
TEST(FileModes, ANameThatLeadsElsewhereAtTheRenameIsLeftAsItIs) {
    struct Race {
        const char* name;
        bool replacing;
        bool link_at_name;
        bool through_a_link_above; // the road is given "up/work", up a link to the test's folder
        // Run once, at the first byte of the first staged file, given the test's folder.
        std::function<void(const std::string& top, const std::string& name)> step;
    };
    const std::vector<Race> races = {
        {"a link at a new name", false, true, false,
         [](const std::string& top, const std::string& name) {
             ASSERT_EQ(::symlink("../elsewhere/x", (top + "/work/" + name).c_str()), 0);
         }},
        {"a link at a replaced name", true, true, false,
         [](const std::string& top, const std::string& name) {
             ASSERT_EQ(::rename((top + "/work/" + name).c_str(), (top + "/aside").c_str()), 0);
             ASSERT_EQ(::symlink("../elsewhere/x", (top + "/work/" + name).c_str()), 0);
         }},
        {"a link in place of the folder", true, false, false,
         [](const std::string& top, const std::string&) {
             ASSERT_EQ(::rename((top + "/work").c_str(), (top + "/moved").c_str()), 0);
             ASSERT_EQ(::symlink("elsewhere", (top + "/work").c_str()), 0);
         }},
        {"a link above the folder turned elsewhere", true, false, true,
         [](const std::string& top, const std::string&) {
             ASSERT_EQ(::unlink((top + "/up").c_str()), 0);
             ASSERT_EQ(::symlink("other", (top + "/up").c_str()), 0);
         }},
    };
    for (const Road& road : roads()) {
        for (const Race& race : races) {
            const std::string label = std::string(road.name) + ", " + race.name;
            TempDir dir;
            const std::string top = dir.path().string();
            std::filesystem::create_directory(top + "/work");
            std::filesystem::create_directory(top + "/elsewhere");
            std::filesystem::create_directories(top + "/other/work");
            ASSERT_EQ(::symlink(".", (top + "/up").c_str()), 0);
            if (race.replacing)
                for (const std::string& name : road.files) {
                    write_bytes(top + "/work/" + name, "old");
                    write_bytes(top + "/other/work/" + name, "other");
                }
            bool raced = false;
            const std::string given = top + (race.through_a_link_above ? "/up/work" : "/work");
            const std::string failure = write_noting(road, given, [&](const CreatedFile&) {
                                            if (!std::exchange(raced, true))
                                                race.step(top, road.files.front());
                                        }).failure;
            ASSERT_TRUE(raced) << label;
            EXPECT_NE(failure, "") << label;
            EXPECT_EQ(names_in(top + "/elsewhere"), std::set<std::string>()) << label;
            const std::string made_in =
                std::filesystem::exists(top + "/moved") ? top + "/moved" : top + "/work";
            for (const std::string& file : names_in(made_in))
                EXPECT_EQ(file.find(".saving-"), std::string::npos) << label << ": " << file;
            if (race.link_at_name)
                EXPECT_TRUE(S_ISLNK(stat_of(top + "/work/" + road.files.front()).st_mode)) << label;
            if (race.through_a_link_above)
                for (const std::string& name : road.files) {
                    EXPECT_EQ(read_bytes(top + "/work/" + name), "old") << label << ": " << name;
                    EXPECT_EQ(read_bytes(top + "/other/work/" + name), "other") << label << ": " << name;
                }
        }
    }
}

// Where a rename cannot keep a file what it is, it is written in place and stays its owner's, with
// its group, mode and ACL: a colleague granted write by an ACL, a group this user is not in, another
// user's file in a sticky folder. Nothing is left beside it. The rename once gave the first two to
// this user, the group's grants gone, and the sticky folder refused the save ("Operation not
// permitted").
TEST(FileModes, AFileARenameCannotKeepIsWrittenInPlace) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs the superuser";
    constexpr uid_t colleague = 4242;
    struct Case {
        const char* name;
        mode_t folder_mode;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* acl; // setfacl -m entries, or ""
    };
    const std::vector<Case> cases = {
        {"a colleague granted write by an ACL", 0777, colleague, colleague, 0640, "u:nobody:rw-"},
        {"a group this user is not in", 0777, nobody_uid, 0, 0664, "u:daemon:rw-,g:root:rw-"},
        {"another user's file in a sticky folder", 01777, colleague, colleague, 0666, ""},
    };
    for (const Road& road : roads()) {
        for (const Case& c : cases) {
            const std::string label = std::string(road.name) + ", " + c.name;
            TempDir dir;
            const std::string folder = dir.path().string();
            ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
            const std::vector<std::string> acls = old_files(dir, road, c.owner, c.group, c.mode, c.acl);
            const std::set<std::string> before = names_in(folder);
            std::string failure;
            {
                const AsNobody other;
                ASSERT_TRUE(other.active());
                failure = write_noting(road, folder).failure;
            }
            ASSERT_EQ(failure, "") << label;
            for (size_t k = 0; k < road.files.size(); ++k) {
                const std::string path = dir.file(road.files[k]);
                const struct stat info = stat_of(path);
                EXPECT_NE(read_bytes(path), "old") << label << ": " << path;
                EXPECT_EQ(info.st_uid, c.owner) << label << ": " << path;
                EXPECT_EQ(info.st_gid, c.group) << label << ": " << path;
                EXPECT_EQ(acl_of(path), acls[k]) << label << ": " << path;
                if (*c.acl == '\0')
                    EXPECT_EQ(octal(info.st_mode & 07777), octal(c.mode)) << label << ": " << path;
            }
            EXPECT_EQ(names_in(folder), before) << label;
        }
    }
}

// Written in place, a file keeps its bytes until the first write: a save that stops before it (its
// lock taken by another instance, its previews still being made) leaves the file and no copy.
TEST(FileModes, AFileWrittenInPlaceKeepsItsBytesUntilTheFirstWrite) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs the superuser";
    TempDir dir;
    const std::string folder = dir.path().string();
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const std::string path = dir.file("plan.kelm");
    write_bytes(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const std::set<std::string> before = names_in(folder);
    {
        const AsNobody other;
        ASSERT_TRUE(other.active());
        files::StagedWrite staged;
        ASSERT_TRUE(staged.open(path));
        ASSERT_TRUE(staged.in_place());
        EXPECT_EQ(read_bytes(path), "old");
    }
    EXPECT_EQ(read_bytes(path), "old");
    EXPECT_EQ(names_in(folder), before);
}

// A file this user may write in a folder that takes no new file is written in place with its old
// bytes copied into the program's own folder first; a writer given no such folder refuses it, with a
// reason of its own, and leaves it as it was. It was refused as "Permission denied".
TEST(FileModes, AFileInAFolderThatTakesNoCopyIsCopiedElsewhereOrRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs the superuser";
    for (const Road& road : roads()) {
        TempDir dir;
        const std::string folder = dir.file("roots");
        const std::string copies = dir.file("copies");
        std::filesystem::create_directory(folder);
        std::filesystem::create_directory(copies);
        ASSERT_EQ(::chown(copies.c_str(), nobody_uid, nogroup_gid), 0);
        for (const std::string& name : road.files) {
            write_bytes(folder + "/" + name, "old");
            ASSERT_EQ(::chmod((folder + "/" + name).c_str(), 0666), 0);
        }
        std::string failure;
        brakmor::files::WriteOutcome copied_elsewhere;
        {
            const AsNobody other;
            ASSERT_TRUE(other.active());
            failure = write_noting(road, folder).failure;
            copied_elsewhere =
                files::replace_file(folder + "/" + road.files.front(), "new", {}, copies + "/kept");
        }
        EXPECT_TRUE(failure.find(" en su sitio: no se pudo hacer antes una copia de lo que tiene") !=
                        std::string::npos ||
                    failure == "refused")
            << road.name << ": " << failure;
        for (size_t k = 1; k < road.files.size(); ++k)
            EXPECT_EQ(read_bytes(folder + "/" + road.files[k]), "old") << road.name;
        EXPECT_TRUE(copied_elsewhere) << road.name << ": " << copied_elsewhere.error;
        EXPECT_EQ(read_bytes(folder + "/" + road.files.front()), "new") << road.name;
        EXPECT_EQ(stat_of(folder + "/" + road.files.front()).st_uid, 0u) << road.name;
        EXPECT_EQ(names_in(copies + "/kept"), std::set<std::string>()) << road.name;
    }
}

// A save killed while it writes a file in place leaves the file's old bytes in their copy, which the
// layer finds, and opening the document and the next save in place tell.
TEST(FileModes, ASaveKilledWhileItWritesInPlaceLeavesTheOldBytesTold) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs the superuser";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("plan.kelm");
    EnginePtr e(engine_new());
    ASSERT_TRUE(two_layer_stack(e.get()));
    ASSERT_TRUE(engine_save_recipe(e.get(), path.c_str())) << last_error(e.get());
    const std::string old = read_bytes(path);
    ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    EXPECT_EQ(files::copy_left_by_a_save(path), "");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed between the first bytes and the end, as a save cut short.
        const AsNobody other;
        files::StagedWrite file;
        if (!other.active() || !file.open(path) || !file.in_place() || !file.write("{\"ha"))
            ::_exit(1);
        ::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(read_bytes(path), "{\"ha");
    EXPECT_EQ(stat_of(path).st_uid, 4242u);
    const std::string copy = files::copy_left_by_a_save(path);
    ASSERT_NE(copy, "");
    EXPECT_EQ(read_bytes(copy), old);
    EXPECT_EQ(stat_of(copy).st_uid, nobody_uid);
    EXPECT_EQ(stat_of(copy).st_mode & 0777, 0600u);
    EXPECT_FALSE(engine_load_recipe(e.get(), path.c_str()));
    EXPECT_NE(last_error(e.get()).find("; lo que tenía antes de un guardado interrumpido está en " + copy),
              std::string::npos)
        << last_error(e.get());
    // The next save in place keeps the copy, and names it.
    {
        const AsNobody other;
        ASSERT_TRUE(other.active());
        EXPECT_FALSE(engine_save_recipe(e.get(), path.c_str()));
    }
    EXPECT_NE(last_error(e.get()).find(
                  "queda la copia de lo que tenía antes de un guardado interrumpido en " + copy),
              std::string::npos)
        << last_error(e.get());
    EXPECT_EQ(read_bytes(copy), old);
}

// An in-place write that fails on its way (past a full disk's room) puts the old bytes back, and
// leaves no copy.
TEST(FileModes, AFailedWriteInPlacePutsTheOldBytesBack) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs the superuser";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("plan.kelm");
    const std::string old(3000, 'o');
    write_bytes(path, old);
    ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const std::set<std::string> before = names_in(dir.path().string());
    files::WriteOutcome written;
    {
        const AsNobody other;
        ASSERT_TRUE(other.active());
        const FullDisk room(4096);
        ASSERT_TRUE(room.set());
        written = files::replace_file(path, std::string(8192, 'n'));
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(written.error, EFBIG);
    EXPECT_EQ(read_bytes(path), old);
    EXPECT_EQ(stat_of(path).st_uid, 4242u);
    EXPECT_EQ(files::copy_left_by_a_save(path), "");
    EXPECT_EQ(names_in(dir.path().string()), before);
}

// A replaced file with no ACL of its own in a folder whose default ACL grants a named user gets no
// grant from the folder: it is as narrow as the file it replaces.
TEST(FileModes, AReplacedFileTakesNoGrantFromTheFoldersDefaultAcl) {
    for (const Road& road : roads()) {
        TempDir dir;
        set_acl("-d -m u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---", dir.path().string());
        for (const std::string& name : road.files) {
            write_bytes(dir.file(name), "old");
            set_acl("-b", dir.file(name));
            ASSERT_EQ(::chmod(dir.file(name).c_str(), 0640), 0);
        }
        ASSERT_EQ(write_noting(road, dir.path().string()).failure, "") << road.name;
        for (const std::string& name : road.files) {
            EXPECT_EQ(octal(stat_of(dir.file(name)).st_mode & 07777), "0640") << road.name;
            EXPECT_EQ(acl_of(dir.file(name)), "") << road.name;
        }
    }
}
