import QtQuick
import QtQuick.Layouts
import Brakmor

// The sand-core card: the half-extents of the centred core that is kept (0: no cut that way). The
// current state bounds what a sand core applies; the sliders and read-outs show that, while the core
// stays as the smith set it.
ColumnLayout {
    id: card

    required property CardsLogic cards
    required property BusyRunner busyRunner
    readonly property var controller: cards.controller
    readonly property real coreX: controller ? controller.sandCoreX : 6
    readonly property real coreY: controller ? controller.sandCoreY : 0
    readonly property real limitX: controller ? controller.sandCoreLimitsMm[0] : 20
    readonly property real limitY: controller ? controller.sandCoreLimitsMm[1] : 20
    readonly property real appliedX: Math.min(coreX, limitX)
    readonly property real appliedY: Math.min(coreY, limitY)

    spacing: 8

    function write(name, value) {
        if (!controller)
            return
        controller[name] = Math.round(value * 10) / 10
        cards.applyMatrixGuideForCurrentAction()
    }

    CardTitle { text: Language.tr("panel.sand"); topic: "sand" }
    CardDescription {
        Layout.fillWidth: true
        text: Language.tr("panel.sand_desc")
        tipKey: "tip.panel.sand_desc"
    }
    CardValueSlider {
        rowName: "sandXRow"
        sliderName: "sandXSlider"
        Layout.fillWidth: true
        spacing: card.spacing
        caption: Language.tr("panel.sand_x", [Units.lenSuffix()])
        valueText: Units.fmtApplied(card.appliedX)
        from: 0
        to: card.limitX
        value: card.appliedX
        tipText: Language.tr("tip.panel.sand_x")
        onUserMoved: function (value) { card.write("sandCoreX", value) }
    }
    CardValueSlider {
        rowName: "sandYRow"
        sliderName: "sandYSlider"
        Layout.fillWidth: true
        spacing: card.spacing
        caption: Language.tr("panel.sand_y", [Units.lenSuffix()])
        valueText: Units.fmtApplied(card.appliedY)
        from: 0
        to: card.limitY
        value: card.appliedY
        tipText: Language.tr("tip.panel.sand_y")
        onUserMoved: function (value) { card.write("sandCoreY", value) }
    }
    OperationApplyButton {
        cards: card.cards
        busyRunner: card.busyRunner
        objectName: "sandApplyButton"
        text: Language.tr("panel.apply_sand")
        titleKey: "panel.sand"
        hidesGuide: true
        operation: function (c) { return c.applySandCore() }
    }
}
