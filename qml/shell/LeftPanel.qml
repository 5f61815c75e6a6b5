import QtQuick
import QtQuick.Layouts
import Brakmor

// The left panel: its title, and below it the feature tree or the open card in its place.
Rectangle {
    id: panel

    required property EditorLogic editor
    required property BusyRunner busyRunner
    required property CardsLogic cards
    required property FeatureJumps featureJumps
    // the documents, for the stack card's open dialog and the mini-grid's open timing
    required property DocumentFlows documents
    readonly property var featureTreeList: tree.list
    readonly property alias featureTree: tree
    readonly property alias cardHost: cardHost
    readonly property bool cardOpen: cards.activeOverlayAction !== null

    color: Theme.panelBg
    border.color: Theme.panelStroke

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        RowLayout {
            id: titleRow
            Layout.fillWidth: true
            spacing: 6

            Text {
                objectName: "leftPanelTitle"
                Layout.fillWidth: true
                text: panel.cardOpen ? Language.tr("panel.inspector") : Language.tr("panel.feature_tree")
                color: Theme.textPrimary
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
            }
            CompactButton {
                objectName: "leftPanelCloseButton"
                Layout.preferredHeight: 30
                visible: panel.cardOpen && panel.cards.activeOverlayAction.overlayCard !== "stack"
                text: Language.tr("common.close")
                onClicked: panel.cards.closeRibbonOverlay()
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.panelStroke }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true

            FeatureTree {
                id: tree
                controller: Controller
                jumps: panel.featureJumps
                busy: panel.busyRunner.operationBusy
                anchors.fill: parent
                visible: !panel.cardOpen
            }
            CardHost {
                id: cardHost
                cards: panel.cards
                busyRunner: panel.busyRunner
                editor: panel.editor
                documents: panel.documents
                anchors.fill: parent
                visible: panel.cardOpen
            }
        }

        MatrixMiniGrid {
            id: miniGrid
            editor: panel.editor
            documents: panel.documents
            Layout.fillWidth: true
            Layout.preferredHeight: 160
            visible: !panel.cardOpen
        }
    }
}
