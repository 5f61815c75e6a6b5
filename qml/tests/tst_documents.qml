import QtQuick
import QtTest

// Saving and opening: the matrix file on disk and back, project documents, the rebuild dialog,
// the names the host really writes, and the file state after each outcome.
DocumentsTestCase {
    name: "Documents"

    function test_matrix_file_written_and_read_back() {
        setEditor(3, 2, [1, 2, 3, 4, 5, 6], "40", "120.4", "1.0")
        window.stackEditorDirty = true
        window.openSaveMatrixDialog()
        saveAs(fresh("three-by-two.kelm"))
        compare(testSupport.readFile(url("three-by-two.kelm")),
                "{\n  \"cols\": 3,\n  \"rows\": 2,\n  \"cellThicknessMm\": 1,\n  \"widthMm\": 40,\n  \"lengthMm\": 120.4,\n"
                + "  \"cells\": [\n    1,\n    2,\n    3,\n    4,\n    5,\n    6\n  ]\n}")
        compare(window.currentMatrixFileName, "three-by-two.kelm")
        compare(window.currentMatrixFileSaved, true)
        compare(window.stackEditorDirty, false)

        setEditor(5, 5, [], "10", "10", "3")
        openFile(url("three-by-two.kelm"))
        compare(window.stackMatrixColsInput, "3")
        compare(window.stackMatrixRowsInput, "2")
        compare(window.stackMatrixCells, [1, 2, 3, 4, 5, 6])
        compare(window.stackWidthInput, "40.00")
        compare(window.stackLengthInput, "120.40")
        compare(window.stackMatrixCellThicknessInput, "1.00")
        compare(window.currentMatrixFileName, "three-by-two.kelm")
        compare(window.currentMatrixFileSaved, true)
        verify(window.loadTelemetryUntil > testSupport.nowMs() + 10000)
    }

    function test_matrix_file_cases_data() {
        return [
            { tag: "counts clamped", text: "{\"cols\": 300, \"rows\": 1}", cols: "256", rows: "2", cells: null },
            { tag: "one cell too few", text: "{\"cols\": 2, \"rows\": 2, \"cells\": [1, 1, 1]}", cols: "2", rows: "2", cells: [2, 2, 2, 2] },
            { tag: "cell values", text: "{\"cols\": 2, \"rows\": 2, \"cells\": [0, 300, 2.6, \"x\"]}", cols: "2", rows: "2", cells: [1, 255, 3, 1] },
            { tag: "no length", text: "{\"cols\": 2, \"rows\": 2, \"widthMm\": 25}", cols: "2", rows: "2", width: "25.00", length: "100.00" }
        ]
    }
    function test_matrix_file_cases(data) {
        testSupport.writeFile(url("case.kelm"), data.text)
        openFile(url("case.kelm"))
        compare(window.stackMatrixColsInput, data.cols)
        compare(window.stackMatrixRowsInput, data.rows)
        compare(window.stackMatrixCells.length, Number(data.cols) * Number(data.rows))
        if (data.cells)
            compare(window.stackMatrixCells, data.cells)
        if (data.width) {
            compare(window.stackWidthInput, data.width)
            compare(window.stackLengthInput, data.length)
        }
        compare(window.currentMatrixFileSaved, true)
    }

    // A copy that a save cut short left beside the file it wrote in place is told when the file is
    // opened, whether the file opens or not.
    function test_a_copy_a_cut_short_save_left_is_told_data() {
        return [
            { tag: "the file opens", text: "{\"cols\": 2, \"rows\": 2, \"cells\": [1, 2, 3, 4]}", opens: true },
            { tag: "the file is cut", text: "{\"cols\": 2,", opens: false }
        ]
    }
    function test_a_copy_a_cut_short_save_left_is_told(data) {
        const target = fresh("plan.kelm")
        testSupport.writeFile(target, data.text)
        testSupport.writeFile(url("plan.kelm.before-saving"), "{\"cols\": 2, \"rows\": 2}")
        const copy = testSupport.scratchFolder() + "/plan.kelm.before-saving"
        const told = window.tr("notice.copy_left_by_a_save", ["plan.kelm", copy])
        openFile(target)
        tryVerify(function () { return window.worksheetNotice.indexOf(told) >= 0 }, 2000, window.worksheetNotice)
        compare(window.currentMatrixFileName === "plan.kelm", data.opens)
    }

    function test_unusable_files_change_nothing_data() {
        return [
            { tag: "missing", text: null },
            { tag: "empty", text: "" },
            { tag: "not JSON", text: "{\"cols\": 2," },
            { tag: "array", text: "[1, 2, 3]" },
            { tag: "null", text: "null" },
            { tag: "no cols", text: "{\"rows\": 4, \"cells\": [1, 1, 1, 1, 1, 1, 1, 1]}" },
            { tag: "cols zero", text: "{\"cols\": 0, \"rows\": 4}" },
            { tag: "cols not a number", text: "{\"cols\": \"wide\", \"rows\": 4}" }
        ]
    }
    function test_unusable_files_change_nothing(data) {
        setEditor(2, 3, [4, 4, 4, 4, 4, 4], "33.0", "44.0", "1.50")
        window.currentMatrixFileName = "before.kelm"
        window.currentMatrixFileSaved = true
        const before = editorState()
        const target = fresh("unusable.kelm")
        if (data.text !== null)
            testSupport.writeFile(target, data.text)
        openFile(target)
        compare(editorState(), before)
        compare(window.openFileConfirmDialog.visible, false)
        compare(window.rebuildFeatureTreeDialog.visible, false)
        compare(window.loadTelemetryUntil, 0)
    }

    function test_document_without_operations_goes_into_the_editor() {
        testSupport.writeFile(url("plain.kelm"), JSON.stringify({
            version: 1, ops: [],
            stack: { matrix_cols: 3, matrix_rows: 2, cell_thickness_mm: 0.5, width_mm: 30, length_mm: 80, cells: [6, 5, 4, 3, 2, 1] }
        }))
        window.stackEditorDirty = false
        openFile(url("plain.kelm"))
        compare(window.rebuildFeatureTreeDialog.visible, false)
        compare(window.stackMatrixColsInput, "3")
        compare(window.stackMatrixCells, [6, 5, 4, 3, 2, 1])
        compare(window.stackMatrixCellThicknessInput, "0.50")
        compare(window.stackWidthInput, "30.00")
        compare(window.currentMatrixFileName, "plain.kelm")
        compare(window.currentMatrixFileSaved, true)
        compare(window.stackEditorDirty, false)
        compare(window.hasActiveStackState(), false)
    }

    // A layered stack holds no matrix for the editor: the editor keeps the one it shows.
    function test_layered_document_leaves_the_editor_as_it_was() {
        testSupport.writeFile(url("layers.kelm"), JSON.stringify({
            version: 1, stack: { layers: 4, layer_thickness_mm: 1.5, width_mm: 35, length_mm: 90 }
        }))
        setEditor(3, 2, [1, 2, 3, 4, 5, 6], "40.0", "100.0")
        openFile(url("layers.kelm"))
        compare(window.stackMatrixColsInput, "3")
        compare(window.stackMatrixRowsInput, "2")
        compare(window.stackMatrixCells, [1, 2, 3, 4, 5, 6])
        compare(window.stackWidthInput, "40.0")
        compare(window.stackLengthInput, "100.0")
    }

    function test_document_with_operations_edit_only() {
        const doc = writeDocumentWithOps("twisted.kelm")
        window.requestActivate()
        tryVerify(function () { return window.active })
        openFile(doc)
        verify(window.rebuildFeatureTreeDialog.visible)
        compare(window.pendingRebuildPath, doc)
        compare(window.currentMatrixFileName, "untitled.kelm")
        tryVerify(function () { return window.rebuildFeatureTreeDialog.editOnlyButton.activeFocus })

        // A click outside does not take the question away (Escape does: it opens nothing).
        mouseClick(window.contentItem, 5, window.height - 5)
        verify(window.rebuildFeatureTreeDialog.visible)

        window.stackEditorDirty = true
        answer(window.rebuildFeatureTreeDialog, "editOnlyButton")
        compare(window.rebuildFeatureTreeDialog.visible, false)
        compare(window.pendingRebuildPath, "")
        compare(window.pendingRebuildStack, null)
        compare(window.stackMatrixColsInput, "3")
        compare(window.stackMatrixCells, [1, 2, 3, 4, 5, 6])
        compare(window.currentMatrixFileName, "twisted.kelm")
        compare(window.currentMatrixFileSaved, true)
        compare(window.stackEditorDirty, false)
        compare(window.hasActiveStackState(), false)
    }

    function test_document_with_operations_rebuilt() {
        const doc = writeDocumentWithOps("rebuilt.kelm")
        openFile(doc)
        answer(window.rebuildFeatureTreeDialog, "rebuildReplayButton")
        compare(window.rebuildFeatureTreeDialog.visible, false)
        tryCompare(window, "operationBusy", false)
        compare(appController.historyStepCount, 2)
        compare(window.currentMatrixFileName, "rebuilt.kelm")
        compare(window.currentMatrixFileSaved, true)
        compare(window.stackEditorDirty, false)
        compare(window.activeOverlayActionId, "")
        compare(window.pendingRebuildPath, "")
    }

    // A rebuilt document's bar is the one the stack card makes next: the editor takes its width and
    // length with its matrix, while the defaults for new stacks stay those of the last stack made.
    function test_a_rebuilt_documents_bar_is_made_next_data() {
        return [
            { tag: "as the document holds it", clear: false, width: 30, length: 80 },
            { tag: "cleared to the defaults", clear: true, width: 32, length: 150 }
        ]
    }
    function test_a_rebuilt_documents_bar_is_made_next(data) {
        writeDocumentWithOps("narrow-bar.kelm")
        // the last stack made, whose size the defaults keep
        verify(appController.createStackFromMatrix(2, 2, 1.0, "[1, 2, 3, 4]", 32, 150))
        verify(appController.discardCurrentStack())
        openThroughDialog("narrow-bar.kelm")
        tryVerify(function () { return window.rebuildFeatureTreeDialog.opened }, 2000)
        mouseClick(button(window.rebuildFeatureTreeDialog, "rebuildReplayButton"))
        tryVerify(function () { return appController.historyStepCount === 2 && !window.operationBusy }, 20000)
        waitForQueuedCalls()
        compare(window.stackMatrixColsInput, "3")
        compare(window.stackWidthInput, "30.0")
        compare(window.stackLengthInput, "80.0")

        keyClick(Qt.Key_N, Qt.ControlModifier)
        tryVerify(function () { return window.newFileConfirmDialog.opened }, 2000)
        mouseClick(button(window.newFileConfirmDialog, "questionDiscard"))
        tryVerify(function () { return !window.newFileConfirmDialog.visible && window.stackMatrixEditorScreen.visible }, 2000)
        compare(window.stackWidthInput, "30.0")
        if (data.clear) {
            mouseClick(named("stackClearButton"))
            mouseClick(named("stackClearYesButton"))
            compare(window.stackWidthInput, "32.0")
        }
        mouseClick(named("stackCreateButton"))
        tryVerify(function () { return appController.historyStepCount === 1 && !window.operationBusy }, 20000)
        compare(appController.currentWidthMm, data.width)
        compare(appController.currentLengthMm, data.length)
        compare(JSON.parse(appController.stackMatrixJson).matrixCols, 3)
    }

    // The file is gone by the time the user chooses: the failed rebuild opened nothing.
    function test_failed_rebuild_leaves_the_file_state() {
        const doc = writeDocumentWithOps("vanishing.kelm")
        window.currentMatrixFileName = "before.kelm"
        window.currentMatrixFileSaved = false
        window.stackEditorDirty = true
        openFile(doc)
        answer(window.openFileConfirmDialog, "questionDiscard")
        verify(window.rebuildFeatureTreeDialog.visible)
        testSupport.removeFile(doc)
        ignoreWarning("[Open] No se pudo reconstruir el feature tree")
        answer(window.rebuildFeatureTreeDialog, "rebuildReplayButton")
        compare(window.rebuildFeatureTreeDialog.visible, false)
        tryCompare(window, "operationBusy", false)
        compare(window.currentMatrixFileName, "before.kelm")
        compare(window.currentMatrixFileSaved, false)
        compare(window.stackEditorDirty, true)
        compare(window.activeOverlayActionId, "files:new")
        compare(appController.historyStepCount, 0)
    }

    // A name that ends in a blank is the name of the whole road, beside the name without it or
    // alone: the open reads it, the rebuild loads it, the save proposes it (the host's suffix after it).
    function test_a_name_with_a_trailing_blank_is_the_one_name_of_the_road_data() {
        return [ { tag: "beside t.kelm", beside: true }, { tag: "alone", beside: false } ]
    }
    function test_a_name_with_a_trailing_blank_is_the_one_name_of_the_road(data) {
        const folder = testSupport.scratchFolder()
        fresh("t.kelm")
        fresh("t.kelm ")
        fresh("t.kelm .kelm")
        if (data.beside)
            writeDocumentWithOps("t.kelm")
        const bareBytes = testSupport.readFile(url("t.kelm"))
        verify(appController.createStackFromMatrix(3, 2, 0.5, "[1, 2, 3, 4, 5, 6]", 30, 80))
        verify(appController.applyTwist())
        verify(appController.applyTwist())
        verify(appController.saveRecipeAsPath(fresh("two twists.kelm")))
        verify(appController.discardCurrentStack())
        compare(testSupport.runProgram("cp", [folder + "/two twists.kelm", folder + "/t.kelm "]).exitCode, 0)

        openThroughDialog("t.kelm ")
        answer(window.rebuildFeatureTreeDialog, "rebuildReplayButton")
        tryCompare(window, "operationBusy", false)
        compare(appController.historyStepCount, 3)
        compare(window.currentMatrixFileName, "t.kelm ")

        window.openSaveMatrixDialog()
        const dialog = window.saveMatrixDialog
        tryVerify(function () { return dialog.opened }, 2000)
        compare(dialog.fileNameField.text, "t.kelm ")
        mouseClick(findChild(dialog.contentItem, "fileDialogAccept"))
        tryVerify(function () { return !dialog.visible }, 2000)
        compare(window.replaceFileConfirmDialog.visible, false)
        settleSave()
        compare(window.currentMatrixFileName, "t.kelm .kelm")
        verify(testSupport.readFile(url("t.kelm .kelm")).indexOf("\"ui\"") >= 0)
        compare(testSupport.readFile(url("t.kelm")), bareBytes)
        compare(testSupport.fileExists(url("t.kelm")), data.beside)
    }

    // A long history is saved under the busy badge, and the window goes on turning its event loop
    // while the earlier steps are rendered.
    // A history long enough for its save to take a while, rebuilt from a document.
    function rebuildLongHistory(steps) {
        const ops = []
        for (let k = 0; k < steps; ++k)
            ops.push({ type: "twist", turns: 1, nx: 2, ny: 2, nz: 2 })
        const doc = fresh("long.kelm")
        verify(testSupport.writeFile(doc, JSON.stringify({
            version: 1,
            stack: { width_mm: 40, length_mm: 100, layers: 2, layer_thickness_mm: 2, nx: 2, ny: 2, nz: 2 },
            ops: ops
        })))
        openFile(doc)
        answer(window.rebuildFeatureTreeDialog, "rebuildReplayButton")
        tryCompare(window, "operationBusy", false, 20000)
        // the run's end closes the open card from a queued call
        waitForQueuedCalls()
        compare(appController.historyStepCount, steps + 1)
    }

    // The save's work: once the run timer has fired and until the hide timer starts or the run ends.
    function savingNow(target) {
        return window.operationBusy && !window.busyOperationRunTimer.running
                && !window.busyOperationHideTimer.running && !testSupport.fileExists(target)
    }

    function test_a_long_history_saves_under_the_busy_badge() {
        const steps = 400
        rebuildLongHistory(steps)

        const target = fresh("long-saved.kelm")
        // The work runs once the run timer has fired and until the hide timer starts or the run ends.
        let ticksWhileSaving = 0
        const ticker = createTemporaryQmlObject("import QtQuick; Timer { interval: 1; repeat: true }", window.contentItem)
        // A second save asked for meanwhile is not made, and the window says why.
        const second = fresh("long-second.kelm")
        ticker.triggered.connect(function () {
            if (savingNow(target)) {
                ticksWhileSaving += 1
                if (ticksWhileSaving === 1)
                    window.saveMatrixDialog.acceptWithFile(second)
            }
        })
        ticker.start()
        window.openSaveMatrixDialog()
        window.saveMatrixDialog.acceptWithFile(target)
        compare(window.operationBusy, true)
        compare(window.operationBusyLabel, window.tr("busy.saving"))
        tryVerify(function () { return ticksWhileSaving > 1 }, 20000)
        tryCompare(window, "operationBusy", false, 60000)
        ticker.stop()
        verify(!testSupport.fileExists(second))
        verify(window.worksheetNotice.indexOf(window.tr("error.engine_busy")) >= 0, window.worksheetNotice)

        const saved = JSON.parse(testSupport.readFile(target))
        compare(saved.ops.length, steps)
        compare(saved.ui.featureTree.labels.length, steps + 1)
        compare(saved.ui.renderState.entries.length, steps + 1)
        compare(window.currentMatrixFileName, "long-saved.kelm")
        compare(window.currentMatrixFileSaved, true)
        compare(appController.historyCurrentIndex, steps)
    }

    // An operation asked for while a save runs is not made, and the window tells it as it tells a
    // second save; the badge names the save in the language switched to meanwhile.
    function test_what_is_asked_for_during_a_save_is_told() {
        rebuildLongHistory(400)
        window.toggleRibbonOverlay(window.headerActions[1])
        compare(window.activeOverlayActionId, "deform:twist")
        const apply = named("twistApplyButton")
        const badgeLabel = named("busyLabel")
        const target = fresh("long-told.kelm")
        const notices = []
        const noteNotice = function () { notices.push(window.worksheetNotice) }
        window.worksheetNoticeChanged.connect(noteNotice)
        let badgeAfterSwitch = ""
        const ticker = createTemporaryQmlObject("import QtQuick; Timer { interval: 1; repeat: true }", window.contentItem)
        ticker.triggered.connect(function () {
            if (badgeAfterSwitch !== "" || !savingNow(target))
                return
            apply.clicked()
            appController.language = "en"
            badgeAfterSwitch = badgeLabel.text
        })
        ticker.start()
        window.openSaveMatrixDialog()
        window.saveMatrixDialog.acceptWithFile(target)
        compare(badgeLabel.text, "Procesando Grabación del proyecto")
        tryVerify(function () { return badgeAfterSwitch !== "" }, 20000)
        compare(badgeAfterSwitch, "Processing Project save")
        tryCompare(window, "operationBusy", false, 60000)
        ticker.stop()
        window.worksheetNoticeChanged.disconnect(noteNotice)
        verify(notices.indexOf("No se pudo completar «Torsión»: el programa está ocupado con otra operación") >= 0,
               JSON.stringify(notices))
        compare(appController.historyStepCount, 401)
        verify(testSupport.fileExists(target))
    }

    // A save asked for while another run is under way is refused as every such request is: by the
    // runner, in its one sentence naming the save, and what the save was asked for does not follow.
    function test_a_save_during_another_run_is_told_by_the_runner_data() {
        return [ { tag: "asked in the save dialog", closing: false }, { tag: "the close question's save", closing: true } ]
    }
    function test_a_save_during_another_run_is_told_by_the_runner(data) {
        makeStack()
        const target = fresh("during-a-run.kelm")
        window.runBusyOperation(window.tr("panel.twist"), function () {}, 600000)
        tryCompare(window.busyOperationHideTimer, "running", true, 5000)
        if (data.closing) {
            window.close()
            answer(window.exitAppConfirmDialog, "questionSave")
            // told before any dialog is shown
            verify(!window.saveMatrixDialog.visible)
        } else {
            window.openSaveMatrixDialog()
            window.saveMatrixDialog.acceptWithFile(target)
        }
        compare(window.worksheetNotice, appController.trf("notice.operation_failed",
                                                          [window.tr("busy.saving"), window.tr("error.engine_busy")]))
        compare(window.pendingAppExitAfterSave, false)
        window.finishBusyOperation()
        waitForQueuedCalls()
        verify(window.visible)
        verify(!testSupport.fileExists(target))
    }

    // The close question asked while a project save runs: its Save is told by the runner at once and
    // opens no save dialog, which the running save's end would leave open under the closing window,
    // aimed at the name of the document before. Both presses are the smith's: the save dialog's Save,
    // then the close question's Save while the history is being written.
    function test_the_close_questions_save_during_a_running_save() {
        rebuildLongHistory(400)
        const target = fresh("long-closing.kelm")
        const dialog = window.saveMatrixDialog
        const question = window.exitAppConfirmDialog
        let step = 0
        let toldAtPress = ""
        let dialogAfterPress = false
        const ticker = createTemporaryQmlObject("import QtQuick; Timer { interval: 1; repeat: true }", window.contentItem)
        ticker.triggered.connect(function () {
            if (step === 2) {
                dialogAfterPress = dialogAfterPress || dialog.visible
                return
            }
            if (!savingNow(target))
                return
            if (step === 0) {
                window.close()
                step = 1
            } else if (question.opened) {
                mouseClick(findChild(question.contentItem, "questionSave"))
                toldAtPress = window.worksheetNotice
                dialogAfterPress = dialog.visible
                step = 2
            }
        })
        ticker.start()
        window.openSaveMatrixDialog()
        tryVerify(function () { return dialog.opened }, 2000)
        dialog.fileNameField.text = testSupport.scratchFolder() + "/long-closing.kelm"
        mouseClick(findChild(dialog.contentItem, "fileDialogAccept"))
        tryVerify(function () { return step === 2 }, 20000)
        tryCompare(window, "operationBusy", false, 60000)
        waitForQueuedCalls()
        ticker.stop()
        compare(toldAtPress, appController.trf("notice.operation_failed",
                                               [window.tr("busy.saving"), window.tr("error.engine_busy")]))
        verify(!dialogAfterPress, "a save dialog opened under the close question's Save")
        verify(!dialog.visible)
        verify(window.visible, "the window went with the running save's end")
        compare(window.pendingAppExitAfterSave, false)
        compare(JSON.parse(testSupport.readFile(target)).ops.length, 400)
        compare(window.currentMatrixFileName, "long-closing.kelm")
        compare(window.currentMatrixFileSaved, true)
    }

    // What a running save was asked for does not act under a question asked meanwhile: the save the
    // close question asked for leaves the window open under the new-stack question pressed during it.
    function test_a_question_asked_during_the_save_holds_what_it_was_for() {
        rebuildLongHistory(400)
        const target = fresh("long-then-close.kelm")
        const dialog = window.saveMatrixDialog
        const question = window.newFileConfirmDialog
        let pressed = false
        const ticker = createTemporaryQmlObject("import QtQuick; Timer { interval: 1; repeat: true }", window.contentItem)
        ticker.triggered.connect(function () {
            if (pressed || !savingNow(target))
                return
            mouseClick(findChild(window.contentItem, "ribbon:files:new"))
            pressed = true
        })
        ticker.start()
        window.close()
        tryVerify(function () { return window.exitAppConfirmDialog.opened }, 2000)
        mouseClick(button(window.exitAppConfirmDialog, "questionSave"))
        tryVerify(function () { return dialog.opened }, 2000)
        dialog.fileNameField.text = testSupport.scratchFolder() + "/long-then-close.kelm"
        mouseClick(findChild(dialog.contentItem, "fileDialogAccept"))
        tryVerify(function () { return pressed }, 20000)
        tryCompare(window, "operationBusy", false, 60000)
        waitForQueuedCalls()
        ticker.stop()
        verify(window.visible, "the window went under the question asked during the save")
        verify(question.visible)
        compare(JSON.parse(testSupport.readFile(target)).ops.length, 400)
        compare(window.currentMatrixFileSaved, true)
        mouseClick(button(question, "questionCancel"))
        tryVerify(function () { return !question.visible }, 2000)
        verify(window.visible)
        compare(appController.historyStepCount, 401)
    }

    // The name shown and written is the host's: a project document always ends in .kelm or .stack.
    function test_saved_names_data() {
        return [
            { tag: "matrix without suffix", stack: false, chosen: "plain", written: "plain.kelm" },
            { tag: "matrix with another suffix", stack: false, chosen: "grid.json", written: "grid.json" },
            { tag: "document without suffix", stack: true, chosen: "bar", written: "bar.kelm" },
            { tag: "document as json", stack: true, chosen: "bar.json", written: "bar.json.kelm" },
            { tag: "document as STACK", stack: true, chosen: "old.STACK", written: "old.STACK" },
            { tag: "blank and accent", stack: false, chosen: "mi%20matr%C3%ADz", written: "mi matríz.kelm" },
            { tag: "percent sign", stack: true, chosen: "al%20100%25", written: "al 100%.kelm" }
        ]
    }
    function test_saved_names(data) {
        testSupport.removeFile(testSupport.scratchFolder() + "/" + data.written)
        testSupport.removeFile(testSupport.scratchFolder() + "/" + decodeURIComponent(data.chosen))
        if (data.stack)
            makeStack()
        window.openSaveMatrixDialog()
        saveAs(testSupport.scratchUrl("") + data.chosen)
        compare(window.currentMatrixFileName, data.written)
        compare(window.currentMatrixFileSaved, true)
        verify(testSupport.fileExists(testSupport.scratchFolder() + "/" + data.written))
        if (data.written !== decodeURIComponent(data.chosen))
            verify(!testSupport.fileExists(testSupport.scratchFolder() + "/" + decodeURIComponent(data.chosen)))
    }

    function test_replace_question_names_the_written_file() {
        makeStack()
        testSupport.writeFile(url("taken.json"), "{}")
        testSupport.writeFile(url("taken.json.kelm"), "{\"old\": true}")

        window.openSaveMatrixDialog()
        saveAs(url("taken.json"))
        verify(window.replaceFileConfirmDialog.visible)
        compare(window.replaceFileConfirmDialog.fileName, "taken.json.kelm")
        answer(window.replaceFileConfirmDialog, "replaceCancel")
        compare(testSupport.readFile(url("taken.json.kelm")), "{\"old\": true}")
        compare(window.currentMatrixFileSaved, false)

        window.openSaveMatrixDialog()
        saveAs(url("taken.json"))
        answer(window.replaceFileConfirmDialog, "replaceConfirm")
        verify(testSupport.readFile(url("taken.json.kelm")).indexOf("\"ops\"") >= 0)
        compare(testSupport.readFile(url("taken.json")), "{}")
        compare(window.currentMatrixFileName, "taken.json.kelm")
        compare(window.currentMatrixFileSaved, true)
    }

    // Whatever file is at the name is asked about, read or not: an empty file, one past the size the
    // interface reads; cancelling leaves it as it was.
    function test_replace_question_for_any_file_data() {
        return [
            { tag: "empty file", make: ["truncate", "-s", "0"], left: "regular empty file|0" },
            { tag: "40 MiB file", make: ["truncate", "-s", "40M"], left: "regular file|41943040" }
        ]
    }
    function test_replace_question_for_any_file(data) {
        const path = testSupport.scratchFolder() + "/occupied.kelm"
        testSupport.removeFile(path)
        compare(testSupport.runProgram(data.make[0], data.make.slice(1).concat([path])).exitCode, 0)
        makeStack()
        window.openSaveMatrixDialog()
        saveAs(url("occupied.kelm"))
        verify(window.replaceFileConfirmDialog.visible)
        compare(window.replaceFileConfirmDialog.fileName, "occupied.kelm")
        mouseClick(button(window.replaceFileConfirmDialog, "replaceCancel"))
        tryCompare(window.replaceFileConfirmDialog, "visible", false)
        compare(testSupport.runProgram("stat", ["-c", "%F|%s", path]).stdout.trim(), data.left)
        compare(window.currentMatrixFileSaved, false)
        testSupport.removeFile(path)
    }

    function questionText(dialog) { return findChild(dialog.contentItem, "questionText").text }

    // The document saved here was saved again elsewhere (another window of the program), moved
    // away with a link to another file put in its place, or deleted: the save over it says so, in
    // the window's language; Escape leaves the other save's work, Replace puts this one's there. A
    // file saved here and not changed since gets the plain question.
    function test_replacing_a_file_changed_elsewhere_says_so_data() {
        return [
            { tag: "changed, Spanish", language: "es", change: "rewritten", words: "cambió en el disco" },
            { tag: "changed, English", language: "en", change: "rewritten", words: "changed on disk" },
            { tag: "a link to another file in its place", language: "es", change: "link", words: "cambió en el disco" },
            { tag: "deleted", language: "en", change: "deleted", words: "changed on disk" },
            { tag: "unchanged", language: "en", change: "", words: "already exists" }
        ]
    }
    function test_replacing_a_file_changed_elsewhere_says_so(data) {
        appController.language = data.language
        const doc = fresh("shared.kelm")
        const other = fresh("other.kelm")
        makeStack()
        window.openSaveMatrixDialog()
        saveAs(doc)
        compare(window.currentMatrixFileSaved, true)
        const elsewhere = "{\"ops\": [], \"stack\": {\"width_mm\": 30}, \"version\": 1}"
        if (data.change === "rewritten")
            verify(testSupport.writeFile(doc, elsewhere))
        if (data.change === "link") {
            // Another file with the same bytes as the document saved here: only the name's target tells.
            verify(testSupport.writeFile(other, testSupport.readFile(doc)))
            verify(testSupport.removeFile(doc))
            verify(testSupport.makeLink("other.kelm", doc))
        }
        if (data.change === "deleted")
            verify(testSupport.removeFile(doc))
        const onDisk = testSupport.readFile(doc)

        window.openSaveMatrixDialog()
        saveAs(doc)
        const question = window.replaceFileConfirmDialog
        verify(question.visible)
        compare(question.changedElsewhere, data.change !== "")
        verify(questionText(question).indexOf(data.words) >= 0, questionText(question))
        keyClick(Qt.Key_Escape)
        tryCompare(question, "visible", false)
        compare(testSupport.readFile(doc), onDisk)

        window.openSaveMatrixDialog()
        saveAs(doc)
        mouseClick(button(question, "replaceConfirm"))
        tryCompare(question, "visible", false)
        settleSave()
        verify(testSupport.readFile(doc).indexOf("\"ui\"") >= 0)
        // Saved here now: the next save over it is the plain question again.
        window.openSaveMatrixDialog()
        saveAs(doc)
        compare(question.changedElsewhere, false)
        answer(question, "replaceCancel")
    }

    // While the plain question shows, the name is moved away and a link to another file put in its
    // place: Replace writes neither file, and the window says why in its language.
    function test_a_link_swapped_in_under_the_question_is_not_written_through_data() {
        return [
            { tag: "project, Spanish", stack: true, language: "es", large: false, words: "cambió en el disco mientras se mostraba la pregunta" },
            { tag: "matrix, English", stack: false, language: "en", large: false, words: "changed on disk while the question was shown" },
            { tag: "project, a file past the bound", stack: true, language: "en", large: true, words: "changed on disk while the question was shown" },
            { tag: "matrix, a file past the bound", stack: false, language: "es", large: true, words: "cambió en el disco mientras se mostraba la pregunta" }
        ]
    }
    function test_a_link_swapped_in_under_the_question_is_not_written_through(data) {
        appController.language = data.language
        const doc = fresh("a.kelm")
        const other = fresh("other.kelm")
        const moved = testSupport.scratchFolder() + "/a.old"
        testSupport.removeFile(moved)
        const old = "{\"cols\": 1, \"rows\": 1, \"cells\": [1]}"
        // Sparse, past what the host reads: only its identity can be stamped.
        verify(data.large ? testSupport.makeSparseFile(doc, 40 * 1024 * 1024) : testSupport.writeFile(doc, old))
        verify(testSupport.writeFile(other, "{\"mine\": true}"))
        if (data.stack)
            makeStack()
        ignoreWarning(data.stack ? "No se pudo grabar el proyecto" : "No se pudo grabar la matriz")
        window.openSaveMatrixDialog()
        saveAs(doc)
        const question = window.replaceFileConfirmDialog
        verify(question.visible)
        compare(question.changedElsewhere, false)
        compare(testSupport.runProgram("mv", [testSupport.scratchFolder() + "/a.kelm", moved]).exitCode, 0)
        verify(testSupport.makeLink("other.kelm", doc))
        mouseClick(button(question, "replaceConfirm"))
        tryCompare(question, "visible", false)
        settleSave()
        compare(testSupport.readFile(other), "{\"mine\": true}")
        if (!data.large)
            compare(testSupport.readFile(moved), old)
        tryVerify(function () { return window.worksheetNoticeVisible })
        verify(window.worksheetNotice.indexOf(data.words) >= 0, window.worksheetNotice)
        compare(window.currentMatrixFileSaved, false)
        testSupport.removeFile(moved)
    }

    // A document opened and rebuilt, then deleted from outside: New asks to save it, the save's
    // question says it changed on disk, and a link put at its name meanwhile is not written through.
    function test_a_link_put_at_a_deleted_documents_name_is_not_written_through() {
        appController.language = "en"
        const doc = writeDocumentWithOps("a.kelm")
        const other = fresh("other.kelm")
        verify(testSupport.writeFile(other, "{\"mine\": true}"))
        openFile(doc)
        answer(window.rebuildFeatureTreeDialog, "rebuildReplayButton")
        tryCompare(window, "operationBusy", false)
        compare(window.currentMatrixFileName, "a.kelm")
        verify(testSupport.removeFile(doc))
        window.toggleRibbonOverlay(window.headerActions[0])
        answer(window.newFileConfirmDialog, "questionSave")
        tryVerify(function () { return window.saveMatrixDialog.visible })
        compare(window.saveMatrixDialog.fileNameField.text, "a.kelm")
        mouseClick(findChild(window.saveMatrixDialog.contentItem, "fileDialogAccept"))
        const question = window.replaceFileConfirmDialog
        tryCompare(question, "visible", true)
        compare(question.changedElsewhere, true)
        verify(testSupport.makeLink("other.kelm", doc))
        ignoreWarning("No se pudo grabar el proyecto")
        mouseClick(button(question, "replaceConfirm"))
        tryCompare(question, "visible", false)
        settleSave()
        compare(testSupport.readFile(other), "{\"mine\": true}")
        tryVerify(function () { return window.worksheetNoticeVisible })
        verify(window.worksheetNotice.indexOf("changed on disk while the question was shown") >= 0, window.worksheetNotice)
        // The new stack was not made: the refused save keeps the work, which is on disk nowhere.
        compare(window.currentMatrixFileSaved, false)
        compare(window.hasActiveStackState(), true)
        compare(window.newFilePendingAfterSave, false)
        testSupport.removeFile(doc)
    }

    // After "Edit only" the card's save proposes the project's own name: the question says its
    // operations go with a matrix saved over it. Cancel leaves the project; Replace writes the matrix.
    function test_a_matrix_over_a_project_says_its_operations_go_data() {
        return [
            { tag: "Spanish", language: "es", words: "se pierden junto con su historial" },
            { tag: "English", language: "en", words: "loses them and their history" }
        ]
    }
    function test_a_matrix_over_a_project_says_its_operations_go(data) {
        appController.language = data.language
        const doc = writeDocumentWithOps("project.kelm")
        const project = testSupport.readFile(doc)
        openFile(doc)
        answer(window.rebuildFeatureTreeDialog, "editOnlyButton")
        compare(window.hasActiveStackState(), false)
        window.openSaveMatrixDialog()
        compare(window.saveMatrixDialog.fileNameField.text, "project.kelm")
        mouseClick(findChild(window.saveMatrixDialog.contentItem, "fileDialogAccept"))
        const question = window.replaceFileConfirmDialog
        tryCompare(question, "visible", true)
        compare(question.operationCount, 1)
        verify(questionText(question).indexOf(data.words) >= 0, questionText(question))
        mouseClick(button(question, "replaceCancel"))
        tryCompare(question, "visible", false)
        compare(testSupport.readFile(doc), project)

        window.openSaveMatrixDialog()
        mouseClick(findChild(window.saveMatrixDialog.contentItem, "fileDialogAccept"))
        tryCompare(question, "visible", true)
        mouseClick(button(question, "replaceConfirm"))
        tryCompare(question, "visible", false)
        compare(JSON.parse(testSupport.readFile(doc)).cols, 3)
    }

    // Only the file the host writes counts: "free.json" exists, "free.json.kelm" does not.
    // A name the save would refuse is told at once as the save tells it: no question about replacing
    // what it holds comes first, and nothing is written.
    function test_a_name_the_save_refuses_is_told_without_a_question_data() {
        return [
            { tag: "a file no one may write, matrix", stack: false, make: "read-only", words: "no tienes permiso para escribir" },
            { tag: "a file no one may write, project", stack: true, make: "read-only", words: "no tienes permiso para escribir" },
            { tag: "a loop of links, matrix", stack: false, make: "loop", words: "es un ciclo de enlaces" },
            { tag: "a loop of links, project", stack: true, make: "loop", words: "es un ciclo de enlaces" }
        ]
    }
    function test_a_name_the_save_refuses_is_told_without_a_question(data) {
        const target = fresh("refused.kelm")
        if (data.make === "read-only") {
            testSupport.writeFile(target, "kept")
            compare(testSupport.runProgram("chmod", ["0444", testSupport.scratchFolder() + "/refused.kelm"]).exitCode, 0)
        } else {
            verify(testSupport.makeLink("refused.kelm", target))
        }
        if (data.stack)
            makeStack()
        window.openSaveMatrixDialog()
        saveAs(target)
        compare(window.replaceFileConfirmDialog.visible, false)
        verify(window.worksheetNotice.indexOf(data.words) >= 0, window.worksheetNotice)
        compare(window.currentMatrixFileSaved, false)
        if (data.make === "read-only")
            compare(testSupport.readFile(target), "kept")
        testSupport.removeFile(target)
    }

    function test_no_question_about_another_file() {
        makeStack()
        testSupport.writeFile(url("free.json"), "{}")
        testSupport.removeFile(url("free.json.kelm"))
        window.openSaveMatrixDialog()
        saveAs(url("free.json"))
        compare(window.replaceFileConfirmDialog.visible, false)
        compare(window.currentMatrixFileName, "free.json.kelm")
    }

    function test_failed_save_is_not_saved_data() {
        return [
            { tag: "matrix file", stack: false, warning: "No se pudo grabar la matriz" },
            { tag: "project document", stack: true, warning: "No se pudo grabar el proyecto" }
        ]
    }
    function test_failed_save_is_not_saved(data) {
        if (data.stack)
            makeStack()
        window.currentMatrixFileName = "kept.kelm"
        window.currentMatrixFileSaved = false
        window.stackEditorDirty = true
        window.openSaveMatrixDialog()
        window.newFilePendingAfterSave = true
        ignoreWarning(data.warning)
        saveAs(url("no-such-folder/x.kelm"))
        compare(window.currentMatrixFileName, "kept.kelm")
        compare(window.currentMatrixFileSaved, false)
        compare(window.stackEditorDirty, true)
        compare(window.newFilePendingAfterSave, false)
        compare(window.hasActiveStackState(), data.stack)
    }

    function test_unsaved_marker_after_each_edit_data() {
        return [
            { tag: "columns", edit: function (w) { w.stackMatrixColsInput = "3" } },
            { tag: "rows", edit: function (w) { w.stackMatrixRowsInput = "3" } },
            { tag: "cell thickness", edit: function (w) { w.stackMatrixCellThicknessInput = "2.00" } },
            { tag: "width", edit: function (w) { w.stackWidthInput = "41.0" } },
            { tag: "length", edit: function (w) { w.stackLengthInput = "99.0" } },
            { tag: "cells", edit: function (w) { w.stackMatrixCells = [3, 2, 2, 2] } }
        ]
    }
    function test_unsaved_marker_after_each_edit(data) {
        setEditor(2, 2, [2, 2, 2, 2])
        window.openSaveMatrixDialog()
        saveAs(fresh("marker.kelm"))
        compare(window.currentMatrixFileSaved, true)
        data.edit(window)
        compare(window.currentMatrixFileSaved, false)
        compare(window.currentMatrixFileName, "marker.kelm")
    }

    function test_cancelled_save_keeps_everything() {
        setEditor(2, 2, [2, 2, 2, 2])
        window.currentMatrixFileName = "kept.kelm"
        window.openSaveMatrixDialog()
        window.pendingAppExitAfterSave = true
        window.saveMatrixDialog.reject()
        compare(window.pendingAppExitAfterSave, false)
        compare(window.currentMatrixFileName, "kept.kelm")
        compare(window.currentMatrixFileSaved, false)
    }

    function test_open_dialog_timing_marks() {
        window._openDialogRequestedMs = testSupport.nowMs()
        window.openMatrixDialog.open()
        compare(window._openDialogRequestedMs, 0)
        window.openMatrixDialog.reject()
        verify(window.dialogClosedT > 0)
    }
}
