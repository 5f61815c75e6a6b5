import QtQuick
import QtTest

// The editor screen, its history across sizes, the size fields, the draft across a restart, the
// clear, the repaint cases and the mini-grid.
WindowTestCase {
    id: testCase
    name: "EditorScreen"

    function init() {
        resetController()
        window = createWindow()
        window.stackMatrixUndoStack = []
        window.stackMatrixRedoStack = []
    }

    function setMatrix(cols, rows) {
        window.stackMatrixColsInput = String(cols)
        window.stackMatrixRowsInput = String(rows)
        const cells = new Array(cols * rows)
        for (let i = 0; i < cells.length; ++i)
            cells[i] = 1 + ((i * i + 3 * i) % 11) % 6
        window.stackMatrixCells = cells
    }

    function item(name) { return findChild(window.stackMatrixEditorScreen, name) }

    function test_buttons_follow_the_size_data() {
        return [
            { tag: "128x128", cols: 128, rows: 128, enlarge: true, note: false, shrink: true },
            { tag: "129x2", cols: 129, rows: 2, enlarge: false, note: true, shrink: false },
            { tag: "256x256", cols: 256, rows: 256, enlarge: false, note: false, shrink: true },
            { tag: "4x4", cols: 4, rows: 4, enlarge: true, note: false, shrink: true },
            { tag: "3x40", cols: 3, rows: 40, enlarge: true, note: false, shrink: false },
            { tag: "40x3", cols: 40, rows: 3, enlarge: true, note: false, shrink: false }
        ]
    }

    function test_buttons_follow_the_size(row) {
        setMatrix(row.cols, row.rows)
        compare(item("enlargeButton").enabled, row.enlarge)
        compare(item("limitNote").visible, row.note)
        compare(item("shrinkButton").enabled, row.shrink)
        if (row.cols === 256) {
            waitForRendering(window.contentItem)
            grabImage(window.contentItem).save(testSupport.scratchFolder() + "/editor-256x256.png")
        }
    }

    function test_readout_in_both_languages() {
        compare(item("matrixSizeReadout").text, "40x40 · 1600 pixels")
        appController.language = "en"
        compare(item("matrixSizeReadout").text, "40x40 · 1600 pixels")
        compare(item("toolButton_brush").text, "Brush")
        appController.language = "es"
    }

    function test_tool_material_and_brush_buttons() {
        mouseClick(item("toolButton_fill"))
        compare(window.stackMatrixTool, "fill")
        verify(item("toolButton_fill").checked)
        mouseClick(item("brushSize_12"))
        compare(window.stackMatrixBrushSize, "12")
        mouseClick(item("paletteSwatch_C"))
        compare(window.stackMatrixActiveMaterial, 5)
        verify(!window.stackEditorDirty)
    }

    function test_pattern_field_shows_and_stores_upper_case() {
        const field = item("patternField")
        window.requestActivate()
        tryVerify(function () { return window.active })
        field.forceActiveFocus()
        tryVerify(function () { return field.activeFocus })
        waitForQueuedCalls() // the field selects its text just after it takes the focus
        keyClick("a")
        keyClick("o")
        compare(window.stackMatrixPatternInput, "AO")
        compare(field.text, "AO")
        verify(window.stackEditorDirty)
    }

    function test_undo_and_redo_across_sizes() {
        setMatrix(5, 3)
        const before = window.stackMatrixCells.slice()
        window.stackMatrixMoveArea = [0, 0, 1, 1]
        window.stackMatrixEnlarge2x()
        compare(window.stackMatrixCols(), 10)
        compare(window.stackMatrixMoveArea, [])
        mouseClick(item("editorUndoButton"))
        compare(window.stackMatrixCols(), 5)
        compare(window.stackMatrixRows(), 3)
        compare(window.stackMatrixCells, before)
        verify(item("editorRedoButton").enabled)
        window.stackMatrixRedo()
        compare(window.stackMatrixCols(), 10)
        window.stackMatrixShrink2x()
        compare(window.stackMatrixCols(), 5)
        compare(window.stackMatrixCells.length, 15)
        compare(window.stackMatrixRedoStack.length, 0)
    }

    function test_typing_a_count_keeps_the_columns_passed_through() {
        setMatrix(40, 4)
        const before = window.stackMatrixCells.slice()
        window.stackMatrixEditCount(true, "5")
        compare(window.stackMatrixCells.length, 20)
        window.stackMatrixEditCount(true, "50")
        compare(window.stackMatrixCols(), 50)
        for (let x = 0; x < 40; ++x)
            compare(window.stackMatrixCells[3 * 50 + x], before[3 * 40 + x])
        compare(window.stackMatrixFinishCountEdit(true), "50")
        compare(window.stackMatrixUndoStack.length, 1)
        window.stackMatrixUndo()
        compare(window.stackMatrixCols(), 40)
        compare(window.stackMatrixCells, before)
    }

    function test_count_edit_edge_texts_data() {
        return [
            { tag: "300", text: "300", cols: 256, shown: "256", undo: 1 },
            { tag: "0", text: "0", cols: 40, shown: "40", undo: 0 },
            { tag: "empty", text: "", cols: 40, shown: "40", undo: 0 },
            { tag: "leading zeros", text: "012", cols: 12, shown: "12", undo: 1 }
        ]
    }

    function test_count_edit_edge_texts(row) {
        setMatrix(40, 4)
        window.stackMatrixEditCount(true, row.text)
        compare(window.stackMatrixCols(), row.cols)
        compare(window.stackMatrixFinishCountEdit(true), row.shown)
        compare(window.stackMatrixColsInput, row.shown)
        compare(window.stackMatrixUndoStack.length, row.undo)
    }

    function test_size_change_drops_the_selection() {
        setMatrix(20, 20)
        window.stackMatrixMoveArea = [10, 10, 19, 19]
        window.stackMatrixColsInput = "12"
        compare(window.stackMatrixMoveArea, [])
        window.stackMatrixMoveArea = [0, 0, 5, 5]
        window.stackMatrixTool = "move"
        window.initStackMatrixCells()
        window.stackMatrixMoveSelected(0, 11)
        compare(window.stackMatrixCells.length, 12 * 20)
    }

    function test_thickness_comes_back_unchanged_data() {
        return [
            { tag: "0.125 mm", units: "metric", mm: 0.125, text: "0.13" },
            { tag: "1 mm", units: "metric", mm: 1, text: "1.00" },
            { tag: "1 mm in inches", units: "imperial", mm: 1, text: "0.0394" }
        ]
    }

    function test_thickness_comes_back_unchanged(row) {
        appController.units = row.units
        appController.saveStackEditorDraft(JSON.stringify({ cols: 4, rows: 4, cellThicknessMm: row.mm, widthMm: 40, lengthMm: 200, cells: [] }))
        window.restoreStackEditorDraftIfAny()
        compare(window.stackMatrixCellThicknessInput, row.text)
        fuzzyCompare(window.stackInputMm("stackMatrixCellThicknessInput", 1, 0.1, 50), row.mm, 1e-9)
        appController.units = "metric"
        appController.clearStackEditorDraft()
    }

    function test_draft_across_a_restart() {
        window.stackWidthInput = "40.0"
        window.stackLengthInput = "200.0"
        window.stackMatrixCellThicknessInput = "1.0"
        window.initStackMatrixCells()
        window.stackMatrixBrushLine(-1, 41)
        verify(window.stackEditorDirty)
        window.persistStackEditorDraft()
        verify(!window.stackEditorDirty)
        const draft = JSON.parse(appController.loadStackEditorDraft())
        compare(Object.keys(draft), ["cols", "rows", "cellThicknessMm", "widthMm", "lengthMm", "cells"])
        compare([draft.cols, draft.rows, draft.cellThicknessMm, draft.widthMm, draft.lengthMm], [40, 40, 1, 40, 200])
        compare(draft.cells.length, 1600)
        window.bypassNewFilePrompt = true
        window.destroy()
        wait(0)
        window = createWindow()
        compare(window.stackMatrixCells[41], 1)
        compare(window.stackMatrixCells[0], 2)
        compare(window.stackMatrixCellThicknessInput, "1.00")
        compare(window.stackWidthInput, "40.0")
        verify(!window.stackEditorDirty)
    }

    function test_draft_values_restore_clamped() {
        const cells = [0, -3, 2.5, 300, "x", 2, 2, 2]
        appController.saveStackEditorDraft(JSON.stringify({ cols: 4, rows: 2, cellThicknessMm: 1, widthMm: 40, lengthMm: 200, cells: cells }))
        window.restoreStackEditorDraftIfAny()
        compare(window.stackMatrixCells.slice(0, 5), [1, 1, 3, 255, 1])
        appController.saveStackEditorDraft(JSON.stringify({ cols: 300, rows: 2, cells: new Array(600).fill(1) }))
        window.restoreStackEditorDraftIfAny()
        compare(window.stackMatrixCols(), 256)
        window.initStackMatrixCells()
        compare(window.stackMatrixCells[0], 2)
        appController.clearStackEditorDraft()
    }

    // Each of these drafts would fail at every start; the window starts with the defaults and the
    // draft is gone. The long one is too large for the QML engine's JSON reader.
    function test_unreadable_draft_is_dropped_at_start_data() {
        return [
            { tag: "600k cells", text: function () { return "{\"cols\":2,\"rows\":2,\"cells\":[" + "1,".repeat(599999) + "1]}" } },
            { tag: "not JSON", text: function () { return "{cols: 2" } },
            { tag: "not an object", text: function () { return "[2,2]" } }
        ]
    }
    function test_unreadable_draft_is_dropped_at_start(row) {
        window.bypassNewFilePrompt = true
        window.destroy()
        wait(0)
        appController.saveStackEditorDraft(row.text())
        window = createWindow()
        compare(appController.loadStackEditorDraft(), "")
        compare(window.stackMatrixCols(), 40)
        verify(!window.stackEditorDirty)
    }

    function test_clear_keeps_size_and_history() {
        setMatrix(60, 30)
        window.stackMatrixPushUndo()
        window.stackMatrixBrushLine(-1, 0)
        window.stackMatrixCellThicknessInput = "0.5"
        window.persistStackEditorDraft()
        // another window's draft beside it is not this editor's to clear
        appController.saveStackEditorDraft("{\"cols\":3}", 1)
        window.resetStackEditorToDefaults()
        compare(window.stackMatrixCols(), 60)
        compare(window.stackMatrixRows(), 30)
        verify(window.stackMatrixCells.every(function (c) { return c === 2 }))
        compare(window.stackMatrixCellThicknessInput, "0.5")
        compare(appController.loadStackEditorDraft(), "")
        compare(appController.loadStackEditorDraft(1), "{\"cols\":3}")
        appController.clearStackEditorDraft(1)
        verify(!window.stackEditorDirty)
        window.stackMatrixUndo()
        verify(window.stackMatrixCells.some(function (c) { return c !== 2 }))
    }

    // Changes whose lengths and counts cancel out still repaint: 3 x 3 to 2 x 4 by redo.
    function test_repaint_on_each_input_change() {
        const canvas = window.matrixEditorCanvas
        setMatrix(3, 3)
        window.stackMatrixPushUndo()
        setMatrix(2, 4)
        window.stackMatrixUndo()
        waitForRendering(canvas)
        const before = canvas.paintCount
        window.stackMatrixRedo()
        waitForRendering(canvas)
        tryVerify(function () { return canvas.paintCount > before })
        compare(canvas.currentGeometry().cols, 2)
    }

    function test_hidden_canvas_paints_nothing_and_catches_up_when_shown() {
        const canvas = window.matrixEditorCanvas
        window.closeRibbonOverlay()
        verify(!canvas.visible)
        waitForRendering(window.contentItem)
        const before = canvas.paintCount
        setMatrix(8, 8)
        window.stackMatrixBrushLine(-1, 0)
        waitForRendering(window.contentItem)
        compare(canvas.paintCount, before)
        window.bypassNewFilePrompt = true
        window.openNewFileOverlayWithoutPrompt()
        tryVerify(function () { return canvas.paintCount > before })
    }

    function test_mini_grid_after_the_card_closes() {
        const mini = findChild(window.contentItem, "matrixMiniGrid")
        verify(!mini.visible)
        appController.language = "en"
        window.closeRibbonOverlay()
        verify(mini.visible)
        compare(findChild(mini, "matrixMiniGridLabel").text, "Matrix 40×40")
        window.stackMatrixColsInput = "12"
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/mini-grid.png")
        appController.language = "es"
    }
}
