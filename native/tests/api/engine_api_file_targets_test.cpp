// The entry points that write a file the caller names, on names that are not regular files.
#include "engine_fixture.h"
#include "file_nodes.h"
#include "files/staged_write.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>

using namespace brakmor::test;

namespace {

// In top, 40 folder links k0 -> k1 -> ... -> real, and in real 40 links from name to the file
// "target", which holds "before": "k0/<name>" passes 80 links. The target's path.
std::filesystem::path make_links_past_the_count(const std::filesystem::path& top, const std::string& name) {
    namespace fs = std::filesystem;
    constexpr int links = 40;
    const fs::path real = top / "real";
    fs::create_directories(real);
    for (int k = 0; k < links; ++k)
        fs::create_directory_symlink(k + 1 < links ? "k" + std::to_string(k + 1) : "real",
                                     top / ("k" + std::to_string(k)));
    for (int j = 0; j < links; ++j)
        fs::create_symlink(j + 1 < links ? "j" + std::to_string(j + 1) : "target",
                           real / (j == 0 ? name : "j" + std::to_string(j)));
    write_bytes((real / "target").string(), "before");
    return real / "target";
}

} // namespace

// Each writer on a pipe and on a socket: refused with its own prefix and the reading's words, and the
// node stays. A save once replaced the node with a regular file, and a mesh or preview once blocked
// on a pipe nobody read.
TEST(CInterface, WritersLeaveWhatIsNotAFileAlone) {
    using std::filesystem::file_type;
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    struct Writer {
        const char* name;
        const char* file;
        std::function<bool(const TempDir&)> write;
        std::function<std::string(const std::string& node)> prefix;
    };
    char manifest[512];
    const std::vector<Writer> writers = {
        {"document", "node.kelm",
         [&](const TempDir& dir) { return engine_save_recipe(e.get(), dir.file("node.kelm").c_str()); },
         [](const std::string&) { return "error guardando recipe: "; }},
        {"preview", "node.png",
         [&](const TempDir& dir) { return engine_render_preview_png(e.get(), dir.file("node.png").c_str()); },
         [](const std::string&) { return "no se pudo guardar PNG: no se pudo crear el archivo: "; }},
        {"mesh", "p_mat001.bk3d",
         [&](const TempDir& dir) {
             return engine_export_material_meshes(e.get(), dir.path().c_str(), "p", 64, manifest,
                                                  sizeof manifest);
         },
         [](const std::string& node) { return "no se pudo crear BK3D material 1 en " + node + ": "; }},
    };
    const std::vector<std::pair<std::function<void(const std::string&)>, file_type>> nodes = {
        {make_fifo, file_type::fifo},
        {make_socket_node, file_type::socket},
    };
    for (const Writer& writer : writers) {
        for (const auto& [make, type] : nodes) {
            TempDir dir;
            const std::string node = dir.file(writer.file);
            make(node);
            EXPECT_FALSE(writer.write(dir)) << writer.name;
            EXPECT_EQ(last_error(e.get()), writer.prefix(node) + "no es un archivo regular") << writer.name;
            EXPECT_EQ(std::filesystem::symlink_status(node).type(), type) << writer.name;
        }
    }
    EXPECT_EQ(state_id(e.get()), 1u);
}

// Each writer on a name that is a link: the link stays and the file it leads to takes the new bytes,
// also through a chain of links or a link to a name not there yet; a loop of links, or more links in
// one lookup than the system follows, is refused with the system's words and left as it was. The document
// save once put a regular file in the link's place.
TEST(CInterface, WritersWriteThroughALink) {
    namespace fs = std::filesystem;
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    char manifest[512];
    struct Writer {
        const char* name;
        const char* file;
        const char* magic;
        std::function<bool(const fs::path& dir)> write;
    };
    const std::vector<Writer> writers = {
        {"document", "node.kelm", "{",
         [&](const fs::path& dir) { return engine_save_recipe(e.get(), (dir / "node.kelm").c_str()); }},
        {"preview", "node.png", "\x89PNG",
         [&](const fs::path& dir) { return engine_render_preview_png(e.get(), (dir / "node.png").c_str()); }},
        {"mesh", "p_mat001.bk3d", "BK3D",
         [&](const fs::path& dir) {
             return engine_export_material_meshes(e.get(), dir.c_str(), "p", 64, manifest, sizeof manifest);
         }},
    };
    struct Links {
        const char* name;
        bool target_there;
        // The links made in the written folder, each name with the text it holds; the last leads on.
        std::vector<std::pair<std::string, std::string>> chain;
    };
    const std::vector<Links> cases = {
        {"absolute link", true, {{"", "<target>"}}},
        {"relative link", true, {{"", "../real/<name>"}}},
        {"chain of links", true, {{"", "hop"}, {"hop", "../real/<name>"}}},
        {"link to a name not there yet", false, {{"", "../real/<name>"}}},
    };
    const auto text_of = [](std::string text, const fs::path& target, const std::string& name) {
        if (text == "<target>")
            return target.string();
        if (const size_t at = text.find("<name>"); at != std::string::npos)
            text.replace(at, 6, name);
        return text;
    };
    testing::internal::CaptureStderr();
    for (const Writer& writer : writers) {
        for (const Links& links : cases) {
            const std::string label = std::string(writer.name) + ", " + links.name;
            TempDir dir;
            const fs::path written = dir.path() / "written";
            const fs::path real = dir.path() / "real";
            fs::create_directories(written);
            fs::create_directories(real);
            const fs::path target = real / writer.file;
            if (links.target_there)
                write_bytes(target.string(), "before");
            for (const auto& [name, text] : links.chain)
                fs::create_symlink(text_of(text, target, writer.file),
                                   written / (name.empty() ? writer.file : name));
            ASSERT_TRUE(writer.write(written)) << label << ": " << last_error(e.get());
            for (const auto& [name, text] : links.chain) {
                const fs::path link = written / (name.empty() ? writer.file : name);
                EXPECT_TRUE(fs::is_symlink(link)) << label;
                EXPECT_EQ(fs::read_symlink(link).string(), text_of(text, target, writer.file)) << label;
            }
            EXPECT_EQ(read_bytes(target.string()).rfind(writer.magic, 0), 0u) << label;
            size_t beside = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(real))
                ++beside;
            EXPECT_EQ(beside, 1u) << label;
        }
        // Two links that lead to each other.
        TempDir dir;
        const fs::path a = dir.path() / writer.file;
        fs::create_symlink("hop", a);
        fs::create_symlink(writer.file, dir.path() / "hop");
        EXPECT_FALSE(writer.write(dir.path())) << writer.name;
        const std::string error = last_error(e.get());
        EXPECT_EQ(error.substr(error.size() - std::strlen("Too many levels of symbolic links")),
                  "Too many levels of symbolic links")
            << writer.name << ": " << error;
        EXPECT_TRUE(fs::is_symlink(a)) << writer.name;
        EXPECT_EQ(fs::read_symlink(a), "hop") << writer.name;

        // Through 40 folder links and then 40 more to the file: the system follows at most 40 in one
        // lookup, so it is a loop too, also to the window's writer. Each was followed apart, and the
        // file written.
        TempDir deep;
        const fs::path far = make_links_past_the_count(deep.path(), writer.file);
        ASSERT_LT(::open((deep.path() / "k0" / writer.file).c_str(), O_RDONLY), 0) << writer.name;
        ASSERT_EQ(errno, ELOOP) << writer.name;
        EXPECT_FALSE(writer.write(deep.path() / "k0")) << writer.name;
        const std::string deep_error = last_error(e.get());
        EXPECT_TRUE(deep_error.ends_with("Too many levels of symbolic links"))
            << writer.name << ": " << deep_error;
        EXPECT_EQ(brakmor::files::replace_file((deep.path() / "k0" / writer.file).string(), "new").fault,
                  brakmor::files::WriteFault::link_loop)
            << writer.name;
        EXPECT_EQ(read_bytes(far.string()), "before") << writer.name;
        EXPECT_TRUE(fs::is_symlink(far.parent_path() / writer.file)) << writer.name;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(state_id(e.get()), 1u);
}

// A name the system cannot reach is refused with the system's reason, not cleaned by text into
// another name: nothing is made, the document and the link stay as they are.
TEST(CInterface, ANameTheSystemRefusesIsRefused) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    struct Case {
        const char* name;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"missing/../new.kelm", "No such file or directory"},
        {"doc.kelm/.", "Not a directory"},
        {"link.kelm/.", "Not a directory"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_bytes(dir.file("doc.kelm"), "kept");
        std::filesystem::create_symlink("doc.kelm", dir.file("link.kelm"));
        EXPECT_FALSE(engine_save_recipe(e.get(), dir.file(c.name).c_str())) << c.name;
        EXPECT_EQ(last_error(e.get()), std::string("error guardando recipe: ") + c.reason) << c.name;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"doc.kelm", "link.kelm"})) << c.name;
        EXPECT_EQ(read_bytes(dir.file("doc.kelm")), "kept") << c.name;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.kelm"))) << c.name;
    }
}
