import QtQuick
import QtTest

// Unsaved work kept: a draft restored at start-up is asked about before anything replaces it, a
// file opened into the editor can be undone, the saved marker follows the history a save would
// write, and lengths keep their exact millimetres under the decimals a field shows.
DocumentsTestCase {
    name: "UnsavedWork"

    readonly property var draftCells: [6, 6, 6, 6, 6, 5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3]

    // The host keeps a 3 x 2 matrix from an earlier stack; the stored draft is a 5 x 4 one.
    function startWithDraft() {
        verify(appController.createStackFromMatrix(3, 2, 1.0, "[1, 1, 1, 1, 1, 1]", 40, 60))
        verify(appController.discardCurrentStack())
        verify(appController.saveStackEditorDraft(JSON.stringify({
            cols: 5, rows: 4, cellThicknessMm: 1, widthMm: 50, lengthMm: 150, cells: draftCells })))
        dropWindow()
        window = createWindow()
        compare(window.stackMatrixCells, draftCells)
        compare(window.stackEditorDirty, false)
    }

    function editorHoldsTheDraft() {
        compare(window.stackMatrixColsInput, "5")
        compare(window.stackMatrixRowsInput, "4")
        compare(window.stackMatrixCells, draftCells)
    }

    function test_restored_draft_is_asked_about_data() {
        return [
            { tag: "opening a file", road: "open", question: "openFileConfirmDialog" },
            { tag: "reopening the stack card", road: "reopen", question: "" },
            { tag: "a new stack", road: "new", question: "newFileConfirmDialog" }
        ]
    }
    function test_restored_draft_is_asked_about(data) {
        startWithDraft()
        if (data.road === "open") {
            testSupport.writeFile(url("other.kelm"), JSON.stringify({ cols: 2, rows: 2, cells: [1, 1, 1, 1] }))
            openFile(url("other.kelm"))
        } else if (data.road === "reopen") {
            window.closeRibbonOverlay()
            window.toggleRibbonOverlay(window.headerActions[0])
            compare(window.activeOverlayActionId, "files:new")
        } else {
            window.toggleRibbonOverlay(window.headerActions[0])
        }
        if (data.question !== "")
            verify(window[data.question].visible, data.question + " is not shown")
        editorHoldsTheDraft()
        // Discarding on the question is the user's own answer: the draft goes then.
        if (data.road === "open") {
            answer(window.openFileConfirmDialog, "questionDiscard")
            compare(window.stackMatrixCells, [1, 1, 1, 1])
            compare(window.editorHoldsUnsavedWork(), false)
        }
    }

    function draftText(cells) {
        return JSON.stringify({ cols: 2, rows: 2, cellThicknessMm: 1, widthMm: 40, lengthMm: 200, cells: cells })
    }

    // Windows on one profile share the stored drafts: a window whose draft another window replaced
    // writes its own beside it, and clears only its own.
    function test_a_draft_another_window_wrote_is_kept_data() {
        return [
            { tag: "at the close", road: "close" },
            { tag: "after a pause in the work", road: "pause" }
        ]
    }
    function test_a_draft_another_window_wrote_is_kept(data) {
        setEditor(2, 2, [1, 2, 1, 2], "40.0", "200.0", "1.00")
        window.persistStackEditorDraft()
        compare(appController.loadStackEditorDraft(), draftText([1, 2, 1, 2]))
        const other = draftText([3, 3, 3, 3])
        appController.saveStackEditorDraft(other)
        window.stackMatrixCells = [4, 4, 4, 4]
        window.stackEditorDirty = true
        if (data.road === "close") {
            window.close()
            window.destroy()
            window = null
            wait(0)
        } else {
            tryVerify(function () { return appController.loadStackEditorDraft(1) !== "" }, 5000)
        }
        compare(appController.loadStackEditorDraft(), other)
        compare(appController.loadStackEditorDraft(1), draftText([4, 4, 4, 4]))
        if (data.road === "pause") {
            window.resetStackEditorToDefaults()
            compare(appController.loadStackEditorDraft(1), "")
            compare(appController.loadStackEditorDraft(), other)
        }
    }

    // A window whose slot another window wrote into since its own last write leaves that draft
    // stored when its own work is kept.
    function test_a_draft_another_window_wrote_into_this_windows_slot_stays() {
        setEditor(2, 2, [1, 2, 1, 2], "40.0", "200.0", "1.00")
        window.persistStackEditorDraft()
        compare(appController.loadStackEditorDraft(), draftText([1, 2, 1, 2]))
        const other = draftText([3, 3, 3, 3])
        verify(appController.saveStackEditorDraft(other))
        window.resetStackEditorToDefaults()
        compare(window.editorHoldsUnsavedWork(), false)
        compare(appController.loadStackEditorDraft(), other)
    }

    // The next start shows the first draft and offers the other; both stay stored until their own
    // work is kept.
    function test_a_draft_of_another_window_is_offered_at_start_data() {
        return [
            { tag: "shown", answer: "keptDraftShow" },
            { tag: "later", answer: "keptDraftLater" },
            { tag: "escape", answer: "" }
        ]
    }
    function test_a_draft_of_another_window_is_offered_at_start(data) {
        dropWindow()
        const first = JSON.stringify({ cols: 5, rows: 4, cellThicknessMm: 1, widthMm: 50, lengthMm: 150, cells: draftCells })
        const second = draftText([3, 3, 3, 3])
        verify(appController.saveStackEditorDraft(first))
        verify(appController.saveStackEditorDraft(second, 1))
        window = createWindow()
        editorHoldsTheDraft()
        const dialog = window.keptDraftDialog
        tryVerify(function () { return dialog.opened })
        compare(findChild(dialog.contentItem, "questionText").text, window.tr("dialog.kept_draft_text", ["2", "2"]))
        if (data.answer !== "") {
            answer(dialog, data.answer)
        } else {
            keyClick(Qt.Key_Escape)
        }
        tryVerify(function () { return !dialog.visible })
        if (data.answer === "keptDraftShow") {
            compare(window.stackMatrixColsInput, "2")
            compare(window.stackMatrixCells, [3, 3, 3, 3])
        } else {
            editorHoldsTheDraft()
        }
        compare(window.editorHoldsUnsavedWork(), true)
        compare(appController.loadStackEditorDraft(), first)
        compare(appController.loadStackEditorDraft(1), second)
    }

    function test_opening_into_the_editor_can_be_undone_data() {
        return [
            { tag: "matrix file", road: "matrix" },
            { tag: "document without operations", road: "plain" },
            { tag: "document, edit only", road: "edit" },
            { tag: "document, rebuilt", road: "rebuild" }
        ]
    }
    function test_opening_into_the_editor_can_be_undone(data) {
        let target = url("opened.kelm")
        if (data.road === "matrix")
            testSupport.writeFile(target, JSON.stringify({ cols: 3, rows: 2, cells: [1, 2, 3, 4, 5, 6] }))
        else if (data.road === "plain")
            testSupport.writeFile(target, JSON.stringify({ version: 1, ops: [],
                stack: { matrix_cols: 3, matrix_rows: 2, cell_thickness_mm: 0.5, width_mm: 30, length_mm: 80, cells: [1, 2, 3, 4, 5, 6] } }))
        else
            target = writeDocumentWithOps("opened-with-ops.kelm")
        setEditor(2, 2, [4, 4, 4, 4])
        window.stackMatrixUndoStack = []
        openFile(target)
        if (data.road === "edit")
            answer(window.rebuildFeatureTreeDialog, "editOnlyButton")
        if (data.road === "rebuild") {
            answer(window.rebuildFeatureTreeDialog, "rebuildReplayButton")
            tryCompare(window, "operationBusy", false)
            compare(appController.historyStepCount, 2)
        }
        compare(window.stackMatrixCells, [1, 2, 3, 4, 5, 6])
        compare(window.stackMatrixUndoStack.length, 1)
        window.stackMatrixUndo()
        compare(window.stackMatrixColsInput, "2")
        compare(window.stackMatrixCells, [4, 4, 4, 4])
    }

    // Rebuilding a document is a long run: the busy badge shows while it lasts.
    function test_rebuild_runs_under_the_busy_badge() {
        const doc = writeDocumentWithOps("long.kelm")
        openFile(doc)
        answer(window.rebuildFeatureTreeDialog, "rebuildReplayButton")
        compare(window.operationBusy, true)
        compare(window.operationBusyLabel, "Reconstrucción del proyecto")
        verify(named("busyBadge").visible)
        tryCompare(window, "operationBusy", false)
        compare(appController.historyStepCount, 2)
        compare(window.currentMatrixFileName, "long.kelm")
        compare(window.currentMatrixFileSaved, true)
        compare(window.activeOverlayActionId, "")
    }

    // A project saved at its last step, then one change of what a save would write.
    function test_saved_marker_follows_the_history_data() {
        return [
            { tag: "operation", act: "twist", saved: false },
            { tag: "undo", act: "undo", saved: false },
            { tag: "redo", act: "redo", saved: false },
            { tag: "jump", act: "jump", saved: false },
            { tag: "jump to the step shown", act: "jump here", saved: true },
            { tag: "failed redo", act: "failed redo", saved: true }
        ]
    }
    function test_saved_marker_follows_the_history(data) {
        makeStack()
        appController.twistTurns = 1
        verify(appController.applyTwist())
        if (data.act === "redo")
            verify(appController.undo())
        window.openSaveMatrixDialog()
        saveAs(fresh("marked.kelm"))
        compare(window.currentMatrixFileSaved, true)
        if (data.act === "twist")
            verify(appController.applyTwist())
        else if (data.act === "undo")
            verify(appController.undo())
        else if (data.act === "redo")
            verify(appController.redo())
        else if (data.act === "jump")
            verify(appController.jumpToHistoryIndex(0))
        else if (data.act === "jump here")
            verify(appController.jumpToHistoryIndex(appController.historyCurrentIndex))
        else
            verify(!appController.redo())
        compare(window.currentMatrixFileSaved, data.saved)
    }

    function test_lengths_keep_their_millimetres_data() {
        return [
            { tag: "host width through inches and back", units: "imperial", road: "switch back",
              field: "stackWidthInput", text: "40.0", mm: 40 },
            { tag: "draft thickness shown in inches", units: "imperial", road: "draft",
              field: "stackMatrixCellThicknessInput", text: "0.0394", mm: 1 },
            { tag: "draft thickness shown in millimetres", units: "metric", road: "draft",
              field: "stackMatrixCellThicknessInput", text: "0.13", mm: 0.125 },
            { tag: "draft width in inches", units: "imperial", road: "draft",
              field: "stackWidthInput", text: "1.9685", mm: 50 },
            { tag: "typed inches are read as typed", units: "imperial", road: "typed",
              field: "stackMatrixCellThicknessInput", text: "0.05", mm: 1.27 }
        ]
    }
    function test_lengths_keep_their_millimetres(data) {
        const thicknessMm = data.mm === 0.125 ? 0.125 : 1
        appController.units = data.units
        verify(appController.saveStackEditorDraft(JSON.stringify({
            cols: 5, rows: 4, cellThicknessMm: thicknessMm, widthMm: 50, lengthMm: 150, cells: draftCells })))
        dropWindow()
        window = createWindow()
        if (data.road === "switch back") {
            window.setStackLengthInput("stackWidthInput", 40, 1, "metric")
            appController.units = "metric"
            mouseClick(named("unitSegment:imperial"))
            compare(window.stackWidthInput, "1.5748")
            mouseClick(named("unitSegment:metric"))
        } else if (data.road === "typed") {
            window[data.field] = data.text
        }
        compare(window[data.field], data.text)
        fuzzyCompare(window.stackInputMm(data.field, 0, 0.1, 5000), data.mm, 1e-9)

        // The matrix file and the draft carry the same millimetres.
        window.openSaveMatrixDialog()
        saveAs(fresh("exact.kelm"))
        const saved = JSON.parse(testSupport.readFile(url("exact.kelm")))
        window.stackEditorDirty = true
        window.persistStackEditorDraft()
        const draft = JSON.parse(appController.loadStackEditorDraft())
        const key = data.field === "stackWidthInput" ? "widthMm" : "cellThicknessMm"
        const expected = key === "widthMm" ? Math.round(data.mm) : data.mm
        fuzzyCompare(saved[key], expected, 1e-9)
        fuzzyCompare(draft[key], expected, 1e-9)
        appController.units = "metric"
    }

    // A start in inches with nothing stored shows the default thickness in inches, not as the
    // millimetre text it starts from (read as an inch, it made the stack 25 times higher).
    function test_start_in_inches_shows_the_thickness_in_inches() {
        appController.units = "imperial"
        dropWindow()
        window = createWindow()
        compare(window.stackMatrixCellThicknessInput, "0.0394")
        fuzzyCompare(window.stackInputMm("stackMatrixCellThicknessInput", 0, 0.1, 50), 1, 1e-9)
        compare(named("stackHeightRow").value, window.fmtLen(window.stackMatrixRows() * 1, 2))
        appController.units = "metric"
    }

    // Escape on the question about a document with operations is no answer: nothing is opened and
    // the stack card behind stays open with what it held.
    function test_escape_on_the_rebuild_question_opens_nothing() {
        writeDocumentWithOps("escaped.kelm")
        activate()
        const before = editorState()
        openThroughDialog("escaped.kelm")
        verify(window.rebuildFeatureTreeDialog.visible)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !window.rebuildFeatureTreeDialog.visible }, 2000)
        compare(window.pendingRebuildPath, "")
        compare(window.activeOverlayActionId, "files:new")
        compare(appController.historyStepCount, 0)
        compare(editorState(), before)
    }

    // A restored draft is where the editor starts: the first Undo has nothing to take back.
    function test_undo_right_after_a_restored_draft_keeps_it() {
        startWithDraft()
        activate()
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        editorHoldsTheDraft()
        keyClick(Qt.Key_Y, Qt.ControlModifier)
        editorHoldsTheDraft()
    }

    // Unsaved work reaches the settings a short while after a change, without any close.
    function test_draft_is_written_a_while_after_a_change_data() {
        return [
            { tag: "brush stroke", road: "brush" },
            { tag: "width typed", road: "width" }
        ]
    }
    function test_draft_is_written_a_while_after_a_change(data) {
        activate()
        if (data.road === "brush") {
            const canvas = window.matrixEditorCanvas
            const g = canvas.currentGeometry()
            window.stackMatrixActiveMaterial = 5
            mousePress(canvas, g.ox + g.cellW * 1.5, g.oy + g.cellH * 1.5)
            mouseMove(canvas, g.ox + g.cellW * 6.5, g.oy + g.cellH * 1.5)
            mouseRelease(canvas, g.ox + g.cellW * 6.5, g.oy + g.cellH * 1.5)
            verify(window.stackMatrixCells.indexOf(5) >= 0, "the stroke painted nothing")
        } else {
            const field = named("stackWidthRow").field
            mouseClick(field)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_5)
            compare(window.stackWidthInput, "55")
        }
        verify(window.stackEditorDirty)
        // debounced: not at once
        compare(appController.loadStackEditorDraft(), "")
        tryVerify(function () { return appController.loadStackEditorDraft() !== "" }, 5000)
        const draft = JSON.parse(appController.loadStackEditorDraft())
        compare(draft.cells, window.stackMatrixCells)
        compare(draft.widthMm, data.road === "width" ? 55 : Math.round(window.stackInputMm("stackWidthInput", 40, 1, 2000)))
        // still work that no file holds
        verify(window.editorHoldsUnsavedWork())
    }

    // With a stack, the close asks and a discard leaves no draft: nothing is written behind its back.
    function test_no_draft_is_written_while_a_stack_exists() {
        makeStack()
        activate()
        const field = named("stackWidthRow").field
        mouseClick(field)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick(Qt.Key_7)
        verify(window.stackEditorDirty)
        // the pause for the draft ran out and wrote nothing
        verify(window.stackEditorDraftTimer.running)
        tryVerify(function () { return !window.stackEditorDraftTimer.running }, 20000)
        compare(appController.loadStackEditorDraft(), "")
    }

    // A brush stroke across the canvas, as the smith paints.
    function paintStroke(material) {
        activate()
        const canvas = window.matrixEditorCanvas
        const g = canvas.currentGeometry()
        window.stackMatrixActiveMaterial = material
        mousePress(canvas, g.ox + g.cellW * 1.5, g.oy + g.cellH * 1.5)
        mouseMove(canvas, g.ox + g.cellW * 6.5, g.oy + g.cellH * 1.5)
        mouseRelease(canvas, g.ox + g.cellW * 6.5, g.oy + g.cellH * 1.5)
        verify(window.stackMatrixCells.indexOf(material) >= 0, "the stroke painted nothing")
    }

    // The window closed and started again: what the close stores, the start reads. With a stack the
    // close asks, and the work is discarded.
    function restart() {
        window.close()
        if (window.exitAppConfirmDialog.visible)
            answer(window.exitAppConfirmDialog, "questionDiscard")
        compare(window.visible, false)
        window.destroy()
        window = null
        wait(0)
        // a new start holds no stack
        if (appController.historyStepCount > 0)
            verify(appController.discardCurrentStack())
        window = createWindow()
    }

    // What comes back at the next start is the editor's unsaved work, or nothing: never work that
    // was saved, discarded or replaced by an opened file since the draft was written.
    function test_the_stored_draft_holds_only_unsaved_work_data() {
        return [
            { tag: "saved as a matrix file, then another opened", road: "save" },
            { tag: "discarded for a new stack", road: "new" },
            { tag: "replaced by an opened matrix file", road: "open" },
            { tag: "replaced by a document's matrix", road: "edit only" },
            { tag: "replaced by a rebuilt document, discarded at the close", road: "rebuild" },
            { tag: "unsaved still", road: "none" }
        ]
    }
    function test_the_stored_draft_holds_only_unsaved_work(data) {
        const other = url("escalera-9x15.kelm")
        testSupport.writeFile(other, JSON.stringify({ cols: 3, rows: 2, cells: [3, 3, 3, 4, 4, 4] }))
        const withOps = writeDocumentWithOps("con-torsion.kelm")
        paintStroke(5)
        const painted = window.stackMatrixCells.slice()
        tryVerify(function () { return appController.loadStackEditorDraft() !== "" }, 5000)
        if (data.road === "save") {
            window.openSaveMatrixDialog()
            saveAs(fresh("escalera-bloqueA.kelm"))
            openFile(other)
        } else if (data.road === "new") {
            window.toggleRibbonOverlay(window.headerActions[0])
            answer(window.newFileConfirmDialog, "questionDiscard")
        } else if (data.road === "open") {
            openFile(other)
            answer(window.openFileConfirmDialog, "questionDiscard")
        } else if (data.road === "edit only") {
            openFile(withOps)
            answer(window.openFileConfirmDialog, "questionDiscard")
            answer(window.rebuildFeatureTreeDialog, "editOnlyButton")
        } else if (data.road === "rebuild") {
            openFile(withOps)
            answer(window.openFileConfirmDialog, "questionDiscard")
            answer(window.rebuildFeatureTreeDialog, "rebuildReplayButton")
            tryCompare(window, "operationBusy", false, 20000)
            compare(appController.historyStepCount, 2)
        }
        compare(window.editorHoldsUnsavedWork(), data.road === "none")
        // no draft written behind the change either
        tryVerify(function () { return !window.stackEditorDraftTimer.running }, 20000)
        restart()
        if (data.road === "none") {
            compare(window.stackMatrixCells, painted)
            verify(window.editorHoldsUnsavedWork())
            return
        }
        compare(appController.loadStackEditorDraft(), "")
        compare(window.editorHoldsUnsavedWork(), false)
        verify(JSON.stringify(window.stackMatrixCells) !== JSON.stringify(painted), "the painted work came back")
    }

    // The editor takes a document's matrix only where the engine builds one: from a stack it builds as
    // layers nothing is taken, whatever matrix fields of another spelling or cells it keeps, so the
    // next stack made from the editor is the one the editor showed.
    function test_a_matrix_the_engine_does_not_build_is_not_taken_data() {
        const spelled = { matrixCols: 4, matrixRows: 4, cellThicknessMm: 1.0,
                          cells: [1, 2, 2, 1, 2, 1, 1, 2, 1, 2, 2, 1, 2, 1, 1, 2] }
        const kept = { matrix_cols: 0, matrix_rows: 0, cells: [1, 2, 3, 4] }
        return [
            { tag: "the interface's spelling, edit only", ops: true, stack: spelled },
            { tag: "the interface's spelling, no operations", ops: false, stack: spelled },
            { tag: "a layer stack keeping cells, edit only", ops: true, stack: kept },
            { tag: "a layer stack keeping cells, no operations", ops: false, stack: kept }
        ]
    }
    function test_a_matrix_the_engine_does_not_build_is_not_taken(data) {
        const doc = fresh("capas.kelm")
        const stack = Object.assign({ width_mm: 30, length_mm: 80, layers: 3, layer_thickness_mm: 1, nx: 2, ny: 2, nz: 2 },
                                    data.stack)
        verify(testSupport.writeFile(doc, JSON.stringify({
            version: 1, stack: stack, ops: data.ops ? [{ type: "twist", turns: 1, nx: 2, ny: 2, nz: 2 }] : [] })))
        setEditor(3, 2, [1, 2, 3, 4, 5, 6])
        window.stackEditorDirty = true
        const nameBefore = window.currentMatrixFileName
        openFile(doc)
        if (data.ops) {
            // a rebuild would replace the work: that is asked first
            answer(window.openFileConfirmDialog, "questionDiscard")
            answer(window.rebuildFeatureTreeDialog, "editOnlyButton")
        } else {
            // nothing of it could replace the work, so nothing is asked
            verify(!window.openFileConfirmDialog.visible)
        }
        compare(window.stackMatrixColsInput, "3")
        compare(window.stackMatrixRowsInput, "2")
        compare(window.stackMatrixCells, [1, 2, 3, 4, 5, 6])
        // The editor keeps its own file and marker, so "Save matrix" proposes nothing of the
        // document's, and the window tells why nothing was taken.
        compare(window.currentMatrixFileName, nameBefore)
        compare(window.currentMatrixFileSaved, false)
        compare(window.stackEditorDirty, true)
        compare(window.worksheetNotice, window.tr("notice.no_editor_matrix", ["capas.kelm"]))
        verify(window.worksheetNoticeVisible)
        verify(window.worksheetNotice.indexOf("capas.kelm") >= 0, window.worksheetNotice)
    }

    // The saved marker turns red only when the work changed.
    function test_saved_marker_stays_with_nothing_changed_data() {
        return [
            { tag: "units switched and back", road: "units" },
            { tag: "stack card reopened", road: "reopen" }
        ]
    }
    function test_saved_marker_stays_with_nothing_changed(data) {
        writeDocumentWithOps("kept.kelm")
        // the host's last matrix is another one than the document's
        verify(appController.createStackFromMatrix(2, 2, 1.0, "[4, 4, 4, 4]", 40, 60))
        verify(appController.discardCurrentStack())
        activate()
        openThroughDialog("kept.kelm")
        mouseClick(button(window.rebuildFeatureTreeDialog, "editOnlyButton"))
        compare(window.currentMatrixFileSaved, true)
        const cells = window.stackMatrixCells.slice()
        compare(cells, [1, 2, 3, 4, 5, 6])
        if (data.road === "units") {
            mouseClick(named("unitSegment:imperial"))
            compare(appController.units, "imperial")
            compare(window.currentMatrixFileSaved, true)
            mouseClick(named("unitSegment:metric"))
        } else {
            mouseClick(named("stackCloseButton"))
            compare(window.activeOverlayActionId, "")
            mouseClick(named("ribbon:files:new"))
            compare(window.activeOverlayActionId, "files:new")
        }
        compare(window.currentMatrixFileSaved, true)
        compare(window.stackMatrixCells, cells)
        // a real change does turn it red
        const field = named("stackWidthRow").field
        mouseClick(field)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick(Qt.Key_9)
        compare(window.currentMatrixFileSaved, false)
        appController.units = "metric"
    }
}
