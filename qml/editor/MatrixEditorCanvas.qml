import QtQuick
import "matrix_geometry.mjs" as Geometry
import "paint_tools.mjs" as Tools

// The editor canvas: the cells, a cached layer of grid lines, an overlay with the drag preview, the
// selection and its handles and the move or copy target, and the mouse gestures of the ten tools.
MatrixCellsCanvas {
    id: canvas

    telemetryName: "matrix"

    function cellAt(x, y) { return Geometry.cellAt(currentGeometry(), x, y) }
    function cellAtClamped(x, y) { return Geometry.cellAtClamped(currentGeometry(), x, y) }

    function selectionInGrid() {
        const sel = editor.stackMatrixMoveArea
        return Tools.validSelection(sel, editor.stackMatrixCols(), editor.stackMatrixRows()) ? sel : null
    }

    // Grid lines change only with the geometry, so they are drawn once into their own layer.
    Canvas {
        id: gridLayer
        anchors.fill: parent
        renderTarget: Canvas.Image
        renderStrategy: Canvas.Immediate

        function refresh() {
            if (visible)
                requestPaint()
            else
                dirty = true
        }
        property bool dirty: true
        onVisibleChanged: if (visible && dirty) requestPaint()
        onWidthChanged: refresh()
        onHeightChanged: refresh()

        Connections {
            target: canvas.editor
            function onStackMatrixColsInputChanged() { gridLayer.refresh() }
            function onStackMatrixRowsInputChanged() { gridLayer.refresh() }
            function onStackMatrixCellThicknessInputChanged() { gridLayer.refresh() }
            function onStackWidthInputChanged() { gridLayer.refresh() }
        }

        onPaint: {
            const ctx = getContext("2d")
            if (!ctx)
                return
            dirty = false
            ctx.reset()
            ctx.clearRect(0, 0, width, height)
            const g = canvas.currentGeometry()
            if (!g)
                return
            ctx.strokeStyle = "rgba(255,255,255,0.08)"
            ctx.lineWidth = 1
            ctx.beginPath()
            for (let i = 1; i < g.cols; ++i) {
                const x = g.ox + i * g.cellW
                ctx.moveTo(x, g.oy)
                ctx.lineTo(x, g.oy + g.gridH)
            }
            for (let j = 1; j < g.rows; ++j) {
                const y = g.oy + j * g.cellH
                ctx.moveTo(g.ox, y)
                ctx.lineTo(g.ox + g.gridW, y)
            }
            ctx.stroke()
        }
    }

    Canvas {
        id: overlay
        objectName: "matrixEditorOverlay"
        anchors.fill: parent
        renderTarget: Canvas.Image
        renderStrategy: Canvas.Immediate

        function refresh() { if (visible) requestPaint() }
        onVisibleChanged: refresh()
        onWidthChanged: refresh()
        onHeightChanged: refresh()

        Connections {
            target: canvas.editor
            function onStackMatrixDragStartChanged() { overlay.refresh() }
            function onStackMatrixDragCurrentChanged() { overlay.refresh() }
            function onStackMatrixMoveDragStartChanged() { overlay.refresh() }
            function onStackMatrixMoveAreaChanged() { overlay.refresh() }
            function onStackMatrixToolChanged() { overlay.refresh() }
            function onStackMatrixActiveMaterialChanged() { overlay.refresh() }
            function onStackMatrixColsInputChanged() { overlay.refresh() }
            function onStackMatrixRowsInputChanged() { overlay.refresh() }
            function onStackMatrixCellThicknessInputChanged() { overlay.refresh() }
            function onStackWidthInputChanged() { overlay.refresh() }
        }

        function outline(ctx, b, color, alpha) {
            ctx.globalAlpha = alpha
            ctx.strokeStyle = color
            ctx.lineWidth = 2
            ctx.strokeRect(b.left + 1, b.top + 1, b.right - b.left - 2, b.bottom - b.top - 2)
            ctx.globalAlpha = 1
        }

        onPaint: {
            const ctx = getContext("2d")
            if (!ctx)
                return
            ctx.reset()
            ctx.clearRect(0, 0, width, height)
            const g = canvas.currentGeometry()
            if (!g)
                return
            const a = canvas.editor
            const tool = a.stackMatrixTool
            const start = a.stackMatrixDragStart
            const current = a.stackMatrixDragCurrent
            const dragging = start >= 0 && current >= 0 && start < g.cols * g.rows && current < g.cols * g.rows
            const sx = start % g.cols, sy = Math.floor(start / g.cols)
            const cx = current % g.cols, cy = Math.floor(current / g.cols)
            if (dragging && (tool === "rect" || tool === "circle")) {
                ctx.globalAlpha = 0.45
                ctx.fillStyle = a.stackMatrixCellColor(a.stackMatrixActiveMaterial)
                if (tool === "rect") {
                    const b = Geometry.cellBox(g, Math.min(sx, cx), Math.min(sy, cy), Math.max(sx, cx), Math.max(sy, cy))
                    ctx.fillRect(b.left, b.top, b.right - b.left, b.bottom - b.top)
                } else {
                    const x0 = g.ox + (sx + 0.5) * g.cellW, y0 = g.oy + (sy + 0.5) * g.cellH
                    const x1 = g.ox + (cx + 0.5) * g.cellW, y1 = g.oy + (cy + 0.5) * g.cellH
                    ctx.beginPath()
                    ctx.arc(x0, y0, Math.sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)), 0, 2 * Math.PI)
                    ctx.fill()
                }
                ctx.globalAlpha = 1
            }
            const sel = canvas.selectionInGrid()
            const selecting = tool === "move" || tool === "mirror" || tool === "rotate" || tool === "copy"
            if (selecting && sel !== null) {
                outline(ctx, Geometry.cellBox(g, sel[0], sel[1], sel[2], sel[3]), "#e8c15a", 1)
                ctx.fillStyle = "#e8c15a"
                const list = Geometry.handles(g, sel, tool)
                for (let i = 0; i < list.length; ++i)
                    ctx.fillRect(list[i].x, list[i].y, Geometry.HANDLE_SIZE, Geometry.HANDLE_SIZE)
            }
            const grab = a.stackMatrixMoveDragStart
            if ((tool === "move" || tool === "copy") && sel !== null && grab >= 0 && current >= 0) {
                const t = Tools.dropTarget(sel, g.cols, g.rows, grab, current)
                outline(ctx, Geometry.cellBox(g, t.x, t.y, t.x + t.w - 1, t.y + t.h - 1),
                        t.clamped ? "#e05f5f" : "#8f6f1f", 1)
            }
            if (dragging && (selecting || tool === "rect" || tool === "circle"))
                outline(ctx, Geometry.cellBox(g, Math.min(sx, cx), Math.min(sy, cy), Math.max(sx, cx), Math.max(sy, cy)),
                        "#e8c15a", 0.8)
        }
    }

    MouseArea {
        id: mouse
        objectName: "matrixEditorMouse"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        preventStealing: true

        function cellAt(x, y) { return canvas.cellAt(x, y) }
        function cellAtClamped(x, y) { return canvas.cellAtClamped(x, y) }

        function handlePress(px, py) {
            const a = canvas.editor
            const tool = a.stackMatrixTool
            const g = canvas.currentGeometry()
            const sel = canvas.selectionInGrid()
            if (g && sel !== null && (tool === "copy" || tool === "mirror" || tool === "rotate")) {
                const hd = Geometry.handleAt(g, sel, tool, px, py)
                if (hd !== null) {
                    const at = Geometry.cellAtClamped(g, px, py)
                    if (tool === "copy") {
                        a.beginEdit(false)
                        a.stackMatrixMoveDragStart = at
                        a.stackMatrixDragCurrent = at
                    } else {
                        a.beginEdit(false)
                        if (tool === "mirror")
                            a.stackMatrixMirrorArea(hd.dir)
                        else
                            a.stackMatrixRotateArea()
                        a.endEdit()
                    }
                    return
                }
            }
            const c = Geometry.cellAt(g, px, py)
            if (c < 0) {
                // A stroke begun in the margin paints from the first cell it reaches.
                if (tool === "brush")
                    a.beginEdit(true)
                return
            }
            const cx = c % g.cols, cy = Math.floor(c / g.cols)
            if (tool === "brush") {
                a.beginEdit(true)
                a.stackMatrixBrushLine(-1, c)
                a.stackMatrixBrushLast = c
                return
            }
            a.beginEdit(false)
            if (tool === "fill") {
                a.stackMatrixFill(c)
            } else if (tool === "row" || tool === "col") {
                // A pattern the grammar refuses paints nothing; the screen shows why.
                if (a.stackMatrixPatternError() !== null)
                    return
                const ids = a.stackMatrixPatternMaterialIds()
                if (tool === "row") {
                    if (ids.length > 0) a.stackMatrixPaintPatternRow(cx, cy, ids)
                    else a.stackMatrixPaintRow(cy)
                } else {
                    if (ids.length > 0) a.stackMatrixPaintPatternCol(cx, cy, ids)
                    else a.stackMatrixPaintCol(cx)
                }
            } else if (tool === "move" && sel !== null && cx >= sel[0] && cx <= sel[2] && cy >= sel[1] && cy <= sel[3]) {
                a.stackMatrixMoveDragStart = c
                a.stackMatrixDragCurrent = c
            } else {
                a.stackMatrixDragStart = c
                a.stackMatrixDragCurrent = c
            }
        }

        function handleMove(px, py) {
            const a = canvas.editor
            const c = canvas.cellAtClamped(px, py)
            if (c < 0)
                return
            const tool = a.stackMatrixTool
            if (tool === "brush") {
                if (c !== a.stackMatrixBrushLast) {
                    a.stackMatrixBrushLine(a.stackMatrixBrushLast, c)
                    a.stackMatrixBrushLast = c
                }
            } else if (tool !== "fill" && tool !== "row" && tool !== "col") {
                if (a.stackMatrixDragStart >= 0 || a.stackMatrixMoveDragStart >= 0)
                    a.stackMatrixDragCurrent = c
            }
        }

        function handleRelease() {
            const a = canvas.editor
            const tool = a.stackMatrixTool
            const grab = a.stackMatrixMoveDragStart
            const start = a.stackMatrixDragStart
            const current = a.stackMatrixDragCurrent
            if ((tool === "move" || tool === "copy") && grab >= 0 && current >= 0) {
                if (tool === "move")
                    a.stackMatrixMoveSelected(grab, current)
                else
                    a.stackMatrixCopySelected(grab, current)
            } else if (start >= 0 && current >= 0) {
                if (tool === "move" || tool === "copy" || tool === "mirror" || tool === "rotate")
                    a.stackMatrixSelectMoveArea(start, current)
                else if (tool === "rect")
                    a.stackMatrixPaintRect(start, current)
                else if (tool === "circle")
                    a.stackMatrixPaintCircle(start, current)
            }
            resetDrag()
        }

        function resetDrag() {
            const a = canvas.editor
            a.endEdit()
            a.stackMatrixMoveDragStart = -1
            a.stackMatrixDragStart = -1
            a.stackMatrixDragCurrent = -1
            a.stackMatrixBrushLast = -1
            overlay.refresh()
        }

        onPressed: function (event) { handlePress(event.x, event.y) }
        onPositionChanged: function (event) { if (pressed) handleMove(event.x, event.y) }
        onReleased: function (event) { handleRelease() }
        onCanceled: resetDrag()
    }
}
