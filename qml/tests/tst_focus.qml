import QtQuick
import QtTest

// The keyboard through the real window: Tab shows where it stands with a mark drawn in the dark
// theme, walks the window in reading order and reaches the card sliders; Space and Return press the
// button it stands on; each question opens with its safe answer focused.
WindowTestCase {
    id: testCase
    name: "Focus"

    readonly property color focusMark: "#a8d4ff"

    function cleanup() {
        dropWindow()
        resetController()
        appController.twistTurns = 2
    }

    function createStackWithTwistCard() {
        verify(appController.createStackFromMatrix(4, 4, 1.0, JSON.stringify(new Array(16).fill(2)), 40, 100))
        window.closeRibbonOverlay()
        window.toggleRibbonOverlay(window.headerActions[1])
        waitForRendering(window.contentItem)
    }

    // Tab until the named control has the focus; false when a whole round never reaches it.
    function tabTo(name) {
        for (let i = 0; i < 80; ++i) {
            keyClick(Qt.Key_Tab)
            const item = window.activeFocusItem
            if (item && item.objectName === name)
                return item
        }
        return null
    }

    // The mark is really drawn: the control's left edge, 1 px in, shows its colour.
    function markDrawn(control) {
        waitForRendering(window.contentItem)
        const image = grabImage(window.contentItem)
        const p = control.mapToItem(window.contentItem, 0, control.height / 2)
        const c = image.pixel(Math.round(p.x) + 1, Math.round(p.y))
        return Qt.colorEqual(c, focusMark)
    }
    function markDrawnOnBackground(control) {
        const bg = control.background
        waitForRendering(window.contentItem)
        const image = grabImage(window.contentItem)
        const at = bg.mapToItem(window.contentItem, 0, bg.height / 2)
        return Qt.colorEqual(image.pixel(Math.round(at.x) + 1, Math.round(at.y)), focusMark)
    }

    function test_tab_shows_its_mark_data() {
        return [
            { tag: "ribbon action", name: "ribbon:files:new", twist: false },
            { tag: "help button", name: "helpButton", twist: false },
            { tag: "resolution slider", name: "resolutionSlider", twist: false, slider: true },
            { tag: "create button", name: "stackCreateButton", twist: false },
            { tag: "editor tool", name: "toolButton_fill", twist: false },
            { tag: "brush size", name: "brushSize_8", twist: false },
            { tag: "card close", name: "leftPanelCloseButton", twist: true },
            { tag: "twist slider", name: "twistTurnsSlider", twist: true, slider: true },
            { tag: "apply twist", name: "twistApplyButton", twist: true }
        ]
    }
    function test_tab_shows_its_mark(data) {
        if (data.twist)
            createStackWithTwistCard()
        const control = tabTo(data.name)
        verify(control !== null, "Tab never reaches " + data.name)
        verify(control.visualFocus)
        verify(data.slider ? markDrawn(control) : markDrawnOnBackground(control), "no mark on " + data.name)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/focus-" + data.name.replace(/:/g, "_") + ".png")
    }

    // A click gives no mark, so the window looks as before for the mouse.
    function test_click_focus_shows_no_mark() {
        const size = named("brushSize_4")
        mouseClick(size)
        compare(Number(window.stackMatrixBrushSize), 4)
        verify(!size.visualFocus)
        verify(!markDrawnOnBackground(size))
    }

    function test_keys_press_the_focused_button_data() {
        return [ { tag: "Space", key: Qt.Key_Space },
                 { tag: "Return", key: Qt.Key_Return },
                 { tag: "Enter", key: Qt.Key_Enter } ]
    }
    // Return on a button does not fall through to the window's Return (which would create the stack).
    function test_keys_press_the_focused_button(data) {
        compare(window.activeOverlayActionId, "files:new")
        const size = tabTo("brushSize_12")
        verify(size !== null)
        keyClick(data.key)
        compare(Number(window.stackMatrixBrushSize), 12)
        const tool = tabTo("toolButton_circle")
        verify(tool !== null)
        keyClick(data.key)
        compare(window.stackMatrixTool, "circle")
        wait(50)
        compare(appController.historyStepCount, 0)
        compare(window.operationBusy, false)
        // Return on the create button creates, once
        verify(tabTo("stackCreateButton") !== null)
        keyClick(data.key)
        tryCompare(window, "operationBusy", false, 20000)
        compare(appController.historyStepCount, 1)
    }

    // With the stack card open and no button under the keyboard, Return still creates the stack.
    function test_return_without_a_focused_button_creates() {
        mouseClick(named("brushSize_4"))
        keyClick(Qt.Key_Return)
        tryCompare(window, "operationBusy", false, 20000)
        compare(appController.historyStepCount, 1)
    }

    function test_question_opens_on_its_safe_answer_data() {
        return [ { tag: "Space", keys: [Qt.Key_Space] },
                 { tag: "Return", keys: [Qt.Key_Return] },
                 { tag: "Tab x 3 then Space", keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Space] },
                 { tag: "asked again after Escape", again: true, keys: [Qt.Key_Space] } ]
    }
    // The new-stack question: its Cancel has the focus and the mark, and the keys that a person
    // presses without reading answer Cancel: nothing is saved or discarded.
    function test_question_opens_on_its_safe_answer(data) {
        verify(appController.createStackFromMatrix(4, 4, 1.0, JSON.stringify(new Array(16).fill(2)), 40, 100))
        window.closeRibbonOverlay()
        keyClick(Qt.Key_N, Qt.ControlModifier)
        const question = window.newFileConfirmDialog
        tryVerify(function () { return question.opened }, 2000)
        if (data.again) {
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !question.visible }, 2000)
            keyClick(Qt.Key_N, Qt.ControlModifier)
            tryVerify(function () { return question.opened }, 2000)
        }
        const cancel = findChild(question.contentItem, "questionCancel")
        compare(window.activeFocusItem, cancel)
        verify(cancel.visualFocus)
        verify(markDrawnOnBackground(cancel))
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/focus-question.png")
        for (const key of data.keys)
            keyClick(key)
        tryVerify(function () { return !question.visible }, 2000)
        compare(appController.historyStepCount, 1)
        verify(!window.saveMatrixDialog.visible)
        compare(window.newFilePendingAfterSave, false)
    }

    // The twist card's slider is a Tab stop, and its arrow keys move the turns.
    function test_tab_reaches_the_twist_slider() {
        createStackWithTwistCard()
        appController.twistTurns = 2
        const slider = tabTo("twistTurnsSlider")
        verify(slider !== null)
        keyClick(Qt.Key_Right)
        compare(appController.twistTurns, 2.5)
    }

    // Tab walks the ribbon, then the left panel, then the viewport, each from top to bottom and
    // left to right.
    function test_tab_follows_reading_order() {
        const areas = [named("ribbonActionsPanel"), window.inspectorOverlayLoader, window.stackMatrixEditorScreen]
        function areaOf(item) {
            for (let a = 0; a < areas.length; ++a)
                for (let p = item; p; p = p.parent)
                    if (p === areas[a])
                        return a
            return -1
        }
        let last = null
        const seen = []
        for (let i = 0; i < 40; ++i) {
            keyClick(Qt.Key_Tab)
            const item = window.activeFocusItem
            const area = areaOf(item)
            verify(area >= 0, "Tab stop outside the areas: " + item)
            const at = item.mapToItem(window.contentItem, 0, 0)
            const stop = { area: area, x: at.x, y: at.y, name: item.objectName }
            if (last !== null && !(stop.area === 0 && last.area === 2)) {
                const forward = stop.area > last.area
                        || (stop.area === last.area && (stop.y > last.y + 1 || (Math.abs(stop.y - last.y) <= 1 && stop.x > last.x)))
                verify(forward, "Tab went back from " + last.name + " to " + stop.name)
            }
            seen.push(stop.name)
            last = stop
        }
        verify(seen.indexOf("resolutionSlider") > seen.indexOf("stackRowsRow") || seen.indexOf("resolutionSlider") >= 0)
    }
    // The help dialog: Tab reaches each way in with its mark, Space takes it, and the topics' Back
    // takes Return.
    function test_help_dialog_takes_the_keyboard() {
        mouseClick(named("helpButton"))
        const dialog = window.helpDialog
        tryVerify(function () { return dialog.opened }, 2000)
        // Reading order: the ways in first, the Close button under them after.
        keyClick(Qt.Key_Tab)
        const manual = window.activeFocusItem
        compare(manual.objectName, "htmlCard")
        keyClick(Qt.Key_Tab)
        const topics = window.activeFocusItem
        compare(topics.objectName, "textHelpCard")
        verify(markDrawn(topics))
        keyClick(Qt.Key_Space)
        verify(findChild(dialog.contentItem, "helpTopicsView").visible)
        const back = tabTo("topicsBackButton")
        verify(back !== null)
        verify(markDrawnOnBackground(back))
        keyClick(Qt.Key_Return)
        verify(findChild(dialog.contentItem, "helpChoiceView").visible)
        dialog.close()
        tryVerify(function () { return !dialog.visible }, 2000)
    }
}
