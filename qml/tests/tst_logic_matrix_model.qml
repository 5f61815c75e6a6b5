import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/editor/matrix_model.mjs" as Matrix

// The matrix model: refill, resize, enlarge, shrink, dominant ids, history lists, round-trip text.
TestCase {
    name: "LogicMatrixModel"

    function test_refill_keeps_a_fitting_list_and_replaces_the_rest() {
        const cells = Matrix.filledCells(1600, 5)
        verify(Matrix.refill(cells, 40, 40) === cells)
        const refilled = Matrix.refill(cells, 40, 41)
        compare(refilled.length, 1640)
        verify(refilled.every(function (c) { return c === 2 }))
    }

    function test_resize_data() {
        return [
            { tag: "3x2 to 2x3", cells: [1, 2, 3, 4, 5, 6], oc: 3, or: 2, nc: 2, nr: 3, want: [1, 2, 4, 5, 2, 2] },
            { tag: "grow", cells: [1, 3, 4, 5], oc: 2, or: 2, nc: 3, nr: 3, want: [1, 3, 2, 4, 5, 2, 2, 2, 2] },
            { tag: "short list", cells: [1, 3, 4], oc: 2, or: 2, nc: 2, nr: 2, want: [1, 3, 4, 2] }
        ]
    }

    function test_resize(row) {
        compare(Matrix.resize(row.cells, row.oc, row.or, row.nc, row.nr), row.want)
    }

    function test_enlarge_and_shrink_data() {
        return [
            { tag: "enlarge 128", op: "enlarge", cols: 128, rows: 128, want: [256, 256] },
            { tag: "enlarge 129x10", op: "enlarge", cols: 129, rows: 10, want: null },
            { tag: "shrink 5x7", op: "shrink", cols: 5, rows: 7, want: [2, 3] },
            { tag: "shrink 3x40", op: "shrink", cols: 3, rows: 40, want: null },
            { tag: "shrink 4x4", op: "shrink", cols: 4, rows: 4, want: [2, 2] }
        ]
    }

    function test_enlarge_and_shrink(row) {
        const cells = Matrix.filledCells(row.cols * row.rows)
        const r = row.op === "enlarge" ? Matrix.enlarge2x(cells, row.cols, row.rows) : Matrix.shrink2x(cells, row.cols, row.rows)
        if (row.want === null) {
            compare(r, null)
            return
        }
        compare([r.cols, r.rows], row.want)
        compare(r.cells.length, r.cols * r.rows)
    }

    function test_enlarge_blocks_and_shrink_back() {
        const cells = [1, 3, 4, 5, 6, 2]
        const big = Matrix.enlarge2x(cells, 3, 2)
        compare(big.cells.slice(0, 6), [1, 1, 3, 3, 4, 4])
        compare(big.cells.slice(6, 12), [1, 1, 3, 3, 4, 4])
        compare(big.cells.slice(12, 18), [5, 5, 6, 6, 2, 2])
        compare(Matrix.shrink2x(big.cells, 6, 4).cells, cells)
    }

    function test_shrink_drops_the_odd_column_and_row() {
        // 5 x 3: the fifth column and the third row belong to no block.
        const cells = [1, 1, 4, 4, 6,
                       1, 1, 4, 4, 6,
                       6, 6, 6, 6, 6]
        const r = Matrix.shrink2x(cells, 5, 3)
        compare(r, null) // 1 row: below 2
        const r2 = Matrix.shrink2x(cells.concat([6, 6, 6, 6, 6]), 5, 4)
        compare(r2.cells, [1, 4, 6, 6])
    }

    function test_dominant_data() {
        return [
            { tag: "majority", q: [1, 1, 2, 3], want: 1 },
            { tag: "tie darker", q: [1, 2, 1, 2], want: 2 },
            { tag: "grey below copper", q: [5, 6, 5, 6], want: 6 },
            { tag: "four-way", q: [1, 3, 4, 5], want: 5 },
            { tag: "empty darkest", q: [0, 2, 0, 2], want: 0 },
            { tag: "same darkness first", q: [2, 9, 9, 2], want: 2 }
        ]
    }

    function test_dominant(row) {
        compare(Matrix.dominantCell(row.q), row.want)
    }

    function test_luminance_data() {
        return [
            { tag: "light", id: 1, want: 1.0 }, { tag: "nickel", id: 3, want: 0.7020 },
            { tag: "brass", id: 4, want: 0.5509 }, { tag: "copper", id: 5, want: 0.5033 },
            { tag: "grey", id: 6, want: 0.5020 }, { tag: "dark", id: 2, want: 0.2 },
            { tag: "outside", id: 200, want: 0.2 }, { tag: "empty", id: 0, want: -1 },
            { tag: "no number", id: "x", want: -1 }
        ]
    }

    function test_luminance(row) {
        fuzzyCompare(Matrix.cellLuminance(row.id), row.want, 0.0001)
    }

    function test_colors_data() {
        return [{ tag: "0", id: 0, want: "#333333" }, { tag: "1", id: 1, want: "#ffffff" },
                { tag: "4", id: 4, want: "#b08a3c" }, { tag: "7", id: 7, want: "#333333" },
                { tag: "255", id: 255, want: "#333333" }]
    }

    function test_colors(row) {
        compare(Matrix.cellColor(row.id), row.want)
        compare(Matrix.colorTable()[row.id], row.want)
    }

    function test_history_keeps_the_newest_60_and_push_empties_redo() {
        let lists = { undo: [], redo: [] }
        for (let i = 0; i < 61; ++i)
            lists = Matrix.pushUndo(lists.undo, Matrix.snapshot(2, 2, [i, i, i, i]))
        compare(lists.undo.length, 60)
        compare(lists.undo[0].cells[0], 1)
        const step = Matrix.stepHistory(lists.undo, [], Matrix.snapshot(2, 2, [9, 9, 9, 9]))
        compare(step.restored.cells[0], 60)
        compare(step.to.length, 1)
        compare(Matrix.pushUndo(step.from, Matrix.snapshot(2, 2, [1, 1, 1, 1])).redo.length, 0)
        compare(Matrix.stepHistory([], [], null), null)
    }

    function test_round_trip_text_data() {
        return [
            { tag: "1 mm", v: 1, min: 2, f: 1, want: "1.00" },
            { tag: "0.125 mm", v: 0.125, min: 2, f: 1, want: "0.125" },
            { tag: "1.5 mm", v: 1.5, min: 2, f: 1, want: "1.50" },
            { tag: "1 mm in inches", v: 1, min: 4, f: 25.4, want: "0.03937007874" },
            { tag: "25.4 mm in inches", v: 25.4, min: 4, f: 25.4, want: "1.0000" }
        ]
    }

    function test_round_trip_text(row) {
        const text = Matrix.roundTripText(row.v, row.min, row.f)
        compare(text, row.want)
        fuzzyCompare(Number(text) * row.f, row.v, 1e-9)
    }
}
