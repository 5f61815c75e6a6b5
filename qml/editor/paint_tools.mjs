// The painting tools on plain cell lists (row-major, index = row * cols + col). Every tool but the
// brush returns a new list, or null when it would change nothing, so the caller records history and
// marks the matrix changed only for real edits. Selections are [x0, y0, x1, y1], corners inclusive.

import { BACKGROUND } from "./matrix_model.mjs"

export function brushOffset(size) {
    return -Math.floor((size - 1) / 2)
}

// A selection the tools may use: four whole numbers, ordered, and inside the grid.
export function validSelection(sel, cols, rows) {
    if (!Array.isArray(sel) || sel.length !== 4)
        return false
    for (let i = 0; i < 4; ++i) {
        if (!Number.isInteger(sel[i]))
            return false
    }
    return sel[0] >= 0 && sel[1] >= 0 && sel[0] <= sel[2] && sel[1] <= sel[3] && sel[2] < cols && sel[3] < rows
}

// Stamps the brush square along the Bresenham line into `cells` itself. Returns the touched cell box
// { x0, y0, x1, y1, changed } (changed: how many cells took a new id), or null for a negative target.
export function brushLine(cells, cols, rows, fromIdx, toIdx, size, material) {
    if (toIdx < 0)
        return null
    const start = fromIdx < 0 ? toIdx : fromIdx
    let x = start % cols
    let y = Math.floor(start / cols)
    const x1 = toIdx % cols
    const y1 = Math.floor(toIdx / cols)
    const off = brushOffset(size)
    const dx = Math.abs(x1 - x)
    const dy = Math.abs(y1 - y)
    const sx = x < x1 ? 1 : -1
    const sy = y < y1 ? 1 : -1
    let err = dx - dy
    const box = { x0: cols, y0: rows, x1: -1, y1: -1, changed: 0 }
    for (;;) {
        const ax = Math.max(0, x + off)
        const bx = Math.min(cols - 1, x + off + size - 1)
        const ay = Math.max(0, y + off)
        const by = Math.min(rows - 1, y + off + size - 1)
        for (let cy = ay; cy <= by; ++cy) {
            for (let cx = ax; cx <= bx; ++cx) {
                const i = cy * cols + cx
                if (cells[i] !== material) {
                    cells[i] = material
                    ++box.changed
                }
            }
        }
        if (ax <= bx && ay <= by) {
            box.x0 = Math.min(box.x0, ax)
            box.y0 = Math.min(box.y0, ay)
            box.x1 = Math.max(box.x1, bx)
            box.y1 = Math.max(box.y1, by)
        }
        if (x === x1 && y === y1)
            break
        const e2 = 2 * err
        if (e2 > -dy) {
            err -= dy
            x += sx
        }
        if (e2 < dx) {
            err += dx
            y += sy
        }
    }
    return box
}

// Paints the box [ax..bx] x [ay..by] (already inside the grid) into a copy; null when nothing changes.
function paintBox(cells, cols, ax, ay, bx, by, material) {
    let out = null
    for (let y = ay; y <= by; ++y) {
        for (let x = ax; x <= bx; ++x) {
            const i = y * cols + x
            if (cells[i] !== material) {
                if (out === null)
                    out = cells.slice()
                out[i] = material
            }
        }
    }
    return out
}

export function paintRect(cells, cols, rows, c0, c1, material) {
    const xa = c0 % cols, ya = Math.floor(c0 / cols)
    const xb = c1 % cols, yb = Math.floor(c1 / cols)
    return paintBox(cells, cols, Math.min(xa, xb), Math.min(ya, yb),
                    Math.min(cols - 1, Math.max(xa, xb)), Math.min(rows - 1, Math.max(ya, yb)), material)
}

// aspect: a cell's physical width over its height; distances are in rows between cell centres.
export function paintCircle(cells, cols, rows, c0, c1, aspect, material) {
    const cx = c0 % cols, cy = Math.floor(c0 / cols)
    const dxr = (c1 % cols - cx) * aspect
    const dyr = Math.floor(c1 / cols) - cy
    const r2 = dxr * dxr + dyr * dyr
    let out = null
    for (let y = 0; y < rows; ++y) {
        const ry = (y - cy) * (y - cy)
        if (ry > r2)
            continue
        for (let x = 0; x < cols; ++x) {
            const rx = (x - cx) * aspect
            const i = y * cols + x
            if (rx * rx + ry <= r2 && cells[i] !== material) {
                if (out === null)
                    out = cells.slice()
                out[i] = material
            }
        }
    }
    return out
}

export function selectArea(cols, c0, c1) {
    const xa = c0 % cols, ya = Math.floor(c0 / cols)
    const xb = c1 % cols, yb = Math.floor(c1 / cols)
    return [Math.min(xa, xb), Math.min(ya, yb), Math.max(xa, xb), Math.max(ya, yb)]
}

// Where a grabbed selection lands: { x, y, clamped } for the move (kept inside the grid) and
// { rawX, rawY } for the copy, which refuses to land outside.
export function dropTarget(sel, cols, rows, fromCell, toCell) {
    const w = sel[2] - sel[0] + 1
    const h = sel[3] - sel[1] + 1
    const rawX = sel[0] + (toCell % cols) - (fromCell % cols)
    const rawY = sel[1] + Math.floor(toCell / cols) - Math.floor(fromCell / cols)
    const x = Math.max(0, Math.min(cols - w, rawX))
    const y = Math.max(0, Math.min(rows - h, rawY))
    return { x: x, y: y, rawX: rawX, rawY: rawY, w: w, h: h, clamped: x !== rawX || y !== rawY }
}

function readBlock(cells, cols, x0, y0, w, h) {
    const block = new Array(w * h)
    for (let y = 0; y < h; ++y) {
        for (let x = 0; x < w; ++x)
            block[y * w + x] = cells[(y0 + y) * cols + x0 + x]
    }
    return block
}

function writeBlock(out, cols, x0, y0, w, h, block) {
    for (let y = 0; y < h; ++y) {
        for (let x = 0; x < w; ++x)
            out[(y0 + y) * cols + x0 + x] = block[y * w + x]
    }
}

function changedOrNull(before, after) {
    for (let i = 0; i < after.length; ++i) {
        if (before[i] !== after[i])
            return after
    }
    return null
}

// { cells, selection } with the content moved (vacated cells background), or null for no selection
// or a move that lands where it started.
export function moveSelected(cells, cols, rows, sel, fromCell, toCell) {
    if (!validSelection(sel, cols, rows))
        return null
    const t = dropTarget(sel, cols, rows, fromCell, toCell)
    if (t.x === sel[0] && t.y === sel[1])
        return null
    const block = readBlock(cells, cols, sel[0], sel[1], t.w, t.h)
    const out = cells.slice()
    for (let y = sel[1]; y <= sel[3]; ++y) {
        for (let x = sel[0]; x <= sel[2]; ++x)
            out[y * cols + x] = BACKGROUND
    }
    writeBlock(out, cols, t.x, t.y, t.w, t.h, block)
    return { cells: out, selection: [t.x, t.y, t.x + t.w - 1, t.y + t.h - 1] }
}

// { cells, selection } with a copy at the target, or null when there is no selection, the copy would
// leave the grid, or it lands on itself.
export function copySelected(cells, cols, rows, sel, fromCell, toCell) {
    if (!validSelection(sel, cols, rows))
        return null
    const t = dropTarget(sel, cols, rows, fromCell, toCell)
    if (t.clamped || (t.x === sel[0] && t.y === sel[1]))
        return null
    const block = readBlock(cells, cols, sel[0], sel[1], t.w, t.h)
    const out = cells.slice()
    writeBlock(out, cols, t.x, t.y, t.w, t.h, block)
    return { cells: out, selection: [t.x, t.y, t.x + t.w - 1, t.y + t.h - 1] }
}

// dir 0 reverses each row of the selection (left-right), 1 each column (top-bottom).
export function mirrorArea(cells, cols, rows, sel, dir) {
    if (!validSelection(sel, cols, rows))
        return null
    const out = cells.slice()
    for (let y = sel[1]; y <= sel[3]; ++y) {
        for (let x = sel[0]; x <= sel[2]; ++x) {
            const sx = dir === 0 ? sel[0] + sel[2] - x : x
            const sy = dir === 0 ? y : sel[1] + sel[3] - y
            out[y * cols + x] = cells[sy * cols + sx]
        }
    }
    return changedOrNull(cells, out)
}

// A quarter turn clockwise (as drawn) of the largest square centred in the selection.
export function rotateArea(cells, cols, rows, sel) {
    if (!validSelection(sel, cols, rows))
        return null
    const w = sel[2] - sel[0] + 1
    const h = sel[3] - sel[1] + 1
    const side = Math.min(w, h)
    const qx = sel[0] + Math.floor((w - side) / 2)
    const qy = sel[1] + Math.floor((h - side) / 2)
    const block = readBlock(cells, cols, qx, qy, side, side)
    const out = cells.slice()
    for (let i = 0; i < side; ++i) {
        for (let j = 0; j < side; ++j)
            out[(qy + i) * cols + qx + j] = block[(side - 1 - j) * side + i]
    }
    return changedOrNull(cells, out)
}

// Whole rows y..y+size-1 (clipped at the bottom).
export function paintRows(cells, cols, rows, y, size, material) {
    if (y < 0 || y >= rows)
        return null
    return paintBox(cells, cols, 0, y, cols - 1, Math.min(rows - 1, y + size - 1), material)
}

// Whole columns x..x+size-1 (clipped at the right).
export function paintCols(cells, cols, rows, x, size, material) {
    if (x < 0 || x >= cols)
        return null
    return paintBox(cells, cols, x, 0, Math.min(cols - 1, x + size - 1), rows - 1, material)
}

export function paintPatternRows(cells, cols, rows, cy, ids) {
    if (!ids || ids.length === 0 || cy < 0 || cy >= rows)
        return null
    const out = cells.slice()
    for (let y = cy; y < rows; ++y) {
        const id = ids[(y - cy) % ids.length]
        for (let x = 0; x < cols; ++x)
            out[y * cols + x] = id
    }
    return changedOrNull(cells, out)
}

export function paintPatternCols(cells, cols, rows, cx, ids) {
    if (!ids || ids.length === 0 || cx < 0 || cx >= cols)
        return null
    const out = cells.slice()
    for (let x = cx; x < cols; ++x) {
        const id = ids[(x - cx) % ids.length]
        for (let y = 0; y < rows; ++y)
            out[y * cols + x] = id
    }
    return changedOrNull(cells, out)
}

// Four-connected flood fill with an explicit stack; null when the start cell already holds material.
export function fill(cells, cols, rows, start, material) {
    if (start < 0 || start >= cols * rows)
        return null
    const target = cells[start]
    if (target === material)
        return null
    const out = cells.slice()
    const stack = [start]
    while (stack.length > 0) {
        const i = stack.pop()
        if (out[i] !== target)
            continue
        out[i] = material
        const x = i % cols
        if (x > 0)
            stack.push(i - 1)
        if (x < cols - 1)
            stack.push(i + 1)
        if (i >= cols)
            stack.push(i - cols)
        if (i < (rows - 1) * cols)
            stack.push(i + cols)
    }
    return out
}
