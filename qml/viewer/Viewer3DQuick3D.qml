import QtQuick
import QtQuick3D
import Brakmor 1.0
import "camera.mjs" as Camera
import "mesh_list.mjs" as MeshList
import "../logic/viewer_guides.mjs" as Guides

// The billet in 3D: one unlit model per material mesh under an orbit camera, in perspective or
// orthographic projection, with the operation guides and the reference grids. Millimetres, the stack
// centred on the origin.
Item {
    id: scene

    readonly property var controller: Qt.isQtObject(Controller) ? Controller : null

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

    // stack: the host's (before any stack, its first start's), at least 1 mm for framing; the guides
    // take the dimensions down to 0.001 mm
    readonly property real hostWidthMm: controller ? controller.currentWidthMm : 0
    readonly property real hostHeightMm: controller ? controller.currentHeightMm : 0
    readonly property real hostLengthMm: controller ? controller.currentLengthMm : 0
    readonly property real stackWidthMm: Math.max(1, hostWidthMm)
    readonly property real stackHeightMm: Math.max(1, hostHeightMm)
    readonly property real stackLengthMm: Math.max(1, hostLengthMm)
    readonly property real guideWidthMm: Math.max(0.001, hostWidthMm)
    readonly property real guideHeightMm: Math.max(0.001, hostHeightMm)
    readonly property real guideLengthMm: Math.max(0.001, hostLengthMm)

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
    property int matrixGuideAxis: Guides.DEFAULTS.axis
    property real matrixGuideSandXMm: Guides.DEFAULTS.sandXMm
    property real matrixGuideSandYMm: Guides.DEFAULTS.sandYMm
    property real matrixGuideBevelSideAMm: Guides.DEFAULTS.bevelSideAMm
    property real matrixGuideBevelSideBMm: Guides.DEFAULTS.bevelSideBMm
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
        target: scene.controller
        ignoreUnknownSignals: true
        function onLightMeshPathChanged() { scene.syncMeshSources() }
        function onDarkMeshPathChanged() { scene.syncMeshSources() }
        function onMaterialMeshesJsonChanged() { scene.syncMeshSources() }
    }

    View3D {
        id: sceneView
        objectName: "sceneView"
        anchors.fill: parent
        camera: scene.orthographicView ? orthoCamera : mainCamera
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
            readonly property var clipPlanes: Camera.perspectiveClip(scene.distance, scene.sceneRadiusMm)
            clipNear: clipPlanes.near
            clipFar: clipPlanes.far
        }
        OrthographicCamera {
            id: orthoCamera
            objectName: "orthoCamera"
            clipNear: scene.orthoPlacement.near
            clipFar: scene.orthoPlacement.far
        }

        DirectionalLight { eulerRotation: Qt.vector3d(-45, 35, 0); brightness: 30 }
        DirectionalLight { eulerRotation: Qt.vector3d(35, -120, 0); brightness: 16 }
        DirectionalLight { eulerRotation: Qt.vector3d(15, 145, 0); brightness: 10 }

        Loader3D {
            id: planesLoader
            active: scene.showReferencePlanes
            sourceComponent: referencePlanesComponent
        }
        Loader3D {
            id: guidesLoader
            active: scene.showMatrixGuides && (scene.matrixGuideMode === "sand" || scene.matrixGuideMode === "bevel")
            sourceComponent: matrixGuidesComponent
        }

        Node {
            Repeater3D {
                id: meshRepeater
                model: scene.materialMeshEntries
                delegate: Model {
                    required property var modelData
                    geometry: ObjGeometry {
                        source: modelData.meshPath ? modelData.meshPath + "?rev=" + scene.meshRevision : ""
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
            const q = Camera.dragOrbit(scene.orbitRot, dx, dy)
            scene.orbitRot = Qt.quaternion(q.scalar, q.x, q.y, q.z)
        }
        onWheel: function (wheel) {
            const deltaY = wheel.angleDelta.y
            if (scene.orthographicView) {
                scene.orthoMagnification = Camera.wheelMagnification(scene.orthoMagnification, deltaY, scene.distanceRange)
                scene.updateCamera()
            } else {
                scene.distance = Camera.wheelDistance(scene.distance, deltaY, scene.distanceRange)
            }
        }
    }

    // A line of a grid built in its own XY plane, 0.1 mm off it on its +Z side.
    component GridLine: Model {
        property bool alongX: false
        property real offsetMm: 0
        source: "#Cube"
        position: alongX ? Qt.vector3d(0, offsetMm, 0.1) : Qt.vector3d(offsetMm, 0, 0.1)
        scale: alongX ? Qt.vector3d(scene.planeScale, scene.gridLineScale, scene.gridLineScale)
                      : Qt.vector3d(scene.gridLineScale, scene.planeScale, scene.gridLineScale)
        materials: DefaultMaterial {
            diffuseColor: scene.gridLineColor
            opacity: scene.gridLineOpacity
            lighting: DefaultMaterial.NoLighting
        }
    }

    component GridPlane: Node {
        readonly property alias alongYLines: alongY
        readonly property alias alongXLines: alongX
        Repeater3D {
            id: alongY
            model: scene.gridLinesPerAxis
            delegate: GridLine {
                required property int index
                offsetMm: Guides.gridLineOffsetMm(index, scene.gridSpanMm)
            }
        }
        Repeater3D {
            id: alongX
            model: scene.gridLinesPerAxis
            delegate: GridLine {
                required property int index
                alongX: true
                offsetMm: Guides.gridLineOffsetMm(index, scene.gridSpanMm)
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
        scale: box ? Qt.vector3d(scene.mmToUnit(box.sx), scene.mmToUnit(box.sy), scene.mmToUnit(box.sz)) : Qt.vector3d(0, 0, 0)
    }

    Component {
        id: matrixGuidesComponent
        Node {
            id: guidesRoot
            objectName: "guidesRoot"
            readonly property real wMm: scene.guideWidthMm
            readonly property real hMm: scene.guideHeightMm
            readonly property real lMm: scene.guideLengthMm
            readonly property real sandKeepXMm: Guides.sandKeepMm(scene.matrixGuideSandXMm, wMm)
            readonly property real sandKeepYMm: Guides.sandKeepMm(scene.matrixGuideSandYMm, hMm)
            readonly property real sandRemoveXMm: Guides.sandRemoveMm(scene.matrixGuideSandXMm, wMm)
            readonly property real sandRemoveYMm: Guides.sandRemoveMm(scene.matrixGuideSandYMm, hMm)
            readonly property var taper: Guides.bevelTaper(wMm, hMm, scene.matrixGuideAxis, scene.matrixGuideBevelSideAMm, scene.matrixGuideBevelSideBMm)
            readonly property real bevelAxisSpanMm: taper.spanMm
            readonly property real bevelMaxKeepMm: taper.fullMm
            readonly property real bevelSideAMm: taper.sideAMm
            readonly property real bevelSideBMm: taper.sideBMm
            readonly property int bevelSegments: taper.segments
            readonly property real bevelSegmentMm: taper.segmentMm
            readonly property bool sandShown: scene.matrixGuideMode === "sand"
            readonly property bool bevelShown: scene.matrixGuideMode === "bevel" && (scene.matrixGuideAxis === 0 || scene.matrixGuideAxis === 1)
            readonly property var sandBoxes: sandShown ? Guides.sandBoxes(wMm, hMm, lMm, scene.matrixGuideSandXMm, scene.matrixGuideSandYMm) : []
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
                    readonly property var boxes: Guides.bevelSegmentBoxes(guidesRoot.taper, scene.matrixGuideAxis, guidesRoot.lMm, segment)
                    readonly property real xMm: scene.matrixGuideAxis === 0 ? segment.centerMm : 0
                    readonly property real yMm: scene.matrixGuideAxis === 1 ? segment.centerMm : 0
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
