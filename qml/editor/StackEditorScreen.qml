import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor

// The stack editor over the viewport while the stack card is open: the tool column (palette, tools,
// pattern, brush sizes, enlarge and shrink, undo and redo, size readout) and the framed canvas.
Rectangle {
    id: screen

    required property EditorLogic editor
    // the documents, whose opens the canvas times
    required property DocumentFlows documents
    readonly property alias matrixEditorCanvas: canvas
    readonly property alias matrixEditorFrame: frame
    readonly property alias patternFieldHover: patternHover

    readonly property int cols: editor.stackMatrixCols(editor.stackMatrixColsInput)
    readonly property int rows: editor.stackMatrixRows(editor.stackMatrixRowsInput)
    readonly property int maxSide: editor.limit("matrixSide").max

    // The canvas's least room to paint in; the tool column narrows down to its own least width first.
    readonly property int canvasMinimumSide: 240
    readonly property int narrowToolWidth: 168
    // a narrowed column gives each material and tool name a line of its own
    readonly property int toolColumns: toolScroller.width < 250 ? 1 : 2
    // the margins and the spacing of the row that holds the tools and the canvas
    readonly property int fixedRoom: 3 * 14

    objectName: "stackMatrixEditorScreen"
    color: "#0b1422"

    readonly property var tools: [
        { value: "brush", key: "tool.brush", tip: "tip.tool.brush" },
        { value: "fill", key: "tool.fill", tip: "tip.tool.fill" },
        { value: "rect", key: "tool.rect", tip: "tip.tool.rect" },
        { value: "circle", key: "tool.circle", tip: "tip.tool.circle" },
        { value: "copy", key: "tool.copy", tip: "tip.tool.copy" },
        { value: "move", key: "tool.move", tip: "tip.tool.move" },
        { value: "mirror", key: "tool.mirror", tip: "tip.tool.mirror" },
        { value: "rotate", key: "tool.rotate", tip: "tip.tool.rotate" }
    ]
    readonly property var lineTools: [
        { value: "row", key: "tool.row", tip: "tip.tool.row" },
        { value: "col", key: "tool.col", tip: "tip.tool.col" }
    ]

    component SectionLabel: Text {
        color: Theme.textSecondary
        font.pixelSize: 11
        font.bold: true
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.panelStroke
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 14

        // The tools scroll where the window is too short for them (1366 x 768 and below) and narrow
        // where it is too narrow, so the canvas keeps room to paint in.
        Flickable {
            id: toolScroller
            objectName: "matrixToolScroller"
            Layout.minimumWidth: screen.narrowToolWidth
            Layout.preferredWidth: Math.max(screen.narrowToolWidth,
                                            Math.min(Theme.featurePanelWidth, screen.width - screen.fixedRoom - screen.canvasMinimumSide))
            Layout.maximumWidth: Theme.featurePanelWidth * 1.05
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: toolColumn.implicitHeight
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            ScrollBar.vertical: PanelScrollBar { id: toolBar; needed: toolScroller.interactive }
            FocusInView { flickable: toolScroller; window: toolScroller.Window.window }

            ColumnLayout {
                id: toolColumn
                objectName: "matrixToolColumn"
                width: toolScroller.width - (toolScroller.interactive ? toolBar.gutter : 0)
                height: Math.max(implicitHeight, toolScroller.height)
                spacing: 8

                RowLayout {
                    spacing: 6
                    Text { text: Language.tr("matrix.tools"); color: "#e8e2d0"; font.pixelSize: 13; font.bold: true }
                    HelpBadge { objectName: "matrixToolsHelpBadge"; topic: "matrix_tools"; size: 14 }
                    Item { Layout.fillWidth: true }
                }

                SectionLabel { text: Language.tr("matrix.material") }

                GridLayout {
                    Layout.fillWidth: true
                    columns: screen.toolColumns
                    rowSpacing: 6
                    columnSpacing: 6
                    Repeater {
                        model: screen.editor.layerPaletteModel
                        delegate: Rectangle {
                            required property string key
                            required property string i18n
                            required property string swatch
                            required property int materialId
                            readonly property bool active: screen.editor.stackMatrixActiveMaterial === materialId
                            objectName: "paletteSwatch_" + key
                            Layout.fillWidth: true
                            Layout.preferredHeight: 30
                            radius: 3
                            color: swatch
                            border.width: active ? 2 : 1
                            border.color: active ? "#e8c15a" : "#3a4a61"
                            Text {
                                anchors.centerIn: parent
                                text: Language.tr(parent.i18n) + " (" + parent.key + ")"
                                font.pixelSize: 10
                                font.bold: true
                                color: parent.key === "A" || parent.key === "N" ? "#1b1f24" : "#f1f5fb"
                            }
                            TapHandler { onTapped: screen.editor.chooseMaterial(parent.materialId) }
                            KeyStop {
                                objectName: "swatchKeys_" + parent.key
                                radius: parent.radius
                                onActivated: screen.editor.chooseMaterial(parent.materialId)
                            }
                        }
                    }
                }

                Divider {}
                SectionLabel { text: Language.tr("matrix.paint") }

                GridLayout {
                    Layout.fillWidth: true
                    columns: screen.toolColumns
                    rowSpacing: 6
                    columnSpacing: 6
                    Repeater {
                        model: screen.tools
                        delegate: EditorToolButton {
                            required property var modelData
                            objectName: "toolButton_" + modelData.value
                            text: Language.tr(modelData.key)
                            tipKey: modelData.tip
                            checked: screen.editor.stackMatrixTool === modelData.value
                            onClicked: screen.editor.chooseTool(modelData.value)
                        }
                    }
                }

                GridLayout {
                    Layout.fillWidth: true
                    columns: screen.toolColumns
                    rowSpacing: 6
                    columnSpacing: 6
                    Repeater {
                        model: screen.lineTools
                        delegate: EditorToolButton {
                            required property var modelData
                            objectName: "toolButton_" + modelData.value
                            text: Language.tr(modelData.key)
                            tipKey: modelData.tip
                            checked: screen.editor.stackMatrixTool === modelData.value
                            onClicked: screen.editor.chooseTool(modelData.value)
                        }
                    }
                }

                CompactTextField {
                    id: patternField
                    objectName: "patternField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 28
                    enabled: Qt.isQtObject(Controller)
                    text: screen.editor.stackMatrixPatternInput
                    placeholderText: Language.tr("matrix.pattern_placeholder")
                    // the binding then shows the stored upper-case text
                    onTextEdited: screen.editor.editPattern(text)
                    HoverHandler {
                        id: patternHover
                        objectName: "patternFieldHover"
                        onHoveredChanged: {
                            if (hovered)
                                Tips.showRichTip("tip.matrix.pattern", patternField, 360)
                            else
                                Tips.hideRichTip()
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: patternProblem.visible
                        color: "transparent"
                        border.color: "#e05f5f"
                        border.width: 1
                    }
                }

                Text {
                    id: patternProblem
                    objectName: "patternProblem"
                    readonly property var problem: screen.editor.stackMatrixPatternError()
                    Layout.fillWidth: true
                    visible: problem !== null
                    text: problem !== null ? Language.tr(problem.key, problem.args) : ""
                    color: "#f09a9a"
                    font.pixelSize: 11
                    wrapMode: Text.WordWrap
                }

                SectionLabel { text: Language.tr("matrix.brush_size") }

                GridLayout {
                    Layout.fillWidth: true
                    columns: 3
                    rowSpacing: 4
                    columnSpacing: 4
                    Repeater {
                        model: ["1", "2", "4", "6", "8", "12"]
                        delegate: CompactButton {
                            required property string modelData
                            objectName: "brushSize_" + modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 10
                            Layout.preferredHeight: 28
                            font.bold: true
                            text: modelData
                            checked: screen.editor.stackMatrixBrushSize === modelData
                            onClicked: screen.editor.chooseBrushSize(modelData)
                        }
                    }
                }

                Divider {}

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    EditorToolButton {
                        objectName: "enlargeButton"
                        text: Language.tr("matrix.enlarge")
                        tipKey: "matrix.enlarge_tip"
                        tipDelay: 500
                        enabled: screen.cols * 2 <= screen.maxSide && screen.rows * 2 <= screen.maxSide
                        onClicked: screen.editor.stackMatrixEnlarge2x()
                    }
                    EditorToolButton {
                        objectName: "shrinkButton"
                        text: Language.tr("matrix.shrink")
                        tipKey: "tip.matrix.shrink"
                        enabled: screen.cols >= 4 && screen.rows >= 4
                        onClicked: screen.editor.stackMatrixShrink2x()
                    }
                }

                Text {
                    objectName: "limitNote"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: Language.tr("matrix.limit_reached")
                    color: "#93a6c2"
                    font.pixelSize: 10
                    visible: (screen.cols * 2 > screen.maxSide || screen.rows * 2 > screen.maxSide) && !(screen.cols === screen.maxSide && screen.rows === screen.maxSide)
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    EditorToolButton {
                        objectName: "editorUndoButton"
                        text: Language.tr("common.undo")
                        tipKey: "tip.action.undo"
                        enabled: screen.editor.stackMatrixUndoStack.length > 0
                        onClicked: screen.editor.stackMatrixUndo()
                    }
                    EditorToolButton {
                        objectName: "editorRedoButton"
                        text: Language.tr("common.redo")
                        tipKey: "tip.action.redo"
                        enabled: screen.editor.stackMatrixRedoStack.length > 0
                        onClicked: screen.editor.stackMatrixRedo()
                    }
                }

                Text {
                    objectName: "matrixSizeReadout"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.cols + "x" + screen.rows + " · " + (screen.cols * screen.rows) + " pixels"
                    color: Theme.textSecondary
                    font.pixelSize: 11
                }

                Item { Layout.fillHeight: true }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8

            Rectangle {
                id: frame
                objectName: "matrixEditorFrame"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 240
                Layout.minimumWidth: screen.canvasMinimumSide
                color: "#0f1a2a"
                border.color: Theme.panelStroke

                MatrixEditorCanvas {
                    id: canvas
                    objectName: "matrixEditorCanvas"
                    documents: screen.documents
                    editor: screen.editor
                    anchors.fill: parent
                    anchors.margins: 4
                }
            }
        }
    }
}
