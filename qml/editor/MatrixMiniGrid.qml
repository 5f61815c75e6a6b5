import QtQuick
import QtQuick.Layouts
import Brakmor

// The left panel's small preview of the editor matrix, shown while no card is open.
Rectangle {
    id: panel

    required property EditorLogic editor
    // the documents, whose opens the canvas times
    required property DocumentFlows documents
    readonly property alias miniGridCanvas: mini

    objectName: "matrixMiniGrid"
    color: "#0f1a2a"
    border.color: Theme.panelStroke

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 4

        Text {
            objectName: "matrixMiniGridLabel"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Language.tr("matrix.label") + panel.editor.stackMatrixCols() + "×" + panel.editor.stackMatrixRows()
            color: Theme.textPrimary
            font.pixelSize: 12
            font.bold: true
        }

        MatrixCellsCanvas {
            id: mini
            objectName: "matrixMiniGridCanvas"
            documents: panel.documents
            editor: panel.editor
            telemetryName: "mini"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
