import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/logic/file_paths.mjs" as Paths

// The window's file dialog on its own, driven with real keys over a scratch folder: what a typed name
// or folder path chooses, enters or refuses, and the list's own keys.
TestCase {
    id: testCase
    name: "DocumentFileDialog"
    when: windowShown
    width: 900
    height: 700

    property Component dialogComponent: Qt.createComponent("qrc:/qt/qml/Brakmor/qml/dialogs/DocumentFileDialog.qml")
    function tr(key, args) { return appController.trf(key, args === undefined ? [] : args) }

    property var dialog: null
    property int accepted: 0

    function folder() { return testSupport.scratchFolder() + "/dialogo" }
    function urlOf(name) { return Paths.urlOfLocalPath(folder() + (name.length > 0 ? "/" + name : "")) }

    function initTestCase() {
        verify(dialogComponent.status === Component.Ready, dialogComponent.errorString())
        cleanup()
        testSupport.runProgram("mkdir", ["-p", folder() + "/sub"])
        testSupport.writeFile(urlOf("barra.kelm"), "{}")
        testSupport.writeFile(urlOf("sub/dentro.kelm"), "{}")
        testSupport.writeFile(urlOf("notas.txt"), "x")
    }

    function cleanup() {
        appController.language = "es"
        for (const name of ["hojas", "hojas tab", tr("filedialog.new_folder")])
            testSupport.runProgram("rm", ["-rf", folder() + "/" + name])
    }

    function openDialog(saveMode) {
        accepted = 0
        dialog = createTemporaryObject(dialogComponent, testCase, {
            saveMode: saveMode,
            defaultSuffix: saveMode ? "kelm" : "", documentFolder: urlOf(""),
            nameFilters: ["Matrices (*.kelm *.stack)", "Todos (*)"] })
        verify(dialog !== null)
        dialog.accepted.connect(function () { testCase.accepted += 1 })
        dialog.open()
        tryVerify(function () { return dialog.opened }, 2000)
        compare(Paths.localPathOf(dialog.currentFolder), folder())
        tryCompare(dialog.folderModel, "count", 2)
        waitForRendering(dialog.contentItem)
    }

    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    // A field selects its text once it has the focus, from a queued call; one queued after it runs
    // after it.
    function waitForQueuedCalls() {
        let ran = false
        Qt.callLater(function () { ran = true })
        tryVerify(function () { return ran }, 20000)
    }

    function typeInto(field, text) {
        field.forceActiveFocus()
        waitForQueuedCalls()
        field.selectAll()
        typeText(text)
        keyClick(Qt.Key_Return)
    }

    function test_typed_name_data() {
        return [
            { tag: "save, plain name gets the suffix", save: true, typed: "nueva", chosen: "nueva.kelm" },
            { tag: "save, suffix kept", save: true, typed: "Damasco.STACK", chosen: "Damasco.STACK" },
            { tag: "save, into a subfolder", save: true, typed: "sub/otra", chosen: "sub/otra.kelm" },
            { tag: "save, a folder is entered", save: true, typed: "sub", folder: "sub" },
            { tag: "save, missing folder", save: true, typed: "nada/x", problem: tr("filedialog.no_folder", [""]) },
            { tag: "save, blank", save: true, typed: "   ", problem: tr("filedialog.name_needed") },
            { tag: "open, existing file", save: false, typed: "barra.kelm", chosen: "barra.kelm" },
            { tag: "open, no suffix added", save: false, typed: "barra", problem: tr("filedialog.no_file", ["barra"]) },
            { tag: "open, a folder is entered", save: false, typed: "sub", folder: "sub" }
        ]
    }
    function test_typed_name(row) {
        openDialog(row.save)
        // saving starts in the name field; opening starts in the list
        compare(dialog.fileNameField.activeFocus, row.save)
        typeInto(dialog.fileNameField, row.typed)
        if (row.chosen !== undefined) {
            tryCompare(testCase, "accepted", 1)
            compare(Paths.localPathOf(dialog.selectedFile), folder() + "/" + row.chosen)
            compare(dialog.visible, false)
            return
        }
        compare(accepted, 0)
        compare(dialog.visible, true)
        if (row.folder !== undefined) {
            compare(Paths.localPathOf(dialog.currentFolder), folder() + "/" + row.folder)
            compare(dialog.folderPathField.text, folder() + "/" + row.folder)
            compare(dialog.fileNameField.text, "")
        } else {
            verify(dialog.problem.indexOf(row.problem) === 0, dialog.problem)
            compare(findChild(dialog.contentItem, "fileDialogProblem").visible, true)
            // the next edit clears the reason
            dialog.fileNameField.forceActiveFocus()
            waitForQueuedCalls()
            keyClick("a")
            compare(dialog.problem, "")
        }
    }

    // Names are what the file system holds: blanks around them and backslashes are part of them.
    function test_names_kept_as_typed_data() {
        return [
            { tag: "open, a trailing blank", save: false, name: "final .kelm" },
            { tag: "open, a leading blank", save: false, name: " inicio.kelm" },
            { tag: "open, a backslash", save: false, name: "a\\b.kelm" },
            { tag: "save, a trailing blank", save: true, name: "nueva .kelm" },
            { tag: "save, a backslash", save: true, name: "c\\d.kelm" }
        ]
    }
    function test_names_kept_as_typed(row) {
        const odd = testSupport.scratchFolder() + "/raros"
        testSupport.runProgram("mkdir", ["-p", odd])
        if (!row.save)
            verify(testSupport.writeFile(Paths.urlOfLocalPath(odd + "/" + row.name), "{}"))
        openDialog(row.save)
        typeInto(dialog.fileNameField, odd + "/" + row.name)
        tryCompare(testCase, "accepted", 1)
        compare(Paths.localPathOf(dialog.selectedFile), odd + "/" + row.name)
        if (!row.save)
            compare(testSupport.readFile(dialog.selectedFile), "{}")
    }

    // A name that is not UTF-8 cannot be listed or opened; the dialog says how many it cannot show,
    // the noun agreeing with the number.
    function test_names_that_are_not_utf8_are_counted_data() {
        return [
            { tag: "one, Spanish", language: "es", names: 1, text: "1 nombre de esta carpeta no es UTF-8 y no se puede mostrar" },
            { tag: "two, Spanish", language: "es", names: 2, text: "2 nombres de esta carpeta no son UTF-8 y no se pueden mostrar" },
            { tag: "one, English", language: "en", names: 1, text: "1 name in this folder is not UTF-8 and cannot be shown" },
            { tag: "two, English", language: "en", names: 2, text: "2 names in this folder are not UTF-8 and cannot be shown" }
        ]
    }
    function test_names_that_are_not_utf8_are_counted(data) {
        appController.language = data.language
        const odd = testSupport.scratchFolder() + "/latin1-" + data.names
        compare(testSupport.runProgram("sh", ["-c", "mkdir -p \"$1\" && touch \"$1/caf$(printf '\\351').kelm\" \"$1/bien.kelm\"" +
                                              (data.names > 1 ? " \"$1/ni$(printf '\\361')o.kelm\"" : ""), "sh", odd]).exitCode, 0)
        openDialog(false)
        typeInto(dialog.folderPathField, odd)
        compare(Paths.localPathOf(dialog.currentFolder), odd)
        tryCompare(dialog.folderModel, "count", 1)
        compare(dialog.hiddenNames, data.names)
        const hidden = findChild(dialog.contentItem, "fileListHiddenNames")
        compare(hidden.visible, true)
        compare(hidden.text, data.text)
        typeInto(dialog.folderPathField, folder())
        compare(dialog.hiddenNames, 0)
        compare(hidden.visible, false)
    }

    function test_folder_path_data() {
        return [
            { tag: "a folder is shown", save: false, path: "sub", folder: "sub", accepted: 0 },
            { tag: "opening a file chooses it", save: false, path: "sub/dentro.kelm", folder: "sub", accepted: 1 },
            { tag: "saving over a file names it", save: true, path: "barra.kelm", folder: "", name: "barra.kelm", accepted: 0 },
            { tag: "missing", save: false, path: "/no/such/place", problem: tr("filedialog.no_folder", ["/no/such/place"]), accepted: 0 },
            { tag: "missing, saving", save: true, path: "hojas", problem: tr("filedialog.no_folder", [folder() + "/hojas"]), accepted: 0 }
        ]
    }
    // A missing folder is refused, and the path goes back to the folder whose entries the list shows.
    function test_folder_path(row) {
        openDialog(row.save)
        typeInto(dialog.folderPathField, row.path.charAt(0) === "/" ? row.path : folder() + "/" + row.path)
        compare(accepted, row.accepted)
        if (row.problem !== undefined) {
            compare(dialog.problem, row.problem)
            compare(Paths.localPathOf(dialog.currentFolder), folder())
            compare(dialog.folderPathField.text, folder())
            tryCompare(dialog.folderModel, "count", 2)
            return
        }
        compare(Paths.localPathOf(dialog.currentFolder), folder() + (row.folder.length > 0 ? "/" + row.folder : ""))
        if (row.name !== undefined) {
            compare(dialog.fileNameField.text, row.name)
            compare(dialog.fileNameField.activeFocus, true)
        }
    }

    // A path typed and left without Return is not taken: the field names the folder on show again.
    function test_folder_path_left_untaken() {
        openDialog(true)
        const path = dialog.folderPathField
        path.forceActiveFocus()
        waitForQueuedCalls()
        typeText("/no/such/place")
        keyClick(Qt.Key_Tab)
        verify(!path.activeFocus)
        compare(path.text, folder())
        compare(Paths.localPathOf(dialog.currentFolder), folder())
    }

    // Saving: New folder names a folder in place, at the top of the list; Return makes it in the
    // folder on show and enters it, the name to save under kept; a name the host refuses stays with
    // its reason, and nothing is made.
    function test_new_folder_data() {
        return [
            { tag: "a name typed", how: "click", typed: "hojas", made: "hojas" },
            { tag: "by the keys", how: "keys", typed: "hojas tab", made: "hojas tab" },
            { tag: "the name proposed", how: "click", typed: null, made: tr("filedialog.new_folder") },
            { tag: "a name in use", how: "click", typed: "sub", problem: tr("filedialog.folder_name_in_use", ["sub"]) },
            { tag: "a path", how: "click", typed: "a/b", problem: tr("filedialog.folder_name_not_a_name", ["a/b"]) },
            { tag: "empty", how: "click", typed: "", problem: tr("filedialog.folder_name_needed") }
        ]
    }
    function test_new_folder(row) {
        const made = row.made !== undefined ? folder() + "/" + row.made : ""
        if (made.length > 0)
            testSupport.runProgram("rm", ["-rf", made])
        openDialog(true)
        dialog.fileNameField.text = "barra nueva.kelm"
        const button = findChild(dialog.contentItem, "newFolderButton")
        verify(button.visible)
        compare(button.text, tr("filedialog.new_folder"))
        if (row.how === "keys") {
            for (let i = 0; i < 20 && !button.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(button.visualFocus)
            keyClick(Qt.Key_Space)
        } else {
            mouseClick(button)
        }
        const field = dialog.newFolderField
        tryVerify(function () { return field.visible && field.activeFocus }, 2000)
        compare(field.text, tr("filedialog.new_folder"))
        // the proposal is selected: typing replaces it
        waitForQueuedCalls()
        if (row.typed === "")
            keyClick(Qt.Key_Delete)
        else if (row.typed !== null)
            typeText(row.typed)
        keyClick(Qt.Key_Return)
        if (row.problem !== undefined) {
            compare(dialog.problem, row.problem)
            verify(field.visible && field.activeFocus)
            compare(Paths.localPathOf(dialog.currentFolder), folder())
            compare(testSupport.runProgram("ls", ["-A", folder()]).stdout.trim().split("\n").sort(),
                    ["barra.kelm", "notas.txt", "sub"])
            return
        }
        verify(testSupport.fileExists(Paths.urlOfLocalPath(made)))
        compare(Paths.localPathOf(dialog.currentFolder), made)
        compare(dialog.folderPathField.text, made)
        verify(!field.visible)
        tryCompare(dialog.folderModel, "count", 0)
        compare(dialog.fileNameField.text, "barra nueva.kelm")
        verify(dialog.fileNameField.activeFocus)
        compare(dialog.problem, "")
        keyClick(Qt.Key_Return)
        compare(accepted, 1)
        compare(Paths.localPathOf(dialog.selectedFile), made + "/barra nueva.kelm")
    }
    // In an empty folder, the row naming a new folder is not told that the folder is empty.
    function test_naming_a_folder_in_an_empty_one() {
        openDialog(true)
        const empty = folder() + "/hojas"
        testSupport.runProgram("mkdir", ["-p", empty])
        typeInto(dialog.folderPathField, empty)
        const emptyText = findChild(dialog.contentItem, "fileListEmpty")
        tryVerify(function () { return emptyText.visible }, 2000)
        mouseClick(findChild(dialog.contentItem, "newFolderButton"))
        tryVerify(function () { return dialog.newFolderField.visible }, 2000)
        verify(!emptyText.visible)
    }

    // Opening makes no folders.
    function test_no_new_folder_when_opening() {
        openDialog(false)
        verify(!findChild(dialog.contentItem, "newFolderButton").visible)
    }

    // Opening: the list has the keys; a letter starts a name, Return enters a folder, Backspace goes up.
    function test_list_keys() {
        openDialog(false)
        const list = dialog.fileList
        compare(list.activeFocus, true)
        // folders first, then the files the filter lets through
        compare(dialog.entryAt(0).name, "sub")
        compare(dialog.entryAt(1).name, "barra.kelm")
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 0)
        keyClick(Qt.Key_Return)
        compare(Paths.localPathOf(dialog.currentFolder), folder() + "/sub")
        tryCompare(dialog.folderModel, "count", 1)
        keyClick(Qt.Key_Backspace)
        compare(Paths.localPathOf(dialog.currentFolder), folder())
        list.forceActiveFocus()
        typeText("ba")
        compare(dialog.fileNameField.activeFocus, true)
        compare(dialog.fileNameField.text, "ba")
        typeText("rra.kelm")
        keyClick(Qt.Key_Return)
        tryCompare(testCase, "accepted", 1)
        compare(Paths.localPathOf(dialog.selectedFile), folder() + "/barra.kelm")
    }

    // The "nothing here" note follows what the list shows, through every way of changing folder or
    // filter, and a second opening. A folder of its own: one empty folder, one document, one text.
    function test_empty_note_follows_the_list() {
        const base = testSupport.scratchFolder() + "/nota"
        testSupport.runProgram("mkdir", ["-p", base + "/vacia"])
        testSupport.writeFile(Paths.urlOfLocalPath(base + "/a.kelm"), "{}")
        testSupport.writeFile(Paths.urlOfLocalPath(base + "/b.txt"), "x")
        for (let opening = 0; opening < 2; ++opening) {
            dialog = createTemporaryObject(dialogComponent, testCase, {
                saveMode: false,
                documentFolder: Paths.urlOfLocalPath(base), nameFilters: ["Matrices (*.kelm)", "Todos (*)"] })
            dialog.open()
            tryVerify(function () { return dialog.opened }, 2000)
            const list = dialog.fileList
            const note = findChild(dialog.contentItem, "fileListEmpty")
            const shown = function (entries) {
                tryCompare(list, "count", entries)
                tryCompare(note, "visible", entries === 0, 5000, "note shown over " + entries + " entries")
            }
            shown(2)
            mouseClick(findChild(dialog.contentItem, "nameFilter:1"))
            shown(3)
            // into the empty folder by its row (folders first), then back up with Backspace
            compare(dialog.entryAt(0).name, "vacia")
            list.forceActiveFocus()
            list.currentIndex = 0
            keyClick(Qt.Key_Return)
            shown(0)
            keyClick(Qt.Key_Backspace)
            shown(3)
            mouseClick(findChild(dialog.contentItem, "nameFilter:0"))
            shown(2)
            dialog.reject()
            tryVerify(function () { return !dialog.visible }, 2000)
        }
    }

    // The focus mark's colour, as the screen shows it.
    readonly property color focusMark: "#a8d4ff"

    // The list holds the focus itself or through its current row.
    function focusedName() {
        const item = testCase.Window.window.activeFocusItem
        return dialog.fileList.activeFocus ? "fileList" : (item ? item.objectName : "")
    }
    // The mark is drawn at the item's left edge, 1 px in, halfway down.
    function markAt(item) {
        waitForRendering(dialog.contentItem)
        const p = item.mapToItem(testCase, 1, item.height / 2)
        return Qt.colorEqual(grabImage(testCase).pixel(Math.floor(p.x), Math.floor(p.y)), focusMark)
    }

    // The list is a Tab stop between the folder path and the name in both modes, left and reached
    // again; it shows the mark (around it, then on the current row), the arrows move in it and
    // Return does what a double click does: into a folder, then choose a file.
    function test_list_is_a_tab_stop_data() {
        return [ { tag: "open", save: false }, { tag: "save", save: true } ]
    }
    function test_list_is_a_tab_stop(row) {
        openDialog(row.save)
        const cycle = ["folderUpButton", "homeFolderButton", "folderPathField"].concat(row.save ? ["newFolderButton"] : [])
                .concat(["fileList", "fileNameField", "nameFilter:0", "nameFilter:1", "fileDialogCancel", "fileDialogAccept"])
        let at = cycle.indexOf(focusedName())
        verify(at >= 0, "the dialog opens on " + focusedName())
        for (let i = 1; i <= cycle.length; ++i) {
            keyClick(Qt.Key_Tab)
            compare(focusedName(), cycle[(at + i) % cycle.length], "Tab " + i)
        }
        const list = dialog.fileList
        for (let i = 0; i < cycle.length && focusedName() !== "fileList"; ++i)
            keyClick(Qt.Key_Tab)
        compare(list.currentIndex, -1)
        verify(markAt(findChild(dialog.contentItem, "fileListMark").parent), "no mark around the list")
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 0)
        verify(markAt(list.itemAtIndex(0)), "no mark on the current row")
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 1)
        compare(dialog.fileNameField.text, "barra.kelm")
        keyClick(Qt.Key_Up)
        compare(list.currentIndex, 0)
        keyClick(Qt.Key_Tab)
        compare(focusedName(), "fileNameField")
        verify(!markAt(list.itemAtIndex(0)), "the mark stays on the list it left")
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        compare(focusedName(), "fileList")
        compare(list.currentIndex, 0)
        verify(markAt(list.itemAtIndex(0)), "no mark on the row when the list is reached again")
        keyClick(Qt.Key_Return)
        compare(Paths.localPathOf(dialog.currentFolder), folder() + "/sub")
        tryCompare(list, "count", 1)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(testCase, "accepted", 1)
        compare(Paths.localPathOf(dialog.selectedFile), folder() + "/sub/dentro.kelm")
    }

    // A click on a row gives the list the focus without a mark, as on the buttons; a key shows it.
    function test_a_click_on_a_row_shows_no_mark() {
        openDialog(false)
        const list = dialog.fileList
        mouseClick(list.itemAtIndex(1))
        compare(list.currentIndex, 1)
        compare(list.activeFocus, true)
        verify(!markAt(list.itemAtIndex(1)), "a mark after a click")
        keyClick(Qt.Key_Up)
        compare(list.currentIndex, 0)
        verify(markAt(list.itemAtIndex(0)), "no mark after a key")
    }
}
