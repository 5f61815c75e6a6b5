import QtQuick
import Brakmor

// The header's update notice button.
Item {
    required property var app

    implicitWidth: 0
    implicitHeight: 0
    visible: false
}
