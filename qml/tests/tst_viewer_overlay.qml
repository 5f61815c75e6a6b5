import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qt/qml/Brakmor/qml/viewer/camera.mjs" as Camera

// The viewer overlay on its own, 800 x 600 px, in English: the badge, the gizmo's letters, the
// buttons and what they ask of the window.
Item {
    id: area
    width: 800
    height: 600

    TestCase {
        id: testCase
        name: "ViewerOverlay"
        when: windowShown

        property var overlay: null
        property var scene: null

        SignalSpy { id: planesSpy; signalName: "togglePlanesRequested" }
        SignalSpy { id: projectionSpy; signalName: "toggleProjectionRequested" }

        function initTestCase() {
            appController.language = "en"
            const component = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/viewer/Viewer3D.qml")
            verify(component.status === Component.Ready, component.errorString())
            overlay = component.createObject(area, { width: 800, height: 600 })
            verify(overlay !== null)
            scene = overlay.quick3DLoader.item
            verify(scene !== null)
            planesSpy.target = overlay
            projectionSpy.target = overlay
            waitForRendering(overlay)
        }

        function init() {
            overlay.orthographicView = false
            overlay.showReferencePlanes = false
            overlay.showAxes = true
            scene.setDefaultZoomAndCenter(280)
            planesSpy.clear()
            projectionSpy.clear()
        }

        function comparePoint(actual, expected, what) {
            fuzzyCompare(actual.x, expected[0], 0.06, what + " x")
            fuzzyCompare(actual.y, expected[1], 0.06, what + " y")
        }

        function test_layout() {
            compare(overlay.axesGizmo.x, 12)
            compare(overlay.axesGizmo.y, 600 - 122)
            compare(overlay.axesGizmo.width, 86)
            compare(overlay.axisSnapRow.x, 38)
            compare(overlay.axisSnapRow.y, 600 - 37)
            compare(overlay.zoomBadge.x + overlay.zoomBadge.width, 800 - 8)
            compare(overlay.zoomBadge.y, 8)
        }

        function test_gizmo_letters_data() {
            return [
                { tag: "Z", code: 2, x: [79, 43], y: [43, 7], z: [43, 43] },
                { tag: "X", code: 0, x: [43, 43], y: [43, 7], z: [7, 43] },
                { tag: "-X", code: -1, x: [43, 43], y: [43, 7], z: [79, 43] },
                { tag: "Y", code: 1, x: [43, 79], y: [43, 43], z: [7, 43] },
                { tag: "-Y", code: -2, x: [43, 7], y: [43, 43], z: [7, 43] },
                { tag: "-Z", code: -3, x: [7, 43], y: [43, 7], z: [43, 43] },
                { tag: "start", yaw: 48, pitch: -22, x: [79, 24.4], y: [43, 7], z: [7, 26.7] },
                { tag: "fit", yaw: 42, pitch: -16, x: [79, 30.9], y: [43, 7], z: [7, 29.2] }
            ]
        }
        function test_gizmo_letters(data) {
            if (data.code !== undefined)
                overlay.alignToAxis(data.code)
            else
                scene.setOrbitFromYawPitch(data.yaw, data.pitch)
            const labels = overlay.axesLabels
            comparePoint(labels.originPos, [43, 43], "origin")
            comparePoint(labels.xLabelPos, data.x, "X")
            comparePoint(labels.yLabelPos, data.y, "Y")
            comparePoint(labels.zLabelPos, data.z, "Z")
        }

        function test_gizmo_hidden_keeps_its_points() {
            overlay.alignToAxis(2)
            overlay.showAxes = false
            compare(overlay.axesGizmo.visible, false)
            compare(overlay.axisSnapRow.visible, false)
            scene.alignToAxis(0)
            comparePoint(overlay.axesLabels.xLabelPos, [79, 43], "X")
            overlay.showAxes = true
            comparePoint(overlay.axesLabels.xLabelPos, [43, 43], "X")
        }

        function test_badge_text() {
            compare(overlay.zoomIndicatorText, "Zoom 280.0 \u00b7 Persp")
            overlay.orthographicView = true
            scene.orthoMagnification = 2.8
            compare(overlay.zoomIndicatorText, "Zoom 278.6 \u00b7 Ortho")
            appController.language = "es"
            compare(overlay.zoomIndicatorText, "Zoom 278.6 \u00b7 Ortográfica")
            appController.language = "en"
        }

        function test_toggles_only_ask() {
            const planes = overlay.planesToggle
            const projection = overlay.projectionToggle
            compare(planes.text, "Planes OFF")
            compare(projection.text, "Persp")
            compare(projection.ToolTip.text, "Switch to orthographic projection.")
            mouseClick(planes)
            mouseClick(projection)
            compare(planesSpy.count, 1)
            compare(projectionSpy.count, 1)
            compare(planes.text, "Planes OFF")
            compare(scene.orthographicView, false)
            overlay.showReferencePlanes = true
            overlay.orthographicView = true
            compare(planes.text, "Planes ON")
            compare(projection.text, "Ortho")
            compare(projection.ToolTip.text, "Switch to perspective projection.")
            compare(scene.orthographicView, true)
            compare(scene.showReferencePlanes, true)
        }

        // The toggles speak Spanish in the Spanish interface.
        function test_toggles_in_spanish_data() {
            return [
                { tag: "off, perspective", planes: false, ortho: false, planesText: "Sin planos", projectionText: "Perspectiva" },
                { tag: "on, orthographic", planes: true, ortho: true, planesText: "Con planos", projectionText: "Ortográfica" }
            ]
        }
        function test_toggles_in_spanish(data) {
            appController.language = "es"
            overlay.showReferencePlanes = data.planes
            overlay.orthographicView = data.ortho
            compare(overlay.planesToggle.text, data.planesText)
            compare(overlay.projectionToggle.text, data.projectionText)
            appController.language = "en"
            overlay.showReferencePlanes = false
            overlay.orthographicView = false
        }

        function test_snap_buttons_data() {
            return [
                { tag: "X", x: 48, row: 0, dir: [1, 0, 0] },
                { tag: "Z", x: 104, row: 0, dir: [0, 0, 1] },
                { tag: "-Y", x: 76, row: 1, dir: [0, -1, 0] },
                { tag: "-Z", x: 104, row: 1, dir: [0, 0, -1] }
            ]
        }
        function test_snap_buttons(data) {
            scene.setOrbitFromYawPitch(48, -22)
            mouseClick(overlay, data.x, 600 - 37 + 7 + data.row * 18)
            const d = Camera.cameraDirection(scene.orbitRot)
            fuzzyCompare(d.x, data.dir[0], 1e-6)
            fuzzyCompare(d.y, data.dir[1], 1e-6)
            fuzzyCompare(d.z, data.dir[2], 1e-6)
        }

        function test_gizmo_follows_a_drag() {
            overlay.alignToAxis(2)
            mousePress(overlay, 400, 300)
            mouseMove(overlay, 700, 300, -1, Qt.LeftButton)
            mouseRelease(overlay, 700, 300)
            verify(overlay.axesLabels.xLabelPos.x < 79, "the X letter moved in")
        }
    }
}
