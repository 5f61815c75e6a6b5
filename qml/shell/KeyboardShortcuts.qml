import QtQuick

// The window's application-wide shortcuts and its one Escape road. While a modal question, a file
// dialog or the help is up, only Escape acts: a shortcut must not change what the question is about.
Item {
    id: keys

    required property var app

    function popupShown(popup) {
        return popup !== undefined && popup !== null && popup.visible === true
    }

    function modalPopupOpen() {
        if (app.helpModalVisible)
            return true
        const popups = [app.newFileConfirmDialog, app.exitAppConfirmDialog, app.openFileConfirmDialog,
                        app.replaceFileConfirmDialog, app.rebuildDialog,
                        app.updateMessageDialog, app.helpDialog, app.saveMatrixDialog,
                        app.openMatrixDialog, app.saveWorksheetDialog]
        for (let i = 0; i < popups.length; ++i)
            if (popupShown(popups[i]))
                return true
        return false
    }

    function canUseViewerHotkeys() {
        const item = app.activeFocusItem
        if (!item)
            return true
        if (item.cursorPosition !== undefined || item.echoMode !== undefined || item.inputMethodComposing !== undefined)
            return false
        if (item.editable !== undefined && item.editable === true)
            return false
        return true
    }

    function stackCardOpen() {
        return app.activeOverlayAction !== null && app.activeOverlayAction.overlayCard === "stack"
    }

    function editorScreenShown() {
        return app.stackMatrixEditorScreen !== null && app.stackMatrixEditorScreen !== undefined
                && app.stackMatrixEditorScreen.visible
    }

    function historyStep(undo) {
        if (!app.controllerReady)
            return
        if (editorScreenShown()) {
            if (undo)
                app.stackMatrixUndo()
            else
                app.stackMatrixRedo()
            return
        }
        if (app.operationBusy)
            return
        const controller = app.controller
        app.runBusyOperation(app.tr(undo ? "common.undo" : "common.redo"),
                             function () { return undo ? controller.undo() : controller.redo() }, 0)
    }

    function handleEscapeAction() {
        if (app.escapeActionDebounce)
            return
        app.escapeActionDebounce = true
        Qt.callLater(function () { app.escapeActionDebounce = false })

        if (popupShown(app.updateMessageDialog)) {
            app.updateMessageDialog.close()
        } else if (popupShown(app.exitAppConfirmDialog)) {
            app.pendingAppExitAfterSave = false
            app.exitAppConfirmDialog.close()
        } else if (popupShown(app.newFileConfirmDialog)) {
            app.newFilePendingAfterSave = false
            app.newFileConfirmDialog.close()
        } else if (popupShown(app.replaceFileConfirmDialog)) {
            // the questions asked before opening or overwriting a file: Escape is their Cancel
            app.replaceFileConfirmDialog.cancelChosen()
        } else if (popupShown(app.openFileConfirmDialog)) {
            app.openFileConfirmDialog.cancelChosen()
        } else if (popupShown(app.saveMatrixDialog)) {
            app.newFilePendingAfterSave = false
            app.pendingAppExitAfterSave = false
            app.saveMatrixDialog.close()
        } else if (app.activeOverlayAction !== null || app.activeOverlayActionId !== "") {
            app.closeRibbonOverlay()
        } else {
            app.cancelPendingFeatureSeparator()
        }
    }

    function whenFree(action) {
        if (!modalPopupOpen())
            action()
    }
    function whenHotkeysFree(action) {
        if (!modalPopupOpen() && canUseViewerHotkeys())
            action()
    }

    Shortcut {
        sequence: "Ctrl+N"
        context: Qt.ApplicationShortcut
        onActivated: keys.whenFree(function () { app.toggleRibbonOverlay(app.headerActions[0]) })
    }
    Shortcut {
        sequence: "Ctrl+Z"
        context: Qt.ApplicationShortcut
        onActivated: keys.whenFree(function () { keys.historyStep(true) })
    }
    Shortcut {
        sequence: "Ctrl+Y"
        context: Qt.ApplicationShortcut
        onActivated: keys.whenFree(function () { keys.historyStep(false) })
    }
    Shortcut {
        sequence: "Escape"
        context: Qt.ApplicationShortcut
        onActivated: app.handleEscapeAction()
    }
    Shortcut {
        sequence: "Return"
        context: Qt.ApplicationShortcut
        onActivated: keys.whenHotkeysFree(function () {
            if (app.controllerReady && keys.stackCardOpen())
                app.createStackFromInspector()
        })
    }
    Shortcut {
        sequence: "Enter"
        context: Qt.ApplicationShortcut
        onActivated: keys.whenHotkeysFree(function () {
            if (app.controllerReady && keys.stackCardOpen())
                app.createStackFromInspector()
        })
    }
    Shortcut {
        sequence: "X"
        context: Qt.ApplicationShortcut
        onActivated: keys.whenHotkeysFree(function () { app.alignViewerAxis(0) })
    }
    Shortcut {
        sequence: "Y"
        context: Qt.ApplicationShortcut
        onActivated: keys.whenHotkeysFree(function () { app.alignViewerAxis(1) })
    }
    Shortcut {
        sequence: "Z"
        context: Qt.ApplicationShortcut
        onActivated: keys.whenHotkeysFree(function () { app.alignViewerAxis(2) })
    }
    Shortcut {
        sequence: "P"
        context: Qt.ApplicationShortcut
        onActivated: keys.whenHotkeysFree(function () { app.toggleReferencePlanes() })
    }
}
