import QtQuick
import QtTest

// The worksheet action in the real window: the notices, the save dialog and the stored PDF, checked
// with qpdf and poppler, and the stack the report describes after a create and a rebuild.
WindowTestCase {
    id: testCase
    name: "Worksheet"

    property var flow: null

    function init() {
        resetController()
        window = createWindow()
        flow = findChild(window.contentItem, "worksheetFlow")
        verify(flow !== null)
    }

    function cells(cols, rows, pick) {
        const out = []
        for (let r = 0; r < rows; ++r)
            for (let c = 0; c < cols; ++c)
                out.push(pick(c, r))
        return out
    }

    function createStack(cols, rows, thicknessMm, list, widthMm, lengthMm) {
        appController.setResolutionForNewStack(0)
        verify(appController.createStackFromMatrix(cols, rows, thicknessMm, JSON.stringify(list), widthMm, lengthMm))
        wait(0)
    }

    function twist(turns) {
        appController.twistTurns = turns
        verify(appController.applyTwist())
        wait(0)
    }

    function click(parent, name) {
        const target = findChild(parent, name)
        verify(target !== null && target.visible && target.enabled, name + " cannot be clicked")
        mouseClick(target)
    }

    // The open dialog's road: the question about the current stack, then Rebuild.
    function rebuildThroughWindow(url) {
        window.openMatrixDialog.open()
        window.openMatrixDialog.acceptWithFile(url)
        tryVerify(function () { return window.openFileConfirmDialog.opened }, 2000)
        click(window.openFileConfirmDialog.contentItem, "questionDiscard")
        tryVerify(function () { return window.rebuildFeatureTreeDialog.opened }, 2000)
        click(window.rebuildFeatureTreeDialog.contentItem, "rebuildReplayButton")
        tryVerify(function () { return !window.rebuildFeatureTreeDialog.visible && !window.operationBusy }, 10000)
    }

    // The worksheet action through the ribbon; the report is written to name and read back.
    function reportThroughRibbon(name) {
        click(window.contentItem, "ribbon:worksheet")
        tryVerify(function () { return window.saveWorksheetDialog.visible }, 2000)
        flow.saveWorksheetTo(testSupport.scratchUrl(name))
        window.saveWorksheetDialog.close()
        return pdfText(testSupport.scratchFolder() + "/" + name)
    }

    function test_notice_without_stack() {
        window.generateWorksheetPdf()
        compare(window.worksheetNotice, "No hay paquete cargado para generar el informe")
        compare(window.worksheetNoticeVisible, true)
        compare(window.saveWorksheetDialog.visible, false)
        compare(window.pendingWorksheetPdf, "")
        const timer = window.worksheetNoticeTimer
        compare(timer.interval, 4200)
        compare(timer.running, true)
        const banner = findChild(window.contentItem, "worksheetNoticeBanner")
        compare(banner.visible, true)
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/worksheet-notice.png")
        // A second notice replaces the first and runs its own 4.2 s.
        window.showWorksheetNotice("otra")
        compare(window.worksheetNotice, "otra")
        compare(timer.running, true)
    }

    function test_report_written_and_readable_data() {
        return [
            { tag: "spanish metric", language: "es", units: "metric",
              expected: ["Informe de fabricación", "Parámetros iniciales", "40 × 40 celdas", "40.00 × 200.00 × 1.00 mm",
                         "40.00 mm", "Torsión", "2.50 vueltas", "Mecanizado", "Resumen final", "Peso estimado", "cm³",
                         "Acero Oscuro", "Laton", "Página 1 de 1", "Paquete: untitled.kelm"],
              file: "untitled-hoja.pdf", foreign: [" Dec ", " dic ", " AM", " PM"] },
            { tag: "english imperial", language: "en", units: "imperial",
              expected: ["Manufacturing report", "Initial parameters", "40 × 40 cells", "1.575 × 7.874 × 0.039 in",
                         "1.575 in", "Twist", "2.50 turns", "Sand Core", "Final summary", "Estimated weight", "in³", " lb",
                         "Dark Steel", "Brass", "Page 1 of 1", "Stack: untitled.kelm"],
              file: "untitled-worksheet.pdf", foreign: [" dic ", " Dec "] }
        ]
    }
    function test_report_written_and_readable(row) {
        appController.language = row.language
        appController.units = row.units
        createStack(40, 40, 1, cells(40, 40, function (c, r) { return (c + r) % 4 === 0 ? 4 : 2 }), 40, 200)
        twist(2.5)
        appController.sandCoreX = 15
        appController.sandCoreY = 15
        verify(appController.applySandCore())
        wait(0)

        window.generateWorksheetPdf()
        verify(window.pendingWorksheetPdf.startsWith("%PDF-1.4"))
        compare(window.saveWorksheetDialog.visible, true)
        verify(window.saveWorksheetDialog.selectedFile.toString().endsWith("/" + row.file))
        compare(window.modalPopupOpen(), true)

        const name = "report-" + row.language + ".pdf"
        flow.saveWorksheetTo(testSupport.scratchUrl(name))
        window.saveWorksheetDialog.close()
        compare(window.pendingWorksheetPdf, "")
        compare(window.worksheetNotice, window.tr("worksheet.notice_saved", [name]))

        const path = testSupport.scratchFolder() + "/" + name
        const check = testSupport.runProgram("qpdf", ["--check", path])
        compare(check.exitCode, 0, check.stdout + check.stderr)
        const text = pdfText(path)
        for (let i = 0; i < row.expected.length; ++i)
            verify(text.indexOf(row.expected[i]) >= 0, "missing \"" + row.expected[i] + "\" in\n" + text)
        // The date speaks the interface's language, not another one's month names.
        for (let k = 0; k < row.foreign.length; ++k)
            verify(text.indexOf(row.foreign[k]) < 0, "\"" + row.foreign[k] + "\" in\n" + text)
        const png = testSupport.runProgram("pdftoppm", ["-png", "-r", "70", "-singlefile", path,
                                                        testSupport.scratchFolder() + "/report-" + row.language])
        compare(png.exitCode, 0, png.stderr)
    }

    function test_cancel_drops_report() {
        createStack(4, 4, 1, cells(4, 4, function () { return 2 }), 40, 100)
        window.generateWorksheetPdf()
        verify(window.pendingWorksheetPdf.length > 0)
        window.saveWorksheetDialog.reject()
        compare(window.pendingWorksheetPdf, "")
        compare(window.worksheetNoticeVisible, false)
        // Nothing held: an accepted dialog now writes nothing.
        flow.saveWorksheetTo(testSupport.scratchUrl("nothing.pdf"))
        compare(testSupport.fileExists(testSupport.scratchUrl("nothing.pdf")), false)
        window.generateWorksheetPdf()
        verify(window.pendingWorksheetPdf.length > 0)
        window.saveWorksheetDialog.reject()
    }

    function test_save_failure_notice() {
        createStack(4, 4, 1, cells(4, 4, function () { return 2 }), 40, 100)
        window.currentMatrixFileName = "Barra.KELM"
        window.generateWorksheetPdf()
        verify(window.saveWorksheetDialog.selectedFile.toString().endsWith("/Barra-hoja.pdf"))
        flow.saveWorksheetTo(testSupport.scratchUrl("missing-folder/report.pdf"))
        window.saveWorksheetDialog.close()
        // The notice says why, in the interface's language.
        compare(window.worksheetNotice, "No se pudo grabar el informe PDF: " + appController.lastErrorText)
        compare(appController.lastErrorText.indexOf("no se pudo escribir el archivo"), 0)
        compare(window.pendingWorksheetPdf, "")
    }

    // Undone operations are not part of the piece whose final dimensions the report gives.
    function test_undone_operations_left_out() {
        createStack(4, 4, 1, cells(4, 4, function () { return 2 }), 40, 100)
        twist(1)
        twist(2)
        verify(appController.undo())
        wait(0)
        compare(appController.historyStepCount, 3)
        const data = window.collectWorksheetData()
        compare(data.ops.length, 1)
        compare(data.ops[0].detail, "1.00 vueltas")
    }

    // A matrix stack's initial height is its rows times the row thickness.
    function test_matrix_stack_height() {
        createStack(4, 40, 1, cells(4, 40, function () { return 2 }), 40, 100)
        tryVerify(function () { return window.worksheetStackSource !== null })
        compare(window.collectWorksheetData().initialHeightMm, "40.00")
        compare(window.worksheetStackSource.kind, "matrix")
    }

    // A new layered stack is not the document saved before it, though that document has as many
    // operations as the new history has steps after the first: its 12 layers of 0.8 mm are not shown.
    function test_new_layered_stack_is_not_the_last_document() {
        appController.stackWidthMm = 40
        appController.stackLengthMm = 100
        appController.stackLayers = 12
        appController.stackLayerThicknessMm = 0.8
        verify(appController.createStackFromConfig())
        const document = testSupport.scratchFolder() + "/twelve.kelm"
        verify(appController.saveRecipeAsPath(document))
        compare(appController.defaultRecipePath, document)
        tryVerify(function () { return window.worksheetStackSource !== null && window.worksheetStackSource.layers.length === 12 })

        appController.stackLayers = 5
        appController.stackLayerThicknessMm = 2.0
        verify(appController.createStackFromConfig())
        wait(0)
        tryVerify(function () { return window.worksheetStackSource !== null && window.worksheetStackSource.layers.length === 5 })
        compare(window.collectWorksheetData().initialHeightMm, "10.00")
        const text = reportThroughRibbon("five-layers.pdf")
        verify(text.indexOf("10.00 mm") >= 0, text)
        verify(text.indexOf("9.60") < 0, text)
    }

    // Opening a document keeps the host's previous width and length; the report shows the document's.
    function test_rebuilt_document_reports_its_own_stack() {
        createStack(4, 4, 2, cells(4, 4, function () { return 3 }), 30, 100)
        twist(1)
        const document = testSupport.scratchFolder() + "/nickel.kelm"
        verify(appController.saveRecipeAsPath(document))

        createStack(6, 6, 1, cells(6, 6, function () { return 5 }), 80, 120)
        tryVerify(function () { return window.worksheetStackSource !== null && window.worksheetStackSource.widthMm === 80 })
        let data = window.collectWorksheetData()
        compare(data.widthMm, "80.00")
        compare(data.materials.map(function (m) { return m.id }), [5])

        rebuildThroughWindow(testSupport.scratchUrl("nickel.kelm"))
        tryVerify(function () { return window.worksheetStackSource !== null && window.worksheetStackSource.widthMm === 30 })
        data = window.collectWorksheetData()
        compare(data.widthMm, "30.00")
        compare(data.lengthMm, "100.00")
        compare(data.initialHeightMm, "8.00")
        compare(data.matrix.cols, 4)
        compare(data.materials.map(function (m) { return m.id }), [3])
        compare(data.ops.length, 1)

        // Operations after the rebuild keep describing the same stack.
        twist(2)
        wait(0)
        compare(window.collectWorksheetData().widthMm, "30.00")
    }
}
