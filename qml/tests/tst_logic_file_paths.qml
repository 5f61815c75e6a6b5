import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/logic/file_paths.mjs" as Paths

// How the file dialogs read typed names and move between folders.
TestCase {
    name: "LogicFilePaths"

    function test_resolve_typed_path_data() {
        const folder = "file:///home/ana/Barras%20nuevas"
        const home = "file:///home/ana"
        return [
            { tag: "empty", folder: folder, text: "  ", url: "" },
            { tag: "name in the folder", folder: folder, text: "barra.kelm", url: "file:///home/ana/Barras%20nuevas/barra.kelm" },
            { tag: "blanks around are the name's", folder: folder, text: " barra ", url: "file:///home/ana/Barras%20nuevas/%20barra%20" },
            { tag: "backslash in a name", folder: folder, text: "a\\b.kelm", url: "file:///home/ana/Barras%20nuevas/a%5Cb.kelm" },
            { tag: "absolute with backslash", folder: folder, text: "/tmp/a\\b", url: "file:///tmp/a%5Cb" },
            { tag: "relative in a drive folder", folder: "file:///C:/Barras", text: "viejas\\uno.kelm", url: "file:///C:/Barras/viejas/uno.kelm" },
            { tag: "name with blank and percent", folder: folder, text: "a b%c.kelm", url: "file:///home/ana/Barras%20nuevas/a%20b%25c.kelm" },
            { tag: "name with accents", folder: folder, text: "ñandú.kelm", url: "file:///home/ana/Barras%20nuevas/%C3%B1and%C3%BA.kelm" },
            { tag: "subfolder", folder: folder, text: "viejas/uno.kelm", url: "file:///home/ana/Barras%20nuevas/viejas/uno.kelm" },
            { tag: "parent", folder: folder, text: "../uno.kelm", url: "file:///home/ana/uno.kelm" },
            { tag: "dot", folder: folder, text: "./uno.kelm", url: "file:///home/ana/Barras%20nuevas/uno.kelm" },
            { tag: "above the root", folder: "file:///", text: "../../x", url: "file:///x" },
            { tag: "absolute", folder: folder, text: "/tmp/x y/uno.kelm", url: "file:///tmp/x%20y/uno.kelm" },
            { tag: "home", folder: folder, text: "~/uno.kelm", url: "file:///home/ana/uno.kelm" },
            { tag: "home alone", folder: folder, text: "~", url: "file:///home/ana" },
            { tag: "file url", folder: folder, text: "file:///tmp/a%20b.kelm", url: "file:///tmp/a%20b.kelm" },
            { tag: "drive", folder: folder, text: "C:\\Barras\\uno.kelm", url: "file:///C:/Barras/uno.kelm" },
            { tag: "trailing slash", folder: folder, text: "viejas/", url: "file:///home/ana/Barras%20nuevas/viejas" }
        ]
    }
    function test_resolve_typed_path(row) {
        compare(Paths.resolveTypedPath(row.folder, row.text, "file:///home/ana"), row.url)
    }

    function test_folders_data() {
        return [
            { tag: "file", url: "file:///home/ana/a%20b.kelm", local: "/home/ana/a b.kelm", parent: "file:///home/ana" },
            { tag: "folder with slash", url: "file:///home/ana/", local: "/home/ana", parent: "file:///home" },
            { tag: "root", url: "file:///", local: "/", parent: "file:///" },
            { tag: "drive", url: "file:///C:/x", local: "C:/x", parent: "file:///C:" },
            { tag: "drive root", url: "file:///C:", local: "C:/", parent: "file:///C:" },
            { tag: "local path keeps percent", url: "/tmp/50%25", local: "/tmp/50%25", parent: "file:///tmp" }
        ]
    }
    function test_folders(row) {
        compare(Paths.localPathOf(row.url), row.local)
        compare(Paths.parentFolder(row.url), row.parent)
    }

    function test_folder_of_file_data() {
        return [
            { tag: "url", path: "file:///tmp/a%20b/x.kelm", folder: "file:///tmp/a%20b" },
            { tag: "local path", path: "/tmp/a b/x.kelm", folder: "file:///tmp/a%20b" },
            { tag: "windows path", path: "C:\\Barras\\x.kelm", folder: "file:///C:/Barras" },
            { tag: "bare name", path: "x.kelm", folder: "" },
            { tag: "nothing", path: "", folder: "" }
        ]
    }
    function test_folder_of_file(row) {
        compare(Paths.folderOfFile(row.path), row.folder)
    }

    function test_child_url() {
        compare(Paths.childUrl("file:///tmp/a%20b", "x y-hoja.pdf"), "file:///tmp/a%20b/x%20y-hoja.pdf")
        compare(Paths.childUrl("file:///", "x"), "file:///x")
    }

    function test_filter_patterns_data() {
        return [
            { tag: "one", filter: "Kelm matrix (*.kelm)", patterns: ["*.kelm"] },
            { tag: "spanish", filter: "Matriz kelm (*.kelm)", patterns: ["*.kelm"] },
            { tag: "all", filter: "Todos los archivos (*)", patterns: ["*"] },
            { tag: "two", filter: "Docs (*.kelm *.stack)", patterns: ["*.kelm", "*.stack"] },
            { tag: "no patterns", filter: "Whatever", patterns: ["*"] },
            { tag: "missing", filter: undefined, patterns: ["*"] }
        ]
    }
    function test_filter_patterns(row) {
        compare(Paths.filterPatterns(row.filter), row.patterns)
    }
}
