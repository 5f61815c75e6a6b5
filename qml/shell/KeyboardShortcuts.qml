import QtQuick
import QtQuick.Controls
import Brakmor

// The window's application-wide shortcuts and its one Escape road. While a modal question, a file
// dialog or the help is up, only Escape acts: a shortcut must not change what the question is about.
// A shortcut is enabled only while it acts, so a key it would not use reaches the focused field.
Item {
    id: keys

    // the layers that close on Escape, which take the keys while any is shown
    required property EscapeStack escapeStack
    required property BusyRunner busyRunner
    // the viewport, whose stack editor screen takes Ctrl+Z and Ctrl+Y while it is shown
    required property ViewportArea viewport
    // what Escape, Return and the undo keys act on: the open card, the editor's matrix, the tree's armed separator
    required property CardsLogic cards
    required property EditorLogic editor
    required property FeatureJumps featureJumps

    // The host's Escape filter adds 1 here for each Escape the window's own dialogs never see.
    property int escapePulse: 0
    property bool escapeActionDebounce: false
    // Return and the viewer letters belong to the window only while nothing else wants the key.
    readonly property bool singleKeysFree: !modalPopupOpen() && canUseViewerHotkeys() && !focusInPopup()

    function modalPopupOpen() {
        return !escapeStack.empty
    }

    // The focused item lies in a popup (a menu, a list, a dialog of any kind).
    function focusInPopup() {
        const overlay = Overlay.overlay
        for (let item = Window.activeFocusItem; item; item = item.parent)
            if (item === overlay)
                return true
        return false
    }

    function canUseViewerHotkeys() {
        const item = Window.activeFocusItem
        if (!item)
            return true
        if (item.cursorPosition !== undefined || item.echoMode !== undefined || item.inputMethodComposing !== undefined)
            return false
        if (item.editable !== undefined && item.editable === true)
            return false
        return true
    }

    function stackCardOpen() {
        return cards.activeOverlayAction !== null && cards.activeOverlayAction.overlayCard === "stack"
    }

    function editorScreenShown() {
        const screen = viewport.stackMatrixEditorScreen
        return screen !== null && screen !== undefined && screen.visible
    }

    function historyStep(undo) {
        if (!Qt.isQtObject(Controller))
            return
        if (editorScreenShown()) {
            if (undo)
                editor.stackMatrixUndo()
            else
                editor.stackMatrixRedo()
            return
        }
        const controller = Controller
        busyRunner.request({ key: undo ? "common.undo" : "common.redo" },
                           function () { return undo ? controller.undo() : controller.redo() }, 0)
    }

    // One Escape closes what lies on top and nothing behind it: the top layer of the stack (its Cancel,
    // no answer), else the open card, else the tree's armed separator.
    function handleEscapeAction() {
        if (escapeActionDebounce)
            return
        escapeActionDebounce = true
        Qt.callLater(function () { keys.escapeActionDebounce = false })

        if (escapeStack.escapeTop())
            return
        if (cards.activeOverlayAction !== null || cards.activeOverlayActionId !== "")
            cards.closeRibbonOverlay()
        else
            featureJumps.cancelPendingSeparator()
    }

    // With the stack card open and nothing asked, Return and Enter create the stack wherever the
    // keyboard stands but in a text field, whatever control holds the mark.
    function returnCreates() {
        return Qt.isQtObject(Controller) && stackCardOpen() && singleKeysFree
    }
    // The control Tab has put the keyboard on: elsewhere Return and Enter press it, as Space does,
    // before any window shortcut. A control focused by a click leaves Return to the window.
    function keyboardFocusedControl() {
        const item = Window.activeFocusItem
        if (!item || !item.enabled)
            return null
        if (item.visualFocus === true && typeof item.toggle === "function")
            return item
        if (item.keyMarked === true && typeof item.pressByKeys === "function")
            return item
        return null
    }
    function returnActs() {
        return returnCreates() || keyboardFocusedControl() !== null
    }
    function pressReturn() {
        if (returnCreates()) {
            cards.createStackFromInspector()
            return
        }
        const control = keyboardFocusedControl()
        if (control === null)
            return
        if (typeof control.pressByKeys === "function") {
            control.pressByKeys()
            return
        }
        if (control.checkable)
            control.toggle()
        control.clicked()
    }
    function historyStepActs() {
        return Qt.isQtObject(Controller) && !modalPopupOpen() && (editorScreenShown() || !busyRunner.operationBusy)
    }

    Shortcut {
        sequence: "Ctrl+N"
        context: Qt.ApplicationShortcut
        enabled: !keys.modalPopupOpen()
        onActivated: cards.toggleRibbonOverlay(cards.headerActions[0])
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
        onActivated: keys.handleEscapeAction()
    }
    Shortcut {
        sequence: "Return"
        context: Qt.ApplicationShortcut
        enabled: keys.returnActs()
        onActivated: keys.pressReturn()
    }
    Shortcut {
        sequence: "Enter"
        context: Qt.ApplicationShortcut
        enabled: keys.returnActs()
        onActivated: keys.pressReturn()
    }
    Shortcut {
        sequence: "X"
        context: Qt.ApplicationShortcut
        enabled: keys.singleKeysFree
        onActivated: viewport.alignViewerAxis(0)
    }
    Shortcut {
        sequence: "Y"
        context: Qt.ApplicationShortcut
        enabled: keys.singleKeysFree
        onActivated: viewport.alignViewerAxis(1)
    }
    Shortcut {
        sequence: "Z"
        context: Qt.ApplicationShortcut
        enabled: keys.singleKeysFree
        onActivated: viewport.alignViewerAxis(2)
    }
    Shortcut {
        sequence: "P"
        context: Qt.ApplicationShortcut
        enabled: keys.singleKeysFree
        onActivated: viewport.toggleReferencePlanes()
    }
}
