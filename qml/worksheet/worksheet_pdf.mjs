// The worksheet report as the text of a one-page PDF file: our own minimal writer (two standard
// fonts in WinAnsiEncoding, one uncompressed content stream), so the page needs no PDF library.
// Positions are PDF points measured from the top edge; the writer turns them into PDF y.

import { materialColor } from "./worksheet_materials.mjs"
import { productName } from "../logic/version.mjs"

export const A4 = { w: 595, h: 842 }
export const LETTER = { w: 612, h: 792 }

// US Letter where the paper is customary (the United States, Canada and Mexico), A4 elsewhere.
export function pageSizeForLocale(localeName) {
    const name = String(localeName === undefined || localeName === null ? "" : localeName)
    if (/^(US|CA|MX)$/.test(name) || /_(US|CA|MX)$/.test(name))
        return { w: LETTER.w, h: LETTER.h }
    return { w: A4.w, h: A4.h }
}

// The characters WinAnsiEncoding places at 0x80..0x9F.
const WIN_ANSI_HIGH = {
    0x20AC: 0x80, 0x201A: 0x82, 0x0192: 0x83, 0x201E: 0x84, 0x2026: 0x85, 0x2020: 0x86, 0x2021: 0x87,
    0x02C6: 0x88, 0x2030: 0x89, 0x0160: 0x8A, 0x2039: 0x8B, 0x0152: 0x8C, 0x017D: 0x8E, 0x2018: 0x91,
    0x2019: 0x92, 0x201C: 0x93, 0x201D: 0x94, 0x2022: 0x95, 0x2013: 0x96, 0x2014: 0x97, 0x02DC: 0x98,
    0x2122: 0x99, 0x0161: 0x9A, 0x203A: 0x9B, 0x0153: 0x9C, 0x017E: 0x9E, 0x0178: 0x9F
}

// The WinAnsiEncoding byte of a Unicode code point, or -1 when the fonts cannot show it.
export function winAnsiCode(code) {
    const c = Number(code)
    if ((c >= 0 && c <= 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return c
    return Object.prototype.hasOwnProperty.call(WIN_ANSI_HIGH, c) ? WIN_ANSI_HIGH[c] : -1
}

function octal3(code) {
    return "\\" + ("00" + code.toString(8)).slice(-3)
}

// The body of a PDF literal string: ASCII only, everything outside printable ASCII as an octal escape,
// and a character the fonts lack as "?".
export function pdfEscape(text) {
    if (text === undefined || text === null)
        return ""
    let out = ""
    for (const ch of String(text)) {
        let code = winAnsiCode(ch.codePointAt(0))
        if (code < 0)
            code = 0x3F
        if (code === 0x28 || code === 0x29 || code === 0x5C)
            out += "\\" + String.fromCharCode(code)
        else if (code < 0x20 || code >= 0x80)
            out += octal3(code)
        else
            out += String.fromCharCode(code)
    }
    return out
}

// What the glyph-width estimate counts: one per character as the reader sees it.
function charCount(text) {
    return Array.from(text === undefined || text === null ? "" : String(text)).length
}

// Bytes of the text once stored as UTF-8, which is how the host writes the file.
export function utf8Length(text) {
    let n = 0
    for (const ch of String(text)) {
        const c = ch.codePointAt(0)
        n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4
    }
    return n
}

function pad10(n) {
    return ("0000000000" + String(n)).slice(-10)
}

// The whole file around the page content streams: catalogue, page tree, the two fonts, then a page and
// its stream per page; every offset is a byte position in the stored file.
export function assemblePdf(pages, pageWidth, pageHeight) {
    const objects = []
    let kids = ""
    for (let i = 0; i < pages.length; ++i)
        kids += (5 + 2 * i) + " 0 R "
    objects.push("<< /Type /Catalog /Pages 2 0 R >>")
    objects.push("<< /Type /Pages /Kids [" + kids + "] /Count " + pages.length + " >>")
    objects.push("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    objects.push("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")
    const resources = "<< /ProcSet [/PDF /Text] /Font << /F1 3 0 R /F2 4 0 R >> >>"
    for (let i = 0; i < pages.length; ++i) {
        objects.push("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pageWidth + " " + pageHeight
                     + "] /Resources " + resources + " /Contents " + (6 + 2 * i) + " 0 R >>")
        objects.push("<< /Length " + utf8Length(pages[i]) + " >>\nstream\n" + pages[i] + "endstream")
    }

    let file = "%PDF-1.4\n%\u00E2\u00E3\u00CF\u00D3\n"
    let offset = utf8Length(file)
    const offsets = []
    for (let i = 0; i < objects.length; ++i) {
        const text = (i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n"
        offsets.push(offset)
        offset += utf8Length(text)
        file += text
    }
    const xrefOffset = offset
    file += "xref\n0 " + (objects.length + 1) + "\n0000000000 65535 f \n"
    for (let i = 0; i < offsets.length; ++i)
        file += pad10(offsets[i]) + " 00000 n \n"
    file += "trailer\n<< /Size " + (objects.length + 1) + " /Root 1 0 R >>\nstartxref\n" + xrefOffset + "\n%%EOF\n"
    return file
}

// Helvetica-Bold advance widths (thousandths of the font size) of the printable ASCII characters,
// from the standard font metrics; a value in a box is measured with them to make it fit.
const BOLD_WIDTHS = [
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584
]
// The multiplication sign and the superscript three of the values; other characters as a wide one.
const BOLD_OTHER_WIDTHS = { 0xD7: 584, 0xB3: 333 }
const BOLD_DEFAULT_WIDTH = 722

// Width in points of a text set in Helvetica-Bold at the given size.
export function boldTextWidth(str, size) {
    const s = str === undefined || str === null ? "" : String(str)
    let units = 0
    for (const ch of s) {
        const code = ch.codePointAt(0)
        if (code >= 0x20 && code <= 0x7E)
            units += BOLD_WIDTHS[code - 0x20]
        else
            units += BOLD_OTHER_WIDTHS[code] !== undefined ? BOLD_OTHER_WIDTHS[code] : BOLD_DEFAULT_WIDTH
    }
    return units * size / 1000
}

// The largest size, at most `size` and at least `minSize`, at which the text fits the width.
export function fittingSize(str, width, size, minSize) {
    const natural = boldTextWidth(str, size)
    if (natural <= width || natural <= 0)
        return size
    return Math.max(minSize, Math.floor(size * width / natural * 10) / 10)
}

const M = 46
const GAP = 10
// A parameter cell's texts keep 9 points free on either side and never go below this size.
const PARAM_PAD = 9
const PARAM_MIN_SIZE = 6
const ACCENT = "0.24 0.51 0.96"
const BAND = "0.106 0.176 0.29"
const INK = "0.08 0.11 0.16"
const MUTED = "0.35 0.4 0.48"
const FAINT = "0.52 0.57 0.64"
const RULE = "0.86 0.88 0.91"
const BOX = "0.97 0.973 0.977"
const BAND_TEXT = "0.72 0.79 0.9"
const MAX_OP_ROWS = 6

function c2(v) {
    return Number(v).toFixed(2)
}

function text(value) {
    return value === undefined || value === null ? "" : String(value)
}

// A positive finite number, else 1: the drawing's proportion must never divide by zero.
function positive(v) {
    const n = Number(v)
    return isFinite(n) && n > 0 ? n : 1
}

// Lays the report out on one page and returns the file. `data` is the record collectWorksheetData()
// gives: display texts, the matrix with its cells, the page size and the page's fixed texts.
export function buildWorksheetPdf(data) {
    const page = data.page && data.page.w > 0 && data.page.h > 0 ? data.page : A4
    const W = page.w
    const H = page.h
    const t = data.texts || {}
    const unit = text(data.lenSuffix)
    let s = ""

    function pushText(str, x, top, size, font, colour) {
        s += "BT /" + font + " " + size + " Tf " + colour + " rg " + c2(x) + " " + c2(H - (top + 0.78 * size))
             + " Td (" + pdfEscape(str) + ") Tj ET\n"
    }
    function pushTextRight(str, xRight, top, size, font, colour) {
        pushText(str, xRight - charCount(str) * size * 0.52, top, size, font, colour)
    }
    function pushRect(x, top, w, h, colour) {
        s += colour + " rg " + c2(x) + " " + c2(H - (top + h)) + " " + c2(w) + " " + c2(h) + " re f\n"
    }
    function pushLine(x0, top0, x1, top1, width, colour) {
        s += width + " w " + colour + " RG " + c2(x0) + " " + c2(H - top0) + " m " + c2(x1) + " " + c2(H - top1) + " l S\n"
    }
    function pushFrame(x, top, w, h, width, colour) {
        pushLine(x, top, x + w, top, width, colour)
        pushLine(x + w, top, x + w, top + h, width, colour)
        pushLine(x + w, top + h, x, top + h, width, colour)
        pushLine(x, top + h, x, top, width, colour)
    }
    function pushSectionHeader(str, top) {
        pushRect(M, top, 3, 11, ACCENT)
        pushText(str, M + 12, top, 12, "F2", INK)
        pushLine(M, top + 17, W - M, top + 17, 0.5, RULE)
    }
    function pushParamCell(x, top, w, label, value) {
        pushRect(x, top, w, 42, BOX)
        pushLine(x, top + 42, x + w, top + 42, 0.4, "0.9 0.92 0.94")
        // The bold widths overestimate the regular face, so a label that fits by them fits.
        pushText(label, x + PARAM_PAD, top + 6, fittingSize(label, w - 2 * PARAM_PAD, 8, PARAM_MIN_SIZE), "F1", MUTED)
        pushText(value, x + PARAM_PAD, top + 21, fittingSize(value, w - 2 * PARAM_PAD, 10.5, PARAM_MIN_SIZE), "F2", INK)
    }
    function pushOpRow(x, top, w, title, detail) {
        pushRect(x, top, w, 30, BOX)
        pushRect(x, top, 4, 30, ACCENT)
        pushText(title, x + 16, top + 9, 10.5, "F2", INK)
        pushText(detail, x + 16 + charCount(title) * 10.5 * 0.52 + 8, top + 11, 9.5, "F1", MUTED)
        pushLine(x, top + 30, x + w, top + 30, 0.5, RULE)
    }
    // Rows top to bottom, each in runs of one material; rowHeights (a layered stack's bands) gives
    // each row its share of the height, else all rows are equal.
    function pushMatrix(cells, cols, rows, x0, top0, width, height, rowHeights) {
        const cw = width / cols
        let weights = null
        let total = 0
        if (Array.isArray(rowHeights) && rowHeights.length === rows) {
            weights = rowHeights.map(positive)
            total = weights.reduce(function (a, b) { return a + b }, 0)
        }
        let top = top0
        for (let r = 0; r < rows; ++r) {
            const rh = weights ? height * weights[r] / total : height / rows
            let c = 0
            while (c < cols) {
                const id = Number(cells[r * cols + c]) || 0
                let end = c + 1
                while (end < cols && (Number(cells[r * cols + end]) || 0) === id)
                    ++end
                if (id > 0)
                    pushRect(x0 + c * cw, top, (end - c) * cw, rh, materialColor(id))
                c = end
            }
            top += rh
        }
    }

    // 1. Title band.
    pushRect(0, 0, W, 44, BAND)
    pushRect(0, 44, W, 3, ACCENT)
    pushText(productName.toUpperCase(), M, 11, 14, "F2", "0.95 0.97 1")
    pushText(t.subtitle, M, 30, 8.5, "F1", BAND_TEXT)
    pushTextRight("v" + text(data.version), W - M, 12, 9, "F1", BAND_TEXT)
    pushTextRight(data.date, W - M, 26, 9, "F1", BAND_TEXT)

    // 2. Heading.
    pushText(t.reportTitle, M, 60, 18, "F2", INK)
    pushText(text(t.stackPrefix) + text(data.stackName), M, 86, 9.5, "F1", MUTED)

    // 3. Initial parameters.
    const matrix = data.matrix || { cols: 0, rows: 0, cells: [] }
    pushSectionHeader(t.initialParams, 106)
    const paramW = (W - 2 * M - 3 * GAP) / 4
    const params = [
        [t.paramMatrix, matrix.cols + " \u00D7 " + matrix.rows + " " + text(t.cellsSuffix)],
        [t.paramDims, text(data.widthMm) + " \u00D7 " + text(data.lengthMm) + " \u00D7 " + text(matrix.cellLabel) + " " + unit],
        [t.paramHeight, text(data.initialHeightMm) + " " + unit],
        [t.paramMaterials, data.materialsSummary]
    ]
    for (let i = 0; i < params.length; ++i)
        pushParamCell(M + i * (paramW + GAP), 124, paramW, params[i][0], params[i][1])

    // 4. The matrix to the scale of the cross-section, in the space the sections below leave.
    const ops = Array.isArray(data.ops) ? data.ops : []
    const materials = Array.isArray(data.materials) ? data.materials : []
    const shownOps = Math.min(ops.length, MAX_OP_ROWS)
    const reserved = (ops.length > 0 ? 38 : 4) + 36 * shownOps + (ops.length > MAX_OP_ROWS ? 16 : 0) + 132
    pushSectionHeader(t.matrixSection, 180)
    const maxW = W - 2 * M - 170
    const maxH = H - 202 - reserved
    const sectionW = positive(data.sectionWidth)
    const sectionH = positive(data.sectionHeight)
    let drawW = maxW
    let drawH = maxW * sectionH / sectionW
    if (drawH > maxH) {
        drawH = maxH
        drawW = maxH * sectionW / sectionH
    }
    if (matrix.cols > 0 && matrix.rows > 0)
        pushMatrix(matrix.cells || [], matrix.cols, matrix.rows, M, 202, drawW, drawH, matrix.rowHeights)
    pushFrame(M, 202, drawW, drawH, 0.8, "0.15 0.18 0.24")

    // 5. Legend beside the matrix.
    const legendX = M + drawW + 18
    pushText(t.legend, legendX, 202, 10.5, "F2", INK)
    let entryTop = 218
    for (let i = 0; i < materials.length; ++i, entryTop += 15) {
        pushRect(legendX, entryTop, 10, 10, text(materials[i].color) || "0 0 0")
        pushFrame(legendX, entryTop, 10, 10, 0.5, "0.2 0.2 0.2")
        pushText(materials[i].name, legendX + 16, entryTop + 1.5, 8.5, "F1", INK)
    }
    pushRect(legendX, entryTop, 10, 10, "1 1 1")
    pushFrame(legendX, entryTop, 10, 10, 0.5, "0.2 0.2 0.2")
    pushLine(legendX, entryTop, legendX + 10, entryTop + 10, 0.5, "0.4 0.4 0.4")
    pushLine(legendX, entryTop + 10, legendX + 10, entryTop, 0.5, "0.4 0.4 0.4")
    pushText(t.empty, legendX + 16, entryTop + 1.5, 8.5, "F1", MUTED)
    const legendBottom = entryTop + 10

    // 6. Operations, below whichever of the matrix and the legend ends lower.
    const S = Math.max(202 + drawH, legendBottom) + 20
    let E = S + 4
    if (ops.length > 0) {
        pushSectionHeader(t.appliedOps, S)
        for (let i = 0; i < shownOps; ++i)
            pushOpRow(M, S + 18 + 36 * i, W - 2 * M, text(ops[i].title), text(ops[i].detail))
        E = S + 18 + 36 * shownOps
        if (ops.length > MAX_OP_ROWS) {
            pushText(text(t.moreOps).replace("%1", String(ops.length - MAX_OP_ROWS)), M, E + 2, 9, "F1", MUTED)
            E += 16
        }
    }

    // 7. Final summary.
    pushSectionHeader(t.finalSummary, E + 14)
    const summaryW = (W - 2 * M - 4 * GAP) / 5
    const summary = [
        [t.finalWidth, text(data.finalWidthMm) + " " + unit],
        [t.finalLength, text(data.finalLengthMm) + " " + unit],
        [t.finalHeight, text(data.finalHeightMm) + " " + unit],
        [t.volume, data.volumeMm3],
        [t.estimatedWeight, data.estimatedWeight]
    ]
    for (let i = 0; i < summary.length; ++i)
        pushParamCell(M + i * (summaryW + GAP), E + 32, summaryW, summary[i][0], summary[i][1])

    // 8. Footer.
    pushLine(M, H - 34, W - M, H - 34, 0.5, RULE)
    pushText(productName + " " + text(data.version) + " \u00B7 " + text(t.generated) + text(data.date), M, H - 26, 8, "F1", FAINT)
    pushTextRight(t.page1of1, W - M, H - 26, 8, "F1", FAINT)

    return assemblePdf([s], W, H)
}
