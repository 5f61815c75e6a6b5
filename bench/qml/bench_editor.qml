import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/editor/pattern_grammar.mjs" as Grammar

// Editor timings in the QML engine, large grids against small ones. Not part of CTest; run with the
// interface test program under a virtual display: bench/run_qml_bench.sh bench/qml/bench_editor.qml
// Each figure is milliseconds per operation over many repetitions; paints are called directly, so
// they time the drawing itself and not the wait for a frame.
TestCase {
    id: bench
    name: "EditorBench"
    when: windowShown

    property var window: null
    property var canvas: null

    function initTestCase() {
        const component = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        window = component.createObject(null)
        testSupport.setEscapeTarget(window)
        waitForRendering(window.contentItem)
        canvas = window.matrixEditorCanvas
        window.stackMatrixBrushSize = "1"
    }

    function cleanupTestCase() {
        window.bypassNewFilePrompt = true
        window.destroy()
    }

    function setMatrix(side, pattern) {
        window.stackMatrixColsInput = String(side)
        window.stackMatrixRowsInput = String(side)
        const cells = new Array(side * side)
        for (let i = 0; i < cells.length; ++i)
            cells[i] = pattern === "checker" ? (((i % side) + Math.floor(i / side)) % 2 === 0 ? 1 : 2) : 2
        window.stackMatrixCells = cells
        canvas.requestFull()
        canvas.paintPending()
    }

    function timeIt(reps, fn) {
        const t0 = testSupport.nowMs()
        for (let i = 0; i < reps; ++i)
            fn(i)
        return (testSupport.nowMs() - t0) / reps
    }

    function report(what, large, small) {
        console.log("[bench] " + what + ": " + large.toFixed(4) + " ms against " + small.toFixed(4)
                    + " ms, ratio " + (large / small).toFixed(2))
    }

    // One segment of one cell, then the paint it asks for.
    function brushSegment(side) {
        setMatrix(side, "uniform")
        const row = Math.floor(side / 2)
        return timeIt(2000, function (i) {
            window.stackMatrixActiveMaterial = (i % 2) + 1
            const x = i % (side - 1)
            window.stackMatrixBrushLine(row * side + x, row * side + x + 1)
            canvas.paintPending()
        })
    }

    function test_brush_segment() {
        brushSegment(40)
        report("brush segment 256 vs 40", brushSegment(256), brushSegment(40))
    }

    function fullPaint(pattern) {
        setMatrix(256, pattern)
        return timeIt(20, function () {
            canvas.requestFull()
            canvas.paintPending()
        })
    }

    function test_full_repaint() {
        report("full repaint 256 checkerboard vs uniform", fullPaint("checker"), fullPaint("uniform"))
    }

    function fill(side) {
        setMatrix(side, "uniform")
        const reps = side > 100 ? 20 : 800
        return timeIt(reps, function (i) {
            window.stackMatrixActiveMaterial = (i % 2) === 0 ? 1 : 2
            window.stackMatrixFill(0)
        })
    }

    function test_fill() {
        fill(40)
        report("fill 256 vs 40", fill(256), fill(40))
    }

    // A brush press on 256 x 256 (snapshot of the state before, one dab) and its release.
    function press(heldSnapshots) {
        setMatrix(256, "uniform")
        const held = []
        for (let i = 0; i < heldSnapshots; ++i)
            held.push({ cols: 256, rows: 256, cells: window.stackMatrixCells.slice() })
        return timeIt(200, function (i) {
            window.stackMatrixUndoStack = held
            window.stackMatrixRedoStack = []
            window.stackMatrixActiveMaterial = (i % 2) + 1
            window.beginStackMatrixEdit(true)
            window.stackMatrixBrushLine(-1, 1000)
            window.endStackMatrixEdit()
        })
    }

    function test_press_with_history() {
        press(0)
        report("press with 60 snapshots vs none", press(60), press(0))
    }

    function test_largest_pattern() {
        const ms = timeIt(200, function () { Grammar.patternMaterialIds("((A64)M)16") })
        const deep = "(".repeat(100000)
        const msDeep = timeIt(5, function () { Grammar.patternMaterialIds(deep) })
        console.log("[bench] largest pattern ((A64)M)16: " + ms.toFixed(4) + " ms; 100000 '(': " + msDeep.toFixed(3) + " ms")
    }

    function test_hidden_canvas_paints_nothing() {
        window.closeRibbonOverlay()
        const before = canvas.paintCount
        for (let i = 0; i < 50; ++i)
            window.stackMatrixBrushLine(-1, i)
        waitForRendering(window.contentItem)
        console.log("[bench] paints while hidden: " + (canvas.paintCount - before))
    }
}
