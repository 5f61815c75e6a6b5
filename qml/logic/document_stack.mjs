// The one reader of a project document's "stack" object for the interface: each field under the
// engine's key, or under its camel-case spelling when the engine's key is missing, zero or empty.
// Values come back as written; the matrix file and the worksheet give them their own defaults.

const KEYS = {
    widthMm: ["width_mm", "widthMm"],
    lengthMm: ["length_mm", "lengthMm"],
    cols: ["matrix_cols", "matrixCols"],
    rows: ["matrix_rows", "matrixRows"],
    cellThicknessMm: ["cell_thickness_mm", "cellThicknessMm"],
    layerThicknessMm: ["layer_thickness_mm", "layerThicknessMm"],
    layerDefs: ["layer_defs", "layerDefs"],
    layers: ["layers"],
    cells: ["cells"]
}

// 0, false, null, "" and a missing member all mean "not given".
export function given(value) {
    return value !== undefined && value !== null && value !== false && value !== 0 && value !== ""
}

export function isObject(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value)
}

// {widthMm, lengthMm, cols, rows, cellThicknessMm, layerThicknessMm, layerDefs, layers, cells},
// or null when the stack is no object.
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
