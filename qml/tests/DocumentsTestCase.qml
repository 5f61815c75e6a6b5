import QtQuick
import QtTest

// The fixture of the document tests: a fresh main window per case over the one controller of the
// run (its stack discarded and its draft cleared between cases), and small helpers to set the editor,
// make a stack and find a question's buttons.
TestCase {
    id: fixture

    when: windowShown

    property var window: null

    function createWindow() {
        const component = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        const w = component.createObject(null)
        verify(w !== null)
        testSupport.setEscapeTarget(w)
        waitForRendering(w.contentItem)
        return w
    }

    function dropWindow() {
        if (window) {
            window.bypassNewFilePrompt = true
            window.destroy()
            window = null
        }
        wait(0)
    }

    function resetController() {
        if (appController.historyStepCount > 0)
            verify(appController.discardCurrentStack())
        appController.clearStackEditorDraft()
        appController.setResolutionForNewStack(0)
    }

    function init() {
        resetController()
        window = createWindow()
    }

    function cleanup() {
        dropWindow()
        resetController()
    }

    function url(name) { return testSupport.scratchUrl(name) }

    function fresh(name) {
        testSupport.removeFile(url(name))
        return url(name)
    }

    function setEditor(cols, rows, cells, widthText, lengthText, thicknessText) {
        window.stackMatrixColsInput = String(cols)
        window.stackMatrixRowsInput = String(rows)
        window.stackMatrixCells = cells
        window.stackWidthInput = widthText === undefined ? "40.0" : widthText
        window.stackLengthInput = lengthText === undefined ? "100.0" : lengthText
        window.stackMatrixCellThicknessInput = thicknessText === undefined ? "1.00" : thicknessText
    }

    function editorState() {
        return {
            cols: window.stackMatrixColsInput, rows: window.stackMatrixRowsInput,
            thickness: window.stackMatrixCellThicknessInput, width: window.stackWidthInput,
            length: window.stackLengthInput, cells: window.stackMatrixCells.slice(),
            name: window.currentMatrixFileName, saved: window.currentMatrixFileSaved, dirty: window.stackEditorDirty
        }
    }

    function makeStack() {
        verify(appController.createStackFromMatrix(2, 2, 1.0, "[1, 2, 3, 4]", 40, 60))
        compare(window.hasActiveStackState(), true)
    }

    // A saved project document with one twist; the stack is discarded again afterwards.
    function writeDocumentWithOps(name) {
        const target = fresh(name)
        verify(appController.createStackFromMatrix(3, 2, 0.5, "[1, 2, 3, 4, 5, 6]", 30, 80))
        appController.twistTurns = 1
        verify(appController.applyTwist())
        verify(appController.saveRecipeAsPath(target))
        verify(appController.discardCurrentStack())
        return target
    }

    function button(dialog, objectName) {
        const found = findChild(dialog.contentItem, objectName)
        verify(found !== null, "no button " + objectName)
        return found
    }

    function answer(dialog, objectName) {
        verify(dialog.visible, dialog.objectName + " is not shown")
        const b = button(dialog, objectName)
        verify(b.enabled, objectName + " is disabled")
        b.clicked()
    }

    function saveAs(fileUrl) {
        verify(window.saveMatrixDialog.visible, "the save dialog is not shown")
        window.saveMatrixDialog.acceptWithFile(fileUrl)
    }

    function openFile(fileUrl) {
        window.openMatrixDialog.open()
        window.openMatrixDialog.acceptWithFile(fileUrl)
    }

    // Keys go to the active window: the roads driven with real keys start here.
    function activate() {
        window.requestActivate()
        tryVerify(function () { return window.active }, 3000)
    }

    function inContent(name) {
        const item = findChild(window.contentItem, name)
        verify(item !== null, "no item " + name)
        return item
    }

    // The stack card's Open, the file's path typed as the name and the dialog's Open, all clicked.
    function openThroughDialog(fileName) {
        mouseClick(inContent("stackOpenButton"))
        const dialog = window.openMatrixDialog
        tryVerify(function () { return dialog.opened }, 2000)
        dialog.fileNameField.text = testSupport.scratchFolder() + "/" + fileName
        mouseClick(findChild(dialog.contentItem, "fileDialogAccept"))
        tryVerify(function () { return !dialog.visible }, 2000)
    }

    function screenshot(name) {
        waitForRendering(window.contentItem)
        wait(250)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/" + name + ".png")
    }
}
