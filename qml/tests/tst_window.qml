import QtQuick
import QtTest

// The main window at start-up, the runner, the shortcuts and the Escape road.
TestCase {
    id: testCase
    name: "Window"
    when: windowShown

    property var window: null

    function createWindow() {
        const component = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        const w = component.createObject(null)
        verify(w !== null)
        testSupport.setEscapeTarget(w)
        waitForRendering(w.contentItem)
        return w
    }

    function init() {
        window = createWindow()
    }

    function cleanup() {
        if (window) {
            window.bypassNewFilePrompt = true
            window.destroy()
            window = null
        }
        wait(0)
    }

    function test_startup_opens_stack_card() {
        compare(window.activeOverlayActionId, "files:new")
        compare(window.stackMatrixEditorScreen.visible, true)
        compare(window.featureTreeList.count, 0)
        const image = grabImage(window.contentItem)
        image.save(testSupport.scratchFolder() + "/window-startup.png")
    }
}
