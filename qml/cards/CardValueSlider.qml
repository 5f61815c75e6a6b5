import QtQuick
import QtQuick.Layouts
import Brakmor

// An operation card's parameter: its caption and value above the slider that sets it. The card
// writes the controller on `userMoved` and hands back the stored value, which the slider follows.
ColumnLayout {
    id: parameter

    property string caption: ""
    property string valueText: ""
    property string tipText: ""
    property real from: 0
    property real to: 1
    property real value: 0
    // The names the row and the slider go by (tests and tools find them so).
    property string rowName: ""
    property string sliderName: ""
    readonly property alias slider: slider
    signal userMoved(real value)

    CardValueRow {
        objectName: parameter.rowName
        Layout.fillWidth: true
        caption: parameter.caption
        value: parameter.valueText
    }
    CardSlider {
        id: slider
        objectName: parameter.sliderName
        Layout.fillWidth: true
        from: parameter.from
        to: parameter.to
        value: parameter.value
        tipText: parameter.tipText
        onUserMoved: function (value) { parameter.userMoved(value) }
    }
}
