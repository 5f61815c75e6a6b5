import QtQuick
import QtQuick.Controls
import QtQuick3D
import Brakmor
import "camera.mjs" as Camera
import "../logic/viewer_guides.mjs" as Guides

// The viewer: the 3D scene beneath, and over it the zoom badge, the axes gizmo and the axis, planes
// and projection buttons. The toggles only ask; the window flips its values and they come back down.
Item {
    id: overlay

    property bool showReferencePlanes: false
    property bool showAxes: true
    property bool orthographicView: false
    property bool showMatrixGuides: false
    property string matrixGuideMode: ""
    property int matrixGuideAxis: Guides.DEFAULTS.axis
    property real matrixGuideSandXMm: Guides.DEFAULTS.sandXMm
    property real matrixGuideSandYMm: Guides.DEFAULTS.sandYMm
    property real matrixGuideBevelSideAMm: Guides.DEFAULTS.bevelSideAMm
    property real matrixGuideBevelSideBMm: Guides.DEFAULTS.bevelSideBMm

    signal togglePlanesRequested()
    signal toggleProjectionRequested()

    readonly property bool sceneReady: quick3DLoader.status === Loader.Ready && quick3DLoader.item !== null
    readonly property var scene: sceneReady ? quick3DLoader.item : null
    readonly property string zoomIndicatorText: {
        const mode = orthographicView ? Language.tr("viewer.orto") : Language.tr("viewer.persp")
        if (!sceneReady)
            return Language.tr("viewer.zoom") + "--"
        const value = Number(scene.zoomDisplayValue)
        return Language.tr("viewer.zoom") + (isFinite(value) ? value : 0).toFixed(1) + " \u00b7 " + mode
    }
    readonly property alias quick3DLoader: quick3DLoader
    readonly property alias axesGizmo: axesGizmo
    readonly property alias axesLabels: axesLabels
    readonly property alias zoomBadge: zoomBadge
    readonly property alias axisSnapRow: axisSnapRow
    readonly property alias planesToggle: planesToggle
    readonly property alias projectionToggle: projectionToggle

    // A tooltip about to show closes the help modal.
    function tooltipVisible(v) { return Tips.tooltipVisible(v) }

    function sceneOffers(name) {
        return sceneReady && typeof scene[name] === "function"
    }

    function alignToAxis(axisCode) {
        if (!sceneOffers("alignToAxis"))
            return
        scene.alignToAxis(axisCode)
        axesGizmo.syncCameraToViewer()
    }

    function fitDistanceForStack(resetOrientation) {
        if (!sceneOffers("fitDistanceForStack"))
            return
        scene.fitDistanceForStack(resetOrientation)
        axesGizmo.syncCameraToViewer()
    }

    // The scene's camera back to how a new scene starts; the host calls it when it shows the viewer again.
    function resetToStartState() {
        if (!sceneOffers("resetToStartState"))
            return
        scene.resetToStartState()
        axesGizmo.syncCameraToViewer()
    }

    clip: true

    onWidthChanged: axesLabels.syncFromScene()
    onHeightChanged: axesLabels.syncFromScene()
    onShowAxesChanged: axesGizmo.syncCameraToViewer()
    Component.onCompleted: axesLabels.syncFromScene()

    Loader {
        id: quick3DLoader
        objectName: "quick3DLoader"
        anchors.fill: parent
        source: "Viewer3DQuick3D.qml"
        onLoaded: axesGizmo.syncCameraToViewer()
    }

    Binding { target: overlay.scene; property: "showReferencePlanes"; value: overlay.showReferencePlanes; when: overlay.sceneReady; restoreMode: Binding.RestoreNone }
    Binding { target: overlay.scene; property: "orthographicView"; value: overlay.orthographicView; when: overlay.sceneReady; restoreMode: Binding.RestoreNone }
    Binding { target: overlay.scene; property: "showMatrixGuides"; value: overlay.showMatrixGuides; when: overlay.sceneReady; restoreMode: Binding.RestoreNone }
    Binding { target: overlay.scene; property: "matrixGuideMode"; value: overlay.matrixGuideMode; when: overlay.sceneReady; restoreMode: Binding.RestoreNone }
    Binding { target: overlay.scene; property: "matrixGuideAxis"; value: overlay.matrixGuideAxis; when: overlay.sceneReady; restoreMode: Binding.RestoreNone }
    Binding { target: overlay.scene; property: "matrixGuideSandXMm"; value: overlay.matrixGuideSandXMm; when: overlay.sceneReady; restoreMode: Binding.RestoreNone }
    Binding { target: overlay.scene; property: "matrixGuideSandYMm"; value: overlay.matrixGuideSandYMm; when: overlay.sceneReady; restoreMode: Binding.RestoreNone }
    Binding { target: overlay.scene; property: "matrixGuideBevelSideAMm"; value: overlay.matrixGuideBevelSideAMm; when: overlay.sceneReady; restoreMode: Binding.RestoreNone }
    Binding { target: overlay.scene; property: "matrixGuideBevelSideBMm"; value: overlay.matrixGuideBevelSideBMm; when: overlay.sceneReady; restoreMode: Binding.RestoreNone }

    Connections {
        target: overlay.scene
        ignoreUnknownSignals: true
        function onOrbitRotChanged() { axesGizmo.syncCameraToViewer() }
    }

    Rectangle {
        anchors.fill: parent
        visible: quick3DLoader.status === Loader.Error
        color: "#152235"
        border.color: "#2c3f5d"
        Column {
            anchors.centerIn: parent
            spacing: 8
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Language.tr("viewer.qt3d_unavailable")
                color: "#e7efff"
                font.pixelSize: 14
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Language.tr("viewer.qt3d_install")
                color: "#9db1cf"
                font.pixelSize: 12
            }
        }
    }

    View3D {
        id: axesGizmo
        objectName: "axesGizmo"
        x: 12
        y: overlay.height - 36 - height
        width: 86
        height: 86
        z: 20
        visible: overlay.showAxes && overlay.sceneReady
        camera: axesCamera
        environment: SceneEnvironment {
            clearColor: "transparent"
            backgroundMode: SceneEnvironment.Transparent
        }

        readonly property real cameraDistance: 34

        function syncCameraToViewer() {
            const scene = overlay.scene
            if (!scene || scene.orbitRot === undefined || scene.orbitRot === null || typeof scene.rotateVector !== "function")
                return
            const rot = scene.orbitRot
            axesCamera.position = scene.rotateVector(rot, Qt.vector3d(0, 0, cameraDistance))
            axesCamera.rotation = rot
            axesLabels.syncFromScene()
        }

        PerspectiveCamera {
            id: axesCamera
            fieldOfView: 30
            clipNear: 0.1
            clipFar: 500
        }

        Node {
            id: axesNode
            property real axisLength: 10.0

            component AxisBar: Model {
                property color barColor
                source: "#Cylinder"
                scale: Qt.vector3d(0.012, axesNode.axisLength / 100, 0.012)
                materials: DefaultMaterial { diffuseColor: barColor; lighting: DefaultMaterial.NoLighting }
            }
            AxisBar { barColor: "#e36d6d"; position: Qt.vector3d(axesNode.axisLength / 2, 0, 0); eulerRotation.z: -90 }
            AxisBar { barColor: "#76cc84"; position: Qt.vector3d(0, axesNode.axisLength / 2, 0) }
            AxisBar { barColor: "#7da9f5"; position: Qt.vector3d(0, 0, axesNode.axisLength / 2); eulerRotation.x: 90 }
            Model {
                source: "#Sphere"
                scale: Qt.vector3d(0.03, 0.03, 0.03)
                materials: DefaultMaterial { diffuseColor: "#d9e2f2"; lighting: DefaultMaterial.NoLighting }
            }
        }
    }

    Item {
        id: axesLabels
        objectName: "axesLabels"
        x: axesGizmo.x
        y: axesGizmo.y
        width: axesGizmo.width
        height: axesGizmo.height
        z: 21
        visible: axesGizmo.visible

        property point originPos: Qt.point(width * 0.5, height * 0.5)
        property point xLabelPos: Qt.point(width - 10, height / 2)
        property point yLabelPos: Qt.point(width / 2, 8)
        property point zLabelPos: Qt.point(8, height - 14)

        function clampPos(pointValue, xPad, yPad) {
            return Qt.point(Math.max(xPad, Math.min(width - xPad, pointValue.x)),
                            Math.max(yPad, Math.min(height - yPad, pointValue.y)))
        }

        function project(rot, p) {
            const tip = axesNode.axisLength + 1
            const v = Camera.projectToView(rot, axesGizmo.cameraDistance, { x: p[0] * tip, y: p[1] * tip, z: p[2] * tip },
                                           axesGizmo.height, axesCamera.fieldOfView)
            return clampPos(Qt.point(v.x * width / axesGizmo.height, v.y), 7, 7)
        }

        // Gizmo points in pixels, as the gizmo camera sees the origin and the three tips.
        function syncFromScene() {
            if (!visible)
                return
            const rot = axesCamera.rotation
            originPos = project(rot, [0, 0, 0])
            xLabelPos = project(rot, [1, 0, 0])
            yLabelPos = project(rot, [0, 1, 0])
            zLabelPos = project(rot, [0, 0, 1])
            arrowsCanvas.requestPaint()
        }

        onVisibleChanged: syncFromScene()

        Canvas {
            id: arrowsCanvas
            anchors.fill: parent
            antialiasing: true

            function drawArrow(ctx, fromPoint, toPoint, color) {
                const dx = toPoint.x - fromPoint.x
                const dy = toPoint.y - fromPoint.y
                const len = Math.sqrt(dx * dx + dy * dy)
                if (len < 0.001)
                    return
                const ux = dx / len, uy = dy / len
                const bx = toPoint.x - 9 * ux, by = toPoint.y - 9 * uy
                ctx.strokeStyle = color
                ctx.fillStyle = color
                ctx.lineWidth = 2
                ctx.beginPath()
                ctx.moveTo(fromPoint.x, fromPoint.y)
                ctx.lineTo(bx, by)
                ctx.stroke()
                ctx.beginPath()
                ctx.moveTo(toPoint.x, toPoint.y)
                ctx.lineTo(bx - 3 * uy, by + 3 * ux)
                ctx.lineTo(bx + 3 * uy, by - 3 * ux)
                ctx.closePath()
                ctx.fill()
            }

            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                drawArrow(ctx, axesLabels.originPos, axesLabels.xLabelPos, "#e36d6d")
                drawArrow(ctx, axesLabels.originPos, axesLabels.yLabelPos, "#76cc84")
                drawArrow(ctx, axesLabels.originPos, axesLabels.zLabelPos, "#7da9f5")
            }
        }

        component AxisLetter: Text {
            property point at
            x: at.x - width / 2
            y: at.y - height / 2
            font.pixelSize: 10
            font.bold: true
        }
        AxisLetter { text: "X"; at: axesLabels.xLabelPos; color: "#f3b2b2" }
        AxisLetter { text: "Y"; at: axesLabels.yLabelPos; color: "#b5e9c0" }
        AxisLetter { text: "Z"; at: axesLabels.zLabelPos; color: "#b6cbf8" }
    }

    Rectangle {
        id: zoomBadge
        objectName: "zoomBadge"
        z: 22
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 8
        anchors.rightMargin: 8
        width: zoomText.implicitWidth + 12
        height: 18
        radius: 0
        color: Qt.rgba(0x0b / 255, 0x16 / 255, 0x27 / 255, 208 / 255)
        border.color: "#3f5778"
        border.width: 1

        Text {
            id: zoomText
            objectName: "zoomText"
            anchors.centerIn: parent
            text: overlay.zoomIndicatorText
            color: "#dce8fb"
            font.pixelSize: 10
            font.bold: true
        }
        HoverHandler { id: badgeHover }
        ToolTip.visible: overlay.tooltipVisible(badgeHover.hovered)
        ToolTip.delay: 800
        ToolTip.text: Language.tr("tip.viewer.zoom")
    }

    Row {
        id: axisSnapRow
        objectName: "axisSnapRow"
        z: 22
        visible: axesGizmo.visible
        x: axesGizmo.x + axesGizmo.width / 2 + 56 - width / 2
        y: overlay.height - 1 - height
        width: 146
        height: 36
        spacing: 8

        Column {
            width: 76
            spacing: 4
            Row {
                spacing: 8
                OverlayButton { width: 20; height: 14; text: "X"; labelPixelSize: 9; idleBorderColor: "#e36d6d"; idleLabelColor: "#e36d6d"; onClicked: overlay.alignToAxis(0) }
                OverlayButton { width: 20; height: 14; text: "Y"; labelPixelSize: 9; idleBorderColor: "#76cc84"; idleLabelColor: "#76cc84"; onClicked: overlay.alignToAxis(1) }
                OverlayButton { width: 20; height: 14; text: "Z"; labelPixelSize: 9; idleBorderColor: "#7da9f5"; idleLabelColor: "#7da9f5"; onClicked: overlay.alignToAxis(2) }
            }
            Row {
                spacing: 8
                OverlayButton { width: 20; height: 14; text: "-X"; idleBorderColor: "#e36d6d"; idleLabelColor: "#e36d6d"; onClicked: overlay.alignToAxis(-1) }
                OverlayButton { width: 20; height: 14; text: "-Y"; idleBorderColor: "#76cc84"; idleLabelColor: "#76cc84"; onClicked: overlay.alignToAxis(-2) }
                OverlayButton { width: 20; height: 14; text: "-Z"; idleBorderColor: "#7da9f5"; idleLabelColor: "#7da9f5"; onClicked: overlay.alignToAxis(-3) }
            }
        }
        Column {
            width: 62
            spacing: 4
            OverlayButton {
                id: planesToggle
                objectName: "planesToggle"
                width: 62
                height: 16
                text: overlay.showReferencePlanes ? Language.tr("viewer.planes_on") : Language.tr("viewer.planes_off")
                onClicked: overlay.togglePlanesRequested()
                ToolTip.visible: overlay.tooltipVisible(hovered)
                ToolTip.delay: 800
                ToolTip.text: Language.tr("tip.viewer.planes")
            }
            OverlayButton {
                id: projectionToggle
                objectName: "projectionToggle"
                width: 62
                height: 16
                text: overlay.orthographicView ? Language.tr("viewer.orto") : Language.tr("viewer.persp")
                onClicked: overlay.toggleProjectionRequested()
                ToolTip.visible: overlay.tooltipVisible(hovered)
                ToolTip.delay: 800
                ToolTip.text: overlay.orthographicView ? Language.tr("tip.viewer.persp") : Language.tr("tip.viewer.ortho")
            }
        }
    }
}
