import QtQuick
import Brakmor

// The 3D view area: the viewer is loaded while a stack exists or an operation runs.
Rectangle {
    id: host

    required property var app
    readonly property alias viewerLoader: loader

    function alignViewerAxis(axisCode) {
        if (loader.status === Loader.Ready && loader.item && typeof loader.item.alignToAxis === "function")
            loader.item.alignToAxis(axisCode)
    }
    function resetViewerDefaultZoom() {
        if (loader.status !== Loader.Ready || !loader.item)
            return
        if (typeof loader.item.fitDistanceForStack === "function")
            loader.item.fitDistanceForStack(true)
        else if (typeof loader.item.setDefaultZoomAndCenter === "function")
            loader.item.setDefaultZoomAndCenter(160)
    }

    color: "#060c15"

    Loader {
        id: loader
        objectName: "viewerLoader"
        anchors.fill: parent
        active: host.app.controllerReady && (host.app.controller.historyStepCount > 0 || host.app.operationBusy)
        sourceComponent: Item {}
    }
}
