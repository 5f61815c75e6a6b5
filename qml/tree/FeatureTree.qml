import QtQuick
import QtQuick.Controls
import Brakmor

// The history as a list: one row per step.
Item {
    id: tree

    required property var app
    readonly property alias list: featureTreeList

    ListView {
        id: featureTreeList
        objectName: "featureTreeList"
        anchors.fill: parent
        anchors.margins: 8
        clip: true
        model: tree.app.controllerReady ? tree.app.controller.historyStepLabels : []
        delegate: Text {
            required property int index
            required property string modelData
            width: ListView.view.width
            height: 28
            text: modelData
            color: tree.app.textPrimary
            font.pixelSize: 12
            verticalAlignment: Text.AlignVCenter
        }
        Keys.onEscapePressed: tree.app.handleEscapeAction()
    }
}
