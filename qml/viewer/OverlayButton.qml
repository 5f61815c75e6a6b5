import QtQuick
import Brakmor

// A small outlined button of the viewer overlay: it shows its state only by its label, and the
// pointer over it lights its border and label.
Rectangle {
    id: button

    property string text: ""
    property color idleBorderColor: "#4f6582"
    property color idleLabelColor: "#a9bddb"
    property int labelPixelSize: 8
    readonly property bool hovered: mouse.containsMouse

    signal clicked()

    color: "transparent"
    radius: 0

    // The border alone is drawn at 0.9 opacity; the label stays solid.
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: button.hovered ? "#d7e4ff" : button.idleBorderColor
        opacity: 0.9
    }

    Text {
        anchors.centerIn: parent
        text: button.text
        color: button.hovered ? "#edf3ff" : button.idleLabelColor
        font.pixelSize: button.labelPixelSize
        font.bold: true
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    KeyStop { objectName: (button.objectName !== "" ? button.objectName : button.text) + "Keys"; onActivated: button.clicked() }
}
