import QtQuick
import QtTest

// Every failed open, save, rebuild and operation shows the window's notice, naming what failed and
// why in the interface's language, and changes nothing else (the worksheet's own failed save is
// tst_worksheet's).
DocumentsTestCase {
    name: "FailureNotices"

    function noticeText() {
        const banner = findChild(window.contentItem, "worksheetNoticeBanner")
        verify(banner !== null)
        if (!banner.visible)
            return ""
        return findChild(window.contentItem, "worksheetNoticeText").text
    }

    function missingFolderUrl(name) { return testSupport.scratchUrl("no-such-folder/" + name) }

    // A saved document with one twist, changed by edit into one the engine refuses.
    function writeRefusedDocument(name, edit) {
        const target = writeDocumentWithOps(name)
        const document = JSON.parse(testSupport.readFile(target))
        edit(document)
        verify(testSupport.writeFile(target, JSON.stringify(document)))
        return target
    }

    // A 100,000 x 2 matrix (200,000 cells): the editor showed 256 x 2 while the engine held it all.
    function wideDocument(withOps) {
        const ops = withOps ? "{\"type\": \"twist\", \"turns\": 1, \"nx\": 64, \"ny\": 80, \"nz\": 64}" : ""
        return "{\"version\": 1, \"stack\": {\"width_mm\": 40, \"length_mm\": 100, \"layers\": 0, " +
               "\"layer_thickness_mm\": 0, \"nx\": 64, \"ny\": 80, \"nz\": 64, \"matrix_cols\": 100000, " +
               "\"matrix_rows\": 2, \"cell_thickness_mm\": 1, \"cells\": [" + "1,".repeat(199999) + "2]}, " +
               "\"ops\": [" + ops + "]}"
    }

    // count twists on the largest grid: a few kilobytes that need far more memory than there is.
    function largestGridTwists(count) {
        const ops = []
        for (let i = 0; i < count; ++i)
            ops.push({ type: "twist", turns: 1, nx: 512, ny: 640, nz: 2048 })
        return ops
    }

    function test_failed_opens_data() {
        return [
            { tag: "missing file", name: "gone.kelm", text: null, reason: "no se pudo leer el archivo" },
            { tag: "empty file", name: "empty.kelm", text: "", reason: "el archivo está vacío" },
            { tag: "not JSON", name: "broken.kelm", text: "{\"cols\": 2,", reason: "no es un archivo JSON válido" },
            { tag: "a JSON array", name: "array.kelm", text: "[1, 2, 3]",
              reason: "no es un proyecto ni un archivo de matriz (faltan cols/rows)" },
            { tag: "matrix without cols", name: "rows-only.kelm", text: "{\"rows\": 4}",
              reason: "no es un proyecto ni un archivo de matriz (faltan cols/rows)" },
            // Too large for the QML engine's JSON reader (600,000 cells, 1.2 MB): refused before it.
            { tag: "too many values", name: "huge.kelm",
              text: "{\"cols\": 2, \"rows\": 2, \"cells\": [" + "2,".repeat(599999) + "2]}",
              reason: "tiene más valores de los que puede tener una matriz o un proyecto" },
            { tag: "matrix wider than the editor", name: "wide.kelm", text: wideDocument(true),
              reason: "su matrix_cols de 100000 supera los 256 que admite el editor" },
            { tag: "matrix wider than the editor, no operations", name: "wide-seed.kelm", text: wideDocument(false),
              reason: "su matrix_cols de 100000 supera los 256 que admite el editor" },
            // A named pipe is never opened: it would hold the window until someone writes to it.
            { tag: "named pipe", name: "pipe.kelm", fifo: true, reason: "no es un archivo regular" }
        ]
    }
    function test_failed_opens(data) {
        setEditor(2, 3, [4, 4, 4, 4, 4, 4], "33.0", "44.0", "1.50")
        window.currentMatrixFileName = "before.kelm"
        window.currentMatrixFileSaved = true
        const before = editorState()
        const undoDepth = window.stackMatrixUndoStack.length
        const target = fresh(data.name)
        if (data.fifo)
            compare(testSupport.runProgram("mkfifo", [testSupport.scratchFolder() + "/" + data.name]).exitCode, 0)
        else if (data.text !== null)
            testSupport.writeFile(target, data.text)
        openFile(target)
        const expected = "No se pudo abrir " + data.name + ": "
        compare(noticeText().slice(0, expected.length), expected)
        verify(noticeText().indexOf(data.reason) > 0, noticeText())
        compare(editorState(), before)
        compare(window.stackMatrixUndoStack.length, undoDepth)
        compare(window.openFileConfirmDialog.visible, false)
        compare(window.rebuildFeatureTreeDialog.visible, false)
    }

    // place: "missing folder", "busy" (another window is saving that name: its lock is held) or
    // "fifo" (a named pipe has the name: the save refuses it at once, with no replace question, and
    // leaves it in place).
    function test_failed_saves_data() {
        const busy = "otra instancia del programa lo está guardando en este momento"
        return [
            { tag: "matrix file", stack: false, name: "grid.kelm", place: "missing folder", reason: "no se pudo escribir el archivo" },
            { tag: "project document", stack: true, name: "bar.kelm", place: "missing folder", reason: "" },
            { tag: "matrix file another window is saving", stack: false, name: "cinco.kelm", place: "busy", reason: busy },
            { tag: "project another window is saving", stack: true, name: "cinco.kelm", place: "busy", reason: busy },
            { tag: "matrix file over a named pipe", stack: false, name: "pipe.kelm", place: "fifo", reason: "no es un archivo regular" },
            { tag: "project over a named pipe", stack: true, name: "pipe.kelm", place: "fifo", reason: "no es un archivo regular" }
        ]
    }
    function test_failed_saves(data) {
        if (data.stack)
            makeStack()
        window.currentMatrixFileName = "before.kelm"
        window.currentMatrixFileSaved = true
        window.stackEditorDirty = true
        window.pendingAppExitAfterSave = true
        const before = editorState()
        const target = data.place === "missing folder" ? missingFolderUrl(data.name) : fresh(data.name)
        if (data.place === "busy")
            verify(testSupport.holdDocumentLock(target))
        if (data.place === "fifo")
            verify(testSupport.makeFifo(target))
        window.openSaveMatrixDialog()
        saveAs(target)
        if (data.place === "fifo")
            verify(!window.replaceFileConfirmDialog.visible, "nothing to replace is asked about")
        testSupport.releaseDocumentLocks()
        const prefix = "No se pudo grabar " + data.name + ": "
        const shown = noticeText()
        if (data.place === "fifo")
            verify(testSupport.isFifo(target), "the pipe is left in place")
        else
            compare(testSupport.fileExists(target), false)
        testSupport.removeFile(target)
        // The pipe's reason names its whole path.
        if (data.place === "fifo")
            verify(shown.indexOf(data.reason) > 0, shown)
        else if (data.reason !== "")
            compare(shown, prefix + data.reason)
        compare(shown.slice(0, prefix.length), prefix)
        verify(shown.length > prefix.length + 3, "a reason follows: " + shown)
        verify(shown.indexOf("error desconocido") < 0, shown)
        compare(editorState(), before)
        compare(window.pendingAppExitAfterSave, false)
        verify(window.visible)
    }

    // The document is written but its render-state folder cannot be made (a file has its name): the
    // save stands, and the notice says what the document lacks.
    function test_save_without_labels_and_previews_is_told() {
        makeStack()
        const target = fresh("partial.kelm")
        verify(testSupport.writeFile(testSupport.scratchUrl("partial.renderstate"), "in the way"))
        window.openSaveMatrixDialog()
        saveAs(target)
        verify(testSupport.fileExists(target))
        compare(noticeText(), "El documento se guardó sin sus vistas previas: no se pudo escribir su carpeta")
        compare(window.currentMatrixFileSaved, true)
    }

    function test_failed_rebuilds_data() {
        return [
            { tag: "file gone meanwhile", name: "vanishing.kelm", refused: false },
            { tag: "operation the engine refuses", name: "melted.kelm", refused: true, edit: function (d) { d.ops[0].type = "melt" },
              reason: "melt" },
            { tag: "width outside the limits", name: "negative.kelm", refused: true, edit: function (d) { d.stack.width_mm = -30 },
              reason: "width_mm" },
            { tag: "grid beyond the largest", name: "endless.kelm", refused: true, edit: function (d) { d.ops[0].nx = 1500000000 },
              reason: "nx" },
            // Every field within the limits, 200 steps of 671 MB: refused at once, with what is missing.
            { tag: "more memory than there is", name: "heavy.kelm", refused: true,
              edit: function (d) { d.ops = largestGridTwists(200) }, reason: "reconstruir la historia necesita " },
            // Changed from outside while the question showed: what it holds now was never asked about.
            { tag: "another project written there meanwhile", name: "swapped.kelm", refused: false,
              meanwhile: function (doc) {
                  const document = JSON.parse(testSupport.readFile(doc))
                  document.ops[0].turns = 2
                  verify(testSupport.writeFile(doc, JSON.stringify(document)))
              },
              reason: "cambió en el disco mientras se mostraba la pregunta" },
            { tag: "grown to 4 GiB meanwhile (sparse)", name: "grown.kelm", refused: false,
              meanwhile: function (doc) { verify(testSupport.makeSparseFile(doc, 4 * 1024 * 1024 * 1024)) },
              reason: "cambió en el disco mientras se mostraba la pregunta" }
        ]
    }
    function test_failed_rebuilds(data) {
        const doc = data.refused ? writeRefusedDocument(data.name, data.edit) : writeDocumentWithOps(data.name)
        window.currentMatrixFileName = "before.kelm"
        window.currentMatrixFileSaved = false
        openFile(doc)
        verify(window.rebuildFeatureTreeDialog.visible)
        if (data.meanwhile !== undefined)
            data.meanwhile(doc)
        else if (!data.refused)
            testSupport.removeFile(doc)
        ignoreWarning("[Open] No se pudo reconstruir el feature tree")
        answer(window.rebuildFeatureTreeDialog, "rebuildReplayButton")
        tryCompare(window, "operationBusy", false)
        const prefix = "No se pudo reconstruir " + data.name + ": "
        const shown = noticeText()
        compare(shown.slice(0, prefix.length), prefix)
        verify(shown.length > prefix.length, "a reason follows")
        if (data.reason !== undefined)
            verify(shown.indexOf(data.reason) > 0, shown)
        testSupport.removeFile(doc)
        compare(window.currentMatrixFileName, "before.kelm")
        compare(window.currentMatrixFileSaved, false)
        compare(window.activeOverlayActionId, "files:new")
        compare(appController.historyStepCount, 0)
    }

    // Undo with nothing to undo fails in the engine; the shortcut's run tells so, and its own
    // failure notice wins over the runner's when the work already told one.
    function test_failed_operation_tells_the_engine_reason() {
        window.closeRibbonOverlay()
        window.requestActivate()
        tryVerify(function () { return window.active })
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        tryCompare(window, "operationBusy", false)
        const prefix = "No se pudo completar «Deshacer»: "
        const shown = noticeText()
        compare(shown.slice(0, prefix.length), prefix)
        verify(shown.length > prefix.length)
        compare(appController.historyStepCount, 0)

        window.runBusyOperation("Prueba", function () {
            window.showFailureNotice("propio")
            return false
        }, 0)
        tryCompare(window, "operationBusy", false)
        compare(noticeText(), "propio")
    }

    // The notices speak the interface's language, host reasons included.
    function test_notice_in_english() {
        appController.language = "en"
        const target = fresh("gone.kelm")
        openFile(target)
        compare(noticeText(), "Could not open gone.kelm: the file could not be read")
        appController.language = "es"
    }

    function test_notice_hides_after_a_while() {
        openFile(fresh("gone.kelm"))
        verify(noticeText() !== "")
        const timer = window.worksheetNoticeTimer
        verify(timer.running)
        verify(timer.interval > 4200, "a reason stays longer than a file name")
        timer.triggered()
        compare(noticeText(), "")
    }
}
