import QtQuick
import QtTest

// The questions before unsaved work is replaced (new stack, opening a file, closing the window),
// every road through them, the draft stored on close, and the load heartbeat.
DocumentsTestCase {
    name: "DocumentQuestions"

    function newStack() { window.toggleRibbonOverlay(window.headerActions[0]) }

    // ---- new stack

    function test_new_stack_asks_data() {
        return [
            { tag: "with a stack", stack: true, key: "dialog.active_stack_new" },
            { tag: "editor card open", stack: false, key: "dialog.editor_matrix_new" }
        ]
    }
    function test_new_stack_asks(data) {
        if (data.stack)
            makeStack()
        newStack()
        verify(window.newFileConfirmDialog.visible)
        compare(window.newFileConfirmDialog.message, window.tr(data.key))
        answer(window.newFileConfirmDialog, "questionCancel")
        compare(window.newFileConfirmDialog.visible, false)
        compare(window.newFilePendingAfterSave, false)
        compare(window.hasActiveStackState(), data.stack)
    }

    function test_new_stack_save_then_new() {
        makeStack()
        newStack()
        answer(window.newFileConfirmDialog, "questionSave")
        compare(window.activeOverlayActionId, "")
        compare(window.newFilePendingAfterSave, true)
        saveAs(fresh("before-new.kelm"))
        compare(window.hasActiveStackState(), false)
        compare(window.currentMatrixFileName, "untitled.kelm")
        compare(window.currentMatrixFileSaved, false)
        compare(window.activeOverlayActionId, "files:new")
        compare(window.newFileConfirmDialog.visible, false)
        compare(window.newFilePendingAfterSave, false)
        verify(testSupport.fileExists(url("before-new.kelm")))
    }

    function test_new_stack_save_cancelled() {
        makeStack()
        newStack()
        answer(window.newFileConfirmDialog, "questionSave")
        window.saveMatrixDialog.reject()
        compare(window.newFilePendingAfterSave, false)
        compare(window.activeOverlayActionId, "")
        compare(window.hasActiveStackState(), true)
    }

    function test_new_stack_save_fails() {
        makeStack()
        newStack()
        answer(window.newFileConfirmDialog, "questionSave")
        ignoreWarning("No se pudo grabar el proyecto")
        saveAs(url("missing-folder/x.kelm"))
        compare(window.newFilePendingAfterSave, false)
        compare(window.hasActiveStackState(), true)
        compare(window.activeOverlayActionId, "")
    }

    function test_new_stack_discard_with_stack() {
        makeStack()
        setEditor(2, 2, [5, 5, 5, 5])
        window.currentMatrixFileName = "old.kelm"
        newStack()
        answer(window.newFileConfirmDialog, "questionDiscard")
        compare(window.hasActiveStackState(), false)
        compare(window.currentMatrixFileName, "untitled.kelm")
        compare(window.activeOverlayActionId, "files:new")
        compare(window.newFileConfirmDialog.visible, false)
    }

    function test_new_stack_discard_editor_only() {
        setEditor(2, 2, [5, 5, 5, 5])
        window.persistStackEditorDraft()
        window.stackEditorDirty = true
        newStack()
        answer(window.newFileConfirmDialog, "questionDiscard")
        compare(window.stackEditorDirty, false)
        compare(appController.loadStackEditorDraft(), "")
        compare(window.activeOverlayActionId, "files:new")
    }

    // ---- opening over unsaved work

    function writeMatrix(name) {
        testSupport.writeFile(url(name), "{\"cols\": 2, \"rows\": 2, \"cells\": [6, 6, 6, 6]}")
        return url(name)
    }

    function test_open_asks_data() {
        return [
            { tag: "edited matrix", dirty: true, stack: false, key: "dialog.editor_matrix_open" },
            { tag: "stack", dirty: false, stack: true, key: "dialog.active_stack_open" }
        ]
    }
    function test_open_asks(data) {
        if (data.stack)
            makeStack()
        setEditor(2, 2, [3, 3, 3, 3])
        window.stackEditorDirty = data.dirty
        openFile(writeMatrix("asked.kelm"))
        verify(window.openFileConfirmDialog.visible)
        compare(window.openFileConfirmDialog.message, window.tr(data.key))
        compare(window.stackMatrixCells, [3, 3, 3, 3])
        answer(window.openFileConfirmDialog, "questionCancel")
        compare(window.stackMatrixCells, [3, 3, 3, 3])
        compare(window.currentMatrixFileName, "untitled.kelm")
        compare(window.hasActiveStackState(), data.stack)
    }

    function test_open_without_unsaved_work_does_not_ask() {
        setEditor(2, 2, [3, 3, 3, 3])
        window.stackEditorDirty = false
        openFile(writeMatrix("quiet.kelm"))
        compare(window.openFileConfirmDialog.visible, false)
        compare(window.stackMatrixCells, [6, 6, 6, 6])
    }

    // The work was discarded for the file: the editor holds the file's matrix and no work of its own.
    function test_open_discard_leaves_no_unsaved_work() {
        setEditor(2, 2, [3, 3, 3, 3])
        window.stackEditorDirty = true
        openFile(writeMatrix("discarded.kelm"))
        answer(window.openFileConfirmDialog, "questionDiscard")
        compare(window.stackMatrixCells, [6, 6, 6, 6])
        compare(window.currentMatrixFileName, "discarded.kelm")
        compare(window.currentMatrixFileSaved, true)
        compare(window.stackEditorDirty, false)
        compare(window.editorHoldsUnsavedWork(), false)
    }

    function test_open_save_first() {
        setEditor(2, 2, [3, 3, 3, 3])
        window.stackEditorDirty = true
        openFile(writeMatrix("after-save.kelm"))
        answer(window.openFileConfirmDialog, "questionSave")
        saveAs(fresh("work.kelm"))
        compare(JSON.parse(testSupport.readFile(url("work.kelm"))).cells, [3, 3, 3, 3])
        compare(window.stackMatrixCells, [6, 6, 6, 6])
        compare(window.currentMatrixFileName, "after-save.kelm")
        compare(window.openFileConfirmDialog.visible, false)
    }

    function test_open_save_cancelled_or_failed_opens_nothing_data() {
        return [ { tag: "cancelled", fail: false }, { tag: "failed", fail: true } ]
    }
    function test_open_save_cancelled_or_failed_opens_nothing(data) {
        setEditor(2, 2, [3, 3, 3, 3])
        window.stackEditorDirty = true
        openFile(writeMatrix("never.kelm"))
        answer(window.openFileConfirmDialog, "questionSave")
        if (data.fail) {
            ignoreWarning("No se pudo grabar la matriz")
            saveAs(url("missing-folder/x.kelm"))
        } else {
            window.saveMatrixDialog.reject()
        }
        compare(window.stackMatrixCells, [3, 3, 3, 3])
        // A later save from the card opens nothing either.
        window.openSaveMatrixDialog()
        saveAs(fresh("later.kelm"))
        compare(window.stackMatrixCells, [3, 3, 3, 3])
        compare(window.currentMatrixFileName, "later.kelm")
    }

    // ---- closing the window

    function test_close_with_stack_asks_even_when_saved() {
        makeStack()
        window.openSaveMatrixDialog()
        saveAs(fresh("saved-stack.kelm"))
        window.pendingAppExitAfterSave = true
        window.close()
        verify(window.visible)
        verify(window.exitAppConfirmDialog.visible)
        compare(window.exitAppConfirmDialog.message, window.tr("dialog.active_stack_close"))
        compare(window.pendingAppExitAfterSave, false)
        // A second request while it is shown is refused again.
        window.close()
        verify(window.visible)
        verify(window.exitAppConfirmDialog.visible)
        answer(window.exitAppConfirmDialog, "questionCancel")
        verify(window.visible)
        compare(window.exitAppConfirmDialog.visible, false)
    }

    function test_close_save_then_exit() {
        makeStack()
        window.close()
        answer(window.exitAppConfirmDialog, "questionSave")
        compare(window.pendingAppExitAfterSave, true)
        saveAs(fresh("on-exit.kelm"))
        compare(window.visible, false)
        verify(testSupport.fileExists(url("on-exit.kelm")))
    }

    function test_close_save_fails_stays_open() {
        makeStack()
        window.close()
        answer(window.exitAppConfirmDialog, "questionSave")
        ignoreWarning("No se pudo grabar el proyecto")
        saveAs(url("missing-folder/x.kelm"))
        verify(window.visible)
        compare(window.pendingAppExitAfterSave, false)
        window.close()
        verify(window.exitAppConfirmDialog.visible)
        answer(window.exitAppConfirmDialog, "questionCancel")
    }

    function test_close_save_cancelled_then_later_save_stays_open() {
        makeStack()
        window.close()
        answer(window.exitAppConfirmDialog, "questionSave")
        window.saveMatrixDialog.reject()
        verify(window.visible)
        window.openSaveMatrixDialog()
        saveAs(fresh("later-save.kelm"))
        verify(window.visible)
        compare(window.currentMatrixFileName, "later-save.kelm")
    }

    function test_close_discard_stores_no_draft() {
        makeStack()
        setEditor(2, 2, [4, 4, 4, 4])
        window.stackEditorDirty = true
        window.close()
        answer(window.exitAppConfirmDialog, "questionDiscard")
        compare(window.visible, false)
        compare(appController.loadStackEditorDraft(), "")
    }

    function test_close_without_stack_stores_the_draft_for_the_next_start() {
        setEditor(3, 2, [1, 2, 3, 4, 5, 6], "50.0", "150.0", "2.00")
        window.stackEditorDirty = true
        window.close()
        compare(window.visible, false)
        compare(window.exitAppConfirmDialog.visible, false)
        verify(appController.loadStackEditorDraft().length > 0)
        compare(window.stackEditorDirty, false)

        dropWindow()
        window = createWindow()
        compare(window.stackMatrixColsInput, "3")
        compare(window.stackMatrixRowsInput, "2")
        compare(window.stackMatrixCells, [1, 2, 3, 4, 5, 6])
        compare(window.stackWidthInput, "50.0")
        compare(window.stackLengthInput, "150.0")
    }

    function test_close_without_changes_stores_nothing() {
        window.stackEditorDirty = false
        window.close()
        compare(window.visible, false)
        compare(appController.loadStackEditorDraft(), "")
    }

    // ---- heartbeat

    SignalSpy { id: tickSpy; signalName: "triggered" }

    function test_heartbeat_runs_for_the_load_window_then_stops() {
        tickSpy.target = window.loadDiagTickTimer
        tickSpy.clear()
        window.loadTelemetryUntil = testSupport.nowMs() + 60000
        verify(window.loadDiagTickTimer.running)
        compare(window.loadDiagTickTimer.interval, 100)
        tryVerify(function () { return tickSpy.count >= 4 }, 20000, "ticks: " + tickSpy.count)
        // the window's end stops it
        window.loadTelemetryUntil = testSupport.nowMs()
        tryCompare(window, "loadTelemetryUntil", 0, 5000)
        compare(window.loadDiagTickTimer.running, false)
        const ticks = tickSpy.count
        wait(300)
        compare(tickSpy.count, ticks)
    }

    function test_new_load_moves_the_window_end() {
        openFile(writeMatrix("first.kelm"))
        const first = window.loadTelemetryUntil
        verify(first > 0)
        const firstOpened = testSupport.nowMs()
        tryVerify(function () { return testSupport.nowMs() > firstOpened })
        openFile(writeMatrix("second.kelm"))
        verify(window.loadTelemetryUntil > first)
        verify(window.loadDiagTickTimer.running)
    }

    // ---- how the questions look

    function test_screenshots() {
        newStack()
        screenshot("question-new-stack")
        answer(window.newFileConfirmDialog, "questionCancel")
        makeStack()
        window.close()
        screenshot("question-close")
        answer(window.exitAppConfirmDialog, "questionCancel")
        openFile(writeMatrix("shot.kelm"))
        screenshot("question-open")
        answer(window.openFileConfirmDialog, "questionCancel")
        verify(appController.discardCurrentStack())
        openFile(writeDocumentWithOps("shot-doc.kelm"))
        screenshot("question-rebuild")
        answer(window.rebuildFeatureTreeDialog, "editOnlyButton")
        testSupport.writeFile(url("shot-taken.kelm"), "{}")
        window.openSaveMatrixDialog()
        saveAs(url("shot-taken.kelm"))
        screenshot("question-replace")
        answer(window.replaceFileConfirmDialog, "replaceCancel")
    }
}
