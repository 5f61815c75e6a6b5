import QtQuick
import Brakmor

// The left panel: the feature tree, or the open card over it.
Rectangle {
    id: panel

    required property var app
    readonly property var featureTreeList: tree.list

    color: app.panelBg
    border.color: app.panelStroke

    FeatureTree {
        id: tree
        app: panel.app
        anchors.fill: parent
        anchors.margins: 1
        anchors.bottomMargin: miniGrid.height + 1
        visible: panel.app.activeOverlayAction === null
    }

    MatrixMiniGrid {
        id: miniGrid
        app: panel.app
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 160
        visible: panel.app.activeOverlayAction === null
    }

    CardHost {
        app: panel.app
        anchors.fill: parent
        anchors.margins: 1
        visible: panel.app.activeOverlayAction !== null
    }
}
