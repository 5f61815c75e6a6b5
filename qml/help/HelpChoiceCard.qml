import QtQuick
import Brakmor

// One of the help dialog's ways in: a title and a subtitle on a card that takes clicks, and Space
// or Return once it has the keyboard. It shows the mark only while the keyboard brought it there.
Rectangle {
    id: card

    property string title: ""
    property string subtitle: ""
    property alias mouseName: mouse.objectName
    readonly property alias mouseArea: mouse
    // The keyboard stands here without its mark (a click, or a dialog opened by the mouse, put it here).
    property bool quietFocus: false
    readonly property bool keyMarked: activeFocus && !quietFocus
    signal clicked()

    implicitHeight: 80
    activeFocusOnTab: true
    onActiveFocusChanged: if (!activeFocus) quietFocus = false
    Keys.onSpacePressed: card.clicked()
    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()
    radius: 6
    color: mouse.containsMouse ? "#132238" : "#0c1830"
    border.width: 1
    border.color: mouse.containsMouse ? "#3a557f" : "#1f3252"

    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 4
        Text { width: parent.width; text: card.title; color: "#e7efff"; font.pixelSize: 14; font.bold: true }
        Text { width: parent.width; text: card.subtitle; color: "#9db1cf"; font.pixelSize: 11; wrapMode: Text.WordWrap }
    }

    FocusFrame { shown: card.keyMarked }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: {
            card.forceActiveFocus(Qt.MouseFocusReason)
            card.quietFocus = true
        }
        onClicked: card.clicked()
    }
}
