import QtQuick

// The window's application-wide shortcuts and its one Escape road. While a modal question, a file
// dialog or the help is up, only Escape acts: a shortcut must not change what the question is about.
// A shortcut is enabled only while it acts, so a key it would not use reaches the focused field.
Item {
    id: keys

    required property var app
    // Return and the viewer letters belong to the window only while nothing else wants the key.
    readonly property bool singleKeysFree: !modalPopupOpen() && canUseViewerHotkeys() && !focusInPopup()

    function popupShown(popup) {
        return popup !== undefined && popup !== null && popup.visible === true
    }

    function modalPopupOpen() {
        if (app.helpModalVisible)
            return true
        const popups = [app.newFileConfirmDialog, app.exitAppConfirmDialog, app.openFileConfirmDialog,
                        app.replaceFileConfirmDialog, app.replaceWorksheetDialog, app.rebuildDialog,
                        app.updateMessageDialog, app.helpDialog, app.saveMatrixDialog,
                        app.openMatrixDialog, app.saveWorksheetDialog]
        for (let i = 0; i < popups.length; ++i)
            if (popupShown(popups[i]))
                return true
        return false
    }

    // The focused item lies in a popup (a menu, a list, a dialog of any kind).
    function focusInPopup() {
        const overlay = app.overlay
        for (let item = app.activeFocusItem; item; item = item.parent)
            if (item === overlay)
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
        } else if (popupShown(app.replaceWorksheetDialog)) {
            app.replaceWorksheetDialog.cancelChosen()
        } else if (popupShown(app.saveMatrixDialog)) {
            app.newFilePendingAfterSave = false
            app.pendingAppExitAfterSave = false
            app.saveMatrixDialog.reject()
        } else if (popupShown(app.openMatrixDialog)) {
            // the window's own file dialogs never see Escape (the host's filter takes it): it is their Cancel
            app.openMatrixDialog.reject()
        } else if (popupShown(app.saveWorksheetDialog)) {
            app.saveWorksheetDialog.reject()
        } else if (app.activeOverlayAction !== null || app.activeOverlayActionId !== "") {
            app.closeRibbonOverlay()
        } else {
            app.cancelPendingFeatureSeparator()
        }
    }

    function returnActs() {
        return app.controllerReady && stackCardOpen() && singleKeysFree
    }
    function historyStepActs() {
        return app.controllerReady && !modalPopupOpen() && (editorScreenShown() || !app.operationBusy)
    }

    Shortcut {
        sequence: "Ctrl+N"
        context: Qt.ApplicationShortcut
        enabled: !keys.modalPopupOpen()
        onActivated: app.toggleRibbonOverlay(app.headerActions[0])
    }
    Shortcut {
        sequence: "Ctrl+Z"
        context: Qt.ApplicationShortcut
        enabled: keys.historyStepActs()
        onActivated: keys.historyStep(true)
    }
    Shortcut {
        sequence: "Ctrl+Y"
        context: Qt.ApplicationShortcut
        enabled: keys.historyStepActs()
        onActivated: keys.historyStep(false)
    }
    Shortcut {
        sequence: "Escape"
        context: Qt.ApplicationShortcut
        onActivated: app.handleEscapeAction()
    }
    Shortcut {
        sequence: "Return"
        context: Qt.ApplicationShortcut
        enabled: keys.returnActs()
        onActivated: app.createStackFromInspector()
    }
    Shortcut {
        sequence: "Enter"
        context: Qt.ApplicationShortcut
        enabled: keys.returnActs()
        onActivated: app.createStackFromInspector()
    }
    Shortcut {
        sequence: "X"
        context: Qt.ApplicationShortcut
        enabled: keys.singleKeysFree
        onActivated: app.alignViewerAxis(0)
    }
    Shortcut {
        sequence: "Y"
        context: Qt.ApplicationShortcut
        enabled: keys.singleKeysFree
        onActivated: app.alignViewerAxis(1)
    }
    Shortcut {
        sequence: "Z"
        context: Qt.ApplicationShortcut
        enabled: keys.singleKeysFree
        onActivated: app.alignViewerAxis(2)
    }
    Shortcut {
        sequence: "P"
        context: Qt.ApplicationShortcut
        enabled: keys.singleKeysFree
        onActivated: app.toggleReferencePlanes()
    }
}
