import QtQuick
import Brakmor

// The mark of the control the keyboard acts on: a light frame over the control's own edge, shown
// while it has the focus from Tab (a click's focus shows nothing, so the look stays the same).
Rectangle {
    required property bool shown

    anchors.fill: parent
    // over a slider's handle too
    z: 10
    visible: shown
    color: "transparent"
    radius: parent && parent.radius !== undefined ? parent.radius : 0
    border.width: 2
    border.color: Theme.focusMark
}
