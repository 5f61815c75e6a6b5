// Where the matrix lies on a canvas: the stack's width across and rows x cell thickness down, in one
// scale, centred. Also the cell under a point, the selection's handles and the cell runs a
// paint fills. Plain numbers in and out; the drawing context is passed in.

export const HANDLE_SIZE = 8
const HANDLE_SLACK = 2

export function geometry(w, h, widthMm, heightMm, cols, rows) {
    if (!(w > 0) || !(h > 0) || !(cols > 0) || !(rows > 0) || !(widthMm > 0) || !(heightMm > 0))
        return null
    const scale = Math.min(w / widthMm, h / heightMm)
    const cellW = (widthMm / cols) * scale
    const cellH = (heightMm / rows) * scale
    const gridW = cellW * cols
    const gridH = cellH * rows
    return { w: w, h: h, cols: cols, rows: rows, scale: scale, cellW: cellW, cellH: cellH,
             gridW: gridW, gridH: gridH, ox: (w - gridW) / 2, oy: (h - gridH) / 2 }
}

export function cellAt(g, x, y) {
    if (!g)
        return -1
    const col = Math.floor((x - g.ox) / g.cellW)
    const row = Math.floor((y - g.oy) / g.cellH)
    if (col < 0 || col >= g.cols || row < 0 || row >= g.rows)
        return -1
    return row * g.cols + col
}

export function cellAtClamped(g, x, y) {
    if (!g)
        return -1
    const col = Math.max(0, Math.min(g.cols - 1, Math.floor((x - g.ox) / g.cellW)))
    const row = Math.max(0, Math.min(g.rows - 1, Math.floor((y - g.oy) / g.cellH)))
    return row * g.cols + col
}

// The pixel box around cells x0..x1, y0..y1.
export function cellBox(g, x0, y0, x1, y1) {
    return { left: g.ox + x0 * g.cellW, top: g.oy + y0 * g.cellH,
             right: g.ox + (x1 + 1) * g.cellW, bottom: g.oy + (y1 + 1) * g.cellH }
}

// The four handles as drawn: side middles for "mirror" (dir 1 top and bottom, dir 0 left and right),
// corners for "copy", "rotate" and "move".
export function handles(g, sel, tool) {
    const b = cellBox(g, sel[0], sel[1], sel[2], sel[3])
    const s = HANDLE_SIZE
    const mx = (b.left + b.right) / 2
    const my = (b.top + b.bottom) / 2
    if (tool === "mirror") {
        return [{ x: mx - s / 2, y: b.top, dir: 1 }, { x: mx - s / 2, y: b.bottom - s, dir: 1 },
                { x: b.left, y: my - s / 2, dir: 0 }, { x: b.right - s, y: my - s / 2, dir: 0 }]
    }
    return [{ x: b.left, y: b.top }, { x: b.right - s, y: b.top },
            { x: b.left, y: b.bottom - s }, { x: b.right - s, y: b.bottom - s }]
}

// The handle a press acts on, or null. Handles are cells: for "mirror" any cell of the matrix rows
// through the selection's top and bottom edges (dir 1, tested first), else of the columns through its
// left and right edges (dir 0); for the other tools the selection's four corner cells. Where a cell is
// smaller than a drawn square, the square (with a little slack) is a target as well.
export function handleAt(g, sel, tool, px, py) {
    if (!g)
        return null
    const c = cellAt(g, px, py)
    if (c >= 0) {
        const cx = c % g.cols
        const cy = Math.floor(c / g.cols)
        const onEdgeCol = cx === sel[0] || cx === sel[2]
        const onEdgeRow = cy === sel[1] || cy === sel[3]
        if (tool === "mirror") {
            if (onEdgeRow)
                return { dir: 1 }
            if (onEdgeCol)
                return { dir: 0 }
        } else if (onEdgeCol && onEdgeRow) {
            return { corner: true }
        }
    }
    const list = handles(g, sel, tool)
    for (let i = 0; i < list.length; ++i) {
        const hd = list[i]
        if (px >= hd.x - HANDLE_SLACK && px < hd.x + HANDLE_SIZE + HANDLE_SLACK
                && py >= hd.y - HANDLE_SLACK && py < hd.y + HANDLE_SIZE + HANDLE_SLACK)
            return hd
    }
    return null
}

// Fills the cells of columns x0..x1 and rows y0..y1, one rectangle per run of one colour in a row;
// sizes go up to whole pixels so runs and rows meet without gaps. Returns the rectangles filled.
export function paintCells(ctx, g, cells, table, x0, y0, x1, y1) {
    const cols = g.cols
    const h = Math.ceil(g.cellH)
    let count = 0
    for (let y = y0; y <= y1; ++y) {
        const top = g.oy + y * g.cellH
        const base = y * cols
        let x = x0
        while (x <= x1) {
            const color = table[cells[base + x] & 255]
            let end = x + 1
            while (end <= x1 && table[cells[base + end] & 255] === color)
                ++end
            ctx.fillStyle = color
            ctx.fillRect(g.ox + x * g.cellW, top, Math.ceil((end - x) * g.cellW), h)
            ++count
            x = end
        }
    }
    return count
}
