// The editor's material matrix as plain data: row-major ids, index = row * cols + col, row 0 at the
// top. Sizing, refilling, enlarging, shrinking and the undo history; every function returns new
// values and changes none of its arguments.

import { MATERIALS } from "../logic/materials.mjs"

export const MIN_SIDE = 2
export const MAX_SIDE = 256
export const BACKGROUND = 2
export const HISTORY_LIMIT = 60
const EMPTY_COLOR = "#333333"

export function paletteEntries() {
    return MATERIALS.map(function (m) { return { key: m.letter, i18n: m.nameKey, swatch: m.color, materialId: m.id } })
}

export function cellColor(materialId) {
    const id = Number(materialId)
    const palette = paletteEntries()
    for (let i = 0; i < palette.length; ++i) {
        if (palette[i].materialId === id)
            return palette[i].swatch
    }
    return EMPTY_COLOR
}

// One colour per id 0..255, built once per paint so cells need no palette look-up.
export function colorTable() {
    const table = new Array(256)
    for (let i = 0; i < 256; ++i)
        table[i] = EMPTY_COLOR
    const palette = paletteEntries()
    for (let i = 0; i < palette.length; ++i)
        table[palette[i].materialId] = palette[i].swatch
    return table
}

// A column or row count from a stored record: 2..256, a missing, zero or unusable value giving 2.
export function clampSide(v) {
    const n = Math.round(Number(v))
    return isFinite(n) && n !== 0 ? Math.max(MIN_SIDE, Math.min(MAX_SIDE, n)) : MIN_SIDE
}

export function filledCells(count, materialId) {
    const id = materialId === undefined ? BACKGROUND : materialId
    const cells = new Array(count)
    for (let i = 0; i < count; ++i)
        cells[i] = id
    return cells
}

// The same list when it already has cols x rows entries, else a new background list.
export function refill(cells, cols, rows) {
    const expected = cols * rows
    if (Array.isArray(cells) && cells.length === expected)
        return cells
    return filledCells(expected)
}

// Top-left anchored: kept cells stay in place, added ones are background.
export function resize(oldCells, oldCols, oldRows, newCols, newRows) {
    const src = Array.isArray(oldCells) ? oldCells : []
    const out = new Array(newCols * newRows)
    for (let y = 0; y < newRows; ++y) {
        for (let x = 0; x < newCols; ++x) {
            const i = y * oldCols + x
            out[y * newCols + x] = (x < oldCols && y < oldRows && i < src.length) ? src[i] : BACKGROUND
        }
    }
    return out
}

// { cols, rows, cells } twice the size, or null past 256 a side.
export function enlarge2x(cells, cols, rows) {
    const nc = cols * 2
    const nr = rows * 2
    if (nc > MAX_SIDE || nr > MAX_SIDE)
        return null
    const out = new Array(nc * nr)
    for (let y = 0; y < rows; ++y) {
        for (let x = 0; x < cols; ++x) {
            const id = cells[y * cols + x]
            const top = (2 * y) * nc + 2 * x
            out[top] = id
            out[top + 1] = id
            out[top + nc] = id
            out[top + nc + 1] = id
        }
    }
    return { cols: nc, rows: nr, cells: out }
}

export function cellLuminance(materialId) {
    let id = Math.round(Number(materialId))
    id = isFinite(id) ? Math.max(0, id) : 0
    if (id === 0)
        return -1
    const hex = cellColor(id)
    const r = parseInt(hex.substr(1, 2), 16)
    const g = parseInt(hex.substr(3, 2), 16)
    const b = parseInt(hex.substr(5, 2), 16)
    return (0.299 * r + 0.587 * g + 0.114 * b) / 255
}

// The most frequent id of a block; a tie goes to the darkest, the first found on equal darkness.
export function dominantCell(q) {
    const counts = {}
    let best = 0
    for (let i = 0; i < q.length; ++i) {
        counts[q[i]] = (counts[q[i]] || 0) + 1
        best = Math.max(best, counts[q[i]])
    }
    let winner = null
    let winnerLum = 0
    for (let i = 0; i < q.length; ++i) {
        if (counts[q[i]] !== best)
            continue
        const lum = cellLuminance(q[i])
        if (winner === null || lum < winnerLum) {
            winner = q[i]
            winnerLum = lum
        }
    }
    return winner
}

// { cols, rows, cells } half the size, each cell the dominant id of its 2 x 2 block; null below 2.
export function shrink2x(cells, cols, rows) {
    const nc = Math.floor(cols / 2)
    const nr = Math.floor(rows / 2)
    if (nc < MIN_SIDE || nr < MIN_SIDE)
        return null
    const out = new Array(nc * nr)
    for (let y = 0; y < nr; ++y) {
        for (let x = 0; x < nc; ++x) {
            const top = (2 * y) * cols + 2 * x
            out[y * nc + x] = dominantCell([cells[top], cells[top + 1], cells[top + cols], cells[top + cols + 1]])
        }
    }
    return { cols: nc, rows: nr, cells: out }
}

export function snapshot(cols, rows, cells) {
    return { cols: cols, rows: rows, cells: cells.slice() }
}

export function sameState(snap, cols, rows, cells) {
    if (!snap || snap.cols !== cols || snap.rows !== rows || snap.cells.length !== cells.length)
        return false
    const a = snap.cells
    for (let i = 0; i < a.length; ++i) {
        if (a[i] !== cells[i])
            return false
    }
    return true
}

// New lists with the snapshot pushed: the redo list emptied and the newest 60 kept.
export function pushUndo(undoList, snap) {
    const undo = undoList.concat([snap])
    return { undo: undo.length > HISTORY_LIMIT ? undo.slice(undo.length - HISTORY_LIMIT) : undo, redo: [] }
}

// Takes the newest entry of `from` and files the current state on `to`: { from, to, restored },
// or null when `from` is empty. Undo passes (undo, redo), redo passes (redo, undo).
export function stepHistory(from, to, current) {
    if (from.length === 0)
        return null
    return { from: from.slice(0, from.length - 1), to: to.concat([current]), restored: from[from.length - 1] }
}

// The fewest decimals (at least minDecimals) that read back as the same value after the display
// factor, so a thickness written into a field is the thickness read from it.
export function roundTripText(value, minDecimals, factor) {
    const v = Number(value)
    const f = factor === undefined ? 1 : factor
    const shown = v / f
    for (let d = minDecimals; d <= 15; ++d) {
        const text = shown.toFixed(d)
        if (Math.abs(Number(text) * f - v) <= 1e-9 * Math.max(1, Math.abs(v)))
            return text
    }
    return String(shown)
}
