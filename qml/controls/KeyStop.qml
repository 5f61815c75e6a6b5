import QtQuick
import Brakmor

// Makes the control it fills a Tab stop that Space presses, and Return and Enter through the
// window's Return (which on the stack card creates the stack instead), for controls drawn without a
// Quick Controls button. Only Tab gives it the focus (a click goes to the control's own handler),
// so its mark is the keyboard's, until a click on the control takes the mark off.
Item {
    id: stop

    // the corner radius of the control, for the mark
    property real radius: 0
    // the mark may stand over a part of the control only
    property alias markItem: mark
    // The keyboard stays here without its mark (the control was clicked since Tab reached it).
    property bool quietFocus: false
    readonly property bool keyMarked: activeFocus && !quietFocus

    signal activated()

    function pressByKeys() {
        stop.activated()
    }

    anchors.fill: parent
    activeFocusOnTab: true
    onActiveFocusChanged: if (!activeFocus) quietFocus = false
    Keys.onPressed: function (event) {
        if (event.key !== Qt.Key_Space)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            stop.activated()
    }

    FocusFrame {
        id: mark
        shown: stop.keyMarked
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
