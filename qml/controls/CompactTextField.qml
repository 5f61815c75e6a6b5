import QtQuick
import QtQuick.Controls.Basic as Basic
import Brakmor

// Flat dark field; its look never changes with focus, hover or the enabled state.
Basic.TextField {
    id: field

    implicitHeight: 28
    font.pixelSize: 12
    color: Theme.textPrimary
    selectedTextColor: "#f6fbff"
    selectionColor: "#2e5a8f"
    placeholderTextColor: "#7387a7"
    selectByMouse: true
    leftPadding: 9
    rightPadding: 9
    topPadding: 4
    bottomPadding: 4

    background: Rectangle {
        radius: 0
        color: "#0f1d30"
        border.color: "#2f4563"
        border.width: 1
    }

    // Set before giving the focus with text already typed, so the next key adds to it.
    property bool keepCursorOnFocus: false

    // Deferred, so the press that gave the focus does not undo the selection.
    onActiveFocusChanged: {
        if (activeFocus)
            Qt.callLater(function () {
                if (field.keepCursorOnFocus)
                    field.keepCursorOnFocus = false
                else if (field.activeFocus)
                    field.selectAll()
            })
    }
}
