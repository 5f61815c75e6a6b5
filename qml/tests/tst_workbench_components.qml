import QtQuick
import QtTest
import Brakmor

// The workbench's parts on their own, without the window: a feature tree row from the values it is
// handed, an operation card's parameter, and the cards' and the editor's state and logic over the
// real controller.
// The test case itself is never shown, so the parts are made in a shown item beside it.
Item {
    id: stage
    width: 600
    height: 400

    TestCase {
        id: testCase
        name: "WorkbenchComponents"
        when: windowShown

        function component(path) {
            const c = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/" + path)
            verify(c.status === Component.Ready, c.errorString())
            return c
        }

        function cleanup() { Tips.leave(tipLayer) }

        function child(parentItem, name) {
            const item = findChild(parentItem, name)
            verify(item !== null, "no " + name)
            return item
        }

        // feature tree row

        SignalSpy { id: toggleSpy; signalName: "toggleRequested" }
        SignalSpy { id: armSpy; signalName: "armRequested" }
        SignalSpy { id: disarmSpy; signalName: "disarmRequested" }
        SignalSpy { id: jumpSpy; signalName: "jumpRequested" }

        function treeRow(values) {
            const props = Object.assign({ index: 2, modelData: "Torsión 2.0", currentStep: 2, expanded: false,
                                          armed: false, canAct: true, details: ["2 vueltas"], width: 300 }, values)
            const row = createTemporaryObject(component("tree/FeatureTreeRow.qml"), stage, props)
            verify(row !== null)
            for (const spy of [toggleSpy, armSpy, disarmSpy, jumpSpy]) {
                spy.target = row
                spy.clear()
            }
            return row
        }

        function test_tree_row_state_data() {
            return [
                { tag: "current", index: 2, current: 2, isCurrent: true, opacity: 1.0 },
                { tag: "applied", index: 1, current: 2, isCurrent: false, opacity: 1.0 },
                { tag: "undone", index: 3, current: 2, isCurrent: false, opacity: 0.42 },
                { tag: "no host", index: 0, current: -1, isCurrent: false, opacity: 0.42 }
            ]
        }
        function test_tree_row_state(data) {
            const row = treeRow({ index: data.index, currentStep: data.current })
            compare(row.isCurrent, data.isCurrent)
            compare(row.opacity, data.opacity)
            compare(child(row, "stepLabelText").font.bold, data.isCurrent)
        }

        function test_tree_row_details_only_while_expanded() {
            const row = treeRow({})
            compare(child(row, "detailsHost").height, 0)
            mouseClick(child(row, "headerButton"))
            compare(toggleSpy.count, 1)
            compare(toggleSpy.signalArguments[0][0], 2)
            // The row shows what it is handed; the tree answers the request.
            compare(child(row, "detailsHost").height, 0)
            row.expanded = true
            verify(child(row, "detailsHost").height > 0)
            const shown = Array.from(findChild(row, "detailsColumn").children).filter(function (t) { return t.text === "2 vueltas" })
            compare(shown.length, 1)
        }

        function test_tree_row_separator() {
            const row = treeRow({})
            verify(child(row, "separatorLine").visible)
            mouseClick(child(row, "separatorLine"))
            compare(armSpy.count, 1)
            compare(armSpy.signalArguments[0][0], 2)
            row.armed = true
            verify(!child(row, "separatorLine").visible)
            mouseClick(child(row, "separatorConfirmBar"))
            compare(disarmSpy.count, 1)
            compare(jumpSpy.count, 1)
            compare(jumpSpy.signalArguments[0][0], 2)
        }

        function test_tree_row_busy_keeps_only_the_red_bar() {
            const row = treeRow({ armed: true, canAct: false })
            mouseClick(child(row, "separatorConfirmBar"))
            mouseClick(child(row, "headerButton"))
            compare(jumpSpy.count, 0)
            compare(toggleSpy.count, 0)
            mouseClick(child(row, "separatorCancelBar"))
            compare(disarmSpy.count, 1)
            row.armed = false
            mouseClick(child(row, "separatorLine"))
            compare(armSpy.count, 0)
        }

        // an operation card's parameter

        SignalSpy { id: movedSpy; signalName: "userMoved" }

        function test_card_parameter_row_and_slider() {
            const p = createTemporaryObject(component("cards/CardValueSlider.qml"), stage, {
                caption: "X", valueText: "3.0 mm", from: 0, to: 10, value: 3,
                rowName: "someRow", sliderName: "someSlider", width: 300 })
            verify(p !== null)
            movedSpy.target = p
            movedSpy.clear()
            compare(child(child(p, "someRow"), "valueText").text, "3.0 mm")
            const slider = child(p, "someSlider")
            compare(slider.value, 3)
            slider.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(movedSpy.count, 1)
            compare(movedSpy.signalArguments[0][0], 3.5)
            // The slider shows the stored value, not its own move, until the card hands it back.
            compare(slider.value, 3)
            p.value = 3.5
            compare(slider.value, 3.5)
            p.value = 10
            keyClick(Qt.Key_Right)
            compare(movedSpy.count, 1)
        }

        // the open card and its guide

        // What the cards tell the documents, the tree and the view, counted; the rich tip hidden
        // through the window's help layer, which this stand-in takes the place of.
        QtObject {
            id: cardsWindow
            property int richTipsHidden: 0
            property int separatorsCancelled: 0
            property int zoomsReset: 0
            property int questionsAsked: 0
        }
        Item {
            id: tipLayer
            function hideRichTip() { cardsWindow.richTipsHidden += 1 }
        }

        readonly property var sandAction: ({ id: "machining:sand", enabled: true, overlayCard: "sand" })
        readonly property var bevelAction: ({ id: "machining:bevel", enabled: true, overlayCard: "bevel" })
        readonly property var newAction: ({ id: "files:new", enabled: true, overlayCard: "stack" })

        function cardsLogic() {
            const e = editor()
            const notice = createTemporaryObject(component("shell/NoticeBanner.qml"), stage)
            const runner = createTemporaryObject(component("shell/BusyRunner.qml"), stage, { notice: notice })
            const c = createTemporaryObject(component("cards/CardsLogic.qml"), stage,
                                            { controller: appController, editor: e, busyRunner: runner })
            verify(c !== null)
            c.newStackQuestionNeeded.connect(function () { cardsWindow.questionsAsked += 1 })
            c.promptBypassUsed.connect(function () { c.bypassNewFilePrompt = false })
            c.cardClosed.connect(function () { cardsWindow.separatorsCancelled += 1 })
            c.stackCreated.connect(function () { cardsWindow.zoomsReset += 1 })
            Tips.enter(tipLayer)
            cardsWindow.richTipsHidden = 0
            cardsWindow.separatorsCancelled = 0
            cardsWindow.zoomsReset = 0
            cardsWindow.questionsAsked = 0
            return c
        }

        function test_cards_guide_follows_the_open_card() {
            const c = cardsLogic()
            compare(c.matrixGuideBevelSideAMm, 8)
            compare(c.matrixGuideBevelSideBMm, 4)
            c.toggleRibbonOverlay(Object.assign({}, sandAction, { enabled: false }))
            compare(c.activeOverlayAction, null)
            c.toggleRibbonOverlay(sandAction)
            compare(c.activeOverlayActionId, "machining:sand")
            compare(c.matrixGuideMode, "sand")
            verify(c.matrixGuideVisible)
            compare(c.matrixGuideSandXMm, Math.max(0, appController.sandCoreX))
            c.toggleRibbonOverlay(bevelAction)
            compare(c.matrixGuideMode, "bevel")
            compare(c.matrixGuideAxis, appController.bevelAxis)
            // the side the next bevel applies: as set, bounded by the current state
            const limit = appController.bevelLimitsMm[appController.bevelAxis === 1 ? 1 : 0]
            compare(c.matrixGuideBevelSideBMm, Math.max(0.1, Math.min(appController.bevelSideBThicknessMm, limit)))
            // The open card's own action closes it, with its guide, tip and armed separator.
            c.toggleRibbonOverlay(bevelAction)
            compare(c.activeOverlayActionId, "")
            compare(c.activeOverlayAction, null)
            verify(!c.matrixGuideVisible)
            compare(c.matrixGuideMode, "")
            compare(cardsWindow.richTipsHidden, 1)
            compare(cardsWindow.separatorsCancelled, 1)
        }

        function test_cards_create_a_stack_from_the_editor() {
            const c = cardsLogic()
            c.toggleRibbonOverlay(newAction)
            compare(c.activeOverlayActionId, "files:new")
            compare(c.pendingStackResolutionValue, appController.resolution)
            c.editor.stackMatrixColsInput = "6"
            c.editor.stackMatrixRowsInput = "4"
            c.editor.stackMatrixEditCount(true, "6")
            verify(c.editor.holdsUnsavedWork())
            // Empty length fields hold no number: nothing is created until they show the host's.
            c.createStackFromInspector()
            compare(appController.historyStepCount, 0)
            verify(c.editor.lengthInputInvalid("stackWidthInput"))
            c.editor.syncStackInputsFromController()
            c.createStackFromInspector()
            tryCompare(appController, "historyStepCount", 1)
            compare(appController.stackMatrixJson.indexOf('"matrixCols":6') >= 0, true, appController.stackMatrixJson)
            verify(!c.editor.holdsUnsavedWork())
            compare(c.activeOverlayActionId, "")
            tryCompare(cardsWindow, "zoomsReset", 1)
            // With a stack, a new one is asked for first.
            c.toggleRibbonOverlay(newAction)
            compare(cardsWindow.questionsAsked, 1)
            compare(c.activeOverlayActionId, "")
            appController.discardCurrentStack()
        }

        // the editor's state and logic

        SignalSpy { id: documentSpy; signalName: "documentChanged" }

        function editor(units) {
            const e = createTemporaryObject(component("editor/EditorLogic.qml"), stage,
                                            { controller: appController, units: units || "metric" })
            verify(e !== null)
            documentSpy.target = e
            documentSpy.clear()
            return e
        }

        function test_editor_counts_follow_the_host_limits_data() {
            return [
                { tag: "typed", text: "12", count: 12 },
                { tag: "over", text: "999", count: appController.limits.matrixSide.max },
                { tag: "under", text: "1", count: appController.limits.matrixSide.min },
                { tag: "not a number", text: "x", count: 40 }
            ]
        }
        function test_editor_counts_follow_the_host_limits(data) {
            const e = editor()
            e.stackMatrixColsInput = data.text
            compare(e.stackMatrixCols(), data.count)
            e.initStackMatrixCells()
            compare(e.stackMatrixCells.length, data.count * 40)
            e.stackMatrixEditCount(false, data.text)
            compare(e.stackMatrixRows(), data.text === "999" ? data.count : data.text === "12" ? 12 : 40)
            // a text that is no whole number is refused and leaves no unsaved work
            compare(e.stackEditorDirty, data.text !== "x")
        }

        function test_editor_brush_reports_the_document_and_undoes() {
            const e = editor()
            e.stackMatrixColsInput = "4"
            e.stackMatrixRowsInput = "4"
            e.initStackMatrixCells()
            const before = e.stackMatrixCells.slice()
            e.stackMatrixActiveMaterial = 5
            e.stackMatrixBrushSize = "1"
            e.beginEdit(true)
            e.stackMatrixBrushLine(-1, 5)
            e.endEdit()
            compare(documentSpy.count, 1)
            compare(e.stackMatrixCells[5], 5)
            verify(e.stackEditorDirty)
            compare(e.stackMatrixTouched.tick, e.stackMatrixEditTick)
            compare(e.stackMatrixUndoStack.length, 1)
            // Painting a cell its own material changes nothing and reports nothing.
            e.beginEdit(true)
            e.stackMatrixBrushLine(-1, 5)
            e.endEdit()
            compare(documentSpy.count, 1)
            compare(e.stackMatrixUndoStack.length, 1)
            e.stackMatrixUndo()
            compare(e.stackMatrixCells, before)
            e.stackMatrixRedo()
            compare(e.stackMatrixCells[5], 5)
        }

        function test_editor_fill_from_a_file_keeps_exact_lengths() {
            const e = editor("imperial")
            e.fillMatrix({ cols: 3, rows: 2, cellThicknessMm: 1.25, widthMm: 41.3, lengthMm: 180, cells: [1, 2, 3, 4, 5, 6] })
            compare(e.stackMatrixCols(), 3)
            compare(e.stackMatrixRows(), 2)
            compare(e.stackMatrixCells, [1, 2, 3, 4, 5, 6])
            compare(e.stackWidthInput, "1.6260")
            compare(e.widthMm(40), 41.3)
            compare(e.cellThicknessMm(), 1.25)
            compare(e.lengthMm(200), 180)
            // A typed text replaces the exact value behind it.
            e.stackWidthInput = "2"
            compare(e.widthMm(40), 50.8)
            const before = e.stackMatrixEditTick
            e.bumpEditTick()
            compare(e.stackMatrixEditTick, before + 1)
        }

        function test_editor_unsaved_work() {
            const e = editor()
            verify(!e.holdsUnsavedWork())
            e.stackEditorDraftRestored = true
            verify(e.holdsUnsavedWork())
            e.forgetRestoredDraft()
            verify(!e.holdsUnsavedWork())
            e.stackEditorDirty = true
            e.stackEditorDraftRestored = true
            e.markWorkKept()
            verify(!e.stackEditorDirty)
            verify(!e.stackEditorDraftRestored)
        }
    }
}
