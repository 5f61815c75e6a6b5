import QtQuick

// Placed last over a band: a press there disarms the tree's armed separator and still reaches the
// controls below.
MouseArea {
    // cancelPendingFeatureSeparator of the window, which leaves an unarmed tree alone
    required property var app

    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    hoverEnabled: false
    propagateComposedEvents: true
    onPressed: function (mouse) {
        app.cancelPendingFeatureSeparator()
        mouse.accepted = false
    }
}
