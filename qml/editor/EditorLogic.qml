import QtQuick

// The stack editor's matrix as the window holds it: size fields, cells, draft and its own undo.
QtObject {
    id: editor

    required property var app
    property var undoStack: []
    property var redoStack: []

    function clampCount(v) {
        const n = Math.round(Number(v))
        return isFinite(n) && n !== 0 ? Math.max(2, Math.min(256, n)) : 2
    }

    function stackMatrixCols() { return app.parseBoundedInt(app.stackMatrixColsInput, 40, 2, 256) }
    function stackMatrixRows() { return app.parseBoundedInt(app.stackMatrixRowsInput, 40, 2, 256) }

    function filledCells(count) {
        const cells = new Array(count)
        for (let i = 0; i < count; ++i)
            cells[i] = 2
        return cells
    }

    function initStackMatrixCells() {
        const count = stackMatrixCols() * stackMatrixRows()
        if (!app.stackMatrixCells || app.stackMatrixCells.length !== count)
            app.stackMatrixCells = filledCells(count)
    }

    function syncStackInputsFromController() {
        if (!app.controllerReady)
            return
        app.stackWidthInput = app.fmtLenInput(app.controller.stackWidthMm, 1)
        app.stackLengthInput = app.fmtLenInput(app.controller.stackLengthMm, 1)
        initStackMatrixCells()
    }

    function materialOf(v) {
        const n = Math.round(Number(v))
        return isFinite(n) ? Math.max(1, Math.min(255, n)) : 1
    }

    function loadControllerMatrix() {
        if (!app.controllerReady)
            return
        let matrix = null
        try {
            matrix = JSON.parse(app.controller.stackMatrixJson)
        } catch (e) {
            matrix = null
        }
        if (!matrix || !(matrix.matrixCols > 0) || !(matrix.matrixRows > 0)) {
            initStackMatrixCells()
            return
        }
        const cols = clampCount(matrix.matrixCols)
        const rows = clampCount(matrix.matrixRows)
        app.stackMatrixColsInput = String(cols)
        app.stackMatrixRowsInput = String(rows)
        if (matrix.cellThicknessMm > 0)
            app.stackMatrixCellThicknessInput = app.fmtLenInput(matrix.cellThicknessMm, 2)
        const cells = Array.isArray(matrix.cells) ? matrix.cells : []
        app.stackMatrixCells = cells.length === cols * rows ? cells.map(materialOf) : filledCells(cols * rows)
        app.stackMatrixEditTick += 1
    }

    function restoreStackEditorDraftIfAny() {
        if (!app.controllerReady)
            return
        const text = app.controller.loadStackEditorDraft()
        if (!text)
            return
        let draft = null
        try {
            draft = JSON.parse(text)
        } catch (e) {
            return
        }
        if (draft === null || typeof draft !== "object" || Array.isArray(draft))
            return
        const cols = clampCount(draft.cols)
        const rows = clampCount(draft.rows)
        app.stackMatrixColsInput = String(cols)
        app.stackMatrixRowsInput = String(rows)
        if (Number(draft.cellThicknessMm) > 0)
            app.stackMatrixCellThicknessInput = app.fmtLenInput(Number(draft.cellThicknessMm), 2)
        if (Array.isArray(draft.cells) && draft.cells.length === cols * rows)
            app.stackMatrixCells = draft.cells.map(materialOf)
        else
            initStackMatrixCells()
        if (Number(draft.widthMm) > 0)
            app.stackWidthInput = app.fmtLenInput(Number(draft.widthMm), 1)
        if (Number(draft.lengthMm) > 0)
            app.stackLengthInput = app.fmtLenInput(Number(draft.lengthMm), 1)
        app.stackMatrixEditTick += 1
    }

    function matrixRecord() {
        initStackMatrixCells()
        return {
            cols: stackMatrixCols(),
            rows: stackMatrixRows(),
            cellThicknessMm: app.parseLenBounded(app.stackMatrixCellThicknessInput, 1.0, 0.1, 50),
            widthMm: Math.round(app.parseLenBounded(app.stackWidthInput, 40, 1, 2000)),
            lengthMm: Math.round(app.parseLenBounded(app.stackLengthInput, 200, 1, 5000)),
            cells: app.stackMatrixCells
        }
    }

    function persistStackEditorDraft() {
        if (!app.controllerReady)
            return
        app.controller.saveStackEditorDraft(JSON.stringify(matrixRecord()))
        app.stackEditorDirty = false
    }

    function resetStackEditorToDefaults() {
        const cols = app.stackMatrixColsInput
        const rows = app.stackMatrixRowsInput
        if (app.controllerReady) {
            app.controller.restoreDefaultStackConfig()
            app.controller.clearStackEditorDraft()
        }
        syncStackInputsFromController()
        app.stackMatrixColsInput = cols
        app.stackMatrixRowsInput = rows
        app.stackMatrixCells = filledCells(stackMatrixCols() * stackMatrixRows())
        app.stackEditorDirty = false
        app.stackClearConfirm = false
        app.stackMatrixEditTick += 1
    }

    function snapshot() {
        return { cols: app.stackMatrixColsInput, rows: app.stackMatrixRowsInput, cells: app.stackMatrixCells.slice() }
    }

    function restore(entry) {
        app.stackMatrixColsInput = entry.cols
        app.stackMatrixRowsInput = entry.rows
        app.stackMatrixCells = entry.cells
        app.stackMatrixEditTick += 1
        app.stackEditorDirty = true
    }

    // Called before an edit changes the cells or the size.
    function recordUndo() {
        const stack = undoStack.concat([snapshot()])
        undoStack = stack.length > 60 ? stack.slice(stack.length - 60) : stack
        redoStack = []
    }

    function stackMatrixUndo() {
        if (undoStack.length === 0)
            return
        const entry = undoStack[undoStack.length - 1]
        undoStack = undoStack.slice(0, undoStack.length - 1)
        redoStack = redoStack.concat([snapshot()])
        restore(entry)
    }

    function stackMatrixRedo() {
        if (redoStack.length === 0)
            return
        const entry = redoStack[redoStack.length - 1]
        redoStack = redoStack.slice(0, redoStack.length - 1)
        undoStack = undoStack.concat([snapshot()])
        restore(entry)
    }
}
