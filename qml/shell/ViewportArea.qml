import QtQuick
import Brakmor

// The viewport: the 3D view area, the stack editor screen over it while the stack card is open, and
// the busy badge above both so a creation's badge is never hidden.
Rectangle {
    id: viewport

    required property var app
    readonly property alias viewerLoader: viewerHost.viewerLoader
    readonly property alias stackMatrixEditorScreen: editorScreen
    readonly property var matrixEditorCanvas: editorScreen.matrixEditorCanvas

    function alignViewerAxis(axisCode) { viewerHost.alignViewerAxis(axisCode) }
    function resetViewerDefaultZoom() { viewerHost.resetViewerDefaultZoom() }

    color: "#0a111d"
    border.color: app.panelStroke

    ViewerHost {
        id: viewerHost
        app: viewport.app
        anchors.fill: parent
        anchors.margins: 10
    }

    StackEditorScreen {
        id: editorScreen
        app: viewport.app
        anchors.fill: parent
        z: 30
        visible: viewport.app.activeOverlayAction !== null && viewport.app.activeOverlayAction.overlayCard === "stack"
    }

    BusyBadge {
        objectName: "busyBadge"
        app: viewport.app
        z: 40
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: 20
    }

    // Over the 3D view, under the stack editor screen (z 30), whose own clicks never arm anything.
    OutsideSeparatorCancelCatcher { objectName: "viewportSeparatorCatcher"; app: viewport.app; z: 20 }
}
