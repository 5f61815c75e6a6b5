// The mode and group of each file the engine writes, from its creation to its first byte. A file
// created with the umask's mode and given its own a moment later can be opened by another user in
// between, and an open descriptor stays: a private document read or, under umask 000, changed.
#include "engine_fixture.h"
#include "files/staged_write.h"
#include "io/created_files.h"
#include "io/file_io.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace brakmor;
using namespace brakmor::test;

namespace {

// A writer of one or more named files in a folder.
struct Road {
    const char* name;
    std::vector<std::string> files;
    std::function<bool(Engine*, const TempDir&)> write;
};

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

} // namespace

// A replaced file's copy is created readable and writable by its user alone and has its final mode
// and group before its first byte; a new file is created as the system creates one (0666 under the
// umask), so that it is never wider than its final form.
TEST(FileModes, AFileIsPrivateUntilItHasItsModeAndGroup) {
    const std::vector<Road> roads = {
        {"document",
         {"doc.kelm"},
         [](Engine* e, const TempDir& dir) { return engine_save_recipe(e, dir.file("doc.kelm").c_str()); }},
        {"preview",
         {"step.png"},
         [](Engine* e, const TempDir& dir) {
             return engine_render_preview_png(e, dir.file("step.png").c_str());
         }},
        {"meshes",
         {"p_mat001.bk3d", "p_mat002.bk3d"},
         [](Engine* e, const TempDir& dir) {
             char manifest[512];
             testing::internal::CaptureStderr();
             const bool ok =
                 engine_export_material_meshes(e, dir.path().c_str(), "p", 64, manifest, sizeof manifest);
             testing::internal::GetCapturedStderr();
             return ok;
         }},
        // The window's documents, matrix files and worksheet take the same staged write.
        {"window",
         {"matrix.txt"},
         [](Engine*, const TempDir& dir) {
             return bool(files::replace_file(dir.file("matrix.txt"), "bytes"));
         }},
    };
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
    for (const Road& road : roads) {
        for (const Case& c : cases) {
            const std::string label = std::string(road.name) + ", " + c.name;
            TempDir dir;
            EnginePtr e(engine_new());
            ASSERT_TRUE(two_layer_stack(e.get())) << last_error(e.get());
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
            std::vector<CreatedFile> created;
            bool written = false;
            {
                const CreatedFiles noted(dir.path().string());
                written = road.write(e.get(), dir);
                created = noted.list();
            }
            ::umask(mask);
            ASSERT_TRUE(written) << label << ": " << last_error(e.get());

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
