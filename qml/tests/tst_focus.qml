import QtQuick
import QtTest

// The keyboard through the real window: Tab shows where it stands with a mark drawn in the dark
// theme, walks the window in reading order and reaches the card sliders; Space and Return press the
// button it stands on; each question opens with its safe answer focused.
WindowTestCase {
    id: testCase
    name: "Focus"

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
    // With no card open, Space, Return and Enter press the button Tab put the keyboard on, and
    // Return does not fall through to the window's Return.
    function test_keys_press_the_focused_button(data) {
        verify(appController.createStackFromMatrix(4, 4, 1.0, JSON.stringify(new Array(16).fill(2)), 40, 100))
        window.closeRibbonOverlay()
        const twist = tabTo("ribbon:deform:twist")
        verify(twist !== null)
        keyClick(data.key)
        tryCompare(window, "activeOverlayActionId", "deform:twist")
        const close = tabTo("leftPanelCloseButton")
        verify(close !== null)
        keyClick(data.key)
        tryCompare(window, "activeOverlayActionId", "")
        waitForQueuedCalls()
        compare(appController.historyStepCount, 1)
        compare(window.operationBusy, false)
    }

    // With the stack card open and nothing asked, Return and Enter create the stack wherever the
    // keyboard stands but in a text field: on a button with its mark, the New that opened the card
    // again, or nothing; Space still presses the button.
    function test_return_on_the_stack_card_creates_data() {
        return [
            { tag: "no control under the keyboard", key: Qt.Key_Return, steps: [] },
            { tag: "brush size clicked", key: Qt.Key_Return, steps: ["click:brushSize_4"] },
            { tag: "brush size with its mark, Return", key: Qt.Key_Return, steps: ["tab:brushSize_12"] },
            { tag: "brush size with its mark, Enter", key: Qt.Key_Enter, steps: ["tab:brushSize_12"] },
            { tag: "copper swatch with its mark", key: Qt.Key_Return, steps: ["tab:swatchKeys_C"] },
            { tag: "language flag with its mark", key: Qt.Key_Return, steps: ["tab:languageKeys:en"] },
            { tag: "Save with its mark", key: Qt.Key_Return, steps: ["tab:stackSaveButton"] },
            { tag: "the resolution slider", key: Qt.Key_Return, steps: ["tab:resolutionSlider"] },
            // the card opened at start closed by Escape, opened again by a click on New
            { tag: "New clicked after Escape", key: Qt.Key_Return, steps: ["escape", "click:ribbon:files:new"] },
            { tag: "New clicked after Escape, Enter", key: Qt.Key_Enter, steps: ["escape", "click:ribbon:files:new"] },
            // ... or by Space on New, where the keyboard went back with its mark
            { tag: "Space on New after Escape", key: Qt.Key_Return, steps: ["escape", "space"] },
            { tag: "Space on New after Escape, Enter", key: Qt.Key_Enter, steps: ["escape", "space"] }
        ]
    }
    function test_return_on_the_stack_card_creates(data) {
        for (const step of data.steps) {
            if (step === "escape") {
                keyClick(Qt.Key_Escape)
                tryCompare(window, "activeOverlayActionId", "")
            } else if (step === "space") {
                compare(window.activeFocusItem, named("ribbon:files:new"))
                verify(window.activeFocusItem.visualFocus)
                keyClick(Qt.Key_Space)
            } else if (step.startsWith("click:")) {
                mouseClick(named(step.substring(6)))
            } else {
                verify(tabTo(step.substring(4)) !== null, step)
            }
        }
        tryCompare(window, "activeOverlayActionId", "files:new")
        const material = window.stackMatrixActiveMaterial
        const language = appController.language
        keyClick(data.key)
        tryCompare(window, "operationBusy", false, 20000)
        compare(appController.historyStepCount, 1)
        verify(!window.newFileConfirmDialog.visible)
        verify(!window.saveMatrixDialog.visible)
        compare(window.stackMatrixActiveMaterial, material)
        compare(appController.language, language)
    }

    // A click on the control the keyboard stands on takes its mark off; Tab shows it again.
    function test_click_takes_the_mark_off_data() {
        return [ { tag: "a button", name: "brushSize_8" },
                 { tag: "a drawn control", name: "swatchKeys_C", clicked: "paletteSwatch_C" },
                 { tag: "the ribbon's New", name: "ribbon:files:new", escape: true } ]
    }
    function test_click_takes_the_mark_off(data) {
        if (data.escape) {
            keyClick(Qt.Key_Escape)
            tryCompare(window, "activeOverlayActionId", "")
        }
        const control = tabTo(data.name)
        verify(control !== null)
        const marked = function () { return control.visualFocus !== undefined ? control.visualFocus : control.markItem.visible }
        verify(marked())
        mouseClick(named(data.clicked !== undefined ? data.clicked : data.name))
        tryVerify(function () { return !marked() }, 2000)
        if (data.escape)
            compare(window.activeOverlayActionId, "files:new")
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

    // Tab walks the header, the ribbon, then the left panel, then the viewport, each from top to
    // bottom and left to right.
    function test_tab_follows_reading_order() {
        const areas = [named("headerBar"), named("ribbonActionsPanel"), window.inspectorOverlayLoader, window.stackMatrixEditorScreen]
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
            if (last !== null && !(stop.area === 0 && last.area === areas.length - 1)) {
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
        // Reading order: the ways in first, the Close button under them after. Opened by a click,
        // the first way in has the keyboard without the mark.
        const manual = window.activeFocusItem
        compare(manual.objectName, "htmlCard")
        verify(!markDrawn(manual))
        keyClick(Qt.Key_Tab)
        const topics = window.activeFocusItem
        compare(topics.objectName, "textHelpCard")
        verify(markDrawn(topics))
        keyClick(Qt.Key_Space)
        verify(findChild(dialog.contentItem, "helpTopicsView").visible)
        const back = window.activeFocusItem
        compare(back.objectName, "topicsBackButton")
        verify(markDrawnOnBackground(back))
        keyClick(Qt.Key_Return)
        verify(findChild(dialog.contentItem, "helpChoiceView").visible)
        dialog.close()
        tryVerify(function () { return !dialog.visible }, 2000)
    }

    // The mark of a stop drawn without a Quick Controls button: its frame, at the middle of its
    // left edge (an antialiased ring blends a little).
    function stopMarkDrawn(stop) {
        waitForRendering(window.contentItem)
        const image = grabImage(window.contentItem)
        const m = stop.markItem
        const p = m.mapToItem(window.contentItem, 0, m.height / 2)
        // the first whole pixel inside the frame's 2 px, wherever the control's edge falls
        const c = image.pixel(Math.ceil(p.x), Math.round(p.y))
        return Math.abs(c.r - focusMark.r) < 0.15 && Math.abs(c.g - focusMark.g) < 0.15 && Math.abs(c.b - focusMark.b) < 0.15
    }

    function withViewer() {
        verify(appController.createStackFromMatrix(4, 4, 1.0, JSON.stringify(new Array(16).fill(2)), 40, 100))
        window.closeRibbonOverlay()
        tryVerify(function () { return findChild(window.contentItem, "projectionToggle") !== null }, 10000)
        waitForRendering(window.contentItem)
    }

    // The window shows itself with nobody to give it the keyboard: it asks for it, so the first Tab
    // and the first shortcut act, with no click before them.
    function test_window_takes_the_keyboard_when_shown() {
        dropWindow()
        const own = testCase.Window.window
        own.requestActivate()
        tryVerify(function () { return own.active }, 3000)
        const component = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/Main.qml")
        window = component.createObject(null, {})
        verify(window !== null)
        testSupport.setEscapeTarget(window)
        tryVerify(function () { return window.active }, 3000)
        keyClick(Qt.Key_Tab)
        compare(window.activeFocusItem.objectName, "unitKeys:metric")
        keyClick(Qt.Key_Escape)
        tryCompare(window, "activeOverlayActionId", "")
        keyClick(Qt.Key_N, Qt.ControlModifier)
        tryCompare(window, "activeOverlayActionId", "files:new")
    }

    // Drawn controls of the header, the editor, the cards and the viewer: Tab reaches each with the
    // mark and Space presses it; with no card open Return and Enter press it too (with the stack card
    // open they create the stack, as elsewhere on that card).
    function test_drawn_controls_are_tab_stops_data() {
        const en = function () { return appController.language === "en" }
        return [
            { tag: "inch", name: "unitKeys:imperial", noCard: true, reset: function () { appController.units = "metric" },
              pressed: function () { return appController.units === "imperial" } },
            { tag: "English flag", name: "languageKeys:en", noCard: true, reset: function () { appController.language = "es" }, pressed: en },
            { tag: "Spanish flag", name: "languageKeys:es", noCard: true, reset: function () { appController.language = "en" },
              pressed: function () { return appController.language === "es" } },
            { tag: "nickel swatch", name: "swatchKeys_N", reset: function () { window.stackMatrixActiveMaterial = 1 },
              pressed: function () { return window.stackMatrixActiveMaterial === 3 } },
            { tag: "copper swatch", name: "swatchKeys_C", reset: function () { window.stackMatrixActiveMaterial = 1 },
              pressed: function () { return window.stackMatrixActiveMaterial === 5 } },
            { tag: "width badge", name: "badgeKeys:param.width", reset: function () { window.helpModalVisible = false },
              pressed: function () { return window.helpModalVisible && window.helpModalTitleKey === "help.param.width.title" } },
            { tag: "tools badge", name: "badgeKeys:matrix_tools", reset: function () { window.helpModalVisible = false },
              pressed: function () { return window.helpModalVisible && window.helpModalTitleKey === "help.matrix_tools.title" } },
            { tag: "snap -Y", name: "-YKeys", viewer: true, reset: function () { window.viewerLoader.item.alignToAxis(0) },
              pressed: function () { const d = window.viewerLoader.item.axesLabels.yLabelPos; return Math.abs(d.x - 43) < 1 && Math.abs(d.y - 43) < 1 } },
            { tag: "planes", name: "planesToggleKeys", viewer: true, reset: function () { window.showReferencePlanes = false },
              pressed: function () { return window.showReferencePlanes } },
            { tag: "projection", name: "projectionToggleKeys", viewer: true, reset: function () { window.viewerOrthographic = false },
              pressed: function () { return window.viewerOrthographic } }
        ]
    }
    function test_drawn_controls_are_tab_stops(data) {
        if (data.viewer)
            withViewer()
        if (data.noCard) {
            keyClick(Qt.Key_Escape)
            tryCompare(window, "activeOverlayActionId", "")
        }
        const steps = appController.historyStepCount
        const stop = tabTo(data.name)
        verify(stop !== null, "Tab never reaches " + data.name)
        screenshot("focus-" + data.tag.replace(/ /g, "-"))
        verify(stopMarkDrawn(stop), "no mark on " + data.name)
        const keys = window.activeOverlayActionId === "files:new" ? [Qt.Key_Space] : [Qt.Key_Space, Qt.Key_Return, Qt.Key_Enter]
        for (const key of keys) {
            data.reset()
            wait(0)
            verify(!data.pressed())
            compare(window.activeFocusItem, stop)
            keyClick(key)
            tryVerify(data.pressed, 2000, data.name + " not pressed by key " + key)
        }
        waitForQueuedCalls()
        compare(window.operationBusy, false)
        compare(appController.historyStepCount, steps)
        window.helpModalVisible = false
    }

    // A press outside the field being edited ends the edit as Tab does: the text is taken (and
    // shown as the field writes it), the field lets the keyboard go and Return creates the stack.
    function test_press_outside_a_field_ends_its_edit_data() {
        return [
            { tag: "its label", target: function () { return findChild(named("stackWidthRow"), "fieldLabel") } },
            { tag: "the panel title", target: function () { return named("leftPanelTitle") } },
            { tag: "the editor's heading", target: function () { return named("matrixToolColumn") }, x: 4, y: 4 },
            { tag: "the ribbon's empty end", target: function () { return named("ribbonActionsPanel") }, x: 1100, y: 44 }
        ]
    }
    function test_press_outside_a_field_ends_its_edit(data) {
        const field = named("stackWidthRow").field
        function type(keys) {
            mouseClick(field)
            verify(field.activeFocus)
            // the field selects its text once the press is handled
            waitForQueuedCalls()
            for (const k of keys)
                keyClick(k)
        }
        // the text Tab leaves
        type([Qt.Key_6, Qt.Key_2])
        keyClick(Qt.Key_Tab)
        const byTab = window.stackWidthInput
        type([Qt.Key_4])
        keyClick(Qt.Key_Tab)

        type([Qt.Key_6, Qt.Key_2])
        const target = data.target()
        if (data.x === undefined)
            mouseClick(target)
        else
            mouseClick(target, data.x, data.y)
        verify(!field.activeFocus)
        compare(window.stackWidthInput, byTab)
        compare(field.text, byTab)
        verify(window.canUseViewerHotkeys())
        keyClick(Qt.Key_Return)
        tryCompare(window, "operationBusy", false, 20000)
        compare(appController.historyStepCount, 1)
        fuzzyCompare(appController.stackWidthMm, 62, 1e-9)
    }

    // A press inside the field being edited leaves it editing.
    function test_press_inside_the_field_keeps_its_edit() {
        const field = named("stackWidthRow").field
        mouseClick(field)
        waitForQueuedCalls()
        keyClick(Qt.Key_7)
        mouseClick(field, 4, field.height / 2)
        verify(field.activeFocus)
        compare(field.text, "7")
    }

    // A tip that names what a click does names what it does now, in both states and languages.
    function test_toggle_tips_name_the_click_data() {
        return [
            { tag: "to perspective en", language: "en", ortho: false, before: "Switch to perspective projection.", text: "Switch to orthographic projection." },
            { tag: "to orthographic en", language: "en", ortho: true, before: "Switch to orthographic projection.", text: "Switch to perspective projection." },
            { tag: "to perspective es", language: "es", ortho: false, before: "Cambia a proyección en perspectiva.", text: "Cambia a proyección ortográfica." },
            { tag: "to orthographic es", language: "es", ortho: true, before: "Cambia a proyección ortográfica.", text: "Cambia a proyección en perspectiva." }
        ]
    }
    function test_toggle_tips_name_the_click(data) {
        appController.language = data.language
        withViewer()
        window.viewerOrthographic = !data.ortho
        const toggle = findChild(window.contentItem, "projectionToggle")
        mouseMove(toggle)
        tryVerify(function () { return shownText(data.before) !== null }, 3000, "no tip " + data.before)
        mouseClick(toggle)
        compare(window.viewerOrthographic, data.ortho)
        tryVerify(function () { return shownText(data.text) !== null }, 3000, "no tip " + data.text)
        verify(shownText(data.before) === null)
        screenshot("tip-projection-" + data.tag.replace(" ", "-"))
        mouseMove(window.contentItem, 5, 5)
    }
}
