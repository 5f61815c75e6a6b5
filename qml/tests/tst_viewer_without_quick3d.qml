import QtQuick
import QtTest

// A runtime without Qt Quick 3D (the test program hides the module from this document's engine):
// the viewer area says so and the rest of the window goes on working.
WindowTestCase {
    name: "ViewerWithoutQuick3D"

    function init() {
        resetController()
        appController.language = "en"
        window = createWindow()
    }

    function test_error_panel_in_place_of_the_viewer() {
        const panel = findChild(window.contentItem, "viewerErrorPanel")
        verify(panel !== null)
        compare(panel.visible, false, "no panel while no viewer is wanted")

        window.runBusyOperation("create", function () {
            return appController.createStackFromMatrix(2, 2, 1.0, "[1,2,2,1]", 40, 100)
        })
        tryCompare(window, "operationBusy", false, 5000)
        compare(window.hasActiveStackState(), true)
        compare(window.viewerLoader.status, Loader.Error)
        compare(panel.visible, true)
        const texts = [panel.children[0].children[0].text, panel.children[0].children[1].text]
        compare(texts, ["QtQuick3D not available in this runtime.", "Install qtquick3d + qtshadertools modules."])

        window.alignViewerAxis(0)
        window.resetViewerDefaultZoom()
        window.toggleReferencePlanes()
        compare(window.showReferencePlanes, true)
        window.viewerOrthographic = true
        compare(window.viewerSettings.orthographic, true)
        window.viewerOrthographic = false
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/viewer-without-quick3d.png")

        appController.discardCurrentStack()
        compare(panel.visible, false)
    }
}
