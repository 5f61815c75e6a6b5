import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/viewer/camera.mjs" as Camera

// The 3D scene on its own, 800 x 600 px, with the real controller before any stack
// (40 x 9.6 x 200 mm, no meshes). One scene for the whole file.
Item {
    id: area
    width: 800
    height: 600

    TestCase {
        id: testCase
        name: "ViewerScene"
        when: windowShown

        property var scene: null

        function initTestCase() {
            const component = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/viewer/Viewer3DQuick3D.qml")
            verify(component.status === Component.Ready, component.errorString())
            scene = component.createObject(area, { width: 800, height: 600 })
            verify(scene !== null)
            waitForRendering(scene)
        }

        function init() {
            scene.orthographicView = false
            scene.showMatrixGuides = false
            scene.showReferencePlanes = false
            scene.alignToAxis(2)
            scene.setDefaultZoomAndCenter(280)
            wait(0)
        }

        function direction() {
            return Camera.cameraDirection(scene.orbitRot)
        }

        function compareVector(actual, expected, delta, what) {
            fuzzyCompare(actual.x, expected[0], delta, what + " x")
            fuzzyCompare(actual.y, expected[1], delta, what + " y")
            fuzzyCompare(actual.z, expected[2], delta, what + " z")
        }

        function test_fit_to_the_stack() {
            scene.setOrbitFromYawPitch(10, 10)
            scene.fitDistanceForStack(true)
            fuzzyCompare(scene.distance, 313.4, 0.06)
            compareVector(direction(), [0.643, -0.276, 0.714], 0.0006, "direction")
            compareVector(scene.sceneView.camera.position, [0.643 * 313.4, -0.276 * 313.4, 0.714 * 313.4], 0.5, "camera")
        }

        function test_fit_without_reset_keeps_the_orientation() {
            scene.setDefaultZoomAndCenter(100)
            scene.fitDistanceForStack(false)
            fuzzyCompare(scene.distance, 313.4, 0.06)
            compareVector(direction(), [0, 0, 1], 1e-9, "direction")
        }

        function test_fit_in_orthographic_shows_at_once() {
            scene.orthographicView = true
            scene.fitDistanceForStack(true)
            fuzzyCompare(scene.orthoMagnification, 2.489, 0.0006)
            compare(scene.sceneView.camera.objectName, "orthoCamera")
            fuzzyCompare(scene.sceneView.camera.horizontalMagnification, 2.489, 0.0006)
            fuzzyCompare(scene.zoomDisplayValue, 313.4, 0.06)
        }

        function test_projection_round_trip() {
            scene.orthographicView = true
            fuzzyCompare(scene.orthoMagnification, 2.786, 0.0006)
            compare(scene.zoomDisplayValue.toFixed(1), "280.0")
            scene.orthographicView = false
            fuzzyCompare(scene.distance, 280, 1e-6)
        }

        // Zoomed in, then orthographic: the camera stays outside everything the scene draws, so no part of
        // the bar falls in front of the near plane.
        function test_orthographic_camera_stands_outside_the_scene() {
            scene.setDefaultZoomAndCenter(40)
            scene.orthographicView = true
            const camera = scene.sceneView.camera
            const p = camera.position
            const away = Math.sqrt(p.x * p.x + p.y * p.y + p.z * p.z)
            verify(away - camera.clipNear >= scene.sceneRadiusMm, "near plane before the scene")
            verify(away + scene.sceneRadiusMm <= camera.clipFar, "far plane behind the scene")
            verify(scene.sceneRadiusMm >= Camera.stackDiagonal(40, 9.6, 200) / 2)
        }

        function test_perspective_planes_follow_the_distance() {
            scene.setDefaultZoomAndCenter(1600)
            const camera = scene.sceneView.camera
            verify(camera.clipNear <= 1600 - scene.sceneRadiusMm)
            verify(camera.clipFar >= 1600 + scene.sceneRadiusMm)
        }

        function test_wheel_data() {
            return [
                { tag: "away zooms in", ortho: false, x: 0, y: 120, distance: 246.4, mag: 2.8 },
                { tag: "toward zooms out", ortho: false, x: 0, y: -120, distance: 319.2, mag: 2.8 },
                { tag: "horizontal scroll ignored", ortho: false, x: 120, y: 0, distance: 280, mag: 2.8 },
                { tag: "orthographic in", ortho: true, x: 0, y: 120, distance: 280, mag: 3.176 },
                { tag: "orthographic horizontal ignored", ortho: true, x: -120, y: 0, distance: 280, mag: 2.786 }
            ]
        }
        function test_wheel(data) {
            scene.orthographicView = data.ortho
            mouseWheel(scene, 400, 300, data.x, data.y)
            fuzzyCompare(scene.distance, data.distance, 0.001)
            if (data.ortho)
                fuzzyCompare(scene.orthoMagnification, data.mag, 0.001)
        }

        function test_wheel_after_a_fit_at_the_top_never_jumps_in() {
            scene.distance = scene.distanceRange.max
            mouseWheel(scene, 400, 300, 0, -120)
            compare(scene.distance, scene.distanceRange.max)
            mouseWheel(scene, 400, 300, 0, 120)
            fuzzyCompare(scene.distance, scene.distanceRange.max * 0.88, 1e-6)
        }

        function test_drag_data() {
            return [
                { tag: "left right", button: Qt.LeftButton, dx: 10, dy: 0, dir: [0.060, 0, 0.998] },
                { tag: "left down", button: Qt.LeftButton, dx: 0, dy: 10, dir: [0, 0.060, 0.998] },
                { tag: "right button", button: Qt.RightButton, dx: 10, dy: 0, dir: [0, 0, 1] },
                { tag: "middle button", button: Qt.MiddleButton, dx: 0, dy: 10, dir: [0, 0, 1] }
            ]
        }
        function test_drag(data) {
            mousePress(scene, 400, 300, data.button)
            mouseMove(scene, 400 + data.dx, 300 + data.dy, -1, data.button)
            mouseRelease(scene, 400 + data.dx, 300 + data.dy, data.button)
            compareVector(direction(), data.dir, 0.0006, "direction")
        }

        function test_hover_moves_nothing() {
            mouseMove(scene, 300, 200)
            mouseMove(scene, 350, 260)
            compareVector(direction(), [0, 0, 1], 1e-9, "direction")
        }

        function test_axis_snap_resets_target_keeps_zoom() {
            scene.cameraTargetX = 5
            scene.distance = 333
            scene.alignToAxis(0)
            compare(scene.cameraTargetX, 0)
            compare(scene.distance, 333)
            compareVector(direction(), [1, 0, 0], 1e-6, "direction")
            compareVector(scene.sceneView.camera.position, [333, 0, 0], 1e-3, "camera")
        }

        function test_empty_mesh_list_returns_to_the_default_zoom() {
            const before = scene.meshRevision
            scene.syncMeshSources()
            compare(scene.meshRevision, before + 1)
            compare(scene.materialMeshEntries.length, 0)
            tryCompare(scene, "distance", 40)
        }

        function guides() {
            return scene.guidesLoader.item
        }

        function compareBox(model, expected, what) {
            compareVector(model.position, [expected[0], expected[1], expected[2]], 0.0006, what + " centre")
            compareVector(model.scale, [expected[3] / 100, expected[4] / 100, expected[5] / 100], 0.000006, what + " size")
        }

        function showGuide(mode, axis, a, b) {
            scene.matrixGuideMode = mode
            scene.matrixGuideAxis = axis
            scene.matrixGuideSandXMm = a
            scene.matrixGuideSandYMm = b
            scene.matrixGuideBevelSideAMm = a
            scene.matrixGuideBevelSideBMm = b
            scene.showMatrixGuides = true
        }

        function test_guide_loader_data() {
            return [
                { tag: "sand", mode: "sand", axis: 0, shown: true, active: true },
                { tag: "bevel", mode: "bevel", axis: 0, shown: true, active: true },
                { tag: "bevel on axis 2", mode: "bevel", axis: 2, shown: true, active: true },
                { tag: "no mode", mode: "", axis: 0, shown: true, active: false },
                { tag: "other mode", mode: "twist", axis: 0, shown: true, active: false },
                { tag: "hidden", mode: "sand", axis: 0, shown: false, active: false }
            ]
        }
        function test_guide_loader(data) {
            showGuide(data.mode, data.axis, 8, 4)
            scene.showMatrixGuides = data.shown
            compare(scene.guidesLoader.active, data.active)
            compare(guides() !== null, data.active)
        }

        function test_sand_guide_boxes() {
            showGuide("sand", 0, 6, 2)
            const boxes = guides().sandRepeater
            compare(boxes.count, 4)
            compareBox(boxes.objectAt(0), [-13, 0, 0, 14, 9.696, 202], "left")
            compareBox(boxes.objectAt(1), [13, 0, 0, 14, 9.696, 202], "right")
            compareBox(boxes.objectAt(3), [0, 3.4, 0, 40.4, 2.8, 202], "top")
            scene.matrixGuideSandYMm = 0
            compare(boxes.count, 2)
            scene.matrixGuideSandXMm = 25
            compare(boxes.count, 0)
        }

        function test_bevel_guide_boxes() {
            showGuide("bevel", 0, 8, 4)
            const steps = guides().bevelRepeater
            compare(steps.count, 27)
            compareBox(steps.objectAt(0).firstBox, [-19.259, 4.4, 0, 1.52593, 0.8, 202], "first upper")
            compareBox(steps.objectAt(26).secondBox, [19.259, -3.4, 0, 1.52593, 2.8, 202], "last lower")
            fuzzyCompare(steps.objectAt(0).xMm, -19.259, 0.0006)
            compare(steps.objectAt(26).t, 1)
            showGuide("bevel", 1, 30, 50)
            compare(steps.count, 14)
            fuzzyCompare(steps.objectAt(13).keepMm, 40, 1e-9)
            compare(steps.objectAt(13).firstBox.visible, false)
            compare(steps.objectAt(0).firstBox.visible, true)
            scene.matrixGuideAxis = 2
            compare(steps.count, 0)
        }

        function test_switching_mode_keeps_the_guide() {
            showGuide("sand", 0, 6, 0)
            const first = guides()
            scene.matrixGuideMode = "bevel"
            compare(guides(), first)
            compare(first.sandRepeater.count, 0)
            compare(first.bevelRepeater.count, 27)
        }

        function test_reference_planes() {
            compare(scene.planesLoader.item, null)
            scene.showReferencePlanes = true
            const planes = scene.planesLoader.item
            verify(planes !== null)
            const grids = [planes.xyGrid, planes.xzGrid, planes.yzGrid]
            for (let g = 0; g < 3; ++g) {
                compare(grids[g].alongYLines.count, 31)
                compare(grids[g].alongXLines.count, 31)
            }
            compareVector(planes.xyGrid.alongYLines.objectAt(0).scenePosition, [-150, 0, 0.1], 1e-4, "xy first")
            compareVector(planes.xyGrid.alongXLines.objectAt(30).scenePosition, [0, 150, 0.1], 1e-4, "xy last")
            compareVector(planes.xzGrid.alongYLines.objectAt(1).scenePosition, [-140, 0.1, 0], 1e-4, "xz along z")
            compareVector(planes.xzGrid.alongXLines.objectAt(0).scenePosition, [0, 0.1, 150], 1e-4, "xz along x")
            compareVector(planes.yzGrid.alongYLines.objectAt(0).scenePosition, [0.1, 0, 150], 1e-4, "yz along y")
            compareVector(planes.yzGrid.alongXLines.objectAt(0).scenePosition, [0.1, -150, 0], 1e-4, "yz along z")
            compareVector(planes.xyGrid.alongYLines.objectAt(0).scale, [0.00055, 3, 0.00055], 1e-9, "line size")
            scene.showReferencePlanes = false
            compare(scene.planesLoader.item, null)
        }
    }
}
