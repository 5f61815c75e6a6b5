import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor

// A button of the editor's tool column: bold, full cell width, with its tooltip through the
// window's tooltip gate.
CompactButton {
    id: button

    property string tipKey: ""
    property int tipDelay: 800

    // Equal shares of the row, whatever the text's length.
    Layout.fillWidth: true
    Layout.preferredWidth: 10
    Layout.preferredHeight: 32
    font.bold: true

    ToolTip.visible: tipKey !== "" && Tips.tooltipVisible(hovered)
    ToolTip.delay: tipDelay
    ToolTip.text: tipKey !== "" ? Language.tr(tipKey) : ""
}
