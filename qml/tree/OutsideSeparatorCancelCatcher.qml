import QtQuick
import Brakmor

// Placed last over a band: a press there asks the window to disarm the tree's armed separator and
// still reaches the controls below.
MouseArea {
    signal disarmRequested()

    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    hoverEnabled: false
    propagateComposedEvents: true
    onPressed: function (mouse) {
        disarmRequested()
        mouse.accepted = false
    }
}
