import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/editor/paint_tools.mjs" as Tools
import "qrc:/qt/qml/Brakmor/qml/editor/matrix_model.mjs" as Matrix

// The painting tools on plain lists: the cells each one paints, what it refuses, and that no tool
// ever changes the number of cells.
TestCase {
    name: "LogicPaintTools"

    function grid(cols, rows) { return Matrix.filledCells(cols * rows) }
    function at(cols, x, y) { return y * cols + x }
    function painted(cells, cols, material) {
        const out = []
        for (let i = 0; i < cells.length; ++i)
            if (cells[i] === material)
                out.push([i % cols, Math.floor(i / cols)])
        return out
    }

    function test_brush_data() {
        return [
            { tag: "size 2 last column", cols: 8, rows: 8, from: -1, to: [7, 3], size: 2, want: [[7, 3], [7, 4]] },
            { tag: "size 2 bottom-right", cols: 8, rows: 8, from: -1, to: [7, 7], size: 2, want: [[7, 7]] },
            { tag: "size 4 origin", cols: 8, rows: 8, from: -1, to: [0, 0], size: 4,
              want: [[0, 0], [1, 0], [2, 0], [0, 1], [1, 1], [2, 1], [0, 2], [1, 2], [2, 2]] },
            { tag: "line forward", cols: 8, rows: 8, from: [0, 0], to: [5, 2], size: 1,
              want: [[0, 0], [1, 0], [2, 1], [3, 1], [4, 2], [5, 2]] },
            { tag: "line backward", cols: 8, rows: 8, from: [5, 2], to: [0, 0], size: 1,
              want: [[0, 0], [1, 0], [2, 1], [3, 1], [4, 2], [5, 2]] }
        ]
    }

    function test_brush(row) {
        const cells = grid(row.cols, row.rows)
        const from = row.from === -1 ? -1 : at(row.cols, row.from[0], row.from[1])
        const box = Tools.brushLine(cells, row.cols, row.rows, from, at(row.cols, row.to[0], row.to[1]), row.size, 1)
        compare(painted(cells, row.cols, 1).sort().join(";"), row.want.sort().join(";"))
        compare(cells.length, row.cols * row.rows)
        compare(box.changed, row.want.length)
    }

    function test_brush_negative_target_does_nothing() {
        compare(Tools.brushLine(grid(4, 4), 4, 4, 0, -1, 2, 1), null)
    }

    function test_rect_either_corner_order() {
        const a = Tools.paintRect(grid(10, 12), 10, 12, at(10, 7, 3), at(10, 2, 9), 4)
        const b = Tools.paintRect(grid(10, 12), 10, 12, at(10, 2, 9), at(10, 7, 3), 4)
        compare(a, b)
        compare(painted(a, 10, 4).length, 6 * 7)
        compare(Tools.paintRect(Matrix.filledCells(4, 4), 2, 2, 0, 3, 4), null)
    }

    function test_circle_data() {
        return [
            { tag: "aspect 1 radius 2", aspect: 1, c0: [5, 5], c1: [7, 5], count: 13, rows: null },
            { tag: "one cell", aspect: 1, c0: [5, 5], c1: [5, 5], count: 1, rows: null },
            { tag: "aspect 2", aspect: 2, c0: [5, 5], c1: [5, 9], count: -1, rows: 9, centreRow: 5 }
        ]
    }

    function test_circle(row) {
        const cols = 12, rows = 16
        const out = Tools.paintCircle(grid(cols, rows), cols, rows, at(cols, row.c0[0], row.c0[1]),
                                      at(cols, row.c1[0], row.c1[1]), row.aspect, 1)
        const cells = painted(out, cols, 1)
        if (row.count >= 0)
            compare(cells.length, row.count)
        if (row.rows !== null) {
            const ys = {}
            cells.forEach(function (c) { ys[c[1]] = true })
            compare(Object.keys(ys).length, row.rows)
            compare(cells.filter(function (c) { return c[1] === row.centreRow }).length, 5)
        }
        compare(out.length, cols * rows)
    }

    function sample(cols, rows) {
        const cells = new Array(cols * rows)
        for (let i = 0; i < cells.length; ++i)
            cells[i] = 1 + (i % 6)
        return cells
    }

    function test_move_stops_at_the_edge_and_vacates_with_background() {
        const cols = 10, rows = 6
        const cells = sample(cols, rows)
        const sel = [5, 1, 7, 3]
        const r = Tools.moveSelected(cells, cols, rows, sel, at(cols, 5, 2), at(cols, 9, 2))
        compare(r.selection, [7, 1, 9, 3])
        for (let y = 1; y <= 3; ++y) {
            for (let x = 0; x < 3; ++x)
                compare(r.cells[at(cols, 7 + x, y)], cells[at(cols, 5 + x, y)])
            compare(r.cells[at(cols, 5, y)], 2)
            compare(r.cells[at(cols, 6, y)], 2)
        }
        compare(r.cells.length, cols * rows)
    }

    function test_move_and_copy_refusals_data() {
        return [
            { tag: "move zero", tool: "move", sel: [1, 1, 2, 2], from: [1, 1], to: [1, 1] },
            { tag: "copy overhang", tool: "copy", sel: [1, 1, 2, 2], from: [1, 1], to: [9, 1] },
            { tag: "copy onto itself", tool: "copy", sel: [1, 1, 2, 2], from: [2, 2], to: [2, 2] },
            { tag: "no selection", tool: "move", sel: [], from: [1, 1], to: [3, 3] },
            { tag: "selection past the grid", tool: "move", sel: [5, 1, 12, 2], from: [5, 1], to: [0, 1] },
            { tag: "negative selection", tool: "copy", sel: [-2, 0, 1, 1], from: [0, 0], to: [3, 3] }
        ]
    }

    function test_move_and_copy_refusals(row) {
        const cols = 10, rows = 6
        const f = row.tool === "move" ? Tools.moveSelected : Tools.copySelected
        compare(f(sample(cols, rows), cols, rows, row.sel, at(cols, row.from[0], row.from[1]), at(cols, row.to[0], row.to[1])), null)
    }

    function test_copy_keeps_the_source() {
        const cols = 10, rows = 6
        const cells = sample(cols, rows)
        const r = Tools.copySelected(cells, cols, rows, [0, 0, 1, 1], at(cols, 0, 0), at(cols, 4, 3))
        compare(r.selection, [4, 3, 5, 4])
        compare(r.cells[at(cols, 0, 0)], cells[at(cols, 0, 0)])
        compare(r.cells[at(cols, 5, 4)], cells[at(cols, 1, 1)])
    }

    function test_mirror_twice_gives_back_the_cells() {
        const cols = 7, rows = 5
        const cells = sample(cols, rows)
        for (let dir = 0; dir < 2; ++dir) {
            const once = Tools.mirrorArea(cells, cols, rows, [1, 1, 4, 3], dir)
            verify(once !== null)
            compare(Tools.mirrorArea(once, cols, rows, [1, 1, 4, 3], dir), cells)
        }
        // A single column mirrored left-right changes nothing.
        compare(Tools.mirrorArea(cells, cols, rows, [2, 0, 2, 4], 0), null)
    }

    function test_rotate_data() {
        return [
            { tag: "4 wide 2 high", sel: [0, 0, 3, 1], square: [1, 0] },
            { tag: "2 wide 3 high", sel: [0, 0, 1, 2], square: [0, 0] }
        ]
    }

    function test_rotate(row) {
        const cols = 6, rows = 5
        const cells = sample(cols, rows)
        const out = Tools.rotateArea(cells, cols, rows, row.sel)
        const qx = row.square[0], qy = row.square[1]
        // Clockwise: the top-left takes the old bottom-left, the top-right the old top-left.
        compare(out[at(cols, qx, qy)], cells[at(cols, qx, qy + 1)])
        compare(out[at(cols, qx + 1, qy)], cells[at(cols, qx, qy)])
        compare(out[at(cols, qx + 1, qy + 1)], cells[at(cols, qx + 1, qy)])
        let changedOutside = 0
        for (let i = 0; i < cells.length; ++i) {
            const x = i % cols, y = Math.floor(i / cols)
            if ((x < qx || x > qx + 1 || y < qy || y > qy + 1) && out[i] !== cells[i])
                ++changedOutside
        }
        compare(changedOutside, 0)
    }

    function test_rows_and_columns() {
        const r = Tools.paintRows(grid(5, 8), 5, 8, 6, 4, 1)
        compare(painted(r, 5, 1).length, 10)
        const c = Tools.paintCols(grid(5, 8), 5, 8, 4, 2, 1)
        compare(painted(c, 5, 1).length, 8)
    }

    function test_pattern_rows_from_the_clicked_row() {
        const out = Tools.paintPatternRows(grid(3, 8), 3, 8, 3, [1, 2])
        const rowIds = []
        for (let y = 0; y < 8; ++y)
            rowIds.push(out[y * 3])
        compare(rowIds, [2, 2, 2, 1, 2, 1, 2, 1])
        const cols = Tools.paintPatternCols(grid(5, 2), 5, 2, 1, [4, 5, 6])
        compare(cols.slice(0, 5), [2, 4, 5, 6, 4])
    }

    function test_fill_does_not_leak_diagonally() {
        // A diagonal wall of 1 between two regions of 2.
        const cols = 4, rows = 4
        const cells = [2, 2, 2, 1,
                       2, 2, 1, 2,
                       2, 1, 2, 2,
                       1, 2, 2, 2]
        const out = Tools.fill(cells, cols, rows, 0, 3)
        compare(painted(out, cols, 3).length, 6)
        compare(out[at(cols, 3, 3)], 2)
        compare(Tools.fill(cells, cols, rows, 3, 1), null)
    }

    function test_every_tool_keeps_the_cell_count() {
        const cols = 9, rows = 7
        const cells = sample(cols, rows)
        const sel = [2, 1, 5, 4]
        const results = [
            Tools.paintRect(cells, cols, rows, 0, 62, 3),
            Tools.paintCircle(cells, cols, rows, 30, 0, 1.7, 3),
            Tools.moveSelected(cells, cols, rows, sel, at(cols, 2, 1), at(cols, 9, 9)).cells,
            Tools.copySelected(cells, cols, rows, sel, at(cols, 2, 1), at(cols, 5, 3)).cells,
            Tools.mirrorArea(cells, cols, rows, sel, 1),
            Tools.rotateArea(cells, cols, rows, sel),
            Tools.paintRows(cells, cols, rows, 5, 12, 3),
            Tools.paintCols(cells, cols, rows, 7, 12, 3),
            Tools.paintPatternRows(cells, cols, rows, 2, [1, 2, 3]),
            Tools.paintPatternCols(cells, cols, rows, 2, [4]),
            Tools.fill(cells, cols, rows, 0, 2)
        ]
        for (let i = 0; i < results.length; ++i)
            compare(results[i].length, cols * rows, "tool " + i)
        const brushed = cells.slice()
        Tools.brushLine(brushed, cols, rows, 0, 62, 12, 3)
        compare(brushed.length, cols * rows)
    }
}
