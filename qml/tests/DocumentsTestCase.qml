import QtQuick
import QtTest

// The document tests' window fixture with small helpers to set the editor, make a stack and find a
// question's buttons.
WindowTestCase {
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
        settleSave()
    }

    function saveAs(fileUrl) {
        verify(window.saveMatrixDialog.visible, "the save dialog is not shown")
        window.saveMatrixDialog.acceptWithFile(fileUrl)
        settleSave()
    }

    function openFile(fileUrl) {
        window.openMatrixDialog.open()
        window.openMatrixDialog.acceptWithFile(fileUrl)
    }

    // The stack card's Open, the file's path typed as the name and the dialog's Open, all clicked.
    function openThroughDialog(fileName) {
        mouseClick(named("stackOpenButton"))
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
