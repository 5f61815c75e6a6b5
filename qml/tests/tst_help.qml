import QtQuick
import QtTest

// The in-place help of the real window: badges and the help modal, the rule that a tooltip closes the
// modal, the shared rich tip, the tooltip style, and the help button.
WindowTestCase {
    id: testCase
    name: "Help"

    property Component anchorComponent: Component {
        Item { x: 200; y: 300; width: 120; height: 40 }
    }

    function init() {
        resetController()
        window = createWindow()
        mouseMove(window.contentItem, 700, 500)
    }

    function badge(topic, size) {
        const component = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/help/HelpBadge.qml")
        verify(component.status === Component.Ready, component.errorString())
        const b = createTemporaryObject(component, window.contentItem, { topic: topic, size: size, x: 700, y: 400 })
        verify(b !== null)
        return b
    }

    // --- badges and the modal ---

    // With a second window made over this one, a badge and a rich tip still act in the window they
    // lie in; once that window is gone, this one's help takes every call again.
    function test_a_second_window_keeps_the_help_of_each() {
        const description = findBy(window.contentItem, function (i) { return i.tipKey === "tip.inspector.desc" })
        verify(description !== null)
        mouseMove(description, 10, description.height / 2)
        tryVerify(function () { return window.richTip.visible }, 3000)
        mouseMove(window.contentItem, 700, 500)
        const other = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/Main.qml").createObject(null)
        verify(other !== null)
        // this window back on top, where the pointer rests
        window.raise()
        window.requestActivate()
        tryVerify(function () { return window.active }, 3000)
        const b = badge("sand", 15)
        mouseClick(b)
        verify(window.helpModalVisible)
        verify(!other.helpModalVisible)
        window.helpModalVisible = false
        mouseMove(description, 10, description.height / 2)
        tryVerify(function () { return window.richTip.visible }, 3000)
        verify(!other.richTip.visible)
        mouseMove(window.contentItem, 700, 500)
        other.bypassNewFilePrompt = true
        other.destroy()
        wait(0)
        mouseClick(b)
        verify(window.helpModalVisible)
        compare(window.helpModalTitleKey, "help.sand.title")
    }

    function test_badge_opens_the_modal_on_its_topic() {
        const b = badge("twist", 15)
        compare(b.width, 15)
        mouseClick(b)
        verify(window.helpModalVisible)
        compare(window.helpModalTitleKey, "help.twist.title")
        compare(window.helpModalBodyKey, "help.twist.body")
        compare(named("helpModalLayer").parent.z, 200)
        verify(named("helpModalLayer").visible)
        compare(findChild(named("helpModalCol"), "helpModalTitle").text, "Torsión")
        screenshot("help-modal")
        // a tap on the card closes it as well as one on the backdrop
        mouseClick(named("helpModalCard"))
        verify(!window.helpModalVisible)
        mouseClick(b)
        verify(window.helpModalVisible)
        mouseClick(named("helpModalLayer"), 5, 300)
        verify(!window.helpModalVisible)
    }

    function test_badge_is_drawn_in_both_states() {
        const b = badge("sand", 48)
        waitForRendering(window.contentItem)
        grabImage(b).save(testSupport.scratchFolder() + "/badge-idle.png")
        mouseMove(b, 24, 24)
        waitForRendering(window.contentItem)
        const hovered = grabImage(b)
        hovered.save(testSupport.scratchFolder() + "/badge-hover.png")
        // the ring in the hover colour, drawn rather than taken from a font
        compare(hovered.pixel(24, 3), "#e8c15a")
    }

    function test_badge_without_topic_does_nothing() {
        const b = badge("", 14)
        mouseClick(b)
        verify(!window.helpModalVisible)
        compare(window.helpModalTitleKey, "")
    }

    function test_modal_backdrop_dims_the_window() {
        const backdrop = named("helpModalBackdrop")
        // #AARRGGBB: mostly opaque dark blue
        compare(backdrop.color.a.toFixed(2), (204 / 255).toFixed(2))
        compare(Math.round(backdrop.color.r * 255), 0x07)
        compare(Math.round(backdrop.color.b * 255), 0x1b)
    }

    function test_modal_tap_on_a_control_only_closes_it() {
        window.openHelp("inspector")
        const help = named("helpButton")
        mouseClick(help)
        verify(!window.helpModalVisible)
        waitForQueuedCalls()
        verify(!window.helpDialog.visible)
    }

    function test_a_tooltip_turning_visible_closes_the_modal() {
        window.openHelp("sand")
        const units = named("unitsSelector")
        mouseMove(units, units.width / 2, units.height / 2)
        tryVerify(function () { return !window.helpModalVisible }, 1000)
        window.openHelp("sand")
        verify(window.helpModalVisible)
        compare(window.tooltipVisible(false), false)
        verify(window.helpModalVisible)
        compare(window.tooltipVisible(true), true)
        verify(!window.helpModalVisible)
    }

    // Escape closes what is on top: the help card opened from a card's badge, then the card.
    function test_escape_closes_the_help_card_and_leaves_the_card_behind() {
        compare(window.activeOverlayActionId, "files:new")
        const cardBadge = findBy(window.inspectorOverlayLoader.item, function (i) {
            return i.topic === "inspector" && i.size !== undefined && typeof i.open === "function"
        })
        verify(cardBadge !== null, "no badge on the stack card's title")
        mouseClick(cardBadge)
        verify(window.helpModalVisible)
        keyClick(Qt.Key_Escape)
        compare(window.helpModalVisible, false)
        compare(window.activeOverlayActionId, "files:new")
        wait(0)
        keyClick(Qt.Key_Escape)
        compare(window.activeOverlayActionId, "")
    }

    function test_modal_card_size_data() {
        return [
            { tag: "narrow short window, long text", w: 600, h: 600, topic: "matrix_tools", cardW: 520, maxH: 480 },
            { tag: "wide window", w: 1660, h: 940, topic: "twist", cardW: 540, maxH: 820 },
        ]
    }

    function test_modal_card_size(data) {
        window.width = data.w
        window.height = data.h
        window.openHelp(data.topic)
        const card = named("helpModalCard")
        tryCompare(card, "width", data.cardW)
        verify(card.height <= data.maxH, card.height)
        compare(card.height, Math.min(data.h - 120, named("helpModalCol").implicitHeight + 44))
        screenshot("help-modal-" + data.w)
    }

    // --- the rich tip ---

    function test_rich_tip_opens_beside_its_item_after_the_delay() {
        const anchor = createTemporaryObject(anchorComponent, window.contentItem)
        window.openHelp("app")
        window.showRichTip("tip.inspector.desc", anchor)
        verify(!window.helpModalVisible)
        verify(window.richTipTimer.running)
        compare(window.richTipTimer.interval, 800)
        verify(!window.richTip.visible)
        tryVerify(function () { return window.richTip.opened }, 2000)
        const p = anchor.mapToItem(window.contentItem, 0, 0)
        compare(window.richTip.x, p.x + anchor.width + 8)
        compare(window.richTip.y, p.y + anchor.height / 2 - window.richTip.implicitHeight / 2)
        compare(window.richTip.contentItem.width, 320)
        window.hideRichTip()
        tryVerify(function () { return !window.richTip.visible }, 2000)
    }

    function test_rich_tip_width_data() {
        return [
            { tag: "missing", width: undefined, expected: 320 },
            { tag: "zero", width: 0, expected: 320 },
            { tag: "pattern field", width: 360, expected: 360 },
        ]
    }

    function test_rich_tip_width(data) {
        window.showRichTip("tip.matrix.pattern", named("statusSummaryZone"), data.width)
        compare(window.richTip.tipWidth, data.expected)
        compare(window.richTip.contentItem.width, data.expected)
        window.hideRichTip()
    }

    function test_rich_tip_never_shows_when_left_early() {
        window.showRichTip("tip.panel.twist_desc", named("statusSummaryZone"))
        verify(window.richTipTimer.running)
        window.hideRichTip()
        verify(!window.richTipTimer.running)
        wait(window.richTipTimer.interval)
        verify(!window.richTip.visible)
    }

    function test_closing_the_card_leaves_no_rich_tip() {
        window.showRichTip("tip.inspector.desc", named("statusSummaryZone"))
        window.closeRibbonOverlay()
        verify(!window.richTipTimer.running)
        verify(!window.richTip.visible)
        window.showRichTip("tip.inspector.desc", named("statusSummaryZone"))
        tryVerify(function () { return window.richTip.opened }, 2000)
        window.toggleRibbonOverlay(window.headerActions[0])
        window.closeRibbonOverlay()
        tryVerify(function () { return !window.richTip.visible }, 2000)
    }

    function test_rich_tip_timer_without_item_stays_closed() {
        window.showRichTip("tip.inspector.desc", null)
        tryVerify(function () { return !window.richTipTimer.running })
        verify(!window.richTip.visible)
    }

    // --- ordinary tooltips ---

    function test_ribbon_tooltip_after_hover_in_the_dark_style() {
        appController.language = "en"
        const button = named("ribbon:worksheet")
        mouseMove(button, button.width / 2, button.height / 2)
        const text = "Generates a manufacturing PDF report with parameters, matrix and operations."
        // the tooltip waits for its delay
        compare(shownText(text), null)
        tryVerify(function () { return shownText(text) !== null }, 5000)
        const label = shownText(text)
        compare(String(label.color), "#e7efff")
        const tip = label.parent
        compare(tip.background.color.toString(), "#172433")
        compare(tip.background.border.color.toString(), "#4a78b3")
        tryCompare(tip, "opacity", 1)
        screenshot("tooltip-ribbon")
    }

    // A tip goes when its control opens a dialog or a card, and stays away while the dialog shows,
    // the pointer over the control or not; once the pointer moves on after, tips show again.
    function test_a_tip_goes_when_its_control_opens_something_data() {
        return [
            { tag: "save dialog", control: "stackSaveButton", tip: "tip.button.save_matrix", dialog: "saveMatrixDialog" },
            { tag: "open dialog", control: "stackOpenButton", tip: "tip.button.open_matrix", dialog: "openMatrixDialog" },
            { tag: "a card", control: "ribbon:deform:twist", tip: "tip.action.twist", card: "deform:twist" }
        ]
    }
    function test_a_tip_goes_when_its_control_opens_something(data) {
        // the operation cards open over a stack
        if (data.card)
            verify(appController.createStackFromMatrix(2, 2, 1.0, "[1, 2, 3, 4]", 40, 60))
        const control = named(data.control)
        const text = window.tr(data.tip)
        mouseMove(control, control.width / 2, control.height / 2)
        tryVerify(function () { return shownText(text) !== null }, 5000)
        mouseClick(control, control.width / 2, control.height / 2)
        if (data.dialog) {
            const dialog = window[data.dialog]
            tryVerify(function () { return dialog.opened }, 3000)
            tryVerify(function () { return shownText(text) === null }, 3000)
            // the pointer back over the control behind the dialog
            mouseMove(control, control.width / 2 + 6, control.height / 2)
            compare(window.tooltipVisible(true), false)
            dialog.close()
            tryVerify(function () { return !dialog.visible }, 3000)
        } else {
            compare(window.activeOverlayActionId, data.card)
            tryVerify(function () { return shownText(text) === null }, 3000)
            compare(window.tooltipVisible(true), false)
        }
        mouseMove(control, control.width / 2 - 6, control.height / 2 + 1)
        tryVerify(function () { return shownText(text) !== null }, 5000)
    }

    // A press on a question's answer holds the tips as a press on the window does: the question goes
    // from under the pointer, and the control it leaves there shows no tip until the pointer moves.
    function test_a_tip_waits_for_a_move_after_a_dialog_answer_data() {
        return [ { tag: "Discard", button: "questionDiscard" }, { tag: "Cancel", button: "questionCancel" } ]
    }
    function test_a_tip_waits_for_a_move_after_a_dialog_answer(data) {
        verify(appController.createStackFromMatrix(2, 2, 1.0, "[1, 2, 3, 4]", 40, 60))
        const question = window.newFileConfirmDialog
        mouseClick(named("ribbon:files:new"))
        tryVerify(function () { return question.opened }, 3000)
        const answer = findChild(question.contentItem, data.button)
        verify(answer !== null)
        // where the answer lies, in the window's content that stays when the question goes
        const at = answer.mapToItem(window.contentItem, answer.width / 2, answer.height / 2)
        mouseMove(window.contentItem, at.x, at.y)
        mouseClick(window.contentItem, at.x, at.y)
        tryVerify(function () { return !question.visible }, 3000)
        // the frames after the question went, which tell the window's controls where the pointer rests
        waitForRendering(window.contentItem)
        waitForRendering(window.contentItem)
        compare(window.tooltipVisible(true), false)
        mouseMove(window.contentItem, at.x + 6, at.y)
        tryVerify(function () { return window.tooltipVisible(true) }, 3000)
    }

    function test_logo_and_title_show_the_usage_overview() {
        appController.language = "en"
        const title = named("headerTitle")
        mouseMove(title, 10, 10)
        const tip = named("headerBar").appTip
        tryVerify(function () { return tip.opened }, 2000)
        verify(tip.text.startsWith("Tarsquell creates virtual damascus stacks."))
        // six paragraphs wrapped to a readable width rather than one line per paragraph
        verify(tip.width <= 560, tip.width)
        verify(tip.height > 150, tip.height)
        tryCompare(tip, "opacity", 1)
        screenshot("tooltip-header-app")
        mouseMove(window.contentItem, 700, 500)
        tryVerify(function () { return !tip.visible }, 2000)
    }

    // --- the help button ---

    function test_help_button_opens_the_dialog() {
        const help = named("helpButton")
        compare(help.width, 180)
        verify(help.visible)
        mouseClick(help)
        tryVerify(function () { return window.helpDialog.opened }, 2000)
        window.helpDialog.close()
    }

    // The help dialog is on top of the card: Escape closes the dialog only, the next one the card.
    function test_escape_closes_the_help_dialog_before_the_card() {
        mouseClick(named("helpButton"))
        tryVerify(function () { return window.helpDialog.opened }, 2000)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !window.helpDialog.visible }, 2000)
        compare(window.activeOverlayActionId, "files:new")
        wait(0)
        keyClick(Qt.Key_Escape)
        compare(window.activeOverlayActionId, "")
    }
}
