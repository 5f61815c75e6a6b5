import QtQuick
import Brakmor

// The mark of the control the keyboard acts on: a light frame over the control's own edge, shown
// while it has the focus from Tab (a click's focus shows nothing, so the look stays the same). A
// press on the control takes the mark off: the mouse is in use there now.
Rectangle {
    id: frame

    required property bool shown

    // The control whose mark this is: the frame's parent, or the control whose background holds
    // the frame; null for a mark of a list's row.
    readonly property Item control: {
        let item = frame.parent
        for (let depth = 0; item && depth < 2; ++depth, item = item.parent)
            if (item.visualFocus !== undefined || item.quietFocus !== undefined)
                return item
        return null
    }

    function takeMarkOff() {
        if (control.visualFocus === true && control.focusReason !== undefined)
            control.focusReason = Qt.MouseFocusReason
        else if (control.quietFocus === false && control.activeFocus)
            control.quietFocus = true
    }

    anchors.fill: parent
    // over a slider's handle too
    z: 10
    visible: shown
    color: "transparent"
    radius: parent && parent.radius !== undefined ? parent.radius : 0
    border.width: 2
    border.color: Theme.focusMark

    // On the control itself (a background sees no presses): it sees the press only while the mark
    // shows, and takes nothing from the control.
    PointHandler {
        parent: frame.control !== null ? frame.control : frame
        enabled: frame.shown && frame.control !== null
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onActiveChanged: if (active) frame.takeMarkOff()
    }
}
