// The one reader of a project document's "stack" object for the interface: each field under the
// engine's key, or under its camel-case spelling when the engine's key is missing, zero or empty.
// Values come back as written; the matrix file and the worksheet give them their own defaults.
// The matrix is read apart (documentMatrix), as the engine builds it.

const KEYS = {
    widthMm: ["width_mm", "widthMm"],
    lengthMm: ["length_mm", "lengthMm"],
    layerThicknessMm: ["layer_thickness_mm", "layerThicknessMm"],
    layerDefs: ["layer_defs", "layerDefs"],
    layers: ["layers"]
}

// 0, false, null, "" and a missing member all mean "not given".
export function given(value) {
    return value !== undefined && value !== null && value !== false && value !== 0 && value !== ""
}

export function isObject(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value)
}

// {widthMm, lengthMm, layerThicknessMm, layerDefs, layers}, or null when the stack is no object.
export function readDocumentStack(stack) {
    if (!isObject(stack))
        return null
    const fields = {}
    for (const name in KEYS) {
        const keys = KEYS[name]
        fields[name] = keys.length > 1 && !given(stack[keys[0]]) ? stack[keys[1]] : stack[keys[0]]
    }
    return fields
}

// A count as the engine reads it: a whole number in the range of an int, else 0.
function wholeCount(value) {
    return typeof value === "number" && Number.isInteger(value) && Math.abs(value) <= 2147483647 ? value : 0
}

// The matrix the engine builds a document's stack from, read from its own fields only: both counts
// at least 2 and exactly cols x rows cells; the thickness as a number, 0 when not one. Null when the
// engine builds no matrix from them (it builds the stack's layers then), whatever else the stack holds.
export function documentMatrix(stack) {
    if (!isObject(stack))
        return null
    const cols = wholeCount(stack.matrix_cols)
    const rows = wholeCount(stack.matrix_rows)
    const cells = stack.cells
    if (cols < 2 || rows < 2 || !Array.isArray(cells) || cells.length !== cols * rows)
        return null
    const thickness = stack.cell_thickness_mm
    return {
        cols: cols,
        rows: rows,
        cellThicknessMm: typeof thickness === "number" && isFinite(thickness) ? thickness : 0,
        cells: cells
    }
}
