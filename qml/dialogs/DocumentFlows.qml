import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Brakmor

// The document questions and file dialogs, and the window's record of the current file.
Item {
    id: flows

    required property var app
    readonly property alias newFileConfirmDialog: newFileConfirm
    readonly property alias exitAppConfirmDialog: exitAppConfirm
    readonly property alias saveMatrixDialog: saveMatrix
    readonly property alias openMatrixDialog: openMatrix
    readonly property var rebuildDialog: null

    function matrixFileNameFromPath(path) {
        let text = path === undefined || path === null ? "" : String(path).trim()
        if (text.toLowerCase().startsWith("file://"))
            text = text.substring(7)
        text = text.substring(text.lastIndexOf("/") + 1)
        text = text.substring(text.lastIndexOf("\\") + 1)
        return text.length > 0 ? text : "untitled.kelm"
    }

    function resetCurrentFileState() {
        app.currentMatrixFileName = "untitled.kelm"
        app.currentMatrixFileSaved = false
    }

    function openSaveMatrixDialog() {
        if (app.controllerReady)
            saveMatrix.open()
    }

    function discardCurrentStackForNewFile() {
        if (!app.controllerReady)
            return false
        const hadStack = app.hasActiveStackState()
        if (!app.controller.discardCurrentStack())
            return false
        resetCurrentFileState()
        if (!hadStack)
            app.resetStackEditorToDefaults()
        app.openNewFileOverlayWithoutPrompt()
        return true
    }

    function replayPendingRebuild() {}

    function handleClosing(close) {
        if (app.bypassNewFilePrompt)
            return
        if (app.hasActiveStackState()) {
            close.accepted = false
            exitAppConfirm.open()
            return
        }
        if (app.stackEditorDirty)
            app.persistStackEditorDraft()
    }

    ConfirmDialog {
        id: newFileConfirm
        objectName: "newFileConfirmDialog"
        app: flows.app
        width: 420
        title: flows.app.tr("dialog.new_stack_title")
        message: flows.app.hasActiveStackState() ? flows.app.tr("dialog.active_stack_new") : flows.app.tr("dialog.editor_matrix_new")
        onSaveChosen: {
            close()
            flows.app.closeRibbonOverlay()
            flows.app.newFilePendingAfterSave = true
            flows.openSaveMatrixDialog()
        }
        onDiscardChosen: {
            close()
            flows.app.newFilePendingAfterSave = false
            flows.app.closeRibbonOverlay()
            flows.discardCurrentStackForNewFile()
        }
        onCancelChosen: {
            close()
            flows.app.newFilePendingAfterSave = false
        }
    }

    ConfirmDialog {
        id: exitAppConfirm
        objectName: "exitAppConfirmDialog"
        app: flows.app
        width: 440
        title: flows.app.tr("dialog.close_app_title")
        message: flows.app.hasActiveStackState() ? flows.app.tr("dialog.active_stack_close") : flows.app.tr("dialog.unsaved_matrix_close")
        onSaveChosen: {
            close()
            flows.app.pendingAppExitAfterSave = true
            flows.openSaveMatrixDialog()
        }
        onDiscardChosen: {
            close()
            flows.app.pendingAppExitAfterSave = false
            flows.app.bypassNewFilePrompt = true
            flows.app.close()
        }
        onCancelChosen: {
            close()
            flows.app.pendingAppExitAfterSave = false
        }
    }

    FileDialog {
        id: saveMatrix
        objectName: "saveMatrixDialog"
        fileMode: FileDialog.SaveFile
    }

    FileDialog {
        id: openMatrix
        objectName: "openMatrixDialog"
        fileMode: FileDialog.OpenFile
    }
}
