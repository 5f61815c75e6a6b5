import QtQuick
import QtTest

// The editor canvas under the mouse: each tool's gesture checked against the cells, the handles,
// the undo entries a gesture records, and the pixels the canvas shows.
WindowTestCase {
    id: testCase
    name: "EditorGestures"

    property var canvas: null

    function init() {
        resetController()
        window = createWindow()
        canvas = window.matrixEditorCanvas
        setMatrix(10, 8, 2)
        window.stackMatrixUndoStack = []
        window.stackMatrixRedoStack = []
        window.stackMatrixMoveArea = []
        window.stackMatrixActiveMaterial = 1
        window.stackMatrixBrushSize = "1"
        window.stackMatrixPatternInput = ""
    }

    function setMatrix(cols, rows, id) {
        window.stackMatrixColsInput = String(cols)
        window.stackMatrixRowsInput = String(rows)
        const cells = new Array(cols * rows)
        for (let i = 0; i < cells.length; ++i)
            cells[i] = id === undefined ? 1 + ((i * i + 3 * i) % 11) % 6 : id
        window.stackMatrixCells = cells
    }

    function pt(col, row) {
        const g = canvas.currentGeometry()
        return { x: g.ox + (col + 0.5) * g.cellW, y: g.oy + (row + 0.5) * g.cellH }
    }
    function cell(col, row) { return window.stackMatrixCells[row * window.stackMatrixCols() + col] }
    function press(col, row) { const p = pt(col, row); mousePress(canvas, p.x, p.y) }
    function moveTo(col, row) { const p = pt(col, row); mouseMove(canvas, p.x, p.y) }
    function release(col, row) { const p = pt(col, row); mouseRelease(canvas, p.x, p.y) }
    function drag(c0, r0, c1, r1) {
        press(c0, r0)
        moveTo(Math.round((c0 + c1) / 2), Math.round((r0 + r1) / 2))
        moveTo(c1, r1)
        release(c1, r1)
    }
    function count(id) { return window.stackMatrixCells.filter(function (c) { return c === id }).length }

    function test_brush_stroke_is_one_undo_step() {
        drag(0, 0, 5, 2)
        compare(count(1), 6)
        compare(cell(5, 2), 1)
        compare(window.stackMatrixUndoStack.length, 1)
        verify(window.stackEditorDirty)
        window.stackMatrixUndo()
        compare(count(1), 0)
    }

    function test_brush_from_the_margin_paints_from_the_first_cell_reached() {
        setMatrix(10, 40, 2)
        const g = canvas.currentGeometry()
        verify(g.ox > 10)
        mousePress(canvas, g.ox / 2, pt(0, 3).y)
        compare(window.stackMatrixUndoStack.length, 0)
        moveTo(0, 3)
        moveTo(2, 3)
        release(2, 3)
        compare(count(1), 3)
        compare(window.stackMatrixUndoStack.length, 1)
    }

    function test_press_in_the_margin_does_nothing() {
        setMatrix(10, 40, 2)
        window.stackMatrixTool = "rect"
        const g = canvas.currentGeometry()
        mousePress(canvas, g.ox / 2, pt(0, 3).y)
        compare(window.stackMatrixDragStart, -1)
        mouseRelease(canvas, g.ox / 2, pt(0, 3).y)
        compare(window.stackMatrixUndoStack.length, 0)
    }

    function test_shapes_data() {
        return [
            { tag: "rect", tool: "rect", from: [2, 2], to: [0, 5], want: 12 },
            { tag: "circle click", tool: "circle", from: [4, 4], to: [4, 4], want: 1 },
            { tag: "fill", tool: "fill", from: [3, 3], to: [3, 3], want: 80 },
            { tag: "row", tool: "row", from: [3, 6], to: [3, 6], want: 20 },
            { tag: "col", tool: "col", from: [9, 1], to: [9, 1], want: 8 }
        ]
    }

    function test_shapes(row) {
        window.stackMatrixTool = row.tool
        window.stackMatrixBrushSize = "4"
        drag(row.from[0], row.from[1], row.to[0], row.to[1])
        compare(count(1), row.want)
        if (row.tool === "rect") {
            compare(cell(0, 2), 1)
            compare(cell(2, 5), 1)
            compare(cell(3, 5), 2)
        }
        compare(window.stackMatrixUndoStack.length, 1)
        compare(window.stackMatrixDragStart, -1)
    }

    function test_dragging_past_the_canvas_stays_on_the_border_cell() {
        window.stackMatrixTool = "rect"
        press(7, 2)
        mouseMove(canvas, canvas.width + 50, -40)
        compare(window.stackMatrixDragCurrent, 9)
        mouseRelease(canvas, canvas.width + 50, -40)
        compare(count(1), 3 * 3)
    }

    function test_row_pattern_from_the_clicked_row() {
        window.stackMatrixTool = "row"
        window.stackMatrixPatternInput = "AO"
        press(4, 3); release(4, 3)
        const ids = []
        for (let y = 0; y < 8; ++y)
            ids.push(cell(0, y))
        compare(ids, [2, 2, 2, 1, 2, 1, 2, 1])
        waitForRendering(canvas)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/editor-row-pattern.png")
    }

    // A pattern the grammar refuses paints nothing, with either tool, and the reason stands beside
    // the field; once valid the reason goes and the tool paints.
    function test_invalid_pattern_paints_nothing_and_says_why_data() {
        return [
            { tag: "row, invalid letter", tool: "row", typed: "(AO2)M x", key: "matrix.pattern_error.invalid_char", args: ["X"] },
            { tag: "column, missing close", tool: "col", typed: "(AO", key: "matrix.pattern_error.missing_close", args: [] },
            { tag: "row, missing open", tool: "row", typed: "AO)", key: "matrix.pattern_error.missing_open", args: [] }
        ]
    }
    function test_invalid_pattern_paints_nothing_and_says_why(data) {
        const screen = window.stackMatrixEditorScreen
        const field = findChild(screen, "patternField")
        const problem = findChild(screen, "patternProblem")
        verify(!problem.visible)
        mouseClick(findChild(screen, "toolButton_" + data.tool))
        compare(window.stackMatrixTool, data.tool)
        window.requestActivate()
        tryVerify(function () { return window.active })
        mouseClick(field)
        tryVerify(function () { return field.activeFocus })
        waitForQueuedCalls()
        for (let i = 0; i < data.typed.length; ++i)
            keyClick(data.typed[i])
        verify(problem.visible)
        compare(problem.text, window.tr(data.key, data.args))
        verify(problem.text !== data.key)
        const before = window.stackMatrixCells.slice()
        press(4, 3); release(4, 3)
        compare(window.stackMatrixCells, before)

        mouseClick(field)
        tryVerify(function () { return field.activeFocus })
        waitForQueuedCalls()
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick("a")
        verify(!problem.visible)
        press(4, 3); release(4, 3)
        compare(cell(4, 7), 1)
    }

    function test_selection_pushes_nothing_and_move_by_zero_changes_nothing() {
        setMatrix(10, 8)
        window.stackMatrixTool = "move"
        drag(2, 3, 5, 6)
        compare(window.stackMatrixMoveArea, [2, 3, 5, 6])
        compare(window.stackMatrixUndoStack.length, 0)
        window.stackMatrixRedoStack = [{ cols: 10, rows: 8, cells: window.stackMatrixCells.slice() }]
        const before = window.stackMatrixCells.slice()
        press(3, 4); release(3, 4)
        compare(window.stackMatrixCells, before)
        compare(window.stackMatrixMoveArea, [2, 3, 5, 6])
        compare(window.stackMatrixUndoStack.length, 0)
        compare(window.stackMatrixRedoStack.length, 1)
    }

    function test_move_past_the_edge_lands_at_the_border() {
        setMatrix(10, 8)
        const before = window.stackMatrixCells.slice()
        window.stackMatrixMoveArea = [5, 1, 7, 3]
        window.stackMatrixTool = "move"
        press(6, 2)
        moveTo(9, 2)
        const overlay = findChild(canvas, "matrixEditorOverlay")
        waitForRendering(canvas)
        const image = grabImage(window.contentItem)
        image.save(testSupport.scratchFolder() + "/editor-move-clamped.png")
        release(9, 2)
        compare(window.stackMatrixMoveArea, [7, 1, 9, 3])
        compare(cell(7, 1), before[1 * 10 + 5])
        compare(cell(5, 2), 2)
        compare(window.stackMatrixUndoStack.length, 1)
    }

    function test_copy_from_a_corner_handle_and_its_refusal() {
        setMatrix(10, 8)
        const before = window.stackMatrixCells.slice()
        window.stackMatrixMoveArea = [1, 1, 3, 2]
        window.stackMatrixTool = "copy"
        // A press inside the selection but off the handles starts a new selection.
        press(2, 1); release(2, 1)
        compare(window.stackMatrixMoveArea, [2, 1, 2, 1])
        window.stackMatrixMoveArea = [1, 1, 3, 2]
        const g = canvas.currentGeometry()
        const left = g.ox + 1 * g.cellW, top = g.oy + 1 * g.cellH
        mousePress(canvas, left + 3, top + 3)
        compare(window.stackMatrixMoveDragStart, 11)
        moveTo(9, 1)
        mouseRelease(canvas, pt(9, 1).x, pt(9, 1).y)
        compare(window.stackMatrixCells, before)
        compare(window.stackMatrixMoveArea, [1, 1, 3, 2])
        compare(window.stackMatrixUndoStack.length, 0)
        mousePress(canvas, left + 3, top + 3)
        moveTo(5, 4)
        release(5, 4)
        compare(window.stackMatrixMoveArea, [5, 4, 7, 5])
        compare(cell(5, 4), before[11])
        compare(cell(1, 1), before[11])
        compare(window.stackMatrixUndoStack.length, 1)
    }

    // Handles are cells: a press anywhere in a corner cell copies or turns, anywhere in the matrix rows
    // through the top and bottom edges (first) or the columns through the side edges mirrors; any other
    // cell starts a new selection. (fx, fy) is where in the cell the press lands, away from the squares.
    function test_handles_are_cells_data() {
        return [
            { tag: "mirror, top row far right", tool: "mirror", at: [10, 3], fx: 0.5, fy: 0.5, want: "rows" },
            { tag: "mirror, right column far below", tool: "mirror", at: [5, 10], fx: 0.5, fy: 0.5, want: "cols" },
            { tag: "mirror, corner cell turns rows", tool: "mirror", at: [2, 3], fx: 0.8, fy: 0.8, want: "rows" },
            { tag: "mirror, bottom row inside", tool: "mirror", at: [3, 6], fx: 0.2, fy: 0.2, want: "rows" },
            { tag: "mirror, off the edges", tool: "mirror", at: [8, 8], fx: 0.5, fy: 0.5, want: "select" },
            { tag: "mirror, inside", tool: "mirror", at: [3, 4], fx: 0.5, fy: 0.5, want: "select" },
            { tag: "rotate, corner cell beside the square", tool: "rotate", at: [5, 6], fx: 0.15, fy: 0.15, want: "turn" },
            { tag: "rotate, top-left corner", tool: "rotate", at: [2, 3], fx: 0.85, fy: 0.85, want: "turn" },
            { tag: "rotate, edge cell", tool: "rotate", at: [3, 3], fx: 0.5, fy: 0.5, want: "select" },
            { tag: "copy, corner cell beside the square", tool: "copy", at: [5, 3], fx: 0.15, fy: 0.85, want: "grab" },
            { tag: "copy, edge cell", tool: "copy", at: [4, 6], fx: 0.5, fy: 0.5, want: "select" }
        ]
    }
    function test_handles_are_cells(row) {
        setMatrix(12, 12)
        const before = window.stackMatrixCells.slice()
        window.stackMatrixMoveArea = [2, 3, 5, 6]
        window.stackMatrixTool = row.tool
        const g = canvas.currentGeometry()
        verify(g.cellW > 12 && g.cellH > 12)
        const x = g.ox + (row.at[0] + row.fx) * g.cellW
        const y = g.oy + (row.at[1] + row.fy) * g.cellH
        mousePress(canvas, x, y)
        const at = row.at[1] * 12 + row.at[0]
        if (row.want === "grab") {
            compare(window.stackMatrixMoveDragStart, at)
            mouseRelease(canvas, x, y)
            return
        }
        mouseRelease(canvas, x, y)
        if (row.want === "select") {
            compare(window.stackMatrixCells, before)
            compare(window.stackMatrixMoveArea, [row.at[0], row.at[1], row.at[0], row.at[1]])
            return
        }
        compare(window.stackMatrixMoveArea, [2, 3, 5, 6])
        compare(window.stackMatrixUndoStack.length, 1)
        if (row.want === "rows")
            compare(cell(2, 3), before[6 * 12 + 2])
        else if (row.want === "cols")
            compare(cell(2, 3), before[3 * 12 + 5])
        else
            compare(cell(5, 3), before[3 * 12 + 2])
    }

    // A one-column selection mirrored left-right changes no cell: an edit all the same (dirty, a
    // repaint), with nothing to undo.
    function test_single_column_mirror_counts_as_an_edit() {
        setMatrix(12, 12)
        const before = window.stackMatrixCells.slice()
        window.stackMatrixMoveArea = [4, 2, 4, 7]
        window.stackMatrixTool = "mirror"
        window.stackEditorDirty = false
        const tick = window.stackMatrixEditTick
        const g = canvas.currentGeometry()
        // the handle in the middle of the right side
        mouseClick(canvas, g.ox + 5 * g.cellW - 4, g.oy + 5 * g.cellH)
        compare(window.stackMatrixCells, before)
        verify(window.stackEditorDirty)
        verify(window.stackMatrixEditTick > tick)
        compare(window.stackMatrixUndoStack.length, 0)
    }

    function test_rotate_handle_at_256_columns_is_tested_in_pixels() {
        setMatrix(256, 8)
        window.stackMatrixMoveArea = [10, 2, 13, 5]
        window.stackMatrixTool = "rotate"
        const before = window.stackMatrixCells.slice()
        const g = canvas.currentGeometry()
        verify(g.cellW < 8)
        // Inside the drawn 8 px handle, two cells right of the corner cell.
        const right = g.ox + 14 * g.cellW
        mouseClick(canvas, right - 2, g.oy + 2 * g.cellH + 2)
        compare(cell(13, 2), before[5 * 256 + 13 - 3])
        compare(window.stackMatrixUndoStack.length, 1)
        waitForRendering(canvas)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/editor-256-rotate.png")
    }

    // The colour the window shows at a cell's centre.
    function shown(image, col, row) {
        const p = pt(col, row)
        const q = canvas.mapToItem(window.contentItem, p.x, p.y)
        return String(image.pixel(Math.floor(q.x), Math.floor(q.y)))
    }

    function test_canvas_pixels_follow_brush_and_undo() {
        window.stackMatrixBrushSize = "2"
        drag(1, 1, 6, 1)
        waitForRendering(canvas)
        let image = grabImage(window.contentItem)
        image.save(testSupport.scratchFolder() + "/editor-brush.png")
        compare(shown(image, 4, 2), "#ffffff")
        compare(shown(image, 4, 4), "#333333")
        window.stackMatrixUndo()
        waitForRendering(canvas)
        image = grabImage(window.contentItem)
        compare(shown(image, 4, 2), "#333333")
    }
}
