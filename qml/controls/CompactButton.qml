import QtQuick
import QtQuick.Controls.Basic as Basic
import Brakmor

// Flat button that shows state only through its enabled and checked colours.
Basic.Button {
    id: button

    property color contentColor: Theme.textPrimary

    implicitHeight: 30
    font.pixelSize: 12
    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4

    contentItem: Text {
        text: button.text
        font: button.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: button.enabled ? button.contentColor : "#6d7990"
    }

    background: Rectangle {
        radius: 0
        border.width: 1
        color: !button.enabled ? "#223040" : (button.checked ? "#365174" : "#2c394b")
        border.color: !button.enabled ? "#2f3f54" : (button.checked ? "#5c83b5" : "#3f5168")
        FocusFrame { shown: button.visualFocus }
    }
}
