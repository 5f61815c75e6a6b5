import QtQuick
import Brakmor

// Placed last over a band: a press there disarms the tree's armed separator and still reaches the
// controls below.
MouseArea {
    // leaves an unarmed tree alone
    required property FeatureJumps featureJumps

    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    hoverEnabled: false
    propagateComposedEvents: true
    onPressed: function (mouse) {
        featureJumps.cancelPendingSeparator()
        mouse.accepted = false
    }
}
