import QtQuick
import Brakmor
import "matrix_model.mjs" as Matrix
import "matrix_geometry.mjs" as Geometry

// The editor matrix's cells drawn as the stack's cross-section in true proportion. Repaints follow
// each input's own change; a brush stroke repaints only the cells it touched; a hidden canvas paints
// nothing and catches up when it is shown again.
Canvas {
    id: canvas

    // The documents, for the open's timing log.
    required property DocumentFlows documents
    required property EditorLogic editor
    // "matrix" for the editor, "mini" for the left panel's preview (timing log lines).
    property string telemetryName: "matrix"

    property bool fullPending: true
    property var pendingBox: null
    property int paintCount: 0
    property int lastPaintRects: 0

    renderTarget: Canvas.Image
    renderStrategy: Canvas.Immediate

    function currentGeometry() {
        const e = editor
        const cols = e.stackMatrixCols()
        const rows = e.stackMatrixRows()
        const widthMm = e.widthMm(e.controllerReady ? e.controller.stackWidthMm : 40)
        const thickness = e.cellThicknessMm()
        return Geometry.geometry(width, height, widthMm, rows * thickness, cols, rows)
    }

    function schedule() {
        if (visible)
            requestPaint()
    }

    function requestFull() {
        fullPending = true
        pendingBox = null
        schedule()
    }

    function requestCells(x0, y0, x1, y1) {
        if (fullPending) {
            schedule()
            return
        }
        const b = pendingBox
        pendingBox = b === null ? { x0: x0, y0: y0, x1: x1, y1: y1 }
                                : { x0: Math.min(b.x0, x0), y0: Math.min(b.y0, y0), x1: Math.max(b.x1, x1), y1: Math.max(b.y1, y1) }
        schedule()
    }

    onWidthChanged: requestFull()
    onHeightChanged: requestFull()
    onVisibleChanged: {
        if (visible && (fullPending || pendingBox !== null))
            requestPaint()
    }
    onAvailableChanged: requestFull()

    Connections {
        target: canvas.editor
        function onStackMatrixCellsChanged() { canvas.requestFull() }
        function onStackMatrixColsInputChanged() { canvas.requestFull() }
        function onStackMatrixRowsInputChanged() { canvas.requestFull() }
        function onStackMatrixCellThicknessInputChanged() { canvas.requestFull() }
        function onStackWidthInputChanged() { canvas.requestFull() }
        function onStackMatrixEditTickChanged() {
            const t = canvas.editor.stackMatrixTouched
            if (t && t.tick === canvas.editor.stackMatrixEditTick)
                canvas.requestCells(t.x0, t.y0, t.x1, t.y1)
            else
                canvas.requestFull()
        }
    }

    function telemetryOn() { return documents.loadTelemetryUntil > 0 }

    onPaint: paintPending()

    // Draws what is pending: everything, or only the cells a brush touched.
    function paintPending() {
        const ctx = getContext("2d")
        if (!ctx || !visible)
            return
        const full = fullPending
        const box = pendingBox
        fullPending = false
        pendingBox = null
        const e = editor
        if (full) {
            ctx.reset()
            ctx.clearRect(0, 0, width, height)
        }
        if (e.stackMatrixCols() <= 0 || e.stackMatrixRows() <= 0 || width <= 0 || height <= 0)
            return
        e.initStackMatrixCells()
        const g = currentGeometry()
        if (!g)
            return
        const cells = e.stackMatrixCells
        const telemetry = telemetryOn()
        const t0 = telemetry ? Date.now() : 0
        if (telemetry && e.controllerReady)
            e.controller.diagLog("paint " + telemetryName + " START")
        const table = Matrix.colorTable()
        if (full) {
            lastPaintRects = Geometry.paintCells(ctx, g, cells, table, 0, 0, g.cols - 1, g.rows - 1)
        } else if (box !== null) {
            // One cell of margin, clipped to the touched cells' pixels, so cut runs leave no seams.
            const x0 = Math.max(0, box.x0 - 1), y0 = Math.max(0, box.y0 - 1)
            const x1 = Math.min(g.cols - 1, box.x1 + 1), y1 = Math.min(g.rows - 1, box.y1 + 1)
            const px = Geometry.cellBox(g, box.x0, box.y0, box.x1, box.y1)
            ctx.save()
            ctx.beginPath()
            ctx.rect(Math.floor(px.left), Math.floor(px.top),
                     Math.ceil(px.right) - Math.floor(px.left), Math.ceil(px.bottom) - Math.floor(px.top))
            ctx.clip()
            lastPaintRects = Geometry.paintCells(ctx, g, cells, table, x0, y0, x1, y1)
            ctx.restore()
        }
        paintCount += 1
        if (telemetry) {
            const t1 = Date.now()
            if (e.controllerReady)
                e.controller.diagLog("paint " + telemetryName + " END paint=" + (t1 - t0) + "ms")
            const label = telemetryName === "mini" ? "[Open] paint mini-grid " : "[Open] MATRIZ DIBUJADA "
            console.log(label + g.cols + "x" + g.rows + " tStart=" + t0 + " tEnd=" + t1 + " paint=" + (t1 - t0) + "ms"
                        + " dialogo->paint=" + (t0 - documents.dialogClosedT) + "ms")
        }
    }
}
