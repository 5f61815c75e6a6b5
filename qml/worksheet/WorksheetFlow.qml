import QtQuick
import Brakmor
import "../logic/document_names.mjs" as Names
import "../logic/json_text.mjs" as JsonText
import "../logic/file_paths.mjs" as Paths
import "worksheet_data.mjs" as WorksheetData
import "worksheet_pdf.mjs" as WorksheetPdf

// The worksheet action: the report of the current stack built as a PDF text, held until the user
// names the file, stored through the host; the window's notice tells how it went.
Item {
    id: flow

    // the current file's name and folder
    required property DocumentFlows documents
    // the matrix the report falls back on without a stored one
    required property EditorLogic editor
    required property NoticeBanner notice
    // the window's Escape road, which the save dialog and the replace question lie on while shown
    required property EscapeStack escapeStack
    required property string softwareVersion

    // The report's PDF text between the action and the file dialog's answer.
    property string pendingWorksheetPdf: ""
    // The stack the report describes, recorded when a stack is created or a document rebuilt.
    property var worksheetStackSource: null
    readonly property alias saveWorksheetDialog: saveWorksheet
    readonly property alias replaceWorksheetDialog: replaceWorksheet

    objectName: "worksheetFlow"

    function showWorksheetNotice(message) {
        notice.show(message, 0)
    }

    function listOf(sequence) {
        const out = []
        if (sequence)
            for (let i = 0; i < sequence.length; ++i)
                out.push(sequence[i])
        return out
    }

    // The date is written in the system's form when it speaks the interface's language, else in
    // that language's own form, so no month name of another language shows.
    function reportLocale() {
        const system = Qt.locale()
        const language = Language.code
        return system.name.split("_")[0] === language ? system : Qt.locale(language)
    }

    function collectWorksheetData() {
        const c = Controller
        const ready = Qt.isQtObject(Controller)
        return WorksheetData.collectWorksheetData({
            tr: function (key, args) { return Language.tr(key, args) },
            units: Units.system,
            locale: Qt.locale(),
            localeName: Qt.locale().name,
            date: new Date().toLocaleString(reportLocale(), Locale.ShortFormat),
            version: flow.softwareVersion,
            fileName: documents.currentMatrixFileName,
            source: worksheetStackSource,
            stackMatrixJson: ready ? c.stackMatrixJson : "",
            stackLayersJson: ready ? c.stackLayersJson : "",
            stackWidthMm: ready ? c.stackWidthMm : 0,
            stackLengthMm: ready ? c.stackLengthMm : 0,
            stackLayers: ready ? c.stackLayers : 0,
            stackHeightMm: ready ? c.stackHeightMm : 0,
            editor: {
                cols: flow.editor.stackMatrixCols(),
                rows: flow.editor.stackMatrixRows(),
                cells: listOf(flow.editor.stackMatrixCells),
                cellThicknessMm: ready ? flow.editor.cellThicknessMm() : 1.0
            },
            current: {
                widthMm: ready ? c.currentWidthMm : 0,
                lengthMm: ready ? c.currentLengthMm : 0,
                heightMm: ready ? c.currentHeightMm : 0,
                volumeMm3: ready ? c.currentMaterialVolumeMm3 : 0
            },
            history: {
                labels: ready ? listOf(c.historyStepLabels) : [],
                descriptions: ready ? listOf(c.historyStepDescriptions) : [],
                currentIndex: ready ? c.historyCurrentIndex : 0
            }
        })
    }

    function buildWorksheetPdf(data) {
        return WorksheetPdf.buildWorksheetPdf(data)
    }

    function proposedFileName() {
        const name = documents.currentMatrixFileName.length > 0 ? documents.currentMatrixFileName : "stack"
        return name.replace(/\.kelm$/i, "") + Language.tr("worksheet.file_suffix")
    }

    function generateWorksheetPdf() {
        if (!Qt.isQtObject(Controller)) {
            showWorksheetNotice(Language.tr("worksheet.notice_controller"))
            return
        }
        if (Controller.historyStepCount <= 0) {
            showWorksheetNotice(Language.tr("worksheet.notice_no_stack"))
            return
        }
        const data = collectWorksheetData()
        if (!WorksheetData.hasDrawableMatrix(data)) {
            showWorksheetNotice(Language.tr("worksheet.notice_no_matrix"))
            return
        }
        pendingWorksheetPdf = buildWorksheetPdf(data)
        saveWorksheet.selectedFile = Paths.childUrl(saveWorksheet.startFolder(), proposedFileName())
        saveWorksheet.open()
    }

    // An existing file is replaced only when the user says so; an answer of no goes back to the save
    // dialog with the name asked about, so that another can be chosen.
    function saveWorksheetChosen(fileUrl) {
        const url = fileUrl.toString()
        // A name the save would refuse is told as the save tells it, with no question about replacing it.
        if (Qt.isQtObject(Controller) && Controller.refusesSave(url)) {
            pendingWorksheetPdf = ""
            showSaveFailure()
            return
        }
        if (Qt.isQtObject(Controller) && Controller.pathKind(url) === "file") {
            replaceWorksheet.target = url
            replaceWorksheet.stamp = Controller.fileStamp(url)
            replaceWorksheet.fileName = Names.fileNameFromPath(url)
            replaceWorksheet.open()
            return
        }
        saveWorksheetTo(url)
    }

    // The chosen file gets the report held since the action; either way the held text is dropped.
    // A replaced file must still be the one its question was about (its stamp then).
    function saveWorksheetTo(fileUrl, replacing) {
        if (pendingWorksheetPdf.length === 0)
            return
        const url = fileUrl.toString()
        const written = Qt.isQtObject(Controller) && Controller.writeTextFile(url, pendingWorksheetPdf, replacing || "")
        pendingWorksheetPdf = ""
        if (written)
            showWorksheetNotice(Language.tr("worksheet.notice_saved", [Names.fileNameFromPath(url)]))
        else
            showSaveFailure()
    }

    function showSaveFailure() {
        notice.showFailure(Language.tr("notice.with_reason", [Language.tr("worksheet.notice_save_failed"), notice.failureReason()]))
    }

    // The stack the report describes. The host keeps its stack configuration when a document is
    // opened, so its width and length may still be the previous stack's: the source is recorded when
    // a stack is created (the values the host was given) or a document rebuilt (the document's own
    // stack). A create or an opening emits its configuration and history signals in one call, so the
    // record is settled once that call is over.
    property bool sawConfig: false
    property bool sawLayers: false
    property bool sawHistory: false
    // The document whose history the window has just rebuilt; only then is a document read.
    property string rebuiltDocumentUrl: ""

    function noteStackSignal() {
        Qt.callLater(flow.settleStackSource)
    }

    function rebuiltDocumentSource(url) {
        const parsed = JsonText.parseJsonText(Controller.readTextFile(url))
        const document = parsed.ok ? parsed.value : null
        if (!document || typeof document !== "object" || !Array.isArray(document.ops))
            return null
        return WorksheetData.sourceFromDocumentStack(document.stack)
    }

    function settleStackSource() {
        const config = sawConfig
        const layers = sawLayers
        const history = sawHistory
        const rebuilt = rebuiltDocumentUrl
        sawConfig = sawLayers = sawHistory = false
        rebuiltDocumentUrl = ""
        if (!Qt.isQtObject(Controller))
            return
        const c = Controller
        if (c.historyStepCount <= 0) {
            worksheetStackSource = null
            return
        }
        if (!config || !history)
            return
        // Creating from a matrix never touches the layer list; rebuilding a document and creating from
        // layers announce it.
        let source = null
        if (rebuilt !== "")
            source = rebuiltDocumentSource(rebuilt)
        if (source === null && layers)
            source = WorksheetData.sourceFromLayersJson(c.stackLayersJson, c.stackWidthMm, c.stackLengthMm)
        else if (source === null)
            source = WorksheetData.sourceFromMatrixJson(c.stackMatrixJson, c.stackWidthMm, c.stackLengthMm)
        worksheetStackSource = source
    }

    Connections {
        target: flow.documents
        function onDocumentRebuilt(url) { flow.rebuiltDocumentUrl = url; flow.noteStackSignal() }
    }

    Connections {
        target: Controller
        enabled: Qt.isQtObject(Controller)
        function onStackConfigChanged() { flow.sawConfig = true; flow.noteStackSignal() }
        function onStackLayersJsonChanged() { flow.sawLayers = true; flow.noteStackSignal() }
        function onStackMatrixJsonChanged() { flow.noteStackSignal() }
        function onHistoryChanged() { flow.sawHistory = true; flow.noteStackSignal() }
    }

    DocumentFileDialog {
        id: saveWorksheet
        objectName: "saveWorksheetDialog"
        escapeStack: flow.escapeStack
        title: Language.tr("worksheet.save_pdf_title")
        saveMode: true
        defaultSuffix: "pdf"
        nameFilters: [Language.tr("dialog.filter_pdf"), Language.tr("dialog.filter_all")]
        documentFolder: flow.documents.documentFolder
        onAccepted: flow.saveWorksheetChosen(selectedFile)
        onRejected: flow.pendingWorksheetPdf = ""
    }

    ReplaceFileDialog {
        id: replaceWorksheet
        objectName: "replaceWorksheetDialog"
        escapeStack: flow.escapeStack
        property string target: ""
        property string stamp: ""
        width: 420
        onReplaceChosen: {
            close()
            flow.saveWorksheetTo(target, stamp)
        }
        onCancelChosen: {
            close()
            if (target.length > 0)
                saveWorksheet.selectedFile = target
            saveWorksheet.open()
        }
    }
}
