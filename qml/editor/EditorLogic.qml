import QtQuick
import "../logic/json_text.mjs" as JsonText
import "../logic/matrix_model.mjs" as Matrix
import "../logic/numbers.mjs" as Numbers
import "../logic/paint_tools.mjs" as Tools
import "../logic/pattern_grammar.mjs" as Grammar

// The stack editor's matrix as the window holds it: size fields, cells, tools, draft and its own
// undo. The arithmetic lives in the logic modules; this object reads the window's inputs and stores
// what they return.
QtObject {
    id: editor

    required property var app

    // The palette in its display order; one home for ids, letters and colours (matrix_model).
    property ListModel layerPaletteModel: ListModel {}
    Component.onCompleted: {
        const entries = Matrix.paletteEntries()
        for (let i = 0; i < entries.length; ++i)
            layerPaletteModel.append(entries[i])
    }

    // The state before the gesture under way; filed as an undo entry only once the gesture really
    // changes the matrix.
    property var pendingUndo: null
    // A columns or rows field edit under way: the matrix as it was when the edit began.
    property var countEdit: null

    // sizes and cells

    function stackMatrixCols() { return app.parseBoundedInt(app.stackMatrixColsInput, 40, 2, 256) }
    function stackMatrixRows() { return app.parseBoundedInt(app.stackMatrixRowsInput, 40, 2, 256) }

    function initStackMatrixCells() {
        const cells = Matrix.refill(app.stackMatrixCells, stackMatrixCols(), stackMatrixRows())
        if (cells !== app.stackMatrixCells)
            app.stackMatrixCells = cells
    }

    function stackMatrixResizeMatrix(oldCells, oldCols, oldRows, newCols, newRows) {
        return Matrix.resize(oldCells, oldCols, oldRows, newCols, newRows)
    }

    function stackMatrixPayloadJson() {
        initStackMatrixCells()
        return JSON.stringify(app.stackMatrixCells)
    }

    function stackMatrixSnapshot() {
        initStackMatrixCells()
        return app.stackMatrixCells.slice()
    }

    function stackMatrixApplyCells(cells) {
        app.stackMatrixCells = cells
        app.stackMatrixEditTick += 1
        app.stackEditorDirty = true
    }

    function setSize(cols, rows) {
        const c = String(cols)
        const r = String(rows)
        if (app.stackMatrixColsInput !== c)
            app.stackMatrixColsInput = c
        if (app.stackMatrixRowsInput !== r)
            app.stackMatrixRowsInput = r
    }

    // Any change of size, whoever writes the fields, drops the selection: it was made for the grid
    // it was drawn on.
    property int knownCols: 40
    property int knownRows: 40
    function noteSize() {
        const cols = stackMatrixCols()
        const rows = stackMatrixRows()
        if (cols === knownCols && rows === knownRows)
            return
        knownCols = cols
        knownRows = rows
        if (app.stackMatrixMoveArea.length > 0)
            app.stackMatrixMoveArea = []
    }
    property Connections sizeWatch: Connections {
        target: editor.app
        function onStackMatrixColsInputChanged() { editor.noteSize() }
        function onStackMatrixRowsInputChanged() { editor.noteSize() }
    }

    function syncStackInputsFromController() {
        if (!app.controllerReady)
            return
        setLengthInput("stackWidthInput", app.controller.stackWidthMm, 1)
        setLengthInput("stackLengthInput", app.controller.stackLengthMm, 1)
        initStackMatrixCells()
    }

    function fmtCellThicknessInput(mm) { return app.fmtLenInput(mm, 2) }

    // Width, length and cell thickness as the program writes them: the field shows the rounded text
    // (one of the window's inputs, named), the exact millimetres stay behind it until the user types.
    function setLengthInput(name, mm, metricDecimals, unit) {
        const entry = Numbers.lengthEntry(mm, metricDecimals, unit !== undefined && unit !== "" ? unit : app.appUnits)
        const exact = Object.assign({}, app.stackLengthExactMm)
        exact[name] = entry
        app.stackLengthExactMm = exact
        app[name] = entry.text
    }

    function lengthInputMm(name, fallback, minValue, maxValue) {
        return Numbers.fieldLengthMm(app.stackLengthExactMm[name], app[name], fallback, minValue, maxValue,
                                     app.appUnits, Qt.locale())
    }

    // A load from outside replaces the editor's matrix: the state before becomes an undo entry, as
    // long as the load really changed it.
    function recordReplacement(load) {
        const before = currentSnapshot(true)
        load()
        const after = currentSnapshot(false)
        if (!Matrix.sameState(before, after.cols, after.rows, after.cells))
            pushSnapshot(before)
    }

    function restoreStackMatrixFromController() {
        if (!app.controllerReady)
            return
        const parsed = JsonText.parseJsonText(app.controller.stackMatrixJson)
        const matrix = parsed.ok ? parsed.value : null
        if (!matrix || typeof matrix !== "object")
            return
        const cols = Number(matrix.matrixCols) ? Matrix.clampSide(matrix.matrixCols) : 0
        const rows = Number(matrix.matrixRows) ? Matrix.clampSide(matrix.matrixRows) : 0
        if (cols < 2 || rows < 2)
            return
        setSize(cols, rows)
        if (Number(matrix.cellThicknessMm))
            setLengthInput("stackMatrixCellThicknessInput", Number(matrix.cellThicknessMm), 2)
        if (Array.isArray(matrix.cells) && matrix.cells.length === cols * rows)
            app.stackMatrixCells = matrix.cells.map(Matrix.clampMaterial)
    }

    function loadControllerMatrix() {
        restoreStackMatrixFromController()
        initStackMatrixCells()
    }

    function stackMatrixCellColor(materialId) { return Matrix.cellColor(materialId) }
    function stackMatrixCellLuminance(materialId) { return Matrix.cellLuminance(materialId) }
    function stackMatrixDominantCell(q) { return Matrix.dominantCell(q) }

    // history

    function currentSnapshot(copy) {
        initStackMatrixCells()
        const cells = app.stackMatrixCells
        return { cols: stackMatrixCols(), rows: stackMatrixRows(), cells: copy ? cells.slice() : cells }
    }

    function pushSnapshot(snap) {
        const lists = Matrix.pushUndo(app.stackMatrixUndoStack, snap)
        app.stackMatrixUndoStack = lists.undo
        app.stackMatrixRedoStack = lists.redo
    }

    function stackMatrixPushUndo() {
        finishCountEdit()
        pushSnapshot(currentSnapshot(true))
    }

    // Starts a gesture. The brush writes in place, so its state before is copied; the other tools
    // install a new list and leave the old one untouched, so a reference is enough.
    function beginEdit(copy) {
        finishCountEdit()
        pendingUndo = currentSnapshot(copy)
    }

    function endEdit() {
        pendingUndo = null
    }

    function commitPendingUndo() {
        if (pendingUndo === null)
            return
        pushSnapshot(pendingUndo)
        pendingUndo = null
    }

    // Stores a tool's result; null means the tool changed nothing, so nothing is recorded.
    function install(cells) {
        if (cells === null)
            return false
        commitPendingUndo()
        stackMatrixApplyCells(cells)
        return true
    }

    function restoreSnapshot(snap) {
        setSize(snap.cols, snap.rows)
        stackMatrixApplyCells(snap.cells)
    }

    function stepHistory(undo) {
        finishCountEdit()
        pendingUndo = null
        const from = undo ? app.stackMatrixUndoStack : app.stackMatrixRedoStack
        const to = undo ? app.stackMatrixRedoStack : app.stackMatrixUndoStack
        // The current list leaves for the other stack and is replaced at once, so it is not copied.
        const step = Matrix.stepHistory(from, to, currentSnapshot(false))
        if (step === null)
            return
        app.stackMatrixUndoStack = undo ? step.from : step.to
        app.stackMatrixRedoStack = undo ? step.to : step.from
        restoreSnapshot(step.restored)
    }

    function stackMatrixUndo() { stepHistory(true) }
    function stackMatrixRedo() { stepHistory(false) }

    function resized(result) {
        if (result === null)
            return
        stackMatrixPushUndo()
        setSize(result.cols, result.rows)
        app.stackMatrixMoveArea = []
        stackMatrixApplyCells(result.cells)
    }

    function stackMatrixEnlarge2x() {
        initStackMatrixCells()
        resized(Matrix.enlarge2x(app.stackMatrixCells, stackMatrixCols(), stackMatrixRows()))
    }

    function stackMatrixShrink2x() {
        initStackMatrixCells()
        resized(Matrix.shrink2x(app.stackMatrixCells, stackMatrixCols(), stackMatrixRows()))
    }

    // The columns or rows field: every keystroke resizes from the matrix as it was when the edit
    // began, so passing through "5" on the way to "50" loses nothing; the edit is one undo step.
    function stackMatrixEditCount(isColumns, text) {
        if (countEdit === null) {
            pendingUndo = null
            countEdit = currentSnapshot(false)
        }
        const base = countEdit
        const old = isColumns ? base.cols : base.rows
        let n = Math.round(Number(String(text).trim() === "" ? NaN : app.parseLocaleNumberSafe(text)))
        let input = String(text)
        if (!isFinite(n) || n < 2) {
            n = old
            input = String(old)
        } else if (n > 256) {
            n = 256
            input = "256"
        }
        const cols = isColumns ? n : base.cols
        const rows = isColumns ? base.rows : n
        if (isColumns)
            app.stackMatrixColsInput = input
        else
            app.stackMatrixRowsInput = input
        app.stackMatrixCells = cols === base.cols && rows === base.rows
                ? base.cells : Matrix.resize(base.cells, base.cols, base.rows, cols, rows)
        app.stackEditorDirty = true
    }

    // Ends a field edit: one undo entry when the size really changed, and the fields show the
    // effective counts. Returns the text the edited field should show.
    function finishCountEdit(isColumns) {
        const base = countEdit
        if (base !== null) {
            countEdit = null
            if (base.cols !== stackMatrixCols() || base.rows !== stackMatrixRows())
                pushSnapshot(base)
            setSize(stackMatrixCols(), stackMatrixRows())
        }
        return isColumns === false ? app.stackMatrixRowsInput : app.stackMatrixColsInput
    }

    // tools

    function brushSize() { return app.parseBoundedInt(app.stackMatrixBrushSize, 2, 1, 16) }

    function cellAspect() {
        const fallback = app.controllerReady ? app.controller.stackWidthMm : 40
        const width = lengthInputMm("stackWidthInput", fallback, 1, 2000)
        const thickness = lengthInputMm("stackMatrixCellThicknessInput", 1.0, 0.1, 50)
        return (width / stackMatrixCols()) / thickness
    }

    // The brush changes the stored list in place and announces the touched cells, so the canvas
    // repaints only those.
    function stackMatrixBrushLine(fromIdx, toIdx) {
        if (toIdx < 0)
            return
        initStackMatrixCells()
        const cols = stackMatrixCols()
        const rows = stackMatrixRows()
        if (toIdx >= cols * rows || fromIdx >= cols * rows)
            return
        const cells = app.stackMatrixCells
        const box = Tools.brushLine(cells, cols, rows, fromIdx, toIdx, brushSize(), app.stackMatrixActiveMaterial)
        if (box === null || box.changed === 0)
            return
        commitPendingUndo()
        app.currentMatrixFileSaved = false
        app.stackMatrixTouched = { tick: app.stackMatrixEditTick + 1, x0: box.x0, y0: box.y0, x1: box.x1, y1: box.y1 }
        app.stackMatrixEditTick += 1
        app.stackEditorDirty = true
    }

    function gridArgs() {
        initStackMatrixCells()
        return { cells: app.stackMatrixCells, cols: stackMatrixCols(), rows: stackMatrixRows() }
    }

    function inGrid(g, idx) { return idx >= 0 && idx < g.cols * g.rows }

    function stackMatrixPaintRect(c0, c1) {
        const g = gridArgs()
        if (inGrid(g, c0) && inGrid(g, c1))
            install(Tools.paintRect(g.cells, g.cols, g.rows, c0, c1, app.stackMatrixActiveMaterial))
    }

    function stackMatrixPaintCircle(c0, c1) {
        const g = gridArgs()
        if (inGrid(g, c0) && inGrid(g, c1))
            install(Tools.paintCircle(g.cells, g.cols, g.rows, c0, c1, cellAspect(), app.stackMatrixActiveMaterial))
    }

    function stackMatrixSelectMoveArea(c0, c1) {
        const g = gridArgs()
        if (!inGrid(g, c0) || !inGrid(g, c1))
            return
        app.stackMatrixMoveArea = Tools.selectArea(g.cols, c0, c1)
        app.stackMatrixEditTick += 1
    }

    function selection(g) {
        const sel = app.stackMatrixMoveArea
        return Tools.validSelection(sel, g.cols, g.rows) ? sel : null
    }

    function stackMatrixMoveSelected(fromCell, toCell) { dropSelected(fromCell, toCell, Tools.moveSelected) }
    function stackMatrixCopySelected(fromCell, toCell) { dropSelected(fromCell, toCell, Tools.copySelected) }

    function dropSelected(fromCell, toCell, tool) {
        const g = gridArgs()
        const sel = selection(g)
        if (sel === null || !inGrid(g, fromCell) || !inGrid(g, toCell))
            return
        const result = tool(g.cells, g.cols, g.rows, sel, fromCell, toCell)
        if (result === null)
            return
        app.stackMatrixMoveArea = result.selection
        install(result.cells)
    }

    function stackMatrixMirrorArea(dir) {
        const g = gridArgs()
        const sel = selection(g)
        if (sel === null || install(Tools.mirrorArea(g.cells, g.cols, g.rows, sel, dir)))
            return
        // A single column mirrored left-right (or row top-bottom) changes no cell, yet the smith
        // did edit: nothing to undo, but the editor counts it.
        app.stackMatrixEditTick += 1
        app.stackEditorDirty = true
    }

    function stackMatrixRotateArea() {
        const g = gridArgs()
        const sel = selection(g)
        if (sel !== null)
            install(Tools.rotateArea(g.cells, g.cols, g.rows, sel))
    }

    function stackMatrixPaintRow(y) {
        const g = gridArgs()
        install(Tools.paintRows(g.cells, g.cols, g.rows, y, brushSize(), app.stackMatrixActiveMaterial))
    }

    function stackMatrixPaintCol(x) {
        const g = gridArgs()
        install(Tools.paintCols(g.cells, g.cols, g.rows, x, brushSize(), app.stackMatrixActiveMaterial))
    }

    function stackMatrixPatternMaterialIds() { return Grammar.patternMaterialIds(app.stackMatrixPatternInput) }

    function stackMatrixPaintPatternRow(cx, cy, ids) {
        const g = gridArgs()
        install(Tools.paintPatternRows(g.cells, g.cols, g.rows, cy, ids))
    }

    function stackMatrixPaintPatternCol(cx, cy, ids) {
        const g = gridArgs()
        install(Tools.paintPatternCols(g.cells, g.cols, g.rows, cx, ids))
    }

    function stackMatrixFill(startIndex) {
        const g = gridArgs()
        install(Tools.fill(g.cells, g.cols, g.rows, startIndex, app.stackMatrixActiveMaterial))
    }

    // draft

    function restoreStackEditorDraftIfAny() {
        if (!app.controllerReady)
            return
        const stored = app.controller.loadStackEditorDraft()
        if (stored.length === 0)
            return
        const parsed = JsonText.parseJsonText(stored)
        const draft = parsed.ok ? parsed.value : null
        if (draft === null || typeof draft !== "object" || Array.isArray(draft)) {
            // A draft that cannot be read would fail at every start: drop it and keep the defaults.
            console.warn("[Draft] unreadable editor draft dropped: " + (parsed.ok ? "not an object" : parsed.error))
            app.controller.clearStackEditorDraft()
            return
        }
        const cols = Matrix.clampSide(draft.cols)
        const rows = Matrix.clampSide(draft.rows)
        setSize(cols, rows)
        if (Number(draft.cellThicknessMm) > 0)
            setLengthInput("stackMatrixCellThicknessInput", Number(draft.cellThicknessMm), 2)
        if (Array.isArray(draft.cells) && draft.cells.length === cols * rows)
            app.stackMatrixCells = draft.cells.map(Matrix.clampMaterial)
        if (Number(draft.widthMm) > 0)
            setLengthInput("stackWidthInput", Number(draft.widthMm), 1)
        if (Number(draft.lengthMm) > 0)
            setLengthInput("stackLengthInput", Number(draft.lengthMm), 1)
        // Saved nowhere but in the settings: every question before replacing the editor asks for it.
        app.stackEditorDraftRestored = true
    }

    function matrixRecord() {
        initStackMatrixCells()
        return {
            cols: stackMatrixCols(),
            rows: stackMatrixRows(),
            cellThicknessMm: lengthInputMm("stackMatrixCellThicknessInput", 1.0, 0.1, 50),
            widthMm: Math.round(lengthInputMm("stackWidthInput", 40, 1, 2000)),
            lengthMm: Math.round(lengthInputMm("stackLengthInput", 200, 1, 5000)),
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
        finishCountEdit()
        const cols = stackMatrixCols()
        const rows = stackMatrixRows()
        if (app.controllerReady) {
            app.controller.restoreDefaultStackConfig()
            app.controller.clearStackEditorDraft()
        }
        syncStackInputsFromController()
        setSize(cols, rows)
        app.stackMatrixCells = Matrix.filledCells(cols * rows)
        app.markEditorWorkKept()
        app.stackClearConfirm = false
        app.stackMatrixEditTick += 1
    }
}
