import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/worksheet/worksheet_pdf.mjs" as Pdf
import "qrc:/qt/qml/Brakmor/qml/worksheet/worksheet_data.mjs" as Data

// The worksheet's data, page layout and PDF file, without a window.
TestCase {
    id: testCase
    name: "LogicWorksheetPdf"

    readonly property var spanish: ({
        "common.unnamed_stack": "paquete sin nombre",
        "hist.twist": "Torsión", "hist.sand": "Mecanizado", "hist.bevel": "Bisel",
        "mat.acero_claro": "Acero Claro", "mat.acero_oscuro": "Acero Oscuro", "mat.niquel": "Niquel",
        "mat.laton": "Laton", "mat.cobre": "Cobre", "mat.acero_gris": "Acero Gris",
        "worksheet.materials_suffix": "materiales", "worksheet.more_ops": "+ %1 operaciones más",
        "worksheet.applied_ops": "Operaciones aplicadas", "worksheet.final_summary": "Resumen final",
        "worksheet.stack_prefix": "Paquete: "
    })

    function tr(key, args) {
        let text = spanish[key] !== undefined ? spanish[key] : key
        const list = args || []
        for (let i = 0; i < list.length; ++i)
            text = text.replace("%" + (i + 1), String(list[i]))
        return text
    }

    function cells(count, id) {
        const out = []
        for (let i = 0; i < count; ++i)
            out.push(id)
        return out
    }

    // A created 40 x 40 matrix stack of dark steel, 1 mm rows, at step `current` of `opCount` operations.
    function input(overrides) {
        const base = {
            tr: tr, units: "metric", locale: null, localeName: "es_AR", date: "1/2/25 10:00", version: "1.20",
            fileName: "billet.kelm",
            source: { kind: "matrix", cols: 40, rows: 40, cellThicknessMm: 1, cells: cells(1600, 2), widthMm: 40, lengthMm: 200 },
            stackMatrixJson: "", stackWidthMm: 40, stackLengthMm: 200, stackLayers: 24, stackHeightMm: 9.6,
            editor: { cols: 40, rows: 40, cells: [], cellThicknessMm: 1 },
            current: { widthMm: 40, lengthMm: 200, heightMm: 40, volumeMm3: 320000 },
            history: { labels: ["Semilla"], descriptions: ["Paquete"], currentIndex: 0 }
        }
        for (const key in overrides)
            base[key] = overrides[key]
        return base
    }

    function history(opCount, current) {
        const labels = ["Semilla"]
        const descriptions = ["Paquete"]
        for (let i = 1; i <= opCount; ++i) {
            labels.push("Torsión")
            descriptions.push("Torsión · " + i + ".00 vueltas")
        }
        return { labels: labels, descriptions: descriptions, currentIndex: current === undefined ? opCount : current }
    }

    // Bytes before the character index, the file being stored as UTF-8.
    function byteAt(file, index) {
        return Pdf.utf8Length(file.substring(0, index))
    }

    // The rectangle ops of a colour as {x, top, w, h} in points from the top edge.
    function rects(file, colour, pageHeight) {
        const out = []
        const pattern = new RegExp(colour.replace(/\./g, "\\.") + " rg (-?[0-9.]+) (-?[0-9.]+) ([0-9.]+) ([0-9.]+) re f", "g")
        let m
        while ((m = pattern.exec(file)) !== null)
            out.push({ x: Number(m[1]), top: pageHeight - Number(m[2]) - Number(m[4]), w: Number(m[3]), h: Number(m[4]) })
        return out
    }

    // The matrix frame's size, from its top and right lines.
    function frame(file) {
        const m = /0\.8 w 0\.15 0\.18 0\.24 RG ([0-9.]+) ([0-9.]+) m ([0-9.]+) ([0-9.]+) l S\n0\.8 w 0\.15 0\.18 0\.24 RG ([0-9.]+) ([0-9.]+) m ([0-9.]+) ([0-9.]+) l S/.exec(file)
        verify(m !== null, "matrix frame not found")
        return { w: Number(m[3]) - Number(m[1]), h: Number(m[6]) - Number(m[8]) }
    }

    function test_win_ansi_escape_data() {
        return [
            { tag: "plain", text: "Twist 2", escaped: "Twist 2" },
            { tag: "string delimiters", text: "a(b)c\\", escaped: "a\\(b\\)c\\\\" },
            { tag: "latin-1", text: "Torsión ñ", escaped: "Torsi\\363n \\361" },
            { tag: "times and middle dot", text: "2 × 3 · 4", escaped: "2 \\327 3 \\267 4" },
            { tag: "euro and em dash", text: "€—", escaped: "\\200\\227" },
            { tag: "quotes and trade mark", text: "“x”™", escaped: "\\223x\\224\\231" },
            { tag: "c1 control", text: "\u0085", escaped: "?" },
            { tag: "line feed", text: "a\nb", escaped: "a\\012b" },
            { tag: "chinese", text: "棒", escaped: "?" },
            { tag: "astral", text: "😀", escaped: "?" },
            { tag: "missing", text: undefined, escaped: "" }
        ]
    }
    function test_win_ansi_escape(row) {
        compare(Pdf.pdfEscape(row.text), row.escaped)
    }

    function test_page_size_data() {
        return [
            { tag: "en_US", locale: "en_US", w: 612, h: 792 },
            { tag: "fr_CA", locale: "fr_CA", w: 612, h: 792 },
            { tag: "es_MX", locale: "es_MX", w: 612, h: 792 },
            { tag: "US", locale: "US", w: 612, h: 792 },
            { tag: "es_AR", locale: "es_AR", w: 595, h: 842 },
            { tag: "en_GB", locale: "en_GB", w: 595, h: 842 },
            { tag: "C", locale: "C", w: 595, h: 842 },
            { tag: "USA suffix is no country", locale: "en_USA", w: 595, h: 842 }
        ]
    }
    function test_page_size(row) {
        const page = Pdf.pageSizeForLocale(row.locale)
        compare(page.w, row.w)
        compare(page.h, row.h)
    }

    function test_file_structure_data() {
        return [ { tag: "A4", locale: "es_AR", box: "[0 0 595 842]" }, { tag: "Letter", locale: "en_US", box: "[0 0 612 792]" } ]
    }
    function test_file_structure(row) {
        const file = Pdf.buildWorksheetPdf(Data.collectWorksheetData(input({ localeName: row.locale, history: history(2) })))
        verify(file.startsWith("%PDF-1.4\n%\u00E2\u00E3\u00CF\u00D3\n"))
        verify(file.indexOf("/MediaBox " + row.box) > 0)
        const starts = []
        for (let n = 1; n <= 6; ++n)
            starts.push(byteAt(file, file.indexOf("\n" + n + " 0 obj\n") + 1))
        compare(starts, [19, 68, 126, 223, 325, 483])

        const xref = file.indexOf("\nxref\n") + 1
        const tail = file.substring(xref)
        const lines = tail.split("\n")
        compare(lines[1], "0 7")
        compare(lines[2] + "\n", "0000000000 65535 f \n")
        for (let n = 1; n <= 6; ++n) {
            compare(lines[2 + n].length + 1, 20)
            compare(lines[2 + n], ("000000000" + starts[n - 1]).slice(-10) + " 00000 n ")
        }
        const startxref = /startxref\n([0-9]+)\n%%EOF\n$/.exec(file)
        verify(startxref !== null)
        compare(Number(startxref[1]), byteAt(file, xref))
        verify(file.indexOf("trailer\n<< /Size 7 /Root 1 0 R >>\n") > 0)

        const stream = /<< \/Length ([0-9]+) >>\nstream\n/.exec(file)
        const begin = stream.index + stream[0].length
        const end = file.indexOf("endstream", begin)
        compare(Number(stream[1]), end - begin)
        verify(/^[\x0a\x20-\x7e]*$/.test(file.substring(begin, end)), "content stream is ASCII")
        verify(file.substring(begin, end).endsWith(" l S\n") || file.substring(begin, end).endsWith(" Tj ET\n"))
    }

    function test_matrix_scale_data() {
        return [
            { tag: "square", width: 40, ops: 1, w: 333, h: 333 },
            { tag: "three times wider", width: 120, ops: 1, w: 333, h: 111 },
            { tag: "decimal comma locale", width: 120, ops: 1, w: 333, h: 111, locale: "de_DE" },
            { tag: "imperial", width: 120, ops: 1, w: 333, h: 111, units: "imperial" },
            { tag: "tall, no operations", width: 10, ops: 0, h: 504, w: 126 }
        ]
    }
    function test_matrix_scale(row) {
        const source = { kind: "matrix", cols: 40, rows: 40, cellThicknessMm: 1, cells: cells(1600, 2), widthMm: row.width, lengthMm: 200 }
        const data = Data.collectWorksheetData(input({ source: source, history: history(row.ops), units: row.units || "metric",
                                                       locale: row.locale ? Qt.locale(row.locale) : null }))
        const size = frame(Pdf.buildWorksheetPdf(data))
        fuzzyCompare(size.w, row.w, 0.011)
        fuzzyCompare(size.h, row.h, 0.011)
    }

    function test_operation_rows_data() {
        return [
            { tag: "none", ops: 0, rows: 0, more: "" },
            { tag: "six", ops: 6, rows: 6, more: "" },
            { tag: "seven", ops: 7, rows: 6, more: "(+ 1 operaciones m\\341s)" },
            { tag: "seven, two undone", ops: 7, current: 5, rows: 5, more: "" },
            { tag: "nine, one undone", ops: 9, current: 8, rows: 6, more: "(+ 2 operaciones m\\341s)" }
        ]
    }
    function test_operation_rows(row) {
        const data = Data.collectWorksheetData(input({ history: history(row.ops, row.current) }))
        compare(data.ops.length, row.current === undefined ? row.ops : row.current)
        const file = Pdf.buildWorksheetPdf(data)
        compare(rects(file, "0.24 0.51 0.96", 842).filter(function (r) { return r.w === 4 && r.h === 30 }).length, row.rows)
        compare(file.indexOf("(Operaciones aplicadas)") >= 0, row.rows > 0)
        if (row.more.length > 0)
            verify(file.indexOf(row.more) > 0)
        else
            verify(file.indexOf("operaciones m") < 0)
    }

    // Every initial-parameter and summary value lies inside its cell, 9 points from either side;
    // a value that fits keeps the full 10.5-point size.
    function test_parameter_values_fit_their_cells_data() {
        return [
            { tag: "metric dims", units: "metric", localeName: "es_AR", widthMm: 40, lengthMm: 200, thickness: 1.5 },
            { tag: "imperial dims", units: "imperial", localeName: "en_US", widthMm: 40, lengthMm: 200, thickness: 1.5 },
            { tag: "long metric bar", units: "metric", localeName: "es_AR", widthMm: 1999, lengthMm: 4999, thickness: 49.95 }
        ]
    }
    function test_parameter_values_fit_their_cells(row) {
        const source = { kind: "matrix", cols: 40, rows: 40, cellThicknessMm: row.thickness, cells: cells(1600, 2),
                         widthMm: row.widthMm, lengthMm: row.lengthMm }
        const data = Data.collectWorksheetData(input({ units: row.units, localeName: row.localeName, source: source, history: history(1) }))
        const file = Pdf.buildWorksheetPdf(data)
        const W = data.page.w
        const paramW = (W - 2 * 46 - 3 * 10) / 4
        const summaryW = (W - 2 * 46 - 4 * 10) / 5
        const shown = /BT \/F2 ([0-9.]+) Tf [0-9. ]+ rg ([0-9.]+) [0-9.]+ Td \((.*?)\) Tj ET/g
        let cellValues = 0
        let m
        while ((m = shown.exec(file)) !== null) {
            const size = Number(m[1])
            const x = Number(m[2])
            if (size > 10.5 || size < 6)
                continue
            for (let i = 0; i < 5; ++i) {
                const inParams = i < 4 && Math.abs(x - (46 + i * (paramW + 10) + 9)) < 0.01
                const inSummary = Math.abs(x - (46 + i * (summaryW + 10) + 9)) < 0.01
                if (!inParams && !inSummary)
                    continue
                const text = m[3].replace(/\\327/g, "\u00D7").replace(/\\263/g, "\u00B3")
                const width = Pdf.boldTextWidth(text, size)
                const limit = (inParams ? paramW : summaryW) - 18
                verify(width <= limit + 0.01, text + " is " + width + " wide at " + size + " pt, the cell holds " + limit)
                if (Pdf.boldTextWidth(text, 10.5) <= limit)
                    compare(size, 10.5, text)
                ++cellValues
                break
            }
        }
        verify(cellValues >= 9, "found " + cellValues + " cell values")
    }

    function test_product_name_in_the_band_and_the_footer() {
        const file = Pdf.buildWorksheetPdf(Data.collectWorksheetData(input({})))
        verify(file.indexOf("(TARSQUELL)") > 0)
        verify(file.indexOf("(Tarsquell 1.20 \\267 ") > 0)
    }

    function test_twist_row_title_and_detail() {
        const data = Data.collectWorksheetData(input({ tr: function (key) { return key === "hist.twist" ? "Twist" : tr(key) },
                                                       history: { labels: ["Semilla", "Torsión", "Mecanizado", "Bisel", "Otra"],
                                                                  descriptions: ["", "Torsión · 2.50 vueltas", "Lateral X 3", "", ""] } }))
        compare(data.ops, [ { title: "Twist", detail: "2.50 vueltas" }, { title: "Mecanizado", detail: "Lateral X 3" },
                            { title: "Bisel", detail: "Bisel" }, { title: "Otra", detail: "Otra" } ])
    }

    // Every section below the matrix starts under the legend of a flat, wide stack and the summary
    // still ends above the footer.
    function test_flat_wide_stack_keeps_legend_clear_data() {
        return [ { tag: "with operations", ops: 7 }, { tag: "without operations", ops: 0 } ]
    }
    function test_flat_wide_stack_keeps_legend_clear(row) {
        const flat = []
        for (let i = 0; i < 12; ++i)
            flat.push(1 + i % 6)
        const source = { kind: "matrix", cols: 6, rows: 2, cellThicknessMm: 0.1, cells: flat, widthMm: 2000, lengthMm: 200 }
        const data = Data.collectWorksheetData(input({ source: source, history: history(row.ops) }))
        compare(data.materials.length, 6)
        const file = Pdf.buildWorksheetPdf(data)
        const legendBottom = 218 + 15 * 6 + 10
        const headers = rects(file, "0.24 0.51 0.96", 842).filter(function (r) { return r.w === 3 && r.h === 11 })
        compare(headers.length, row.ops > 0 ? 4 : 3)
        verify(headers[2].top >= legendBottom + 20, "section at " + headers[2].top + " over the legend")
        const boxes = rects(file, "0.97 0.973 0.977", 842)
        const lastBottom = Math.max.apply(null, boxes.map(function (r) { return r.top + r.h }))
        verify(lastBottom <= 842 - 34 - 4, "summary ends at " + lastBottom)
    }

    function test_materials_summary_data() {
        return [
            { tag: "three short names", ids: [4, 5, 3, 4], summary: "Laton, Cobre, Niquel" },
            { tag: "two long names", ids: [1, 2], summary: "2 materiales" },
            { tag: "no material", ids: [0, 0, 0, 0], summary: "—" },
            { tag: "unknown id", ids: [9, 9, 9, 9], summary: "" }
        ]
    }
    function test_materials_summary(row) {
        const source = { kind: "matrix", cols: 2, rows: 2, cellThicknessMm: 1, cells: row.ids, widthMm: 40, lengthMm: 200 }
        const data = Data.collectWorksheetData(input({ source: source }))
        compare(data.materialsSummary, row.summary)
        if (row.summary === "—")
            verify(Pdf.buildWorksheetPdf(data).indexOf("(\\227)") > 0)
    }

    function test_weight_data() {
        return [
            { tag: "metric kg", units: "metric", volume: 1e6, weight: "7.90 kg", volumeText: "1000.0 cm³" },
            { tag: "imperial lb", units: "imperial", volume: 1e6, weight: "17.42 lb", volumeText: "61.02 in³" },
            { tag: "metric g", units: "metric", volume: 10000, weight: "79.0 g", volumeText: "10.0 cm³" },
            { tag: "light imperial", units: "imperial", volume: 1000, weight: "0.017 lb", volumeText: "0.06 in³" },
            { tag: "decimal comma", units: "metric", volume: 1e6, weight: "7,90 kg", volumeText: "1.000,0 cm³", locale: "de_DE" }
        ]
    }
    function test_weight(row) {
        const data = Data.collectWorksheetData(input({ units: row.units, locale: row.locale ? Qt.locale(row.locale) : null,
                                                       current: { widthMm: 40, lengthMm: 200, heightMm: 40, volumeMm3: row.volume } }))
        compare(data.estimatedWeight, row.weight)
        compare(data.volumeMm3, row.volumeText)
    }

    // Every number on a sheet takes one decimal separator: the dimensions, the volume, the weight and
    // the operations' values, which the history writes with a point.
    function test_one_decimal_separator_per_sheet_data() {
        return [
            { tag: "es_AR", locale: "es_AR", point: "," },
            { tag: "de_DE", locale: "de_DE", point: "," },
            { tag: "en_US", locale: "en_US", point: "." },
            { tag: "no locale", locale: "", point: "." }
        ]
    }
    function test_one_decimal_separator_per_sheet(row) {
        const ops = {
            labels: ["Semilla", "Torsión", "Mecanizado", "Bisel"],
            descriptions: ["Paquete 40.00 mm x 40.00 mm x 200.00 mm · matriz 40x40", "Torsión · 2.00 vueltas",
                           "Mecanizado · X 6.00 mm · Y 0.00 mm", "Bisel · eje X · A 4.00 mm · B 8.00 mm"],
            currentIndex: 3
        }
        const data = Data.collectWorksheetData(input({ locale: row.locale ? Qt.locale(row.locale) : null, history: ops,
                                                       current: { widthMm: 40, lengthMm: 200, heightMm: 38.5, volumeMm3: 95300 } }))
        const texts = [data.widthMm, data.lengthMm, data.initialHeightMm, data.matrix.cellLabel, data.finalWidthMm,
                       data.finalLengthMm, data.finalHeightMm, data.volumeMm3, data.estimatedWeight]
        for (let i = 0; i < data.ops.length; ++i)
            texts.push(data.ops[i].detail)
        const other = row.point === "," ? "." : ","
        const mixed = new RegExp("[0-9]\\" + other + "[0-9]")
        for (let i = 0; i < texts.length; ++i)
            verify(!mixed.test(texts[i]), texts[i])
        compare(data.ops[0].detail, "2" + row.point + "00 vueltas")
        compare(data.ops[1].detail, "Mecanizado · X 6" + row.point + "00 mm · Y 0" + row.point + "00 mm")
        compare(data.volumeMm3, "95" + row.point + "3 cm³")
    }

    // A matrix stack's height is its rows times the row thickness, whatever the host's layer list says.
    function test_matrix_stack_height() {
        const json = JSON.stringify({ matrixCols: 40, matrixRows: 40, cellThicknessMm: 1, cells: cells(1600, 2) })
        const data = Data.collectWorksheetData(input({ source: null, stackMatrixJson: json }))
        compare(data.initialHeightMm, "40.00")
        compare(data.matrix.cellLabel, "1.00")
        compare(data.widthMm, "40.00")
    }

    function test_fallback_to_editor_matrix() {
        const data = Data.collectWorksheetData(input({ source: null, stackMatrixJson: "not json", stackLayers: 0,
                                                       editor: { cols: 3, rows: 2, cells: [1, 2, 3], cellThicknessMm: 2.5 } }))
        compare(data.matrix.cols, 3)
        compare(data.matrix.cells, [1, 2, 3, 0, 0, 0])
        compare(data.initialHeightMm, "5.00")
        compare(Data.hasDrawableMatrix(data), true)
    }

    function test_document_stack_source_data() {
        return [
            { tag: "matrix", stack: { width_mm: 60, length_mm: 150, layers: 0, matrix_cols: 2, matrix_rows: 2, cell_thickness_mm: 3, cells: [1, 2, 3, 4] },
              kind: "matrix", rows: 2, heightText: "6.00", widthText: "60.00" },
            { tag: "explicit layers", stack: { width_mm: 30, length_mm: 100, layers: 2, layer_thickness_mm: 1.5,
                                               layer_defs: [ { thickness_mm: 1, material_id: 5 }, { thickness_mm: 2, material_id: 0 } ] },
              kind: "layers", rows: 2, heightText: "3.00", widthText: "30.00", topId: 1, bottomId: 5 },
            { tag: "equal layers", stack: { width_mm: 30, length_mm: 100, layers: 3, layer_thickness_mm: 0.05 },
              kind: "layers", rows: 3, heightText: "0.30", widthText: "30.00", topId: 2, bottomId: 2 },
            { tag: "cells that do not fill the matrix", stack: { width_mm: 30, length_mm: 100, layers: 0, matrix_cols: 2, matrix_rows: 2, cells: [1] },
              kind: "none" },
            { tag: "layers beside a matrix in another spelling", stack: { width_mm: 30, length_mm: 100, layers: 3, layer_thickness_mm: 1,
                                                                          matrixCols: 2, matrixRows: 2, cellThicknessMm: 3, cells: [5, 5, 5, 5] },
              kind: "layers", rows: 3, heightText: "3.00", widthText: "30.00", topId: 2, bottomId: 2 }
        ]
    }
    function test_document_stack_source(row) {
        const source = Data.sourceFromDocumentStack(row.stack)
        if (row.kind === "none") {
            compare(source, null)
            return
        }
        compare(source.kind, row.kind)
        const data = Data.collectWorksheetData(input({ source: source }))
        compare(data.matrix.rows, row.rows)
        compare(data.initialHeightMm, row.heightText)
        compare(data.widthMm, row.widthText)
        verify(Data.hasDrawableMatrix(data))
        if (row.kind === "layers") {
            compare(data.matrix.cells[0], row.topId)
            compare(data.matrix.cells[row.rows - 1], row.bottomId)
        }
    }

    // Bands are drawn with their own thicknesses: a 1 mm band over a 3 mm band takes a quarter.
    function test_layered_stack_drawn_as_bands() {
        const source = { kind: "layers", widthMm: 40, lengthMm: 100,
                         layers: [ { thicknessMm: 3, materialId: 5 }, { thicknessMm: 1, materialId: 3 } ] }
        const data = Data.collectWorksheetData(input({ source: source }))
        const file = Pdf.buildWorksheetPdf(data)
        const nickel = rects(file, "0.702 0.702 0.702", 842).filter(function (r) { return r.x === 46 })
        const copper = rects(file, "0.722 0.451 0.2", 842).filter(function (r) { return r.x === 46 })
        compare(nickel.length, 1)
        compare(copper.length, 1)
        fuzzyCompare(nickel[0].top, 202, 0.01)
        fuzzyCompare(copper[0].h / nickel[0].h, 3, 0.01)
        compare(data.materials.map(function (m) { return m.id }), [3, 5])
    }

    function test_names_and_texts() {
        const data = Data.collectWorksheetData(input({ fileName: "棒 (1).kelm", version: "" }))
        const file = Pdf.buildWorksheetPdf(data)
        verify(file.indexOf("(Paquete: ? \\(1\\).kelm)") > 0)
        verify(file.indexOf("(v?)") > 0)
        compare(Data.collectWorksheetData(input({ fileName: "" })).stackName, "paquete sin nombre")
    }

    function test_matrix_runs() {
        const source = { kind: "matrix", cols: 4, rows: 2, cellThicknessMm: 1, cells: [2, 2, 2, 2, 1, 0, 0, 1], widthMm: 40, lengthMm: 200 }
        const file = Pdf.buildWorksheetPdf(Data.collectWorksheetData(input({ source: source })))
        const dark = rects(file, "0.2 0.2 0.2", 842).filter(function (r) { return r.x === 46 })
        compare(dark.length, 1)
        fuzzyCompare(dark[0].w, 333, 0.011)
        compare(rects(file, "1 1 1", 842).filter(function (r) { return r.top > 202 && r.x < 46 + 333 }).length, 2)
    }

    // The two paper sizes written out for qpdf and for looking at the pages.
    function test_tools_accept_both_papers_data() {
        return [ { tag: "A4", locale: "es_AR" }, { tag: "Letter", locale: "en_US" } ]
    }
    function test_tools_accept_both_papers(row) {
        const mixed = []
        for (let r = 0; r < 40; ++r)
            for (let c = 0; c < 40; ++c)
                mixed.push((Math.floor(c / 5) + r) % 3 === 0 ? 4 : (r % 2 === 0 ? 2 : 1))
        const source = { kind: "matrix", cols: 40, rows: 40, cellThicknessMm: 1, cells: mixed, widthMm: 60, lengthMm: 200 }
        const file = Pdf.buildWorksheetPdf(Data.collectWorksheetData(input({ localeName: row.locale, source: source, history: history(7) })))
        const path = testSupport.scratchFolder() + "/logic-" + row.tag + ".pdf"
        verify(testSupport.writeFile(path, file))
        const check = testSupport.runProgram("qpdf", ["--check", path])
        compare(check.exitCode, 0, check.stdout + check.stderr)
        const png = testSupport.runProgram("pdftoppm", ["-png", "-r", "60", "-singlefile", path, testSupport.scratchFolder() + "/logic-" + row.tag])
        compare(png.exitCode, 0, png.stderr)
    }
}
