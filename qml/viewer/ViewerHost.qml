import QtQuick
import Brakmor

// The 3D view area. The viewer is wanted while a stack exists or an operation runs. Once built it
// is kept for the window's life and only hidden (its meshes emptied by the controller) when the
// stack goes: making and dropping a View3D over and over in a live window has corrupted the heap
// on some GL drivers. Showing it again starts its camera as a new viewer would.
Rectangle {
    id: host

    // The guide the open card shows, whether an operation runs, and the view's own switches.
    required property CardsLogic cards
    required property bool busy
    required property bool showAxes
    required property bool orthographic
    required property bool referencePlanes
    signal togglePlanesRequested()
    signal toggleProjectionRequested()
    readonly property alias viewerLoader: viewer3DLoader
    readonly property bool viewerWanted: Qt.isQtObject(Controller) && (Controller.historyStepCount > 0 || busy)
    readonly property bool viewerReady: viewer3DLoader.status === Loader.Ready && viewer3DLoader.item !== null
    property bool viewerBuilt: false

    function itemOffers(name) {
        return viewerReady && typeof viewer3DLoader.item[name] === "function"
    }

    function alignViewerAxis(axisCode) {
        if (itemOffers("alignToAxis"))
            viewer3DLoader.item.alignToAxis(axisCode)
    }

    function resetViewerDefaultZoom() {
        if (itemOffers("fitDistanceForStack"))
            viewer3DLoader.item.fitDistanceForStack(true)
        else if (itemOffers("setDefaultZoomAndCenter"))
            viewer3DLoader.item.setDefaultZoomAndCenter(160)
    }

    color: "#060c15"

    onViewerWantedChanged: {
        if (!viewerWanted)
            return
        if (viewerBuilt && itemOffers("resetToStartState"))
            viewer3DLoader.item.resetToStartState()
        viewerBuilt = true
    }

    Loader {
        id: viewer3DLoader
        objectName: "viewer3DLoader"
        anchors.fill: parent
        active: host.viewerWanted || host.viewerBuilt
        visible: host.viewerWanted
        asynchronous: false
        source: "Viewer3D.qml"
    }

    Binding { target: viewer3DLoader.item; property: "showReferencePlanes"; value: host.referencePlanes; when: host.viewerReady; restoreMode: Binding.RestoreNone }
    Binding { target: viewer3DLoader.item; property: "showAxes"; value: host.showAxes; when: host.viewerReady; restoreMode: Binding.RestoreNone }
    Binding { target: viewer3DLoader.item; property: "orthographicView"; value: host.orthographic; when: host.viewerReady; restoreMode: Binding.RestoreNone }
    Binding { target: viewer3DLoader.item; property: "showMatrixGuides"; value: host.cards.guide.visible && !host.busy; when: host.viewerReady; restoreMode: Binding.RestoreNone }
    Binding { target: viewer3DLoader.item; property: "matrixGuideMode"; value: host.cards.guide.mode; when: host.viewerReady; restoreMode: Binding.RestoreNone }
    Binding { target: viewer3DLoader.item; property: "matrixGuideAxis"; value: host.cards.guide.axis; when: host.viewerReady; restoreMode: Binding.RestoreNone }
    Binding { target: viewer3DLoader.item; property: "matrixGuideSandXMm"; value: host.cards.guide.sandXMm; when: host.viewerReady; restoreMode: Binding.RestoreNone }
    Binding { target: viewer3DLoader.item; property: "matrixGuideSandYMm"; value: host.cards.guide.sandYMm; when: host.viewerReady; restoreMode: Binding.RestoreNone }
    Binding { target: viewer3DLoader.item; property: "matrixGuideBevelSideAMm"; value: host.cards.guide.bevelSideAMm; when: host.viewerReady; restoreMode: Binding.RestoreNone }
    Binding { target: viewer3DLoader.item; property: "matrixGuideBevelSideBMm"; value: host.cards.guide.bevelSideBMm; when: host.viewerReady; restoreMode: Binding.RestoreNone }

    Connections {
        target: viewer3DLoader.item
        ignoreUnknownSignals: true
        function onTogglePlanesRequested() { host.togglePlanesRequested() }
        function onToggleProjectionRequested() { host.toggleProjectionRequested() }
    }

    Rectangle {
        objectName: "viewerErrorPanel"
        anchors.fill: parent
        visible: viewer3DLoader.status === Loader.Error && host.viewerWanted
        color: "#152235"
        border.color: Theme.panelStroke
        Column {
            anchors.centerIn: parent
            spacing: 8
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Language.tr("viewer.qt3d_unavailable")
                color: Theme.textPrimary
                font.pixelSize: 14
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Language.tr("viewer.qt3d_install")
                color: Theme.textSecondary
                font.pixelSize: 12
            }
        }
    }
}
