import QtQuick
import QtQuick.Controls
import Brakmor

// A window dialog on its Escape road: it lies on the stack while shown, at its level. Without a stack
// (a dialog on its own) Escape leaves it alone.
Dialog {
    id: dialog

    property EscapeStack escapeStack: null
    property int escapeLevel: EscapeStack.Question
    function closeOnEscape() { close() }

    onVisibleChanged: {
        if (escapeStack)
            escapeStack.follow(dialog, visible)
    }
    // A press on the dialog holds the window's tips as a press on the window does: an answer takes
    // the dialog from under the pointer, and the control it leaves there shows no tip until the
    // pointer moves on. Laid over the whole dialog, the press goes on to the answer below.
    MouseArea {
        parent: dialog.background ? dialog.background.parent : null
        anchors.fill: parent
        z: 1000
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        hoverEnabled: false
        onPressed: function (mouse) {
            Tips.holdTips(dialog.contentItem, mapToItem(null, mouse.x, mouse.y))
            mouse.accepted = false
        }
        onWheel: function (wheel) { wheel.accepted = false }
    }

    Component.onDestruction: {
        if (escapeStack)
            escapeStack.follow(dialog, false)
    }
}
