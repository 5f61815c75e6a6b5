import QtQuick
import QtTest

// The window on a 1366 x 768 screen: every control of the left panel and of the stack editor
// screen can be brought into view (a column that is too short scrolls) and takes a click there;
// the viewport's layers keep their order.
TestCase {
    id: testCase
    name: "SmallWindow"
    when: windowShown

    property var window: null

    function init() {
        if (appController.historyStepCount > 0)
            appController.discardCurrentStack()
        appController.clearStackEditorDraft()
        const component = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        window = component.createObject(null, { width: 1366, height: 768 })
        verify(window !== null)
        testSupport.setEscapeTarget(window)
        waitForRendering(window.contentItem)
    }

    function cleanup() {
        if (window) {
            window.bypassNewFilePrompt = true
            window.destroy()
            window = null
        }
        wait(0)
        if (appController.historyStepCount > 0)
            appController.discardCurrentStack()
    }

    function named(name) {
        const item = findChild(window.contentItem, name)
        verify(item !== null, "no item " + name)
        return item
    }

    function scrollerOf(item) {
        for (let p = item.parent; p; p = p.parent)
            if (p.contentY !== undefined && p.contentHeight !== undefined && p.contentItem !== undefined)
                return p
        return null
    }

    // Scrolls the item's column until the item shows whole, as a wheel or the scroll bar would.
    function bringIntoView(item) {
        const scroller = scrollerOf(item)
        if (scroller === null)
            return null
        const top = item.mapToItem(scroller.contentItem, 0, 0).y
        const most = Math.max(0, scroller.contentHeight - scroller.height)
        scroller.contentY = Math.min(most, Math.max(0, top + item.height - scroller.height))
        return scroller
    }

    function verifyShownWhole(item) {
        const scroller = bringIntoView(item)
        waitForRendering(window.contentItem)
        const inWindow = item.mapToItem(window.contentItem, 0, 0)
        verify(inWindow.y >= 0 && inWindow.y + item.height <= window.contentItem.height + 0.5,
               item.objectName + " lies at " + inWindow.y + ".." + (inWindow.y + item.height))
        verify(inWindow.x >= 0 && inWindow.x + item.width <= window.contentItem.width + 0.5)
        if (scroller !== null) {
            const inScroller = item.mapToItem(scroller, 0, 0)
            verify(inScroller.y >= -0.5 && inScroller.y + item.height <= scroller.height + 0.5,
                   item.objectName + " is clipped by its column")
        }
    }

    function test_editor_screen_and_stack_card_reachable_data() {
        return [
            { tag: "editor undo", name: "editorUndoButton" },
            { tag: "editor redo", name: "editorRedoButton" },
            { tag: "size readout", name: "matrixSizeReadout" },
            { tag: "enlarge", name: "enlargeButton" },
            { tag: "brush size 12", name: "brushSize_12" },
            { tag: "create", name: "stackCreateButton" },
            { tag: "clear", name: "stackClearButton" },
            { tag: "save matrix", name: "stackSaveButton" },
            { tag: "open matrix", name: "stackOpenButton" },
            { tag: "close card", name: "stackCloseButton" }
        ]
    }
    function test_editor_screen_and_stack_card_reachable(data) {
        compare(window.activeOverlayActionId, "files:new")
        verifyShownWhole(named(data.name))
    }

    // Brought into view, the editor's Undo takes a real click.
    function test_editor_undo_clicked_in_a_short_window() {
        window.stackMatrixPushUndo()
        window.stackMatrixColsInput = "12"
        window.initStackMatrixCells()
        const undo = named("editorUndoButton")
        verifyShownWhole(undo)
        verify(undo.enabled)
        mouseClick(undo)
        compare(window.stackMatrixColsInput, "40")
    }

    function test_operation_card_and_tree_reachable() {
        verify(appController.createStackFromMatrix(4, 4, 1.0, JSON.stringify(new Array(16).fill(2)), 40, 100))
        window.closeRibbonOverlay()
        wait(0)
        verifyShownWhole(named("matrixMiniGridLabel"))
        window.toggleRibbonOverlay(window.headerActions[3])
        waitForRendering(window.contentItem)
        const card = window.inspectorOverlayLoader.item
        verify(card !== null)
        verifyShownWhole(findChild(card, "bevelApplyButton"))
    }

    // The viewport's catcher lies over the 3D view and under the stack editor screen.
    function test_viewport_layers() {
        const catcher = named("viewportSeparatorCatcher")
        const screen = named("stackMatrixEditorScreen")
        verify(catcher.z < screen.z, "catcher z " + catcher.z + ", editor screen z " + screen.z)
        verify(catcher.z > 0)
        compare(window.viewerLoader.objectName, "viewer3DLoader")
    }
}
