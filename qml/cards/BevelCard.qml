import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor

// The bevel card: the axis and the thickness kept at each end of it. The controller keeps side A
// no larger than side B, so both sliders follow its sorted values. The current state bounds what a
// bevel applies; the sliders and read-outs show that, while the sides stay as the smith set them.
ColumnLayout {
    id: bevelContent

    required property CardsLogic cards
    required property BusyRunner busyRunner
    readonly property var controller: cards.controller
    readonly property int axis: controller ? controller.bevelAxis : 0
    readonly property real sideA: controller ? controller.bevelSideAThicknessMm : 4
    readonly property real sideB: controller ? controller.bevelSideBThicknessMm : 8
    readonly property real bevelMaxThickness: controller ? controller.bevelLimitsMm[axis === 1 ? 1 : 0] : 40
    readonly property real appliedA: Math.min(sideA, bevelMaxThickness)
    readonly property real appliedB: Math.min(sideB, bevelMaxThickness)

    spacing: 8

    function chooseAxis(value) {
        if (!controller)
            return
        controller.bevelAxis = value
        cards.applyMatrixGuideForCurrentAction()
    }

    function writeSide(name, value) {
        if (!controller)
            return
        controller[name] = Math.round(value * 10) / 10
        cards.applyMatrixGuideForCurrentAction()
    }

    CardTitle { text: Language.tr("panel.bevel"); topic: "bevel" }
    CardDescription {
        Layout.fillWidth: true
        text: Language.tr("panel.bevel_desc")
        tipKey: "tip.panel.bevel_desc"
    }
    CardDescription {
        Layout.fillWidth: true
        text: Language.tr("panel.bevel_autodetect")
        tipKey: "tip.panel.bevel_autodetect"
        color: "#93a6c2"
        font.pixelSize: 11
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        CardValueRow {
            Layout.fillWidth: true
            caption: Language.tr("panel.axis")
            captionTip: Language.tr("tip.panel.bevel_axis")
        }
        Repeater {
            model: ["X", "Y"]
            CompactButton {
                required property int index
                required property string modelData
                objectName: "bevelAxis" + modelData
                text: modelData
                implicitWidth: 44
                checked: bevelContent.axis === index
                enabled: Qt.isQtObject(Controller)
                onClicked: bevelContent.chooseAxis(index)
            }
        }
    }
    CardValueSlider {
        rowName: "bevelSideARow"
        sliderName: "bevelSideASlider"
        Layout.fillWidth: true
        spacing: bevelContent.spacing
        caption: Language.tr("panel.bevel_side_a", [Units.lenSuffix()])
        valueText: bevelContent.controller ? Units.fmtApplied(bevelContent.appliedA) : "0"
        from: 0
        to: bevelContent.bevelMaxThickness
        value: bevelContent.appliedA
        tipText: Language.tr("tip.panel.bevel_side_a")
        onUserMoved: function (value) { bevelContent.writeSide("bevelSideAThicknessMm", value) }
    }
    CardValueSlider {
        rowName: "bevelSideBRow"
        sliderName: "bevelSideBSlider"
        Layout.fillWidth: true
        spacing: bevelContent.spacing
        caption: Language.tr("panel.bevel_side_b", [Units.lenSuffix()])
        valueText: bevelContent.controller ? Units.fmtApplied(bevelContent.appliedB) : "0"
        from: 0
        to: bevelContent.bevelMaxThickness
        value: bevelContent.appliedB
        tipText: Language.tr("tip.panel.bevel_side_b")
        onUserMoved: function (value) { bevelContent.writeSide("bevelSideBThicknessMm", value) }
    }
    OperationApplyButton {
        cards: bevelContent.cards
        busyRunner: bevelContent.busyRunner
        objectName: "bevelApplyButton"
        text: Language.tr("panel.apply_bevel")
        titleKey: "panel.bevel"
        hidesGuide: true
        operation: function (c) { return c.applyBevel() }
    }
}
