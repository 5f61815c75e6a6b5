import QtQuick
import QtQuick.Layouts
import Brakmor

// The sand-core card: the half-extents of the centred core that is kept (0: no cut that way).
ColumnLayout {
    id: card

    required property var app
    readonly property var controller: app.controllerReady ? app.controller : null
    readonly property real coreX: controller ? controller.sandCoreX : 6
    readonly property real coreY: controller ? controller.sandCoreY : 0

    spacing: 8

    function write(name, value) {
        if (!controller)
            return
        controller[name] = Math.round(value * 10) / 10
        app.applyMatrixGuideForCurrentAction()
    }

    CardTitle { app: card.app; text: card.app.tr("panel.sand"); topic: "sand" }
    CardDescription {
        app: card.app
        Layout.fillWidth: true
        text: card.app.tr("panel.sand_desc")
        tipKey: "tip.panel.sand_desc"
    }
    CardValueRow {
        objectName: "sandXRow"
        app: card.app
        Layout.fillWidth: true
        caption: card.app.tr("panel.sand_x", [card.app.lenSuffix()])
        value: card.app.fmtLen(card.coreX, 1)
    }
    CardSlider {
        objectName: "sandXSlider"
        app: card.app
        Layout.fillWidth: true
        from: 0
        to: card.controller ? Math.max(0, card.controller.currentWidthMm * 0.5) : 20
        value: card.coreX
        tipText: card.app.tr("tip.panel.sand_x")
        onUserMoved: function (value) { card.write("sandCoreX", value) }
    }
    CardValueRow {
        objectName: "sandYRow"
        app: card.app
        Layout.fillWidth: true
        caption: card.app.tr("panel.sand_y", [card.app.lenSuffix()])
        value: card.app.fmtLen(card.coreY, 1)
    }
    CardSlider {
        objectName: "sandYSlider"
        app: card.app
        Layout.fillWidth: true
        from: 0
        to: card.controller ? Math.max(0, card.controller.currentHeightMm * 0.5) : 20
        value: card.coreY
        tipText: card.app.tr("tip.panel.sand_y")
        onUserMoved: function (value) { card.write("sandCoreY", value) }
    }
    OperationApplyButton {
        objectName: "sandApplyButton"
        app: card.app
        text: card.app.tr("panel.apply_sand")
        titleKey: "panel.sand"
        hidesGuide: true
        operation: function (c) { return c.applySandCore() }
    }
}
