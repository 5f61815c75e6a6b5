// The matrix record (cols, rows, cellThicknessMm, widthMm, lengthMm, cells) and the matrix file that
// holds it, and how an opened file is told apart: matrix file, project document, or neither.
// Readers return { ok, ... } values; a rejected file names its reason and changes nothing.

import { documentMatrix, given, isObject, readDocumentStack } from "./document_stack.mjs"
import { parseJsonText } from "./json_text.mjs"
import { materialId } from "./materials.mjs"
import { hundredthMm } from "./numbers.mjs"

const MIN_COUNT = 2
const MAX_COUNT = 256

const DEFAULT_THICKNESS_MM = 1.0
const DEFAULT_WIDTH_MM = 40
const DEFAULT_LENGTH_MM = 100

function clamp(v, lo, hi) {
    return Math.max(lo, Math.min(hi, v))
}

// Numbers and numeric texts; anything else (true, [5], {}) is no number.
function numberOf(value) {
    if (typeof value === "number")
        return value
    if (typeof value === "string" && value.trim().length > 0)
        return Number(value)
    return NaN
}

// A count as written (whole, 2..256), or 0 when it is not given or not a number.
function countOf(value) {
    if (!given(value))
        return 0
    const n = Math.round(numberOf(value))
    return isFinite(n) ? clamp(n, MIN_COUNT, MAX_COUNT) : 0
}

// A length in mm; a missing, zero or non-numeric value reads as the default. Not clamped here: the
// editor clamps when it reads its fields.
function lengthOf(value, fallback) {
    const v = numberOf(value)
    return isFinite(v) && v !== 0 ? v : fallback
}

// A cell's material: its number read as this file reads numbers, then the one material-id rule.
function cellMaterial(value) {
    return materialId(numberOf(value))
}

// Cells kept only when there are exactly cols x rows of them; null lets the editor refill.
function cellsOf(cells, cols, rows) {
    if (!Array.isArray(cells) || cells.length !== cols * rows)
        return null
    return cells.map(cellMaterial)
}

// The record in its written member order. Width and length are kept to a hundredth of a millimetre,
// so a whole millimetre is written as before (40, not 40.0).
export function matrixRecord(cols, rows, cellThicknessMm, widthMm, lengthMm, cells) {
    return {
        cols: cols,
        rows: rows,
        cellThicknessMm: cellThicknessMm,
        widthMm: hundredthMm(widthMm),
        lengthMm: hundredthMm(lengthMm),
        cells: cells
    }
}

// The file's bytes: two-space indent, one member and one cell per line, no final line feed.
export function matrixFileText(record) {
    return JSON.stringify(record, null, 2)
}

// A matrix file's value read into editor values, or { ok: false, reason: "counts" }.
export function readMatrixValue(value) {
    const source = isObject(value) ? value : {}
    const cols = countOf(source.cols)
    const rows = countOf(source.rows)
    if (cols === 0 || rows === 0)
        return { ok: false, reason: "counts" }
    return {
        ok: true,
        matrix: {
            cols: cols,
            rows: rows,
            cellThicknessMm: lengthOf(source.cellThicknessMm, DEFAULT_THICKNESS_MM),
            widthMm: lengthOf(source.widthMm, DEFAULT_WIDTH_MM),
            lengthMm: lengthOf(source.lengthMm, DEFAULT_LENGTH_MM),
            cells: cellsOf(source.cells, cols, rows)
        }
    }
}

// A project document's stack object as editor values: the matrix the engine builds from it with the
// document's width and length, or null when the engine builds none (a layer stack, whatever matrix
// fields of other spellings or leftover cells it carries) or one wider than the editor holds.
export function readStackValue(stack) {
    const matrix = documentMatrix(stack)
    if (matrix === null || matrix.cols > MAX_COUNT || matrix.rows > MAX_COUNT)
        return null
    const fields = readDocumentStack(stack)
    return {
        cols: matrix.cols,
        rows: matrix.rows,
        cellThicknessMm: lengthOf(matrix.cellThicknessMm, DEFAULT_THICKNESS_MM),
        widthMm: lengthOf(fields.widthMm, DEFAULT_WIDTH_MM),
        lengthMm: lengthOf(fields.lengthMm, DEFAULT_LENGTH_MM),
        cells: matrix.cells.map(cellMaterial)
    }
}

// A project document's matrix side beyond what the editor holds (the engine refuses it too): the
// field and its count, or null. Only the engine's own fields count. A matrix file's counts are
// clamped instead.
export function wideMatrixField(stack, maxSide) {
    if (!isObject(stack))
        return null
    const fields = ["matrix_cols", "matrix_rows"]
    for (let i = 0; i < fields.length; ++i) {
        const count = Math.round(numberOf(stack[fields[i]]))
        if (isFinite(count) && count > maxSide)
            return { field: fields[i], count: count }
    }
    return null
}

// What an opened file's text holds:
//   { kind: "empty" } | { kind: "json", error, tooLarge } | { kind: "invalid" }  (nothing to load)
//   { kind: "document", stack, hasOps, opCount }                        (project document)
//   { kind: "matrix", matrix }                                          (matrix file)
export function classifyOpenedText(text) {
    if (text === undefined || text === null || String(text).length === 0)
        return { kind: "empty" }
    const parsed = parseJsonText(text)
    if (!parsed.ok)
        return { kind: "json", error: parsed.error, tooLarge: parsed.tooLarge }
    const value = parsed.value
    if (isObject(value) && isObject(value.stack)) {
        const opCount = Array.isArray(value.ops) ? value.ops.length : 0
        return { kind: "document", stack: value.stack, hasOps: opCount > 0, opCount: opCount }
    }
    const read = readMatrixValue(value)
    return read.ok ? { kind: "matrix", matrix: read.matrix } : { kind: "invalid" }
}
