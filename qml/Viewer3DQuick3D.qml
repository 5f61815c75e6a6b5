import QtQuick
import QtQuick3D
import Brakmor 1.0
import "logic/camera.mjs" as Camera
import "logic/mesh_list.mjs" as MeshList
import "logic/viewer_guides.mjs" as Guides

// The billet in 3D: one unlit model per material mesh under an orbit camera, in perspective or
// orthographic projection, with the operation guides and the reference grids. Millimetres, the stack
// centred on the origin.
Item {
    id: root

    readonly property var controller: (typeof appController !== "undefined" && appController) ? appController : null

    // camera
    property bool orthographicView: false
    property quaternion orbitRot: Qt.quaternion(1, 0, 0, 0)
    property real distance: 280
    property real orthoMagnification: 2.8
    property real cameraTargetX: 0
    property real cameraTargetY: 0
    property real cameraTargetZ: 0
    readonly property var distanceRange: Camera.distanceRange(stackWidthMm, stackHeightMm, stackLengthMm)
    readonly property real zoomDistanceEquivalentMm: Camera.zoomEquivalentMm(orthographicView, distance, orthoMagnification, distanceRange)
    readonly property real zoomDisplayValue: zoomDistanceEquivalentMm
    readonly property real sceneRadiusMm: Camera.sceneRadius(stackWidthMm, stackHeightMm, stackLengthMm, gridSpanMm)
    readonly property var orthoPlacement: Camera.orthographicPlacement(sceneRadiusMm)

    // stack: at least 1 mm for framing; the guides take the dimensions down to 0.001 mm
    readonly property real stackWidthMm: controller ? Math.max(1, controller.currentWidthMm) : 40
    readonly property real stackHeightMm: controller ? Math.max(1, controller.currentHeightMm) : 9.6
    readonly property real stackLengthMm: controller ? Math.max(1, controller.currentLengthMm) : 200
    readonly property real guideWidthMm: controller ? Math.max(0.001, controller.currentWidthMm) : 40
    readonly property real guideHeightMm: controller ? Math.max(0.001, controller.currentHeightMm) : 9.6
    readonly property real guideLengthMm: controller ? Math.max(0.001, controller.currentLengthMm) : 200

    // meshes
    property string lightMeshSource: ""
    property string darkMeshSource: ""
    property string materialMeshesJson: "[]"
    property var materialMeshEntries: []
    property int meshRevision: 0

    // guides and reference planes
    property bool showReferencePlanes: false
    property bool showMatrixGuides: false
    property string matrixGuideMode: ""
    property int matrixGuideAxis: 2
    property real matrixGuideSandXMm: 6.0
    property real matrixGuideSandYMm: 0.0
    property real matrixGuideBevelSideAMm: 8.0
    property real matrixGuideBevelSideBMm: 4.0
    property color gridLineColor: "#9aa3b2"
    property real gridLineOpacity: 0.86
    readonly property real planeExtentMm: Guides.planeExtentMm(stackWidthMm, stackHeightMm, stackLengthMm)
    readonly property real gridSpacingMm: 10.0
    readonly property int gridLinesPerAxis: Guides.gridLinesPerAxis(stackWidthMm, stackHeightMm, stackLengthMm)
    readonly property real gridSpanMm: (gridLinesPerAxis - 1) * gridSpacingMm
    readonly property real planeHalfMm: gridSpanMm * 0.5
    readonly property real planeScale: gridSpanMm / 100
    readonly property real gridLineScale: 0.055 / 100

    readonly property alias sceneView: sceneView
    readonly property alias guidesLoader: guidesLoader
    readonly property alias planesLoader: planesLoader
    readonly property alias meshRepeater: meshRepeater

    function qMul(a, b) {
        const q = Camera.qMul(a, b)
        return Qt.quaternion(q.scalar, q.x, q.y, q.z)
    }
    function rotateVector(q, v) {
        const r = Camera.rotateVector(q, v)
        return Qt.vector3d(r.x, r.y, r.z)
    }
    function setOrbitFromYawPitch(yawDeg, pitchDeg) {
        const q = Camera.orbitFromYawPitch(yawDeg, pitchDeg)
        orbitRot = Qt.quaternion(q.scalar, q.x, q.y, q.z)
    }
    function mmToUnit(mm) { return mm / 100 }
    function perspectiveDistanceToOrthoMagnification(d) { return Camera.distanceToMagnification(d, distanceRange) }
    function materialBaseColor(id) { return MeshList.materialBaseColor(id) }
    function parseMaterialMeshes(text) { return MeshList.parseMaterialMeshes(text) }

    function syncMeshSources() {
        if (!controller) {
            lightMeshSource = ""
            darkMeshSource = ""
            materialMeshesJson = "[]"
            materialMeshEntries = []
            meshRevision += 1
            return
        }
        lightMeshSource = controller.lightMeshPath
        darkMeshSource = controller.darkMeshPath
        materialMeshesJson = controller.materialMeshesJson
        materialMeshEntries = MeshList.meshEntries(materialMeshesJson, lightMeshSource, darkMeshSource)
        meshRevision += 1
        if (materialMeshEntries.length === 0)
            Qt.callLater(setDefaultZoomAndCenter, 40)
    }

    function resetTarget() {
        cameraTargetX = 0
        cameraTargetY = 0
        cameraTargetZ = 0
    }

    function setDefaultZoomAndCenter(d) {
        const clamped = Camera.clamp(d, distanceRange.min, distanceRange.max)
        resetTarget()
        orthoMagnification = perspectiveDistanceToOrthoMagnification(clamped)
        distance = clamped
        updateCamera()
    }

    function fitDistanceForStack(resetOrientation) {
        if (!controller)
            return
        const fit = Camera.fitDistance(stackWidthMm, stackHeightMm, stackLengthMm, width, height,
                                       mainCamera.fieldOfView, distanceRange)
        if (resetOrientation === undefined || resetOrientation) {
            setOrbitFromYawPitch(42, -16)
            resetTarget()
        }
        distance = fit
        if (orthographicView)
            orthoMagnification = perspectiveDistanceToOrthoMagnification(distance)
        updateCamera()
    }

    function updateCamera() {
        const target = Qt.vector3d(cameraTargetX, cameraTargetY, cameraTargetZ)
        mainCamera.position = target.plus(rotateVector(orbitRot, Qt.vector3d(0, 0, distance)))
        mainCamera.rotation = orbitRot
        // The orthographic view does not depend on the distance: its camera stays outside the scene.
        orthoCamera.position = target.plus(rotateVector(orbitRot, Qt.vector3d(0, 0, orthoPlacement.distance)))
        orthoCamera.rotation = orbitRot
        const range = Camera.magnificationRange(distanceRange)
        const m = Camera.clamp(orthoMagnification, range.min, range.max)
        orthoCamera.horizontalMagnification = m
        orthoCamera.verticalMagnification = m
    }

    function alignToAxis(axisCode) {
        const view = Camera.axisYawPitch(axisCode)
        setOrbitFromYawPitch(view.yaw, view.pitch)
        resetTarget()
        updateCamera()
    }

    // What a newly made scene starts from; the host calls it when it shows a kept scene again.
    function resetToStartState() {
        orbitRot = Qt.quaternion(1, 0, 0, 0)
        distance = 280
        orthoMagnification = orthographicView ? perspectiveDistanceToOrthoMagnification(280) : 2.8
        resetTarget()
        setOrbitFromYawPitch(48, -22)
        updateCamera()
        syncMeshSources()
    }

    clip: true

    onOrbitRotChanged: updateCamera()
    onDistanceChanged: updateCamera()
    onWidthChanged: updateCamera()
    onHeightChanged: updateCamera()
    onOrthoPlacementChanged: updateCamera()
    onOrthographicViewChanged: {
        if (orthographicView)
            orthoMagnification = perspectiveDistanceToOrthoMagnification(distance)
        else
            distance = Camera.magnificationToDistance(orthoMagnification, distanceRange)
        updateCamera()
    }
    onControllerChanged: syncMeshSources()
    Component.onCompleted: {
        setOrbitFromYawPitch(48, -22)
        updateCamera()
        syncMeshSources()
    }

    Connections {
        target: root.controller
        ignoreUnknownSignals: true
        function onLightMeshPathChanged() { root.syncMeshSources() }
        function onDarkMeshPathChanged() { root.syncMeshSources() }
        function onMaterialMeshesJsonChanged() { root.syncMeshSources() }
    }

    View3D {
        id: sceneView
        objectName: "sceneView"
        anchors.fill: parent
        camera: root.orthographicView ? orthoCamera : mainCamera
        environment: SceneEnvironment {
            clearColor: "#050913"
            backgroundMode: SceneEnvironment.Color
            antialiasingMode: SceneEnvironment.MSAA
            antialiasingQuality: SceneEnvironment.VeryHigh
        }

        PerspectiveCamera {
            id: mainCamera
            objectName: "mainCamera"
            fieldOfView: 42
            readonly property var clipPlanes: Camera.perspectiveClip(root.distance, root.sceneRadiusMm)
            clipNear: clipPlanes.near
            clipFar: clipPlanes.far
        }
        OrthographicCamera {
            id: orthoCamera
            objectName: "orthoCamera"
            clipNear: root.orthoPlacement.near
            clipFar: root.orthoPlacement.far
        }

        DirectionalLight { eulerRotation: Qt.vector3d(-45, 35, 0); brightness: 30 }
        DirectionalLight { eulerRotation: Qt.vector3d(35, -120, 0); brightness: 16 }
        DirectionalLight { eulerRotation: Qt.vector3d(15, 145, 0); brightness: 10 }

        Loader3D {
            id: planesLoader
            active: root.showReferencePlanes
            sourceComponent: referencePlanesComponent
        }
        Loader3D {
            id: guidesLoader
            active: root.showMatrixGuides && (root.matrixGuideMode === "sand" || root.matrixGuideMode === "bevel")
            sourceComponent: matrixGuidesComponent
        }

        Node {
            Repeater3D {
                id: meshRepeater
                model: root.materialMeshEntries
                delegate: Model {
                    required property var modelData
                    geometry: ObjGeometry {
                        source: modelData.meshPath ? modelData.meshPath + "?rev=" + root.meshRevision : ""
                    }
                    materials: DefaultMaterial {
                        diffuseColor: modelData.baseColor
                        lighting: DefaultMaterial.NoLighting
                        cullMode: Material.NoCulling
                    }
                }
            }
        }
    }

    MouseArea {
        id: orbitArea
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        property real lastX: 0
        property real lastY: 0
        onPressed: function (mouse) {
            lastX = mouse.x
            lastY = mouse.y
        }
        onPositionChanged: function (mouse) {
            if (!(mouse.buttons & Qt.LeftButton))
                return
            const dx = mouse.x - lastX
            const dy = mouse.y - lastY
            lastX = mouse.x
            lastY = mouse.y
            const q = Camera.dragOrbit(root.orbitRot, dx, dy)
            root.orbitRot = Qt.quaternion(q.scalar, q.x, q.y, q.z)
        }
        onWheel: function (wheel) {
            const deltaY = wheel.angleDelta.y
            if (root.orthographicView) {
                root.orthoMagnification = Camera.wheelMagnification(root.orthoMagnification, deltaY, root.distanceRange)
                root.updateCamera()
            } else {
                root.distance = Camera.wheelDistance(root.distance, deltaY, root.distanceRange)
            }
        }
    }

    // A line of a grid built in its own XY plane, 0.1 mm off it on its +Z side.
    component GridLine: Model {
        property bool alongX: false
        property real offsetMm: 0
        source: "#Cube"
        position: alongX ? Qt.vector3d(0, offsetMm, 0.1) : Qt.vector3d(offsetMm, 0, 0.1)
        scale: alongX ? Qt.vector3d(root.planeScale, root.gridLineScale, root.gridLineScale)
                      : Qt.vector3d(root.gridLineScale, root.planeScale, root.gridLineScale)
        materials: DefaultMaterial {
            diffuseColor: root.gridLineColor
            opacity: root.gridLineOpacity
            lighting: DefaultMaterial.NoLighting
        }
    }

    component GridPlane: Node {
        readonly property alias alongYLines: alongY
        readonly property alias alongXLines: alongX
        Repeater3D {
            id: alongY
            model: root.gridLinesPerAxis
            delegate: GridLine {
                required property int index
                offsetMm: Guides.gridLineOffsetMm(index, root.gridSpanMm)
            }
        }
        Repeater3D {
            id: alongX
            model: root.gridLinesPerAxis
            delegate: GridLine {
                required property int index
                alongX: true
                offsetMm: Guides.gridLineOffsetMm(index, root.gridSpanMm)
            }
        }
    }

    Component {
        id: referencePlanesComponent
        Node {
            objectName: "referencePlanes"
            readonly property alias xyGrid: xyGrid
            readonly property alias xzGrid: xzGrid
            readonly property alias yzGrid: yzGrid
            GridPlane { id: xyGrid }
            GridPlane { id: xzGrid; eulerRotation.x: -90 }
            GridPlane { id: yzGrid; eulerRotation.y: 90 }
        }
    }

    // One translucent red box of what the card would remove.
    component GuideBox: Model {
        property var box: null
        property bool shown: true
        source: "#Cube"
        visible: shown && box !== null
        position: box ? Qt.vector3d(box.x, box.y, box.z) : Qt.vector3d(0, 0, 0)
        scale: box ? Qt.vector3d(root.mmToUnit(box.sx), root.mmToUnit(box.sy), root.mmToUnit(box.sz)) : Qt.vector3d(0, 0, 0)
    }

    Component {
        id: matrixGuidesComponent
        Node {
            id: guidesRoot
            objectName: "guidesRoot"
            readonly property real wMm: root.guideWidthMm
            readonly property real hMm: root.guideHeightMm
            readonly property real lMm: root.guideLengthMm
            readonly property real sandKeepXMm: Guides.sandKeepMm(root.matrixGuideSandXMm, wMm)
            readonly property real sandKeepYMm: Guides.sandKeepMm(root.matrixGuideSandYMm, hMm)
            readonly property real sandRemoveXMm: Guides.sandRemoveMm(root.matrixGuideSandXMm, wMm)
            readonly property real sandRemoveYMm: Guides.sandRemoveMm(root.matrixGuideSandYMm, hMm)
            readonly property var taper: Guides.bevelTaper(wMm, hMm, root.matrixGuideAxis, root.matrixGuideBevelSideAMm, root.matrixGuideBevelSideBMm)
            readonly property real bevelAxisSpanMm: taper.spanMm
            readonly property real bevelMaxKeepMm: taper.fullMm
            readonly property real bevelSideAMm: taper.sideAMm
            readonly property real bevelSideBMm: taper.sideBMm
            readonly property int bevelSegments: taper.segments
            readonly property real bevelSegmentMm: taper.segmentMm
            readonly property bool sandShown: root.matrixGuideMode === "sand"
            readonly property bool bevelShown: root.matrixGuideMode === "bevel" && (root.matrixGuideAxis === 0 || root.matrixGuideAxis === 1)
            readonly property var sandBoxes: sandShown ? Guides.sandBoxes(wMm, hMm, lMm, root.matrixGuideSandXMm, root.matrixGuideSandYMm) : []
            readonly property alias sandRepeater: sandRepeater
            readonly property alias bevelRepeater: bevelRepeater

            function bevelKeepAt(t) {
                return bevelSideAMm + (bevelSideBMm - bevelSideAMm) * Math.max(0, Math.min(1, t))
            }

            DefaultMaterial {
                id: matrixMaterial
                diffuseColor: "#ff0000"
                opacity: 0.25
                lighting: DefaultMaterial.FragmentLighting
                cullMode: Material.NoCulling
            }

            Repeater3D {
                id: sandRepeater
                model: guidesRoot.sandBoxes
                delegate: GuideBox {
                    required property var modelData
                    box: modelData
                    materials: [matrixMaterial]
                }
            }

            Repeater3D {
                id: bevelRepeater
                model: guidesRoot.bevelShown ? guidesRoot.bevelSegments : 0
                delegate: Node {
                    required property int index
                    readonly property var segment: Guides.bevelSegment(guidesRoot.taper, index)
                    readonly property var boxes: Guides.bevelSegmentBoxes(guidesRoot.taper, root.matrixGuideAxis, guidesRoot.lMm, segment)
                    readonly property real xMm: root.matrixGuideAxis === 0 ? segment.centerMm : 0
                    readonly property real yMm: root.matrixGuideAxis === 1 ? segment.centerMm : 0
                    readonly property real t: segment.t
                    readonly property real keepMm: segment.keepMm
                    readonly property real removeMm: segment.removeMm
                    readonly property real removeCenterMm: segment.removeCenterMm
                    readonly property alias firstBox: firstBox
                    readonly property alias secondBox: secondBox
                    GuideBox { id: firstBox; box: boxes[0]; shown: segment.shown; materials: [matrixMaterial] }
                    GuideBox { id: secondBox; box: boxes[1]; shown: segment.shown; materials: [matrixMaterial] }
                }
            }
        }
    }
}
