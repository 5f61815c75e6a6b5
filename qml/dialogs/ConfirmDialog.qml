import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor

// The form every document question shares: a modal question over the window, answered only by its
// buttons (Escape is the window's), which share the row's width equally.
EscapeDialog {
    id: dialog

    property string message: ""
    default property alias buttons: buttonRow.data
    // The answer that loses nothing: it has the focus, with its mark, when the question opens.
    property Item safeDefault: null
    onOpened: {
        if (!safeDefault)
            return
        safeDefault.forceActiveFocus(Qt.TabFocusReason)
        // Asked again, the popup gives the answer its focus back before this, as a popup's focus
        // with no mark.
        safeDefault.focusReason = Qt.TabFocusReason
    }

    parent: Overlay.overlay
    x: Math.round((parent ? parent.width - width : 0) / 2)
    y: Math.round((parent ? parent.height - height : 0) / 2)
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    standardButtons: Dialog.NoButton
    // Shown and gone at once: the window's shortcuts test whether a question is up.
    enter: null
    exit: null
    padding: 16
    topPadding: 10

    background: Rectangle { color: Theme.overlaySurface; border.color: Theme.overlayBorder; radius: 0 }
    header: Text {
        text: dialog.title
        color: Theme.textPrimary
        font.pixelSize: 15
        font.bold: true
        padding: 16
        bottomPadding: 0
    }

    contentItem: ColumnLayout {
        spacing: 10
        Text {
            objectName: "questionText"
            Layout.fillWidth: true
            Layout.preferredWidth: dialog.availableWidth
            text: dialog.message
            color: Theme.textPrimary
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        RowLayout {
            id: buttonRow
            Layout.fillWidth: true
            spacing: 8
        }
    }
}
