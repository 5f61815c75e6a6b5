import QtQuick
import Brakmor

// The viewport: the 3D view area, the stack editor screen over it while the stack card is open, and
// the busy badge above both so a creation's badge is never hidden. It keeps the view's projection and
// reference planes.
Rectangle {
    id: viewport

    required property EditorLogic editor
    required property CardsLogic cards
    // the runner whose operation the busy badge names
    required property BusyRunner busyRunner
    // the documents, whose opens the editor's canvas times
    required property DocumentFlows documents
    // the window's choice to draw the axes in the 3D view
    required property bool showAxes
    // a press here asks the window to disarm the tree's armed separator
    signal separatorDisarmRequested()
    readonly property alias viewerLoader: viewerHost.viewerLoader
    readonly property alias stackMatrixEditorScreen: editorScreen
    readonly property var matrixEditorCanvas: editorScreen.matrixEditorCanvas

    property bool viewerOrthographic: false
    property bool showReferencePlanes: false

    function alignViewerAxis(axisCode) { viewerHost.alignViewerAxis(axisCode) }
    function resetViewerDefaultZoom() { viewerHost.resetViewerDefaultZoom() }
    function toggleReferencePlanes() { showReferencePlanes = !showReferencePlanes }
    function showProjection(orthographic) { viewerOrthographic = orthographic }

    color: "#0a111d"
    border.color: Theme.panelStroke

    ViewerHost {
        id: viewerHost
        cards: viewport.cards
        busy: viewport.busyRunner.operationBusy
        showAxes: viewport.showAxes
        orthographic: viewport.viewerOrthographic
        referencePlanes: viewport.showReferencePlanes
        anchors.fill: parent
        anchors.margins: 10
        onTogglePlanesRequested: viewport.toggleReferencePlanes()
        onToggleProjectionRequested: viewport.showProjection(!viewport.viewerOrthographic)
    }

    StackEditorScreen {
        id: editorScreen
        editor: viewport.editor
        documents: viewport.documents
        anchors.fill: parent
        z: 30
        visible: viewport.cards.activeOverlayAction !== null && viewport.cards.activeOverlayAction.overlayCard === "stack"
    }

    BusyBadge {
        objectName: "busyBadge"
        runner: viewport.busyRunner
        z: 40
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: 20
    }

    // Over the 3D view, under the stack editor screen (z 30), whose own clicks never arm anything.
    OutsideSeparatorCancelCatcher { objectName: "viewportSeparatorCatcher"; z: 20; onDisarmRequested: viewport.separatorDisarmRequested() }
}
