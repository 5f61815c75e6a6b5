import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/viewer/camera.mjs" as Camera
import "qrc:/qt/qml/Brakmor/qml/viewer/mesh_list.mjs" as MeshList

// The orbit camera's arithmetic and the mesh list, without a window.
TestCase {
    name: "LogicCamera"

    readonly property var standard: Camera.distanceRange(40, 9.6, 200)

    function compareVector(actual, expected, delta, what) {
        fuzzyCompare(actual.x, expected[0], delta, what + " x")
        fuzzyCompare(actual.y, expected[1], delta, what + " y")
        fuzzyCompare(actual.z, expected[2], delta, what + " z")
    }

    function test_orientation_data() {
        return [
            { tag: "start", yaw: 48, pitch: -22, dir: [0.689, -0.375, 0.620], up: [0.278, 0.927, 0.251] },
            { tag: "fit with reset", yaw: 42, pitch: -16, dir: [0.643, -0.276, 0.714], up: [0.184, 0.961, 0.205] },
            { tag: "pitch 90 looks down", yaw: 0, pitch: 90, dir: [0, 1, 0], up: [0, 0, -1] }
        ]
    }
    function test_orientation(data) {
        const q = Camera.orbitFromYawPitch(data.yaw, data.pitch)
        compareVector(Camera.cameraDirection(q), data.dir, 0.0006, "direction")
        compareVector(Camera.screenUp(q), data.up, 0.0006, "up")
    }

    function test_axis_snap_data() {
        return [
            { tag: "X", code: 0, dir: [1, 0, 0], up: [0, 1, 0], right: [0, 0, -1] },
            { tag: "-X", code: -1, dir: [-1, 0, 0], up: [0, 1, 0], right: [0, 0, 1] },
            { tag: "Y", code: 1, dir: [0, 1, 0], up: [-1, 0, 0], right: [0, 0, -1] },
            { tag: "-Y", code: -2, dir: [0, -1, 0], up: [1, 0, 0], right: [0, 0, -1] },
            { tag: "-Z", code: -3, dir: [0, 0, -1], up: [0, 1, 0], right: [-1, 0, 0] },
            { tag: "Z", code: 2, dir: [0, 0, 1], up: [0, 1, 0], right: [1, 0, 0] },
            { tag: "3 is Z", code: 3, dir: [0, 0, 1], up: [0, 1, 0], right: [1, 0, 0] },
            { tag: "text 0 is Z", code: "0", dir: [0, 0, 1], up: [0, 1, 0], right: [1, 0, 0] }
        ]
    }
    function test_axis_snap(data) {
        const a = Camera.axisYawPitch(data.code)
        const q = Camera.orbitFromYawPitch(a.yaw, a.pitch)
        compareVector(Camera.cameraDirection(q), data.dir, 1e-9, "direction")
        compareVector(Camera.screenUp(q), data.up, 1e-9, "up")
        compareVector(Camera.screenRight(q), data.right, 1e-9, "right")
    }

    function test_drag_data() {
        return [
            { tag: "10 px right", dx: 10, dy: 0, dir: [0.060, 0, 0.998] },
            { tag: "10 px down", dx: 0, dy: 10, dir: [0, 0.060, 0.998] }
        ]
    }
    function test_drag(data) {
        const z = Camera.orbitFromYawPitch(0, 0)
        compareVector(Camera.cameraDirection(Camera.dragOrbit(z, data.dx, data.dy)), data.dir, 0.0006, "direction")
    }

    // Over the pole and down the far side: every step turns the camera by the same small angle.
    function test_drag_over_the_top_has_no_jump() {
        let q = Camera.orbitFromYawPitch(0, 0)
        let previous = Camera.cameraDirection(q)
        let lowest = 1
        for (let i = 0; i < 60; ++i) {
            q = Camera.dragOrbit(q, 0, 10)
            const dir = Camera.cameraDirection(q)
            lowest = Math.min(lowest, dir.x * previous.x + dir.y * previous.y + dir.z * previous.z)
            previous = dir
        }
        fuzzyCompare(lowest, Math.cos(0.06), 1e-9)
        verify(previous.z < 0, "the camera went over the top to the far side")
    }

    function test_projection_switch_data() {
        return [
            { tag: "280 and back", d: 280, mag: 2.786, back: 280 },
            { tag: "40 and back keeps 40", d: 40, mag: 19.5, back: 40 },
            { tag: "1600", d: 1600, mag: 0.4875, back: 1600 }
        ]
    }
    function test_projection_switch(data) {
        const mag = Camera.distanceToMagnification(data.d, standard)
        fuzzyCompare(mag, data.mag, 0.0006)
        fuzzyCompare(Camera.magnificationToDistance(mag, standard), data.back, 1e-6)
        fuzzyCompare(Camera.zoomEquivalentMm(true, 999, mag, standard), data.d, 1e-6)
    }

    function test_magnification_limits_data() {
        return [
            { tag: "24 comes back at the nearest distance", mag: 24, back: 40 },
            { tag: "0.30 comes back at the top", mag: 0.30, back: 2400 },
            { tag: "below 0.30 is held", mag: 0.1, back: 2400 }
        ]
    }
    function test_magnification_limits(data) {
        fuzzyCompare(Camera.magnificationToDistance(data.mag, standard), data.back, 1e-6)
    }

    function test_fit_data() {
        return [
            { tag: "800 x 600", w: 40, h: 9.6, l: 200, vw: 800, vh: 600, fit: 313.4 },
            { tag: "400 x 600", w: 40, h: 9.6, l: 200, vw: 400, vh: 600, fit: 453.0 },
            { tag: "100 x 600 aspect held", w: 40, h: 9.6, l: 200, vw: 100, vh: 600, fit: 1175.6 },
            { tag: "10 mm cube held at the nearest", w: 10, h: 10, l: 10, vw: 800, vh: 600, fit: 40 },
            // 256 rows of 50 mm on a 5000 mm bar: framed whole, nothing caps it
            { tag: "tallest longest stack", w: 2000, h: 12800, l: 5000, vw: 800, vh: 600, fit: 21312.4 }
        ]
    }
    function test_fit(data) {
        const range = Camera.distanceRange(data.w, data.h, data.l)
        fuzzyCompare(Camera.fitDistance(data.w, data.h, data.l, data.vw, data.vh, 42, range), data.fit, 0.06)
    }

    function test_fit_in_orthographic_magnification() {
        const fit = Camera.fitDistance(40, 9.6, 200, 800, 600, 42, standard)
        fuzzyCompare(Camera.distanceToMagnification(fit, standard), 2.489, 0.0006)
    }

    // One range for every path: a wheel step after a fit at the top never jumps in.
    function test_wheel_data() {
        return [
            { tag: "in at the nearest", d: 40, delta: 120, out: 40 },
            { tag: "out at the top", d: 2400, delta: -120, out: 2400 },
            { tag: "in from the top", d: 2400, delta: 120, out: 2112 },
            { tag: "out", d: 280, delta: -15, out: 319.2 },
            { tag: "horizontal scroll", d: 280, delta: 0, out: 280 }
        ]
    }
    function test_wheel(data) {
        fuzzyCompare(Camera.wheelDistance(data.d, data.delta, standard), data.out, 1e-6)
    }

    function test_wheel_magnification_data() {
        return [
            { tag: "in at 24", mag: 24, delta: 120, out: 24 },
            { tag: "out at 0.30", mag: 0.30, delta: -120, out: 0.30 },
            { tag: "in", mag: 2.8, delta: 120, out: 3.192 },
            { tag: "horizontal scroll", mag: 2.8, delta: 0, out: 2.8 }
        ]
    }
    function test_wheel_magnification(data) {
        fuzzyCompare(Camera.wheelMagnification(data.mag, data.delta, standard), data.out, 1e-6)
    }

    // Both cameras see the whole scene sphere from wherever they stand; the orthographic one stands
    // outside it.
    function test_clip_planes_data() {
        return [
            { tag: "standard at the fit", w: 40, h: 9.6, l: 200, d: 313.4 },
            { tag: "standard zoomed in", w: 40, h: 9.6, l: 200, d: 40 },
            { tag: "long bar from the Z view", w: 2000, h: 12800, l: 5000, d: 21312.4 }
        ]
    }
    function test_clip_planes(data) {
        const radius = Camera.sceneRadius(data.w, data.h, data.l, 560)
        verify(radius >= Camera.stackDiagonal(data.w, data.h, data.l) / 2)
        const p = Camera.perspectiveClip(data.d, radius)
        verify(p.near >= 1.0)
        verify(p.near <= Math.max(1.0, data.d - radius), "near plane in front of the sphere")
        verify(p.far >= data.d + radius, "far plane behind the sphere")
        const o = Camera.orthographicPlacement(radius)
        verify(o.near <= o.distance - radius && o.near > 0)
        verify(o.far >= o.distance + radius)
    }

    function test_gizmo_projection() {
        const z = Camera.orbitFromYawPitch(0, 0)
        const tip = Camera.projectToView(z, 34, { x: 11, y: 0, z: 0 }, 86, 30)
        fuzzyCompare(tip.x, 43 + 43 / Math.tan(Math.PI / 12) * 11 / 34, 1e-9)
        fuzzyCompare(tip.y, 43, 1e-9)
        const origin = Camera.projectToView(Camera.orbitFromYawPitch(48, -22), 34, { x: 0, y: 0, z: 0 }, 86, 30)
        fuzzyCompare(origin.x, 43, 1e-9)
        fuzzyCompare(origin.y, 43, 1e-9)
    }

    function test_material_colors_data() {
        return [
            { tag: "light", id: 1, color: "#ffffff" }, { tag: "dark", id: 2, color: "#333333" },
            { tag: "nickel", id: 3, color: "#b3b3b3" }, { tag: "brass", id: 4, color: "#b08a3c" },
            { tag: "copper", id: 5, color: "#b87333" }, { tag: "grey", id: 6, color: "#808080" },
            { tag: "other", id: 7, color: "#c8c8c8" }, { tag: "0 counts as 1", id: 0, color: "#ffffff" },
            { tag: "not a number", id: "abc", color: "#ffffff" }, { tag: "2.4 rounds", id: 2.4, color: "#333333" },
            { tag: "negative", id: -5, color: "#ffffff" }
        ]
    }
    function test_material_colors(data) {
        compare(MeshList.materialBaseColor(data.id), data.color)
    }

    function test_parse_material_meshes_data() {
        return [
            { tag: "empty text", text: "", entries: [] },
            { tag: "not json", text: "[{", entries: [] },
            { tag: "object", text: "{\"materialId\":1,\"meshPath\":\"file:///a.bk3d\"}", entries: [] },
            { tag: "empty list", text: "[]", entries: [] },
            { tag: "bad elements",
              text: "[{\"materialId\":0,\"meshPath\":\"file:///a.bk3d\"},{\"materialId\":7},{\"materialId\":3,\"meshPath\":\"\"},null,5,[1]]",
              entries: [[1, "file:///a.bk3d", "#ffffff"]] },
            { tag: "300 is 255", text: "[{\"materialId\":300,\"meshPath\":\"file:///b.bk3d\"}]",
              entries: [[255, "file:///b.bk3d", "#c8c8c8"]] },
            { tag: "order and duplicates kept",
              text: "[{\"materialId\":5,\"meshPath\":\"c\"},{\"materialId\":2,\"meshPath\":\"d\"},{\"materialId\":5,\"meshPath\":\"c\"}]",
              entries: [[5, "c", "#b87333"], [2, "d", "#333333"], [5, "c", "#b87333"]] }
        ]
    }
    function test_parse_material_meshes(data) {
        const entries = MeshList.parseMaterialMeshes(data.text)
        compare(entries.length, data.entries.length)
        for (let i = 0; i < entries.length; ++i) {
            compare(entries[i].materialId, data.entries[i][0])
            compare(entries[i].meshPath, data.entries[i][1])
            compare(entries[i].baseColor, data.entries[i][2])
        }
    }

    function test_single_mesh_fallback_data() {
        return [
            { tag: "light only", json: "[]", light: "file:///l.bk3d", dark: "", ids: [1] },
            { tag: "light and dark", json: "{}", light: "file:///l.bk3d", dark: "file:///d.bk3d", ids: [1, 2] },
            { tag: "none", json: "[]", light: "", dark: "", ids: [] },
            { tag: "list wins", json: "[{\"materialId\":4,\"meshPath\":\"m\"}]", light: "l", dark: "d", ids: [4] }
        ]
    }
    function test_single_mesh_fallback(data) {
        const entries = MeshList.meshEntries(data.json, data.light, data.dark)
        compare(entries.map(function (e) { return e.materialId }), data.ids)
    }
}
