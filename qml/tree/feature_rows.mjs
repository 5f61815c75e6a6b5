// The feature tree's rows: index conversion, a row's details and the expansion map.

// The tree's rows and the host's history share one index; anything else reads as 0.
export function historyIndex(value) {
    const n = Math.round(Number(value))
    return isFinite(n) ? Math.max(0, n) : 0
}

export function stepDetails(descriptions, rowIndex) {
    if (!descriptions)
        return []
    const entry = descriptions[historyIndex(rowIndex)]
    const text = entry === undefined || entry === null ? "" : String(entry).trim()
    return text.length > 0 ? [text] : []
}

// A new map, so the property holding it signals the change.
export function withRowExpanded(rows, rowIndex, expanded) {
    const copy = Object.assign({}, rows || {})
    if (expanded)
        copy[rowIndex] = true
    else
        delete copy[rowIndex]
    return copy
}

export function isRowExpanded(rows, rowIndex) {
    return rows !== null && rows !== undefined && rows[rowIndex] === true
}
