import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/logic/matrix_file.mjs" as MatrixFile
import "qrc:/qt/qml/Brakmor/qml/logic/document_names.mjs" as Names

// The matrix file's bytes and read-back, how an opened text is told apart, and the file names.
TestCase {
    name: "LogicMatrixFile"

    function test_file_bytes() {
        const record = MatrixFile.matrixRecord(3, 2, 1.5, 40, 120.4, [1, 2, 3, 4, 5, 6])
        compare(Object.keys(record).join(","), "cols,rows,cellThicknessMm,widthMm,lengthMm,cells")
        compare(MatrixFile.matrixFileText(record),
                "{\n  \"cols\": 3,\n  \"rows\": 2,\n  \"cellThicknessMm\": 1.5,\n  \"widthMm\": 40,\n"
                + "  \"lengthMm\": 120.4,\n  \"cells\": [\n    1,\n    2,\n    3,\n    4,\n    5,\n    6\n  ]\n}")
        compare(MatrixFile.matrixFileText(MatrixFile.matrixRecord(2, 2, 1.0, 39.5, 200, [2, 2, 2, 2])).indexOf("1.0"), -1)
    }

    // Width and length keep a hundredth of a millimetre (an inch value as typed); whole millimetres
    // are written as before.
    function test_record_lengths_data() {
        return [
            { tag: "whole mm", width: 40, length: 200, text: "\"widthMm\": 40,\n  \"lengthMm\": 200," },
            { tag: "1 in x 2.75 in", width: 25.4, length: 69.85, text: "\"widthMm\": 25.4,\n  \"lengthMm\": 69.85," },
            { tag: "finer than a hundredth", width: 25.4254, length: 69.8449, text: "\"widthMm\": 25.43,\n  \"lengthMm\": 69.84," }
        ]
    }
    function test_record_lengths(row) {
        const text = MatrixFile.matrixFileText(MatrixFile.matrixRecord(2, 2, 1, row.width, row.length, [2, 2, 2, 2]))
        verify(text.indexOf(row.text) > 0, text)
    }

    function test_read_back() {
        const text = MatrixFile.matrixFileText(MatrixFile.matrixRecord(3, 2, 0.25, 40, 120, [1, 2, 3, 4, 5, 6]))
        const opened = MatrixFile.classifyOpenedText(text)
        compare(opened.kind, "matrix")
        compare(opened.matrix, { cols: 3, rows: 2, cellThicknessMm: 0.25, widthMm: 40, lengthMm: 120, cells: [1, 2, 3, 4, 5, 6] })
    }

    // Texts the QML engine's JSON reader would crash on are refused before it sees them; the largest
    // matrix, with the file's indent, still reads.
    function test_text_sizes_data() {
        const fullCells = new Array(256 * 256).fill(255)
        return [
            { tag: "600k-member array", kind: "json", text: function () { return "[" + "1,".repeat(599999) + "1]" } },
            { tag: "600k-member object", kind: "json",
              text: function () { return "{" + Array.from({ length: 600000 }, function (_, i) { return "\"k" + i + "\":1" }).join(",") + "}" } },
            { tag: "cells of a 1.2 MB matrix", kind: "json",
              text: function () { return "{\"cols\":2,\"rows\":2,\"cells\":[" + "2,".repeat(599999) + "2]}" } },
            { tag: "full 256 x 256 matrix file", kind: "matrix",
              text: function () { return MatrixFile.matrixFileText(MatrixFile.matrixRecord(256, 256, 1, 40, 200, fullCells)) } },
            { tag: "full 256 x 256 document", kind: "document",
              text: function () { return JSON.stringify({ stack: { matrix_cols: 256, matrix_rows: 256, cells: fullCells }, ops: [] }, null, 2) } }
        ]
    }
    function test_text_sizes(row) {
        compare(MatrixFile.classifyOpenedText(row.text()).kind, row.kind)
    }

    function test_matrix_values_data() {
        return [
            { tag: "counts clamped", value: { cols: 300, rows: 1 }, cols: 256, rows: 2 },
            { tag: "counts rounded", value: { cols: 2.6, rows: "4" }, cols: 3, rows: 4 },
            { tag: "defaults", value: { cols: 2, rows: 2 }, thickness: 1.0, width: 40, length: 100 },
            { tag: "zero lengths read as defaults", value: { cols: 2, rows: 2, cellThicknessMm: 0, widthMm: 0, lengthMm: "" },
              thickness: 1.0, width: 40, length: 100 },
            { tag: "non-numeric lengths read as defaults", value: { cols: 2, rows: 2, cellThicknessMm: "x", widthMm: true, lengthMm: [7] },
              thickness: 1.0, width: 40, length: 100 },
            { tag: "lengths not clamped", value: { cols: 2, rows: 2, cellThicknessMm: 99, widthMm: 9000, lengthMm: -3 },
              thickness: 99, width: 9000, length: -3 },
            { tag: "cells normalised", value: { cols: 2, rows: 2, cells: [0, 300, 2.6, "steel"] }, cells: [1, 255, 3, 1] },
            { tag: "odd cells", value: { cols: 2, rows: 2, cells: [null, -4, 0.4, "6"] }, cells: [1, 1, 1, 6] },
            { tag: "one cell too few", value: { cols: 2, rows: 2, cells: [1, 1, 1] }, cells: null },
            { tag: "one cell too many", value: { cols: 2, rows: 2, cells: [1, 1, 1, 1, 1] }, cells: null },
            { tag: "cells not an array", value: { cols: 2, rows: 2, cells: "1,1,1,1" }, cells: null }
        ]
    }
    function test_matrix_values(data) {
        const opened = MatrixFile.classifyOpenedText(JSON.stringify(data.value))
        compare(opened.kind, "matrix")
        const m = opened.matrix
        if (data.cols !== undefined) {
            compare(m.cols, data.cols)
            compare(m.rows, data.rows)
        }
        if (data.thickness !== undefined) {
            compare(m.cellThicknessMm, data.thickness)
            compare(m.widthMm, data.width)
            compare(m.lengthMm, data.length)
        }
        if (data.cells !== undefined)
            compare(m.cells, data.cells)
    }

    function test_rejected_data() {
        return [
            { tag: "empty", text: "", kind: "empty" },
            { tag: "not JSON", text: "{ cols: 2", kind: "json" },
            { tag: "null", text: "null", kind: "invalid" },
            { tag: "number", text: "12", kind: "invalid" },
            { tag: "array", text: "[2, 2]", kind: "invalid" },
            { tag: "no cols", text: "{\"rows\": 2}", kind: "invalid" },
            { tag: "cols zero", text: "{\"cols\": 0, \"rows\": 2}", kind: "invalid" },
            { tag: "cols false", text: "{\"cols\": false, \"rows\": 2}", kind: "invalid" },
            { tag: "cols empty text", text: "{\"cols\": \"\", \"rows\": 2}", kind: "invalid" },
            { tag: "cols not a number", text: "{\"cols\": \"many\", \"rows\": 2}", kind: "invalid" },
            { tag: "rows null", text: "{\"cols\": 2, \"rows\": null}", kind: "invalid" },
            { tag: "stack not an object", text: "{\"stack\": 5}", kind: "invalid" }
        ]
    }
    function test_rejected(data) {
        const opened = MatrixFile.classifyOpenedText(data.text)
        compare(opened.kind, data.kind)
        if (data.kind === "json")
            verify(opened.error.length > 0)
    }

    function test_documents_data() {
        return [
            { tag: "no ops", text: "{\"stack\": {\"width_mm\": 30}}", hasOps: false },
            { tag: "empty ops", text: "{\"stack\": {}, \"ops\": []}", hasOps: false },
            { tag: "ops not an array", text: "{\"stack\": {}, \"ops\": {\"type\": \"twist\"}}", hasOps: false },
            { tag: "with ops", text: "{\"ops\": [{\"type\": \"twist\"}], \"stack\": {}, \"version\": 1}", hasOps: true }
        ]
    }
    function test_documents(data) {
        const opened = MatrixFile.classifyOpenedText(data.text)
        compare(opened.kind, "document")
        compare(opened.hasOps, data.hasOps)
    }

    // The matrix the engine builds, and only that: a stack it builds as layers gives none, whatever
    // matrix fields of another spelling or leftover cells it carries.
    function test_stack_values_data() {
        const sixteen = [1, 2, 2, 1, 2, 1, 1, 2, 1, 2, 2, 1, 2, 1, 1, 2]
        return [
            { tag: "engine keys", stack: { matrix_cols: 3, matrix_rows: 2, cell_thickness_mm: 0.5, width_mm: 30, length_mm: 150,
                                           cells: [1, 2, 3, 4, 5, 6] },
              expected: { cols: 3, rows: 2, cellThicknessMm: 0.5, widthMm: 30, lengthMm: 150, cells: [1, 2, 3, 4, 5, 6] } },
            { tag: "no thickness", stack: { matrix_cols: 2, matrix_rows: 2, cells: [1, 2, 3, 4] },
              expected: { cols: 2, rows: 2, cellThicknessMm: 1.0, widthMm: 40, lengthMm: 100, cells: [1, 2, 3, 4] } },
            { tag: "layers in the interface's spelling", stack: { layers: 3, layer_thickness_mm: 1, width_mm: 30, length_mm: 80,
                                                                  matrixCols: 4, matrixRows: 4, cellThicknessMm: 1, cells: sixteen },
              expected: null },
            { tag: "second keys when first is zero", stack: { matrix_cols: 0, matrixCols: 4, matrixRows: 2, cellThicknessMm: 2,
                                                              widthMm: 25, lengthMm: 90 },
              expected: null },
            { tag: "layer stack keeping cells", stack: { layers: 3, layer_thickness_mm: 1, matrix_cols: 0, matrix_rows: 0,
                                                         cells: [1, 2, 3, 4] },
              expected: null },
            { tag: "layered stack", stack: { layers: 5, layer_thickness_mm: 1, width_mm: 35, length_mm: 180 }, expected: null },
            { tag: "nothing given", stack: {}, expected: null },
            { tag: "cells that do not fill it", stack: { matrix_cols: 4, matrix_rows: 4, cells: [1, 2, 3, 4] }, expected: null },
            { tag: "a count of one", stack: { matrix_cols: 4, matrix_rows: 1, cells: [1, 2, 3, 4] }, expected: null },
            { tag: "counts that are no whole numbers", stack: { matrix_cols: 2.5, matrix_rows: 2, cells: [1, 2, 3, 4, 5] },
              expected: null },
            { tag: "counts as text", stack: { matrix_cols: "2", matrix_rows: "2", cells: [1, 2, 3, 4] }, expected: null }
        ]
    }
    function test_stack_values(data) {
        compare(MatrixFile.readStackValue(data.stack), data.expected)
    }

    // A document's matrix beyond the editor's sides is refused, naming the field as written.
    function test_wide_document_matrix_data() {
        return [
            { tag: "within", stack: { matrix_cols: 256, matrix_rows: 256 }, wide: null },
            { tag: "wide", stack: { matrix_cols: 100000, matrix_rows: 2 }, wide: { field: "matrix_cols", count: 100000 } },
            { tag: "tall", stack: { matrix_cols: 2, matrix_rows: 257 }, wide: { field: "matrix_rows", count: 257 } },
            { tag: "another spelling", stack: { matrix_cols: 0, matrixCols: 300 }, wide: null },
            { tag: "numeric text", stack: { matrix_rows: "400" }, wide: { field: "matrix_rows", count: 400 } },
            { tag: "layer stack", stack: { layers: 12, matrix_cols: 0, matrix_rows: 0 }, wide: null },
            { tag: "not a number", stack: { matrix_cols: "many" }, wide: null },
            { tag: "no stack", stack: null, wide: null }
        ]
    }
    function test_wide_document_matrix(data) {
        compare(MatrixFile.wideMatrixField(data.stack, 256), data.wide)
    }

    function test_no_stack() {
        compare(MatrixFile.readStackValue(null), null)
        compare(MatrixFile.readStackValue(undefined), null)
    }

    function test_file_names_data() {
        return [
            { tag: "url with three slashes", path: "file:///C:/work/bar.kelm", name: "bar.kelm" },
            { tag: "windows path", path: "C:\\work\\sub\\bar.kelm", name: "bar.kelm" },
            { tag: "mixed separators", path: "C:/work\\bar.kelm", name: "bar.kelm" },
            { tag: "capital scheme", path: "FILE:///tmp/x.kelm", name: "x.kelm" },
            // Blanks around a name are the name's, as the file system holds them.
            { tag: "blanks around kept", path: "  FILE:///tmp/ x.kelm ", name: " x.kelm " },
            { tag: "trailing blank of a url", path: "file:///tmp/t.kelm ", name: "t.kelm " },
            { tag: "empty", path: "", name: "untitled.kelm" },
            { tag: "blanks only", path: "   ", name: "untitled.kelm" },
            { tag: "folder only", path: "file:///tmp/", name: "untitled.kelm" },
            { tag: "undefined", path: undefined, name: "untitled.kelm" },
            { tag: "escaped blank and accent", path: "file:///tmp/mi%20matr%C3%ADz.kelm", name: "mi matríz.kelm" },
            { tag: "escaped percent", path: "file:///tmp/100%25.kelm", name: "100%.kelm" },
            { tag: "decoded url", path: "file:///tmp/a b/é.kelm", name: "é.kelm" },
            { tag: "broken escape kept", path: "file:///tmp/50%.kelm", name: "50%.kelm" },
            { tag: "plain path not decoded", path: "/tmp/a%20b.kelm", name: "a%20b.kelm" }
        ]
    }
    function test_file_names(data) {
        compare(Names.fileNameFromPath(data.path), data.name)
    }

    function test_saved_paths_data() {
        return [
            { tag: "no suffix", path: "file:///w/bar", typed: "file:///w/bar.kelm", document: "file:///w/bar.kelm" },
            { tag: "json", path: "file:///w/bar.json", typed: "file:///w/bar.json", document: "file:///w/bar.json.kelm" },
            { tag: "stack any case", path: "file:///w/bar.STACK", typed: "file:///w/bar.STACK", document: "file:///w/bar.STACK" },
            { tag: "kelm any case", path: "file:///w/bar.Kelm", typed: "file:///w/bar.Kelm", document: "file:///w/bar.Kelm" },
            { tag: "dot in folder", path: "file:///w.v2/bar", typed: "file:///w.v2/bar.kelm", document: "file:///w.v2/bar.kelm" },
            { tag: "trailing dot", path: "file:///w/bar.", typed: "file:///w/bar..kelm", document: "file:///w/bar..kelm" },
            { tag: "trailing blank", path: "file:///w/t.kelm ", typed: "file:///w/t.kelm ", document: "file:///w/t.kelm .kelm" },
            { tag: "leading blank", path: "file:///w/ bar", typed: "file:///w/ bar.kelm", document: "file:///w/ bar.kelm" }
        ]
    }
    function test_saved_paths(data) {
        const typed = Names.withDefaultSuffix(data.path, "kelm")
        compare(typed, data.typed)
        compare(appController.documentSavePath(typed), data.document)
    }
}
