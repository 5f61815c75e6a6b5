import QtQuick
import Brakmor

// The stack editor over the viewport while the stack card is open.
Rectangle {
    id: screen

    required property var app
    readonly property alias matrixEditorCanvas: canvas

    color: "#0a111d"

    Canvas {
        id: canvas
        objectName: "matrixEditorCanvas"
        anchors.fill: parent
        anchors.margins: 24
    }
}
