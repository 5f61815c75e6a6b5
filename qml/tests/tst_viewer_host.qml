import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/viewer/camera.mjs" as Camera

// The viewer in the real window: when it exists, what it is given, the stored projection, and what
// a fresh stack looks like.
WindowTestCase {
    id: testCase
    name: "ViewerHost"

    function init() {
        resetController()
        window = createWindow()
        window.closeRibbonOverlay()
    }

    function cleanup() {
        resetController()
        dropWindow()
    }

    function runBusy(work) {
        let result = null
        window.runBusyOperation("test", function () { result = work(); return result })
        tryCompare(window, "operationBusy", false, 5000)
        return result
    }

    function createStack(cells) {
        const ok = runBusy(function () {
            return appController.createStackFromMatrix(2, 2, 1.0, cells === undefined ? "[1,2,2,1]" : cells, 40, 100)
        })
        if (ok)
            window.resetViewerDefaultZoom()
        return ok
    }

    function overlay() { return window.viewerLoader.item }
    function scene() { return overlay().quick3DLoader.item }

    function test_no_viewer_before_a_stack() {
        compare(window.viewerLoader.active, false)
        compare(window.viewerLoader.item, null)
        window.alignViewerAxis(0)
        window.resetViewerDefaultZoom()
        keyClick(Qt.Key_P)
        compare(window.showReferencePlanes, true)
        compare(window.viewerLoader.item, null)
    }

    function test_built_when_the_creation_starts_and_kept_through_operations() {
        let builtAtStart = null
        window.runBusyOperation("create", function () {
            builtAtStart = window.viewerLoader.item
            return appController.createStackFromMatrix(2, 2, 1.0, "[1,2,2,1]", 40, 100)
        })
        verify(window.viewerLoader.item !== null, "built as the busy badge comes up")
        tryCompare(window, "operationBusy", false, 5000)
        const viewer = window.viewerLoader.item
        compare(builtAtStart, viewer)
        compare(window.viewerLoader.visible, true)
        compare(scene().materialMeshEntries.length, 2)
        verify(runBusy(function () { return appController.applyTwist() }))
        compare(window.viewerLoader.item, viewer)
        verify(runBusy(function () { return appController.undo() }))
        compare(window.viewerLoader.item, viewer)
    }

    // The kept viewer is hidden with the stack and emptied; the next stack shows it again with a
    // camera that starts as a new one would, in the window's projection, with its planes flag.
    function test_discarded_stack_hides_the_viewer_and_the_next_starts_afresh() {
        verify(createStack())
        const viewer = window.viewerLoader.item
        scene().alignToAxis(0)
        window.showReferencePlanes = true
        verify(window.discardCurrentStackForNewFile())
        window.closeRibbonOverlay()
        compare(window.viewerLoader.item, viewer, "the View3D is never dropped")
        compare(window.viewerLoader.visible, false)
        compare(scene().materialMeshEntries.length, 0)
        let startDirection = null
        window.runBusyOperation("create", function () {
            startDirection = Camera.cameraDirection(scene().orbitRot)
            return appController.createStackFromMatrix(2, 2, 1.0, "[1,2,2,1]", 40, 100)
        })
        tryCompare(window, "operationBusy", false, 5000)
        compare(window.viewerLoader.item, viewer)
        compare(window.viewerLoader.visible, true)
        fuzzyCompare(startDirection.x, 0.689, 0.0006)
        fuzzyCompare(startDirection.y, -0.375, 0.0006)
        compare(scene().showReferencePlanes, true)
        verify(scene().planesLoader.item !== null)
    }

    function test_failed_creation_hides_the_viewer() {
        verify(!createStack("[1,2]"))
        compare(window.viewerLoader.visible, false)
        compare(window.hasActiveStackState(), false)
    }

    function test_inputs_follow_the_window() {
        verify(createStack())
        window.matrixGuideMode = "sand"
        window.matrixGuideSandXMm = 6
        window.matrixGuideAxis = 1
        window.matrixGuideBevelSideAMm = 3
        window.matrixGuideBevelSideBMm = 5
        window.matrixGuideVisible = true
        const s = scene()
        compare(s.showMatrixGuides, true)
        compare(s.matrixGuideMode, "sand")
        compare(s.matrixGuideSandXMm, 6)
        compare(s.matrixGuideAxis, 1)
        compare(s.matrixGuideBevelSideBMm, 5)
        let shownDuringRun = null
        runBusy(function () { shownDuringRun = s.showMatrixGuides; return true })
        compare(shownDuringRun, false)
        compare(s.showMatrixGuides, window.matrixGuideVisible)
        window.toggleReferencePlanes()
        compare(s.showReferencePlanes, true)
    }

    function test_overlay_requests_flip_the_window() {
        verify(createStack())
        overlay().toggleProjectionRequested()
        compare(window.viewerOrthographic, true)
        compare(window.viewerSettings.orthographic, true)
        compare(scene().orthographicView, true)
        overlay().toggleProjectionRequested()
        compare(window.viewerOrthographic, false)
        compare(window.viewerSettings.orthographic, false)
        overlay().togglePlanesRequested()
        compare(window.showReferencePlanes, true)
    }

    function test_axis_shortcuts_snap_the_camera() {
        verify(createStack())
        keyClick(Qt.Key_X)
        const d = Camera.cameraDirection(scene().orbitRot)
        fuzzyCompare(d.x, 1, 1e-6)
    }

    function test_zoom_badge_after_a_fit() {
        verify(createStack())
        const s = scene()
        const fit = Camera.fitDistance(40, 2, 100, s.width, s.height, 42, Camera.distanceRange(40, 2, 100))
        compare(overlay().zoomIndicatorText, "Zoom " + fit.toFixed(1) + " \u00b7 " + window.tr("viewer.persp"))
        compare(overlay().zoomBadge.children[0].text, overlay().zoomIndicatorText)
    }

    function test_projection_kept_across_a_restart() {
        window.viewerOrthographic = true
        dropWindow()
        window = createWindow()
        window.closeRibbonOverlay()
        compare(window.viewerOrthographic, true)
        verify(createStack())
        const s = scene()
        compare(s.orthographicView, true)
        compare(s.sceneView.camera.objectName, "orthoCamera")
        fuzzyCompare(s.orthoMagnification, 780 / s.distance, 1e-6)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/viewer-orthographic.png")
        window.viewerOrthographic = false
    }

    function countNear(image, rect, color, tolerance) {
        let n = 0
        for (let y = rect.y; y < rect.y + rect.height; y += 2) {
            for (let x = rect.x; x < rect.x + rect.width; x += 2) {
                const c = image.pixel(x, y)
                if (Math.abs(c.r - color.r) * 255 <= tolerance && Math.abs(c.g - color.g) * 255 <= tolerance
                        && Math.abs(c.b - color.b) * 255 <= tolerance)
                    ++n
            }
        }
        return n
    }

    // The billet's pixels carry the palette's tones exactly (unlit); only the edges blend.
    function test_palette_colours_where_the_billet_is() {
        verify(createStack("[1,5,4,2]"))
        const s = scene()
        const corner = s.mapToItem(window.contentItem, 0, 0)
        const rect = Qt.rect(Math.ceil(corner.x), Math.ceil(corner.y), Math.floor(s.width), Math.floor(s.height))
        let image = null
        tryVerify(function () {
            image = grabImage(window.contentItem)
            return !Qt.colorEqual(image.pixel(rect.x + rect.width / 2, rect.y + rect.height / 2), "#050913")
        }, 20000, "the billet is drawn")
        image.save(testSupport.scratchFolder() + "/viewer-fresh-stack.png")
        const colours = ["#ffffff", "#b87333", "#b08a3c", "#333333"]
        for (let i = 0; i < colours.length; ++i)
            verify(countNear(image, rect, Qt.color(colours[i]), 6) > 100, colours[i] + " shows")
        const centre = image.pixel(rect.x + rect.width / 2, rect.y + rect.height / 2)
        verify(!Qt.colorEqual(centre, "#050913"), "the billet is at the centre")
    }

    function test_overlay_tooltip_closes_the_help_modal() {
        verify(createStack())
        window.helpModalVisible = true
        compare(overlay().tooltipVisible(false), false)
        compare(window.helpModalVisible, true)
        compare(overlay().tooltipVisible(true), true)
        compare(window.helpModalVisible, false)
    }

    // Pictures to look at: a twisted bar, the sand and bevel guides over it, the planes.
    function test_pictures_of_guides_and_planes() {
        const cells = "[1,2,1,2,2,1,2,1,1,2,1,2,2,1,2,1]"
        verify(runBusy(function () { return appController.createStackFromMatrix(4, 4, 2.0, cells, 30, 120) }))
        verify(runBusy(function () { return appController.applyTwist() }))
        window.resetViewerDefaultZoom()
        const folder = testSupport.scratchFolder()
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(folder + "/viewer-twisted.png")
        window.matrixGuideMode = "sand"
        window.matrixGuideSandXMm = 4
        window.matrixGuideSandYMm = 2
        window.matrixGuideVisible = true
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(folder + "/viewer-sand-guide.png")
        window.matrixGuideMode = "bevel"
        window.matrixGuideAxis = 0
        window.matrixGuideBevelSideAMm = 2
        window.matrixGuideBevelSideBMm = 6
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(folder + "/viewer-bevel-guide.png")
        window.matrixGuideVisible = false
        window.showReferencePlanes = true
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(folder + "/viewer-planes.png")
        verify(scene().guidesLoader.item === null)
        verify(scene().planesLoader.item !== null)
    }

    function cellsOf(count) {
        const cells = []
        for (let i = 0; i < count; ++i)
            cells.push(1 + i % 2)
        return JSON.stringify(cells)
    }

    // 256 rows of 50 mm on a 5000 mm bar: the fit frames it whole and the Z view stands outside it,
    // with the far plane behind it.
    function test_largest_stack_is_framed_from_outside() {
        verify(runBusy(function () { return appController.createStackFromMatrix(2, 256, 50, cellsOf(512), 2000, 5000) }))
        window.resetViewerDefaultZoom()
        const s = scene()
        compare(s.stackHeightMm, 12800)
        const radius = Camera.stackDiagonal(2000, 12800, 5000) / 2
        verify(s.distance > radius, "fit outside the bounding sphere: " + s.distance)
        window.alignViewerAxis(2)
        const camera = s.sceneView.camera
        verify(camera.position.z > 2500)
        verify(camera.clipFar >= camera.position.z + 2500)
        window.viewerOrthographic = true
        verify(s.sceneView.camera.position.z - s.sceneView.camera.clipNear >= radius)
        fuzzyCompare(s.zoomDisplayValue, s.distance, 1e-6)
        window.viewerOrthographic = false
    }

    // A 0.2 mm high stack: a core of half its height removes nothing, so no band shows.
    function test_guides_on_a_stack_under_a_millimetre() {
        verify(runBusy(function () { return appController.createStackFromMatrix(2, 2, 0.1, "[1,2,2,1]", 40, 100) }))
        const s = scene()
        fuzzyCompare(s.guideHeightMm, 0.2, 1e-6)
        compare(s.stackHeightMm, 1)
        window.matrixGuideMode = "sand"
        window.matrixGuideSandXMm = 0
        window.matrixGuideSandYMm = 0.1
        window.matrixGuideVisible = true
        compare(s.guidesLoader.item.sandRepeater.count, 0)
        window.matrixGuideSandYMm = 0.05
        compare(s.guidesLoader.item.sandRepeater.count, 2)
        fuzzyCompare(s.guidesLoader.item.sandRepeater.objectAt(1).position.y, 0.075, 1e-6)
    }
}
