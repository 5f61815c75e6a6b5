// What the worksheet report shows, gathered from plain inputs: the stack's source (matrix or layers),
// the history lists, the current dimensions and volume, and the texts. Every number shown is already
// formatted for the locale; the report writer only places texts.

import { documentMatrix, readDocumentStack } from "../logic/document_stack.mjs"
import { parseJsonText } from "../logic/json_text.mjs"
import * as Numbers from "../logic/numbers.mjs"
import { materialColor, materialDensity, materialNameKey } from "./worksheet_materials.mjs"
import { pageSizeForLocale } from "./worksheet_pdf.mjs"

const MM3_PER_CM3 = 1000
const MM3_PER_IN3 = 16387.064
const LB_PER_G = 0.00220462
const MAX_SUMMARY_CHARS = 20

function finiteOr(value, fallback) {
    const n = Number(value)
    return isFinite(n) ? n : fallback
}

// The value rounded to `digits` decimals, then written in the locale's form (its decimal separator
// and grouping); the plain fixed form when there is no locale or it cannot format.
export function fmtNumber(value, digits, locale) {
    const d = digits === undefined || digits === null ? 2 : digits
    const rounded = Number(Numbers.fixed(finiteOr(value, 0), d)) + 0
    if (locale) {
        try {
            const text = rounded.toLocaleString(locale, "f", d)
            if (typeof text === "string" && text.length > 0)
                return text
        } catch (e) {
            // the plain form below
        }
    }
    return Numbers.fixed(rounded, d)
}

export function formatWeight(grams, imperial, locale) {
    const g = finiteOr(grams, 0)
    if (imperial) {
        const pounds = g * LB_PER_G
        return fmtNumber(pounds, pounds < 0.1 ? 3 : 2, locale) + " lb"
    }
    if (g >= 1000)
        return fmtNumber(g / 1000, 2, locale) + " kg"
    return fmtNumber(g, 1, locale) + " g"
}

function formatVolume(mm3, imperial, locale) {
    const v = finiteOr(mm3, 0)
    return imperial ? fmtNumber(v / MM3_PER_IN3, 2, locale) + " in\u00B3"
                    : fmtNumber(v / MM3_PER_CM3, 1, locale) + " cm\u00B3"
}

function parseJson(text) {
    if (typeof text !== "string" || text.length === 0)
        return null
    const parsed = parseJsonText(text)
    return parsed.ok ? parsed.value : null
}

function cellId(value) {
    const n = Math.round(Number(value))
    return isFinite(n) && n > 0 ? n : 0
}

function matrixSource(cols, rows, cellThicknessMm, cells, widthMm, lengthMm) {
    return {
        kind: "matrix",
        cols: Math.round(Number(cols)),
        rows: Math.round(Number(rows)),
        cellThicknessMm: finiteOr(cellThicknessMm, 0),
        cells: Array.isArray(cells) ? cells.slice() : [],
        widthMm: finiteOr(widthMm, 0),
        lengthMm: finiteOr(lengthMm, 0)
    }
}

// The controller's stack matrix (its `stackMatrixJson`) with the stack's width and length, or null
// when it holds no matrix of at least 2 x 2.
export function sourceFromMatrixJson(json, widthMm, lengthMm) {
    const m = parseJson(json)
    if (!m || typeof m !== "object" || !(Number(m.matrixCols) >= 2) || !(Number(m.matrixRows) >= 2))
        return null
    return matrixSource(m.matrixCols, m.matrixRows, m.cellThicknessMm, m.cells, widthMm, lengthMm)
}

// The controller's layer list (its `stackLayersJson`, bottom layer first), or null when empty.
export function sourceFromLayersJson(json, widthMm, lengthMm) {
    const list = parseJson(json)
    if (!Array.isArray(list) || list.length === 0)
        return null
    const layers = list.map(function (layer) {
        return { thicknessMm: finiteOr(layer && layer.thicknessMm, 0), materialId: cellId(layer && layer.materialId) }
    })
    return { kind: "layers", widthMm: finiteOr(widthMm, 0), lengthMm: finiteOr(lengthMm, 0), layers: layers }
}

// The stack of a project document (its "stack" object) in the form the engine builds it: its matrix
// when the engine builds one, else its layers (explicit ones, or `layers` equal layers alternating
// dark and light steel from the bottom). Null when it describes neither.
export function sourceFromDocumentStack(stack) {
    const fields = readDocumentStack(stack)
    if (fields === null)
        return null
    const widthMm = finiteOr(fields.widthMm, 0)
    const lengthMm = finiteOr(fields.lengthMm, 0)
    const matrix = documentMatrix(stack)
    if (matrix !== null)
        return matrixSource(matrix.cols, matrix.rows, matrix.cellThicknessMm, matrix.cells, widthMm, lengthMm)
    const defs = fields.layerDefs
    let layers = []
    if (Array.isArray(defs) && defs.length > 0) {
        layers = defs.map(function (d) {
            const thickness = finiteOr(d && d.thickness_mm, 0.1)
            return { thicknessMm: Math.max(thickness, 0.1), materialId: Math.max(cellId(d && d.material_id), 1) }
        })
    } else {
        const count = Math.round(finiteOr(fields.layers, 0))
        const thickness = Math.max(finiteOr(fields.layerThicknessMm, 0.1), 0.1)
        for (let i = 0; i < count; ++i)
            layers.push({ thicknessMm: thickness, materialId: i % 2 === 0 ? 2 : 1 })
    }
    if (layers.length === 0)
        return null
    return { kind: "layers", widthMm: widthMm, lengthMm: lengthMm, layers: layers }
}

function validSource(source) {
    if (!source || typeof source !== "object")
        return false
    if (source.kind === "matrix")
        return source.cols >= 2 && source.rows >= 2
    return source.kind === "layers" && Array.isArray(source.layers) && source.layers.length > 0
}

// Cols x rows cells taken by index; a missing, zero or unreadable cell is empty (0).
function fitCells(cells, count) {
    const list = Array.isArray(cells) ? cells : []
    const out = new Array(count)
    for (let i = 0; i < count; ++i)
        out[i] = cellId(list[i])
    return out
}

// The matrix the report draws: {cols, rows, cell (mm), cells, rowHeights (bands only), heightMm}.
function reportMatrix(source) {
    if (source.kind === "layers") {
        // A layered stack is drawn as its bands, the top one first like the rows of a matrix.
        const bands = source.layers.slice().reverse()
        const heights = bands.map(function (b) { return Math.max(finiteOr(b.thicknessMm, 0), 0) })
        const height = heights.reduce(function (a, b) { return a + b }, 0)
        return {
            cols: 1,
            rows: bands.length,
            cell: bands.length > 0 ? height / bands.length : 0,
            cells: bands.map(function (b) { return cellId(b.materialId) }),
            rowHeights: heights,
            heightMm: height
        }
    }
    const cols = source.cols
    const rows = source.rows
    const cell = finiteOr(source.cellThicknessMm, 0)
    const cells = source.cells.length === cols * rows ? source.cells.map(cellId) : fitCells(source.cells, cols * rows)
    return { cols: cols, rows: rows, cell: cell, cells: cells, heightMm: rows * cell }
}

// The stack the report describes when no source was recorded: the controller's matrix, else its
// layers, else the editor's matrix.
function fallbackSource(input) {
    const fromMatrix = sourceFromMatrixJson(input.stackMatrixJson, input.stackWidthMm, input.stackLengthMm)
    if (fromMatrix)
        return fromMatrix
    if (Number(input.stackLayers) > 0) {
        const fromLayers = sourceFromLayersJson(input.stackLayersJson, input.stackWidthMm, input.stackLengthMm)
        if (fromLayers)
            return fromLayers
    }
    const editor = input.editor || {}
    return matrixSource(editor.cols, editor.rows, editor.cellThicknessMm, editor.cells, input.stackWidthMm, input.stackLengthMm)
}

// The history writes its numbers with a point; on the sheet they take the locale's separator, as
// every other number there does.
function withLocaleDecimals(text, locale) {
    const point = locale && typeof locale.decimalPoint === "string" ? locale.decimalPoint : "."
    if (point === "." || point.length === 0)
        return text
    return text.replace(/([0-9])\.([0-9])/g, function (match, before, after) { return before + point + after })
}

function operationRow(label, description, tr, locale) {
    const lower = label.toLowerCase()
    let title = label
    let detail = description.length > 0 ? description : label
    if (lower.indexOf("twist") >= 0 || lower.indexOf("torsión") >= 0) {
        title = tr("hist.twist")
        detail = detail.replace(/^(twist|torsión)\s*·\s*/i, "")
    } else if (lower.indexOf("sand") >= 0 || lower.indexOf("mecanizado") >= 0) {
        title = tr("hist.sand")
    } else if (lower.indexOf("bisel") >= 0 || lower.indexOf("bevel") >= 0) {
        title = tr("hist.bevel")
    }
    return { title: title, detail: withLocaleDecimals(detail, locale) }
}

// The operations that led to the current step: an undone step is not part of the piece described.
function operationRows(history, tr, locale) {
    const labels = history && Array.isArray(history.labels) ? history.labels : []
    const descriptions = history && Array.isArray(history.descriptions) ? history.descriptions : []
    let last = labels.length - 1
    const current = Number(history && history.currentIndex)
    if (isFinite(current))
        last = Math.min(last, Math.round(current))
    const rows = []
    for (let i = 1; i <= last; ++i) {
        const label = labels[i] === undefined || labels[i] === null ? "" : String(labels[i])
        const description = descriptions[i] === undefined || descriptions[i] === null ? "" : String(descriptions[i])
        rows.push(operationRow(label, description, tr, locale))
    }
    return rows
}

function pageTexts(tr) {
    return {
        subtitle: tr("worksheet.subtitle"),
        reportTitle: tr("worksheet.report_title"),
        stackPrefix: tr("worksheet.stack_prefix"),
        initialParams: tr("worksheet.initial_params"),
        paramMatrix: tr("worksheet.param_matrix"),
        cellsSuffix: tr("worksheet.cells_suffix"),
        paramDims: tr("worksheet.param_dims"),
        paramHeight: tr("worksheet.param_height"),
        paramMaterials: tr("worksheet.param_materials"),
        matrixSection: tr("worksheet.matrix_section"),
        legend: tr("worksheet.legend"),
        empty: tr("worksheet.empty"),
        appliedOps: tr("worksheet.applied_ops"),
        moreOps: tr("worksheet.more_ops", ["%1"]),
        finalSummary: tr("worksheet.final_summary"),
        finalWidth: tr("worksheet.final_width"),
        finalLength: tr("worksheet.final_length"),
        finalHeight: tr("worksheet.final_height"),
        volume: tr("worksheet.volume"),
        estimatedWeight: tr("worksheet.estimated_weight"),
        generated: tr("worksheet.generated"),
        page1of1: tr("worksheet.page_1_of_1")
    }
}

// Whether the report has a stack cross-section to draw: a matrix of at least 2 x 2, or bands.
export function hasDrawableMatrix(data) {
    const m = data && data.matrix
    if (!m)
        return false
    if (Array.isArray(m.rowHeights))
        return m.rows >= 1 && m.cols >= 1
    return m.cols >= 2 && m.rows >= 2
}

export function collectWorksheetData(input) {
    const tr = typeof input.tr === "function" ? input.tr : function (key) { return key }
    const units = input.units
    const imperial = Numbers.isImperialUnits(units)
    const locale = input.locale
    const len = function (mm) {
        return fmtNumber(Numbers.mmToLen(finiteOr(mm, 0), units), Numbers.readoutDecimals(2, units), locale)
    }

    const source = validSource(input.source) ? input.source : fallbackSource(input)
    const matrix = reportMatrix(source)

    const counts = {}
    const order = []
    let filled = 0
    for (let i = 0; i < matrix.cells.length; ++i) {
        const id = matrix.cells[i]
        if (id <= 0)
            continue
        if (counts[id] === undefined) {
            counts[id] = 0
            order.push(id)
        }
        // A band weighs by its thickness, a cell by one.
        const weight = matrix.rowHeights ? matrix.rowHeights[i] : 1
        counts[id] += weight
        filled += weight
    }
    const materials = order.map(function (id) {
        const key = materialNameKey(id)
        return { id: id, name: key.length > 0 ? tr(key) : "", color: materialColor(id) }
    })
    let summary = "\u2014"
    if (materials.length > 0) {
        const joined = materials.map(function (m) { return m.name }).join(", ")
        summary = joined.length <= MAX_SUMMARY_CHARS ? joined : materials.length + " " + tr("worksheet.materials_suffix")
    }
    let density = 0
    if (filled > 0)
        for (let k = 0; k < order.length; ++k)
            density += counts[order[k]] / filled * materialDensity(order[k])
    const current = input.current || {}
    const grams = finiteOr(current.volumeMm3, 0) * density / 1000

    const name = input.fileName === undefined || input.fileName === null ? "" : String(input.fileName)
    const version = input.version === undefined || input.version === null ? "" : String(input.version)
    const reportMatrixRecord = {
        cols: matrix.cols,
        rows: matrix.rows,
        cell: matrix.cell,
        cells: matrix.cells,
        cellLabel: len(matrix.cell)
    }
    if (matrix.rowHeights)
        reportMatrixRecord.rowHeights = matrix.rowHeights

    return {
        stackName: name.length > 0 ? name : tr("common.unnamed_stack"),
        date: input.date === undefined || input.date === null ? "" : String(input.date),
        version: version.length > 0 ? version : "?",
        matrix: reportMatrixRecord,
        widthMm: len(source.widthMm),
        lengthMm: len(source.lengthMm),
        initialHeightMm: len(matrix.heightMm),
        sectionWidth: finiteOr(source.widthMm, 0),
        sectionHeight: matrix.heightMm,
        materialsSummary: summary,
        materials: materials,
        finalWidthMm: len(current.widthMm),
        finalLengthMm: len(current.lengthMm),
        finalHeightMm: len(current.heightMm),
        volumeMm3: formatVolume(current.volumeMm3, imperial, locale),
        estimatedWeight: formatWeight(grams, imperial, locale),
        ops: operationRows(input.history, tr, locale),
        lenSuffix: Numbers.lenSuffix(units),
        texts: pageTexts(tr),
        page: pageSizeForLocale(input.localeName)
    }
}
