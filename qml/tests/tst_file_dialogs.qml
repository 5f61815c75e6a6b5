import QtQuick
import QtTest
import QtCore
import "qrc:/qt/qml/Brakmor/qml/logic/file_paths.mjs" as Paths

// The window's file dialogs driven as a user drives them: opened by their buttons and questions, a
// name typed with real keys, Return or the accept button, Escape or Cancel; and the window's keys
// that must leave typed text alone.
DocumentsTestCase {
    id: testCase
    name: "FileDialogs"

    function scratchFolderUrl() { return Paths.urlOfLocalPath(testSupport.scratchFolder()) }

    // Each case starts as after a document in the scratch folder, so plain names land there.
    function init() {
        resetController()
        testSupport.setAppSetting("documents/documentFolder", scratchFolderUrl())
        window = createWindow()
    }

    function part(dialog, name) {
        const found = findChild(dialog.contentItem, name)
        verify(found !== null, "no " + name + " in " + dialog.objectName)
        return found
    }

    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function shown(dialog) {
        tryVerify(function () { return dialog.opened }, 2000)
        waitForRendering(window.contentItem)
    }

    function openStackCard() {
        if (window.activeOverlayActionId !== "files:new")
            window.toggleRibbonOverlay(window.headerActions[0])
        tryCompare(window, "activeOverlayActionId", "files:new")
        waitForRendering(window.contentItem)
    }

    function savedName() { return named("statusFileName").text }

    function test_save_under_a_new_name_data() {
        return [
            { tag: "matrix file, Return", stack: false, typed: "barra nueva", confirm: "return", file: "barra nueva.kelm" },
            { tag: "matrix file, button", stack: false, typed: "Damasco.KELM", confirm: "button", file: "Damasco.KELM" },
            { tag: "project document, Return", stack: true, typed: "proyecto uno", confirm: "return", file: "proyecto uno.kelm" },
            { tag: "project document, button", stack: true, typed: "rama.kelm", confirm: "button", file: "rama.kelm" }
        ]
    }
    function test_save_under_a_new_name(row) {
        testSupport.removeFile(url(row.file))
        if (row.stack)
            makeStack()
        else
            setEditor(2, 2, [1, 2, 3, 4])
        openStackCard()
        mouseClick(named("stackSaveButton"))
        const dialog = window.saveMatrixDialog
        shown(dialog)
        compare(dialog.fileNameField.activeFocus, true)
        compare(dialog.fileNameField.text, "untitled.kelm")
        compare(Paths.localPathOf(dialog.currentFolder), testSupport.scratchFolder())
        compare(window.currentMatrixFileSaved, false)
        // the proposal is selected: typing replaces it
        typeText(row.typed)
        compare(dialog.fileNameField.text, row.typed)
        if (row.confirm === "return")
            keyClick(Qt.Key_Return)
        else
            mouseClick(part(dialog, "fileDialogAccept"))
        tryVerify(function () { return !dialog.visible }, 2000)
        settleSave()
        verify(testSupport.fileExists(url(row.file)), row.file + " not written")
        const written = JSON.parse(testSupport.readFile(url(row.file)))
        compare(written.stack !== undefined, row.stack)
        compare(window.currentMatrixFileName, row.file)
        compare(savedName(), row.file)
        compare(window.currentMatrixFileSaved, true)
        verify(Qt.colorEqual(named("statusSavedDot").color, "#6fd17f"))
        compare(appController.historyStepCount, row.stack ? 1 : 0)
    }

    // A typed name of a file that exists goes through the window's replace question.
    function test_save_over_an_existing_file_asks() {
        testSupport.writeFile(url("vieja.kelm"), "{\"old\": true}")
        setEditor(2, 2, [1, 1, 1, 1])
        window.openSaveMatrixDialog()
        shown(window.saveMatrixDialog)
        typeText("vieja")
        keyClick(Qt.Key_Return)
        const replace = window.replaceFileConfirmDialog
        shown(replace)
        compare(replace.fileName, "vieja.kelm")
        answer(replace, "replaceConfirm")
        compare(JSON.parse(testSupport.readFile(url("vieja.kelm"))).cols, 2)
        compare(window.currentMatrixFileName, "vieja.kelm")
    }

    // Cancel (or Escape) on the replace question goes back to the save dialog with the name and the
    // folder kept, as the platform's dialogs do: another name can be chosen, and the save goes on
    // to what it was for (a new stack after the new-stack question's Save).
    function test_cancel_on_replace_goes_back_to_the_dialog_data() {
        return [
            { tag: "matrix file, Cancel", save: "card", answer: "cancel", taken: "vieja.kelm", other: "otra", written: "otra.kelm" },
            { tag: "matrix file, Escape", save: "card", answer: "escape", taken: "vieja.kelm", other: "otra", written: "otra.kelm" },
            { tag: "project document, Cancel", save: "card", stack: true, answer: "cancel", taken: "vieja.kelm", other: "otra",
              written: "otra.kelm" },
            { tag: "from the new-stack question", save: "question", stack: true, answer: "cancel", taken: "vieja.kelm",
              other: "otra", written: "otra.kelm" },
            { tag: "worksheet, Cancel", save: "worksheet", stack: true, answer: "cancel", taken: "vieja.pdf", other: "otra",
              written: "otra.pdf" },
            { tag: "worksheet, Escape", save: "worksheet", stack: true, answer: "escape", taken: "vieja.pdf", other: "otra",
              written: "otra.pdf" }
        ]
    }
    function test_cancel_on_replace_goes_back_to_the_dialog(row) {
        testSupport.writeFile(url(row.taken), "viejo")
        testSupport.removeFile(url(row.written))
        if (row.stack)
            makeStack()
        else
            setEditor(2, 2, [1, 2, 3, 4])
        let dialog = window.saveMatrixDialog
        let replace = window.replaceFileConfirmDialog
        if (row.save === "worksheet") {
            dialog = window.saveWorksheetDialog
            replace = window.replaceWorksheetDialog
            mouseClick(named("ribbon:worksheet"))
        } else if (row.save === "question") {
            window.toggleRibbonOverlay(window.headerActions[0])
            const question = window.newFileConfirmDialog
            shown(question)
            mouseClick(button(question, "questionSave"))
        } else {
            openStackCard()
            mouseClick(named("stackSaveButton"))
        }
        shown(dialog)
        typeText(row.taken.replace(/\.[a-z]+$/, ""))
        keyClick(Qt.Key_Return)
        shown(replace)
        compare(replace.fileName, row.taken)
        if (row.answer === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(part(replace, "replaceCancel"))
        tryVerify(function () { return !replace.visible && dialog.opened }, 2000)
        compare(testSupport.readFile(url(row.taken)), "viejo")
        compare(dialog.fileNameField.text, row.taken)
        compare(Paths.localPathOf(dialog.currentFolder), testSupport.scratchFolder())
        tryVerify(function () { return dialog.fileNameField.activeFocus }, 2000)
        screenshot("replace-cancelled-" + row.tag.replace(/[ ,]+/g, "-"))
        // the name is selected: typing replaces it
        waitForQueuedCalls()
        typeText(row.other)
        keyClick(Qt.Key_Return)
        tryVerify(function () { return !dialog.visible }, 2000)
        settleSave()
        verify(testSupport.fileExists(url(row.written)), row.written + " not written")
        compare(testSupport.readFile(url(row.taken)), "viejo")
        if (row.save === "worksheet") {
            verify(testSupport.readFile(url(row.written)).startsWith("%PDF-1.4"))
            compare(window.pendingWorksheetPdf, "")
        } else if (row.save === "question") {
            tryCompare(appController, "historyStepCount", 0)
            compare(window.newFilePendingAfterSave, false)
        } else {
            compare(window.currentMatrixFileName, row.written)
        }
    }

    // Escape while a new folder is named drops the name and makes nothing; the next Escape closes
    // the dialog. The name to save under is kept meanwhile.
    function test_escape_while_naming_a_new_folder() {
        const name = appController.tr("filedialog.new_folder")
        testSupport.runProgram("rm", ["-rf", testSupport.scratchFolder() + "/" + name])
        setEditor(2, 2, [1, 2, 3, 4])
        openStackCard()
        mouseClick(named("stackSaveButton"))
        const dialog = window.saveMatrixDialog
        shown(dialog)
        const button = part(dialog, "newFolderButton")
        mouseClick(button)
        tryVerify(function () { return dialog.newFolderField.activeFocus }, 2000)
        screenshot("new-folder-naming")
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !dialog.newFolderField.visible }, 2000)
        verify(dialog.visible)
        compare(window.activeFocusItem, button)
        verify(button.visualFocus)
        verify(!testSupport.fileExists(testSupport.scratchFolder() + "/" + name))
        compare(dialog.fileNameField.text, "untitled.kelm")
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !dialog.visible }, 2000)
    }

    // Saving from the new-stack question: the typed name is saved, then the new stack follows.
    function test_save_from_the_new_stack_question() {
        testSupport.removeFile(url("antes.kelm"))
        makeStack()
        window.toggleRibbonOverlay(window.headerActions[0])
        const question = window.newFileConfirmDialog
        shown(question)
        mouseClick(button(question, "questionSave"))
        const dialog = window.saveMatrixDialog
        shown(dialog)
        compare(dialog.fileNameField.activeFocus, true)
        typeText("antes")
        keyClick(Qt.Key_Return)
        settleSave()
        verify(testSupport.fileExists(url("antes.kelm")))
        tryCompare(appController, "historyStepCount", 0)
        compare(window.currentMatrixFileName, "untitled.kelm")
        compare(window.newFilePendingAfterSave, false)
    }

    function test_refused_names_keep_the_dialog_open_data() {
        return [
            { tag: "empty", typed: "", problem: "Escribí un nombre de archivo" },
            { tag: "missing folder", typed: "no-such-folder/x", problem: "No existe la carpeta " }
        ]
    }
    function test_refused_names_keep_the_dialog_open(row) {
        setEditor(2, 2, [1, 2, 3, 4])
        window.openSaveMatrixDialog()
        const dialog = window.saveMatrixDialog
        shown(dialog)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick(Qt.Key_Delete)
        typeText(row.typed)
        keyClick(Qt.Key_Return)
        compare(dialog.visible, true)
        verify(part(dialog, "fileDialogProblem").visible)
        verify(dialog.problem.startsWith(row.problem), dialog.problem)
        compare(window.currentMatrixFileSaved, false)
        // the next keystroke clears the reason
        typeText("b")
        compare(dialog.problem, "")
        dialog.reject()
    }

    // A folder name typed into the name field is entered, not saved over.
    function test_typed_folder_is_entered() {
        const sub = testSupport.scratchFolder() + "/carpeta"
        compare(testSupport.runProgram("mkdir", ["-p", sub]).exitCode, 0)
        testSupport.writeFile(sub + "/dentro.kelm", "{}")
        testSupport.removeFile(sub + "/nuevo.kelm")
        setEditor(2, 2, [1, 2, 3, 4])
        window.openSaveMatrixDialog()
        const dialog = window.saveMatrixDialog
        shown(dialog)
        typeText("carpeta")
        keyClick(Qt.Key_Return)
        compare(dialog.visible, true)
        compare(Paths.localPathOf(dialog.currentFolder), sub)
        compare(dialog.folderPathField.text, sub)
        compare(dialog.fileNameField.text, "")
        tryCompare(dialog.folderModel, "count", 1)
        typeText("nuevo")
        keyClick(Qt.Key_Return)
        verify(testSupport.fileExists(sub + "/nuevo.kelm"))
        compare(window.currentMatrixFileName, "nuevo.kelm")
        // the next dialog starts in the folder of that document
        window.openMatrixDialog.open()
        shown(window.openMatrixDialog)
        compare(Paths.localPathOf(window.openMatrixDialog.currentFolder), sub)
        window.openMatrixDialog.reject()
    }

    function test_cancel_data() {
        return [
            { tag: "save, Escape", dialog: "save", by: "escape" },
            { tag: "save, button", dialog: "save", by: "button" },
            { tag: "open, Escape", dialog: "open", by: "escape" },
            { tag: "open, button", dialog: "open", by: "button" },
            { tag: "worksheet, Escape", dialog: "worksheet", by: "escape" },
            { tag: "worksheet, button", dialog: "worksheet", by: "button" }
        ]
    }
    function test_cancel(row) {
        testSupport.removeFile(url("cancelado.kelm"))
        testSupport.removeFile(url("cancelado.pdf"))
        let dialog = null
        if (row.dialog === "save") {
            setEditor(2, 2, [1, 2, 3, 4])
            openStackCard()
            mouseClick(named("stackSaveButton"))
            dialog = window.saveMatrixDialog
            window.pendingAppExitAfterSave = true
        } else if (row.dialog === "open") {
            openStackCard()
            mouseClick(named("stackOpenButton"))
            dialog = window.openMatrixDialog
        } else {
            makeStack()
            mouseClick(named("ribbon:worksheet"))
            dialog = window.saveWorksheetDialog
        }
        shown(dialog)
        const before = editorState()
        typeText("cancelado")
        if (row.by === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(part(dialog, "fileDialogCancel"))
        tryVerify(function () { return !dialog.visible }, 2000)
        compare(testSupport.fileExists(url("cancelado.kelm")), false)
        compare(testSupport.fileExists(url("cancelado.pdf")), false)
        compare(editorState(), before)
        compare(window.pendingAppExitAfterSave, false)
        compare(window.pendingWorksheetPdf, "")
        // Escape closed only the dialog
        if (row.dialog !== "worksheet")
            compare(window.activeOverlayActionId, "files:new")
    }

    function writeMatrix(name, cols, rows) {
        const cells = []
        for (let i = 0; i < cols * rows; ++i)
            cells.push(1 + i % 6)
        testSupport.writeFile(url(name), JSON.stringify({ cols: cols, rows: rows, cellThicknessMm: 1, widthMm: 40, lengthMm: 90, cells: cells }))
    }

    function rowOf(dialog, name) {
        for (let i = 0; i < dialog.folderModel.count; ++i)
            if (dialog.folderModel.get(i, "fileName") === name)
                return i
        return -1
    }

    // The list: a click picks a file (its name goes to the field), Return or a double click opens it;
    // the keyboard walks the list.
    function test_open_from_the_list_data() {
        return [
            { tag: "click and accept button", how: "click" },
            { tag: "double click", how: "double" },
            { tag: "arrow keys and Return", how: "keys" }
        ]
    }
    function test_open_from_the_list(row) {
        writeMatrix("lista.kelm", 3, 2)
        testSupport.writeFile(url("notas.txt"), "x")
        openStackCard()
        mouseClick(named("stackOpenButton"))
        const dialog = window.openMatrixDialog
        shown(dialog)
        compare(dialog.fileList.activeFocus, true)
        compare(Paths.localPathOf(dialog.currentFolder), testSupport.scratchFolder())
        tryVerify(function () { return rowOf(dialog, "lista.kelm") >= 0 }, 3000)
        // the matrix filter hides other files
        compare(rowOf(dialog, "notas.txt"), -1)
        const index = rowOf(dialog, "lista.kelm")
        dialog.fileList.positionViewAtIndex(index, ListView.Contain)
        waitForRendering(window.contentItem)
        if (row.how === "keys") {
            for (let i = 0; i <= index; ++i)
                keyClick(Qt.Key_Down)
            compare(dialog.fileList.currentIndex, index)
            compare(dialog.fileNameField.text, "lista.kelm")
            keyClick(Qt.Key_Return)
        } else {
            const item = dialog.fileList.itemAtIndex(index)
            verify(item !== null)
            if (row.how === "double") {
                mouseDoubleClickSequence(item)
            } else {
                mouseClick(item)
                compare(dialog.fileNameField.text, "lista.kelm")
                mouseClick(part(dialog, "fileDialogAccept"))
            }
        }
        tryVerify(function () { return !dialog.visible }, 2000)
        compare(window.stackMatrixColsInput, "3")
        compare(window.stackMatrixRowsInput, "2")
        compare(window.currentMatrixFileName, "lista.kelm")
        compare(savedName(), "lista.kelm")
        compare(window.currentMatrixFileSaved, true)
    }

    // A path typed into the name field or into the folder field; a missing file is refused in place.
    function test_open_a_typed_path_data() {
        return [
            { tag: "full path in the name field", field: "name", typed: "{folder}/tecleada.kelm", opens: true },
            { tag: "name relative to the folder", field: "name", typed: "tecleada.kelm", opens: true },
            { tag: "typed while the list has the focus", field: "list", typed: "tecleada.kelm", opens: true },
            { tag: "file path in the folder field", field: "folder", typed: "{folder}/tecleada.kelm", opens: true },
            { tag: "missing file", field: "name", typed: "falta.kelm", opens: false, problem: "No existe el archivo falta.kelm" },
            { tag: "missing folder", field: "folder", typed: "{folder}/nada", opens: false, problem: "No existe la carpeta " }
        ]
    }
    function test_open_a_typed_path(row) {
        writeMatrix("tecleada.kelm", 4, 3)
        testSupport.removeFile(url("falta.kelm"))
        openStackCard()
        mouseClick(named("stackOpenButton"))
        const dialog = window.openMatrixDialog
        shown(dialog)
        if (row.field === "list") {
            compare(dialog.fileList.activeFocus, true)
        } else {
            mouseClick(row.field === "name" ? dialog.fileNameField : dialog.folderPathField)
            keyClick(Qt.Key_A, Qt.ControlModifier)
        }
        typeText(row.typed.replace("{folder}", testSupport.scratchFolder()))
        keyClick(Qt.Key_Return)
        if (row.opens) {
            tryVerify(function () { return !dialog.visible }, 2000)
            compare(window.stackMatrixColsInput, "4")
            compare(window.currentMatrixFileName, "tecleada.kelm")
            compare(window.currentMatrixFileSaved, true)
        } else {
            compare(dialog.visible, true)
            verify(dialog.problem.startsWith(row.problem), dialog.problem)
            compare(window.currentMatrixFileName, "untitled.kelm")
            dialog.reject()
        }
    }

    function test_filter_choice_lists_all_files() {
        writeMatrix("m.kelm", 2, 2)
        testSupport.writeFile(url("otro.txt"), "x")
        window.openMatrixDialog.open()
        const dialog = window.openMatrixDialog
        shown(dialog)
        tryVerify(function () { return rowOf(dialog, "m.kelm") >= 0 }, 3000)
        compare(rowOf(dialog, "otro.txt"), -1)
        mouseClick(part(dialog, "nameFilter:1"))
        compare(dialog.selectedNameFilterIndex, 1)
        tryVerify(function () { return rowOf(dialog, "otro.txt") >= 0 }, 3000)
        dialog.reject()
    }

    // Without a document folder the dialogs start in the user's home (no documents folder here).
    function test_starts_at_home_without_a_document() {
        dropWindow()
        testSupport.setAppSetting("documents/documentFolder", "")
        window = createWindow()
        window.openMatrixDialog.open()
        shown(window.openMatrixDialog)
        compare(Paths.localPathOf(window.openMatrixDialog.currentFolder),
                Paths.localPathOf(StandardPaths.writableLocation(StandardPaths.HomeLocation)))
        window.openMatrixDialog.reject()
        // a folder that is gone is passed over
        dropWindow()
        testSupport.setAppSetting("documents/documentFolder", scratchFolderUrl() + "/borrada")
        window = createWindow()
        window.openSaveMatrixDialog()
        shown(window.saveMatrixDialog)
        compare(Paths.localPathOf(window.saveMatrixDialog.currentFolder),
                Paths.localPathOf(StandardPaths.writableLocation(StandardPaths.HomeLocation)))
        window.saveMatrixDialog.reject()
    }

    function test_worksheet_saved_under_a_new_name() {
        testSupport.removeFile(url("informe final.pdf"))
        makeStack()
        mouseClick(named("ribbon:worksheet"))
        const dialog = window.saveWorksheetDialog
        shown(dialog)
        compare(dialog.fileNameField.activeFocus, true)
        compare(dialog.fileNameField.text, "untitled-hoja.pdf")
        compare(Paths.localPathOf(dialog.currentFolder), testSupport.scratchFolder())
        typeText("informe final")
        keyClick(Qt.Key_Return)
        tryVerify(function () { return !dialog.visible }, 2000)
        verify(testSupport.fileExists(url("informe final.pdf")))
        verify(testSupport.readFile(url("informe final.pdf")).startsWith("%PDF-1.4"))
        compare(window.worksheetNotice, "Informe PDF grabado: informe final.pdf")
        compare(window.pendingWorksheetPdf, "")
    }

    // The proposed name is in the interface's language.
    function test_worksheet_name_in_the_interface_language_data() {
        return [
            { tag: "es", language: "es", name: "untitled-hoja.pdf" },
            { tag: "en", language: "en", name: "untitled-worksheet.pdf" }
        ]
    }
    function test_worksheet_name_in_the_interface_language(row) {
        appController.language = row.language
        makeStack()
        mouseClick(named("ribbon:worksheet"))
        const dialog = window.saveWorksheetDialog
        shown(dialog)
        compare(dialog.fileNameField.text, row.name)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !dialog.visible }, 2000)
        appController.language = "es"
    }

    // The labels beside the name and the type, and the buttons' labels, fit in the language on show,
    // whatever language the dialog was last opened in.
    function test_labels_fit_after_a_language_switch_data() {
        return [
            { tag: "save, English then Spanish", button: "stackSaveButton", first: "en", then: "es", name: "Nombre" },
            { tag: "open, English then Spanish", button: "stackOpenButton", first: "en", then: "es", name: "Nombre" },
            { tag: "save, Spanish then English", button: "stackSaveButton", first: "es", then: "en", name: "Name" }
        ]
    }
    function test_labels_fit_after_a_language_switch(row) {
        const dialog = row.button === "stackSaveButton" ? window.saveMatrixDialog : window.openMatrixDialog
        for (const language of [row.first, row.then]) {
            mouseClick(named("languageButton:" + language))
            compare(appController.language, language)
            openStackCard()
            mouseClick(named(row.button))
            shown(dialog)
            const pairs = [[part(dialog, "fileNameLabel"), dialog.fileNameField],
                           [part(dialog, "fileTypeLabel"), part(dialog, "fileTypeChoices")]]
            for (const [label, field] of pairs)
                tryVerify(function () { return label.x + label.implicitWidth <= field.x },
                          2000, label.text + " (" + label.implicitWidth + " px) reaches its field at " + field.x)
            // and no button's label is cut
            for (const name of ["folderUpButton", "homeFolderButton", "newFolderButton", "fileDialogCancel", "fileDialogAccept"]) {
                const button = part(dialog, name)
                if (button.visible)
                    tryVerify(function () { return button.width >= button.implicitWidth }, 2000,
                              button.text + " (" + button.implicitWidth + " px) in " + button.width + " px")
            }
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !dialog.visible }, 2000)
        }
        compare(part(dialog, "fileNameLabel").text, row.name)
    }

    // Cancel or Escape goes back to the save dialog, whose Escape drops the report.
    function test_worksheet_replace_question_data() {
        return [
            { tag: "replace", answer: "replaceConfirm", replaced: true },
            { tag: "cancel", answer: "replaceCancel", replaced: false },
            { tag: "escape", answer: "", replaced: false },
            { tag: "a link swapped in under the question", answer: "replaceConfirm", replaced: false, swapped: true },
            { tag: "a file past the bound, a link swapped in", answer: "replaceConfirm", replaced: false, swapped: true, large: true }
        ]
    }
    function test_worksheet_replace_question(row) {
        // Sparse, past what the host reads: only its identity can be stamped.
        if (row.large)
            verify(testSupport.makeSparseFile(url("ocupado.pdf"), 40 * 1024 * 1024))
        else
            testSupport.writeFile(url("ocupado.pdf"), "viejo")
        makeStack()
        window.generateWorksheetPdf()
        const dialog = window.saveWorksheetDialog
        shown(dialog)
        typeText("ocupado")
        keyClick(Qt.Key_Return)
        const replace = window.replaceWorksheetDialog
        shown(replace)
        compare(replace.fileName, "ocupado.pdf")
        if (!row.large)
            compare(testSupport.readFile(url("ocupado.pdf")), "viejo")
        if (row.swapped) {
            testSupport.writeFile(url("otro.pdf"), "otro")
            testSupport.removeFile(url("ocupado.pdf"))
            verify(testSupport.makeLink("otro.pdf", url("ocupado.pdf")))
        }
        if (row.answer === "")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(part(replace, row.answer))
        tryVerify(function () { return !replace.visible }, 2000)
        if (!row.replaced && !row.swapped) {
            tryVerify(function () { return dialog.opened }, 2000)
            verify(window.pendingWorksheetPdf !== "")
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !dialog.visible }, 2000)
        }
        compare(testSupport.readFile(url("ocupado.pdf")).startsWith("%PDF-1.4"), row.replaced)
        compare(window.pendingWorksheetPdf, "")
        if (row.swapped) {
            compare(testSupport.readFile(url("otro.pdf")), "otro")
            tryVerify(function () { return window.worksheetNoticeVisible })
            verify(window.worksheetNotice.indexOf("mientras se mostraba la pregunta") >= 0, window.worksheetNotice)
            testSupport.removeFile(url("ocupado.pdf"))
            testSupport.removeFile(url("otro.pdf"))
            return
        }
        compare(window.worksheetNoticeVisible, row.replaced)
    }

    // The window's single keys and Return never take what is typed into a field, ours or a dialog's.
    function test_keys_reach_fields_data() {
        return [
            { tag: "stack card field", target: "card" },
            { tag: "save dialog name field", target: "save" },
            { tag: "open dialog folder field", target: "open" }
        ]
    }
    function test_keys_reach_fields(row) {
        testSupport.removeFile(url("XYZPxyzp.kelm"))
        setEditor(2, 2, [1, 2, 2, 1])
        openStackCard()
        let field = null
        let dialog = null
        if (row.target === "card") {
            field = named("stackWidthRow").field
            mouseClick(field)
        } else if (row.target === "save") {
            mouseClick(named("stackSaveButton"))
            dialog = window.saveMatrixDialog
            shown(dialog)
            field = dialog.fileNameField
        } else {
            mouseClick(named("stackOpenButton"))
            dialog = window.openMatrixDialog
            shown(dialog)
            field = dialog.folderPathField
            mouseClick(field)
        }
        tryVerify(function () { return field.activeFocus }, 2000)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick(Qt.Key_Delete)
        const planes = window.showReferencePlanes
        typeText("XYZP")
        typeText("xyzp")
        compare(field.text, "XYZPxyzp")
        compare(window.showReferencePlanes, planes)
        if (row.target === "card") {
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            waitForQueuedCalls()
            compare(appController.historyStepCount, 0)
            compare(window.operationBusy, false)
        } else if (row.target === "save") {
            // Return is the dialog's: it saves under the typed name
            keyClick(Qt.Key_Return)
            tryVerify(function () { return !dialog.visible }, 2000)
            verify(testSupport.fileExists(url("XYZPxyzp.kelm")))
            compare(window.currentMatrixFileName, "XYZPxyzp.kelm")
            compare(appController.historyStepCount, 0)
        } else {
            // refused here (no such folder), the dialog stays
            keyClick(Qt.Key_Return)
            compare(dialog.visible, true)
            verify(dialog.problem.startsWith("No existe la carpeta "), dialog.problem)
            compare(appController.historyStepCount, 0)
            compare(window.operationBusy, false)
            dialog.reject()
        }
    }

    // The same keys act once nothing wants them.
    function test_keys_act_when_free() {
        setEditor(2, 2, [1, 2, 2, 1])
        openStackCard()
        window.contentItem.forceActiveFocus()
        const planes = window.showReferencePlanes
        keyClick(Qt.Key_P)
        compare(window.showReferencePlanes, !planes)
        keyClick(Qt.Key_Return)
        tryVerify(function () { return !window.operationBusy && appController.historyStepCount === 1 }, 10000)
    }
}
