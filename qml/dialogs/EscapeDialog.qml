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
    Component.onDestruction: {
        if (escapeStack)
            escapeStack.follow(dialog, false)
    }
}
