import QtQuick
import "../logic/json_text.mjs" as JsonText
import "../logic/limits.mjs" as Limits
import "../logic/materials.mjs" as Materials
import "../logic/matrix_file.mjs" as MatrixFile
import "matrix_model.mjs" as Matrix
import "../logic/numbers.mjs" as Numbers
import "paint_tools.mjs" as Tools
import "pattern_grammar.mjs" as Grammar

// The stack editor's matrix: size fields, cells, tools, draft and its own undo. The arithmetic
// lives in the logic modules; this object holds the editor's state and stores what they return.
QtObject {
    id: editor

    required property QtObject controller
    required property string units
    readonly property bool controllerReady: controller !== null
    readonly property var limits: controllerReady ? controller.limits : null

    // A brush stroke changed the matrix in place, which no property change tells.
    signal documentChanged()
    // The fields were brought to the values in effect (before a create): a field still showing text
    // of its own shows the window's again.
    signal inputsSettled()

    // The fields as typed, in display units; the exact millimetres stay behind the shown text.
    property string stackWidthInput: ""
    property string stackLengthInput: ""
    property string stackMatrixCellThicknessInput: "1.0"
    property string stackMatrixColsInput: "40"
    property string stackMatrixRowsInput: "40"
    property var stackLengthExactMm: ({})
    // The length fields whose text is no number, by input name: the card marks them and nothing is
    // created from them.
    property var stackLengthInvalid: ({})
    // The length fields whose number was limited, by input name: the millimetres it was limited to.
    property var stackLengthLimitedMm: ({})
    // The columns and rows fields' word on the last text typed ("cols", "rows"): { refused: true } for
    // a text that is no whole number, { limitedTo: n } for a count that was limited, { belowMin: true }
    // for a count too small, which kept the count there was (told once the edit ends).
    property var stackCountNotes: ({})

    property var stackMatrixCells: []
    // Repaint token of the canvases; a brush stroke names the cells it touched for that tick.
    property int stackMatrixEditTick: 0
    property var stackMatrixTouched: null
    property bool stackEditorDirty: false
    property bool stackEditorDraftRestored: false
    // The stored draft this window writes (-1 before it writes or restores one) and the text it last
    // put or found there. Every window on the same settings shares the store: a window writes only
    // into a slot that is free or still holds its own text, so none replaces another's unsaved work.
    property int draftSlot: -1
    property string draftSlotText: ""
    property bool stackClearConfirm: false
    // The editor was cleared through the new-stack question's Discard, or holds a file's matrix, while
    // the host held this matrix: opening the stack card keeps the editor until the host holds another.
    property bool editorKeptOverHost: false
    property string hostMatrixWhenKept: ""

    property int stackMatrixActiveMaterial: 1
    property string stackMatrixTool: "brush"
    property string stackMatrixBrushSize: "2"
    property string stackMatrixPatternInput: ""
    property var stackMatrixUndoStack: []
    property var stackMatrixRedoStack: []
    // The selection [x0, y0, x1, y1] and the gesture under way (cell indices, -1 when none).
    property var stackMatrixMoveArea: []
    property int stackMatrixBrushLast: -1
    property int stackMatrixDragStart: -1
    property int stackMatrixDragCurrent: -1
    property int stackMatrixMoveDragStart: -1

    function limit(name) { return Limits.range(limits, name) }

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
    // The edit's last text was a whole number below the limit.
    property bool countEditBelowMin: false

    // sizes and cells

    function countFromText(text) {
        const side = limit("matrixSide")
        return Numbers.parseBoundedInt(text, 40, side.min, side.max, Qt.locale())
    }
    function stackMatrixCols() { return countFromText(stackMatrixColsInput) }
    function stackMatrixRows() { return countFromText(stackMatrixRowsInput) }

    function initStackMatrixCells() {
        const cells = Matrix.refill(stackMatrixCells, stackMatrixCols(), stackMatrixRows())
        if (cells !== stackMatrixCells)
            stackMatrixCells = cells
    }

    function stackMatrixResizeMatrix(oldCells, oldCols, oldRows, newCols, newRows) {
        return Matrix.resize(oldCells, oldCols, oldRows, newCols, newRows)
    }

    function stackMatrixPayloadJson() {
        initStackMatrixCells()
        return JSON.stringify(stackMatrixCells)
    }

    function stackMatrixSnapshot() {
        initStackMatrixCells()
        return stackMatrixCells.slice()
    }

    function stackMatrixApplyCells(cells) {
        stackMatrixCells = cells
        stackMatrixEditTick += 1
        stackEditorDirty = true
    }

    function setSize(cols, rows) {
        const c = String(cols)
        const r = String(rows)
        if (stackMatrixColsInput !== c)
            stackMatrixColsInput = c
        if (stackMatrixRowsInput !== r)
            stackMatrixRowsInput = r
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
        if (stackMatrixMoveArea.length > 0)
            stackMatrixMoveArea = []
    }
    onStackMatrixColsInputChanged: {
        noteSize()
        noteEdit()
        if (countEdit === null)
            setCountNote(true, null)
    }
    onStackMatrixRowsInputChanged: {
        noteSize()
        noteEdit()
        if (countEdit === null)
            setCountNote(false, null)
    }

    function syncStackInputsFromController() {
        if (!controllerReady)
            return
        setLengthInput("stackWidthInput", controller.stackWidthMm, 1)
        setLengthInput("stackLengthInput", controller.stackLengthMm, 1)
        // The thickness starts as millimetre text: once the units are known it shows in them.
        if (!stackLengthExactMm["stackMatrixCellThicknessInput"] && stackMatrixCellThicknessInput === "1.0")
            setLengthInput("stackMatrixCellThicknessInput", 1.0, 1)
        initStackMatrixCells()
    }

    function fmtCellThicknessInput(mm) { return Numbers.fmtLenInput(mm, 2, units) }

    // Width, length and cell thickness as the program writes them: the field shows the rounded text
    // (one of the window's inputs, named), the exact millimetres stay behind it until the user types.
    function setLengthInput(name, mm, metricDecimals, unit) {
        const entry = Numbers.lengthEntry(mm, metricDecimals, unit !== undefined && unit !== "" ? unit : units)
        const exact = Object.assign({}, stackLengthExactMm)
        exact[name] = entry
        stackLengthExactMm = exact
        markLengthInput(name, false)
        // A units switch writes the same length again: its limit still holds and is said in the new unit.
        if (stackLengthLimitedMm[name] !== undefined && stackLengthLimitedMm[name] !== Number(mm))
            setLengthLimited(name, undefined)
        editor[name] = entry.text
    }

    // The user typed into a length field: its text is judged again when the edit ends.
    function lengthEdited(name) {
        markLengthInput(name, false)
        setLengthLimited(name, undefined)
    }
    // Width, length and cell thickness keep the text as typed; the canvases redraw its proportions.
    function editLengthText(name, text) {
        lengthEdited(name)
        editor[name] = text
        stackMatrixEditTick += 1
        stackEditorDirty = true
    }

    // The length fields are read in the units in force and written back in the new ones; choosing the
    // units in force still normalises them (clamped, fallback in place of bad text). The millimetres
    // behind each field go along, so a round trip through inches gives back the same ones.
    function switchUnits(code) {
        if (!controllerReady)
            return
        const width = widthMm(controller.stackWidthMm)
        const length = lengthMm(controller.stackLengthMm)
        const cell = cellThicknessMm()
        controller.units = code
        setLengthInput("stackWidthInput", width, 1, code)
        setLengthInput("stackLengthInput", length, 1, code)
        setLengthInput("stackMatrixCellThicknessInput", cell, 2, code)
    }
    function setLengthLimited(name, mm) {
        if (stackLengthLimitedMm[name] === mm)
            return
        const marks = Object.assign({}, stackLengthLimitedMm)
        if (mm === undefined)
            delete marks[name]
        else
            marks[name] = mm
        stackLengthLimitedMm = marks
    }
    // The millimetres a length field's number was limited to, or NaN.
    function lengthLimitedMm(name) {
        const mm = stackLengthLimitedMm[name]
        return mm === undefined ? NaN : mm
    }

    function markLengthInput(name, invalid) {
        if (Boolean(stackLengthInvalid[name]) === invalid)
            return
        const marks = Object.assign({}, stackLengthInvalid)
        marks[name] = invalid
        stackLengthInvalid = marks
    }
    function lengthInputInvalid(name) { return Boolean(stackLengthInvalid[name]) }

    // Each length field: its limit and decimals; width and length are kept to a hundredth of a mm.
    readonly property var lengthFields: ({
        "stackWidthInput": { limit: "stackWidthMm", decimals: 1, hundredths: true },
        "stackLengthInput": { limit: "stackLengthMm", decimals: 1, hundredths: true },
        "stackMatrixCellThicknessInput": { limit: "cellThicknessMm", decimals: 2, hundredths: false }
    })

    // Ends an edit of a length field: a number becomes the length in effect, limited and shown in
    // the current unit; other text stays as typed and is marked. False for such text.
    function settleLengthInput(name) {
        const field = lengthFields[name]
        const r = limit(field.limit)
        // What the program wrote and is within the limits is in effect already.
        const written = stackLengthExactMm[name]
        if (written && written.text === editor[name] && written.units === units && written.mm >= r.min
                && written.mm <= r.max)
            return true
        const typed = lengthInputMm(name, NaN, -Infinity, Infinity)
        if (!isFinite(typed)) {
            markLengthInput(name, true)
            return false
        }
        let mm = Math.min(Math.max(typed, r.min), r.max)
        if (field.hundredths)
            mm = Math.min(Math.max(Numbers.hundredthMm(mm), r.min), r.max)
        setLengthInput(name, mm, field.decimals)
        if (typed < r.min || typed > r.max)
            setLengthLimited(name, mm)
        return true
    }

    // Every field at the value in effect; false when a length field holds no number or a count
    // field no whole number.
    function settleInputs() {
        finishCountEdit()
        let ok = !countRefused(true) && !countRefused(false)
        for (const name in lengthFields)
            ok = settleLengthInput(name) && ok
        inputsSettled()
        return ok
    }

    function lengthInputMm(name, fallback, minValue, maxValue) {
        return Numbers.fieldLengthMm(stackLengthExactMm[name], editor[name], fallback, minValue, maxValue,
                                     units, Qt.locale())
    }
    // The three length fields in mm within the host's limits.
    function limitedInputMm(name, limitName, fallback) {
        const r = limit(limitName)
        return lengthInputMm(name, fallback, r.min, r.max)
    }
    function widthMm(fallback) { return limitedInputMm("stackWidthInput", "stackWidthMm", fallback) }
    function lengthMm(fallback) { return limitedInputMm("stackLengthInput", "stackLengthMm", fallback) }
    function cellThicknessMm() { return limitedInputMm("stackMatrixCellThicknessInput", "cellThicknessMm", 1.0) }

    // A load from outside replaces the editor's matrix: the state before becomes an undo entry, as
    // long as the load really changed it.
    function recordReplacement(load) {
        const before = currentSnapshot(true)
        load()
        // the counts are the loaded matrix's now, whatever the fields' notes told of the last edit
        dropCountNotes()
        const after = currentSnapshot(false)
        if (!Matrix.sameState(before, after.cols, after.rows, after.cells))
            pushSnapshot(before)
    }

    function restoreStackMatrixFromController() {
        if (!controllerReady)
            return
        const parsed = JsonText.parseJsonText(controller.stackMatrixJson)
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
            stackMatrixCells = matrix.cells.map(Materials.materialId)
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
        const cells = stackMatrixCells
        return { cols: stackMatrixCols(), rows: stackMatrixRows(), cells: copy ? cells.slice() : cells }
    }

    function pushSnapshot(snap) {
        const lists = Matrix.pushUndo(stackMatrixUndoStack, snap)
        stackMatrixUndoStack = lists.undo
        stackMatrixRedoStack = lists.redo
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
        const from = undo ? stackMatrixUndoStack : stackMatrixRedoStack
        const to = undo ? stackMatrixRedoStack : stackMatrixUndoStack
        // The current list leaves for the other stack and is replaced at once, so it is not copied.
        const step = Matrix.stepHistory(from, to, currentSnapshot(false))
        if (step === null)
            return
        stackMatrixUndoStack = undo ? step.from : step.to
        stackMatrixRedoStack = undo ? step.to : step.from
        restoreSnapshot(step.restored)
    }

    function stackMatrixUndo() { stepHistory(true) }
    function stackMatrixRedo() { stepHistory(false) }

    function resized(result) {
        if (result === null)
            return
        stackMatrixPushUndo()
        setSize(result.cols, result.rows)
        stackMatrixMoveArea = []
        stackMatrixApplyCells(result.cells)
    }

    function stackMatrixEnlarge2x() {
        initStackMatrixCells()
        resized(Matrix.enlarge2x(stackMatrixCells, stackMatrixCols(), stackMatrixRows()))
    }

    function stackMatrixShrink2x() {
        initStackMatrixCells()
        resized(Matrix.shrink2x(stackMatrixCells, stackMatrixCols(), stackMatrixRows()))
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
        const typed = String(text).trim()
        const whole = /^[+-]?[0-9]+$/.test(typed)
        let n = whole ? Number(typed) : NaN
        let input = String(text)
        let note = null
        const side = limit("matrixSide")
        if (typed !== "" && !whole)
            note = { refused: true }
        if (!isFinite(n) || n < side.min) {
            n = old
            input = String(old)
        } else if (n > side.max) {
            n = side.max
            input = String(side.max)
            note = { limitedTo: side.max }
        }
        setCountNote(isColumns, note)
        // told only at the end: "1" may be on its way to "12"
        countEditBelowMin = whole && Number(typed) < side.min
        const cols = isColumns ? n : base.cols
        const rows = isColumns ? base.rows : n
        if (isColumns)
            stackMatrixColsInput = input
        else
            stackMatrixRowsInput = input
        stackMatrixCells = cols === base.cols && rows === base.rows
                ? base.cells : Matrix.resize(base.cells, base.cols, base.rows, cols, rows)
        // a refused text takes nothing, so it leaves no unsaved work of its own
        if (note === null || !note.refused)
            stackEditorDirty = true
    }

    function setCountNote(isColumns, note) {
        const key = isColumns ? "cols" : "rows"
        const known = stackCountNotes[key] || null
        // each edit makes its note anew: the same note again changes nothing
        if (known === note || (known !== null && note !== null && known.refused === note.refused
                                && known.limitedTo === note.limitedTo && known.belowMin === note.belowMin))
            return
        const notes = Object.assign({}, stackCountNotes)
        notes[key] = note
        stackCountNotes = notes
    }
    function countNote(isColumns) { return stackCountNotes[isColumns ? "cols" : "rows"] || null }
    // A note tells of the edit that just ended; a load or a new opening of the card ends that.
    function dropCountNotes() {
        if (countNote(true) !== null || countNote(false) !== null)
            stackCountNotes = ({})
    }
    // The field shows a text that is no whole number, which nothing was taken from.
    function countRefused(isColumns) {
        const note = countNote(isColumns)
        return note !== null && note.refused === true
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
            if (countEditBelowMin)
                setCountNote(isColumns, { belowMin: true })
            countEditBelowMin = false
        }
        return isColumns === false ? stackMatrixRowsInput : stackMatrixColsInput
    }

    // tools

    function brushSize() { return Numbers.parseBoundedInt(stackMatrixBrushSize, 2, 1, 16, Qt.locale()) }

    function cellAspect() {
        return (widthMm(controllerReady ? controller.stackWidthMm : 40) / stackMatrixCols()) / cellThicknessMm()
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
        const cells = stackMatrixCells
        const box = Tools.brushLine(cells, cols, rows, fromIdx, toIdx, brushSize(), stackMatrixActiveMaterial)
        if (box === null || box.changed === 0)
            return
        commitPendingUndo()
        documentChanged()
        stackMatrixTouched = { tick: stackMatrixEditTick + 1, x0: box.x0, y0: box.y0, x1: box.x1, y1: box.y1 }
        stackMatrixEditTick += 1
        stackEditorDirty = true
    }

    function gridArgs() {
        initStackMatrixCells()
        return { cells: stackMatrixCells, cols: stackMatrixCols(), rows: stackMatrixRows() }
    }

    function inGrid(g, idx) { return idx >= 0 && idx < g.cols * g.rows }

    function stackMatrixPaintRect(c0, c1) {
        const g = gridArgs()
        if (inGrid(g, c0) && inGrid(g, c1))
            install(Tools.paintRect(g.cells, g.cols, g.rows, c0, c1, stackMatrixActiveMaterial))
    }

    function stackMatrixPaintCircle(c0, c1) {
        const g = gridArgs()
        if (inGrid(g, c0) && inGrid(g, c1))
            install(Tools.paintCircle(g.cells, g.cols, g.rows, c0, c1, cellAspect(), stackMatrixActiveMaterial))
    }

    function stackMatrixSelectMoveArea(c0, c1) {
        const g = gridArgs()
        if (!inGrid(g, c0) || !inGrid(g, c1))
            return
        stackMatrixMoveArea = Tools.selectArea(g.cols, c0, c1)
        stackMatrixEditTick += 1
    }

    function selection(g) {
        const sel = stackMatrixMoveArea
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
        stackMatrixMoveArea = result.selection
        install(result.cells)
    }

    function stackMatrixMirrorArea(dir) {
        const g = gridArgs()
        const sel = selection(g)
        if (sel === null || install(Tools.mirrorArea(g.cells, g.cols, g.rows, sel, dir)))
            return
        // A single column mirrored left-right (or row top-bottom) changes no cell, yet the smith
        // did edit: nothing to undo, but the editor counts it.
        stackMatrixEditTick += 1
        stackEditorDirty = true
    }

    function stackMatrixRotateArea() {
        const g = gridArgs()
        const sel = selection(g)
        if (sel !== null)
            install(Tools.rotateArea(g.cells, g.cols, g.rows, sel))
    }

    function stackMatrixPaintRow(y) {
        const g = gridArgs()
        install(Tools.paintRows(g.cells, g.cols, g.rows, y, brushSize(), stackMatrixActiveMaterial))
    }

    function stackMatrixPaintCol(x) {
        const g = gridArgs()
        install(Tools.paintCols(g.cells, g.cols, g.rows, x, brushSize(), stackMatrixActiveMaterial))
    }

    function stackMatrixPatternMaterialIds() { return Grammar.patternMaterialIds(stackMatrixPatternInput) }
    // The pattern's reason for refusal as { key, args }, or null while it is empty or valid.
    function stackMatrixPatternError() {
        const parsed = Grammar.parsePattern(stackMatrixPatternInput)
        return parsed.error ? { key: parsed.error, args: parsed.errorArgs } : null
    }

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
        install(Tools.fill(g.cells, g.cols, g.rows, startIndex, stackMatrixActiveMaterial))
    }

    // what the editor holds for the questions that ask before replacing it

    function holdsUnsavedWork() { return stackEditorDirty || stackEditorDraftRestored }
    function markWorkKept() {
        stackEditorDirty = false
        stackEditorDraftRestored = false
    }
    function forgetRestoredDraft() { stackEditorDraftRestored = false }
    function bumpEditTick() { stackMatrixEditTick += 1 }

    function keepOverHostMatrix() {
        if (!controllerReady)
            return
        editorKeptOverHost = true
        hostMatrixWhenKept = controller.stackMatrixJson
    }
    function holdsOverHostMatrix() { return editorKeptOverHost && controllerReady && controller.stackMatrixJson === hostMatrixWhenKept }
    function releaseHostMatrix() { editorKeptOverHost = false }

    // the clear button's question
    function toggleClearQuestion() { stackClearConfirm = !stackClearConfirm }
    function dismissClearQuestion() { stackClearConfirm = false }

    // the editor screen's choices
    function chooseMaterial(materialId) { stackMatrixActiveMaterial = materialId }
    function chooseTool(tool) { stackMatrixTool = tool }
    function chooseBrushSize(size) { stackMatrixBrushSize = size }
    function editPattern(text) {
        stackMatrixPatternInput = text.toUpperCase()
        stackEditorDirty = true
    }

    // A matrix read from a file: its size, lengths and cells, shown as the file has them. The editor
    // then holds what the file holds, no work of its own. A file without a matrix leaves it alone.
    function fillMatrix(matrix) {
        if (matrix === null || matrix === undefined)
            return
        markWorkKept()
        stackMatrixColsInput = String(matrix.cols)
        stackMatrixRowsInput = String(matrix.rows)
        setLengthInput("stackMatrixCellThicknessInput", matrix.cellThicknessMm, 2)
        setLengthInput("stackWidthInput", matrix.widthMm, 2)
        setLengthInput("stackLengthInput", matrix.lengthMm, 2)
        stackMatrixCells = matrix.cells !== null ? matrix.cells : []
        initStackMatrixCells()
    }

    // draft

    function restoreStackEditorDraftIfAny() {
        if (!controllerReady)
            return
        const slots = storedDraftSlots()
        for (let i = 0; i < slots.length; ++i) {
            if (restoreDraft(slots[i]))
                return
        }
    }

    function storedDraftSlots() {
        const slots = controller.storedEditorDraftSlots()
        const list = []
        for (let i = 0; i < slots.length; ++i)
            list.push(slots[i])
        return list
    }

    // A stored draft beside the one this window holds, left by another window: its slot, or -1.
    function keptDraftBesideOwn() {
        if (!controllerReady)
            return -1
        const slots = storedDraftSlots()
        for (let i = 0; i < slots.length; ++i) {
            if (slots[i] !== draftSlot)
                return slots[i]
        }
        return -1
    }
    // The columns and rows a stored draft restores to, or null when it cannot be read.
    function keptDraftSize(slot) {
        const draft = keptDraftRecord(slot)
        return draft === null ? null : { cols: Matrix.clampSide(draft.cols), rows: Matrix.clampSide(draft.rows) }
    }
    function keptDraftRecord(slot) {
        const parsed = JsonText.parseJsonText(controller.loadStackEditorDraft(slot))
        return parsed.ok && parsed.value !== null && typeof parsed.value === "object" && !Array.isArray(parsed.value)
                ? parsed.value : null
    }

    // Puts the draft of that slot into the editor, which then writes its work there; false when the
    // slot holds none that can be read.
    function restoreDraft(slot) {
        const stored = controller.loadStackEditorDraft(slot)
        if (stored.length === 0)
            return false
        const draft = keptDraftRecord(slot)
        if (draft === null) {
            // A draft that cannot be read would fail at every start: drop it and keep the defaults.
            console.warn("[Draft] unreadable editor draft dropped")
            controller.clearStackEditorDraft(slot)
            return false
        }
        const cols = Matrix.clampSide(draft.cols)
        const rows = Matrix.clampSide(draft.rows)
        setSize(cols, rows)
        if (Number(draft.cellThicknessMm) > 0)
            setLengthInput("stackMatrixCellThicknessInput", Number(draft.cellThicknessMm), 2)
        if (Array.isArray(draft.cells) && draft.cells.length === cols * rows)
            stackMatrixCells = draft.cells.map(Materials.materialId)
        if (Number(draft.widthMm) > 0)
            setLengthInput("stackWidthInput", Number(draft.widthMm), 1)
        if (Number(draft.lengthMm) > 0)
            setLengthInput("stackLengthInput", Number(draft.lengthMm), 1)
        draftSlot = slot
        draftSlotText = stored
        // Saved nowhere but in the settings: every question before replacing the editor asks for it.
        stackEditorDraftRestored = true
        // What the editor showed before the draft came back is no work of the user's: nothing to undo.
        countEdit = null
        pendingUndo = null
        stackMatrixUndoStack = []
        stackMatrixRedoStack = []
        return true
    }

    // The work as millimetres and cells, whatever unit or decimals the fields show; read only. A field
    // still showing what the program wrote stands for the millimetres written, also halfway through a
    // switch of units, when the fields are rewritten one after the other.
    function workSignature() {
        const mm = function (name) {
            const entry = stackLengthExactMm[name]
            return entry && entry.text === editor[name] && isFinite(entry.mm) ? entry.mm : editor[name]
        }
        return JSON.stringify([stackMatrixCols(), stackMatrixRows(), mm("stackMatrixCellThicknessInput"),
                               mm("stackWidthInput"), mm("stackLengthInput"), stackMatrixCells])
    }

    function matrixRecord() {
        initStackMatrixCells()
        return MatrixFile.matrixRecord(stackMatrixCols(), stackMatrixRows(), cellThicknessMm(), widthMm(40),
                                       lengthMm(200), stackMatrixCells)
    }

    function persistStackEditorDraft() {
        if (!controllerReady)
            return
        draftTimer.stop()
        writeOwnDraft()
        // the work lives on in the draft alone
        stackEditorDraftRestored = true
        stackEditorDirty = false
    }

    // Unsaved work also reaches the settings a short while after each change, so a crash loses at
    // most that pause. Same rule as at close: only the editor's own work, while no stack exists (with
    // a stack the close asks, and a discard must not leave the work behind). It stays unsaved work.
    function writeDraftOfUnsavedWork() {
        if (controllerReady && stackEditorDirty && controller.historyStepCount === 0)
            writeOwnDraft()
    }

    // The slot still holds this window's text, or nothing: another window has not written there.
    function draftSlotStillOwn() {
        if (draftSlot < 0)
            return false
        const stored = controller.loadStackEditorDraft(draftSlot)
        return stored === "" || stored === draftSlotText
    }
    function freeDraftSlot() {
        const used = storedDraftSlots()
        let slot = 0
        while (used.indexOf(slot) >= 0)
            slot += 1
        return slot
    }
    function writeOwnDraft() {
        const text = JSON.stringify(matrixRecord())
        if (!draftSlotStillOwn())
            draftSlot = freeDraftSlot()
        if (controller.saveStackEditorDraft(text, draftSlot))
            draftSlotText = text
    }
    // Only this window's own draft goes: another window's stays for the next start.
    function dropOwnDraft() {
        if (draftSlot >= 0 && controller.loadStackEditorDraft(draftSlot) === draftSlotText)
            controller.clearStackEditorDraft(draftSlot)
        draftSlot = -1
        draftSlotText = ""
    }

    // The stored draft holds the editor's unsaved work or nothing: once the work is made into a
    // stack, saved, discarded or replaced by a file, the draft goes with it, or the next start would
    // bring back as unsaved what the smith saw kept or dropped.
    function dropDraftOfKeptWork() {
        if (holdsUnsavedWork())
            return
        draftTimer.stop()
        if (controllerReady)
            dropOwnDraft()
    }
    onStackEditorDraftRestoredChanged: dropDraftOfKeptWork()
    // Restarted by every change (a brush stroke only restarts it); the write waits for a pause.
    property Timer draftTimer: Timer {
        interval: 1500
        repeat: false
        onTriggered: editor.writeDraftOfUnsavedWork()
    }
    function noteEdit() {
        if (stackEditorDirty)
            draftTimer.restart()
    }
    onStackMatrixEditTickChanged: noteEdit()
    onStackEditorDirtyChanged: {
        noteEdit()
        dropDraftOfKeptWork()
    }
    onStackWidthInputChanged: noteEdit()
    onStackLengthInputChanged: noteEdit()
    onStackMatrixCellThicknessInputChanged: noteEdit()
    onStackMatrixCellsChanged: noteEdit()

    function resetStackEditorToDefaults() {
        finishCountEdit()
        const cols = stackMatrixCols()
        const rows = stackMatrixRows()
        if (controllerReady) {
            controller.restoreDefaultStackConfig()
            dropOwnDraft()
        }
        syncStackInputsFromController()
        setSize(cols, rows)
        stackMatrixCells = Matrix.filledCells(cols * rows)
        markWorkKept()
        stackClearConfirm = false
        stackMatrixEditTick += 1
    }
}
