import QtQuick
import Brakmor

// Makes the control it fills a Tab stop that Space, Return and Enter press, for controls drawn
// without a Quick Controls button. Only Tab gives it the focus (a click goes to the control's own
// handler), so its mark is the keyboard's.
Item {
    id: stop

    // the corner radius of the control, for the mark
    property real radius: 0
    // the mark may stand over a part of the control only
    property alias markItem: mark

    signal activated()

    function isPressKey(key) {
        return key === Qt.Key_Space || key === Qt.Key_Return || key === Qt.Key_Enter
    }

    anchors.fill: parent
    activeFocusOnTab: true
    // The window's Return shortcut must not take the key from the control the keyboard stands on.
    Keys.onShortcutOverride: function (event) { event.accepted = stop.isPressKey(event.key) }
    Keys.onPressed: function (event) {
        if (!stop.isPressKey(event.key))
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            stop.activated()
    }

    FocusFrame {
        id: mark
        shown: stop.activeFocus
        // a dark line inside the mark, so it stands out on the light swatches too
        Rectangle {
            anchors.fill: parent
            anchors.margins: parent.border.width
            radius: Math.max(0, parent.radius - parent.border.width)
            color: "transparent"
            border.width: 1
            border.color: "#0a1424"
        }
    }
}
