import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor
import "status_texts.mjs" as StatusTexts

// File state, measurements, version and compute mode; every text a binding.
Rectangle {
    id: status

    // the current file's name and saved state
    required property DocumentFlows documents
    // the version the window shows (the release, or the development build's)
    required property string displayVersion
    // a press here asks the window to disarm the tree's armed separator
    signal separatorDisarmRequested()

    readonly property string summaryText: {
        const labels = { stack: Language.tr("footer.stack"), material: Language.tr("footer.material"),
                         fill: Language.tr("footer.domain_fill"), none: Language.tr("footer.no_pieces") }
        const c = Controller
        const stack = Qt.isQtObject(Controller) && c.historyStepCount > 0
                ? { widthMm: c.currentWidthMm, heightMm: c.currentHeightMm, lengthMm: c.currentLengthMm,
                    volumeMm3: c.currentMaterialVolumeMm3, fillRatio: c.currentMaterialFillRatio }
                : null
        return StatusTexts.stackSummary(stack, Units.system, labels, function (mm, d) { return Units.fmtLen(mm, d) })
    }
    // A summary cut by a narrow window is read whole in its tooltip.
    readonly property string summaryTip: summary.truncated ? summaryText + "\n" + Language.tr("tip.footer.dims")
                                                           : Language.tr("tip.footer.dims")
    readonly property string computeText: {
        const c = Controller
        const gpu = Qt.isQtObject(Controller)
                ? { available: c.gpuAvailable, enabled: c.gpuForVoxelsEnabled, adapter: c.gpuAdapter }
                : null
        return StatusTexts.computeLabel(gpu, Language.tr("footer.gpu_none"))
    }

    // the room between a cell's text and the dividers beside it
    readonly property int cellGap: 8
    // Widths: the file and version cells give up to half of what the summary lacks each, down to
    // their least widths, so a narrow window cuts the statistics last.
    readonly property real versionDesignWidth: width >= 1600 ? Theme.featurePanelWidth + 220
                                                             : Math.max(200, Math.round(width / 4))
    readonly property real summaryNeed: Math.ceil(summary.implicitWidth) + 2 * cellGap + 2
    readonly property real shortfall: Math.max(0, Theme.featurePanelWidth + versionDesignWidth + summaryNeed
                                                  - (width - 22))

    objectName: "statusBar"
    color: "#0d1725"
    border.color: Theme.panelStroke

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 0

        // Each cell keeps a gap to the dividers so no two texts touch.
        Item {
            objectName: "statusFileZone"
            Layout.preferredWidth: Math.max(120, Theme.featurePanelWidth - status.shortfall / 2)
            Layout.minimumWidth: 120
            Layout.fillHeight: true

            HoverHandler { id: fileHover }
            ToolTip.visible: Tips.tooltipVisible(fileHover.hovered)
            ToolTip.delay: 800
            ToolTip.text: Language.tr("tip.footer.status")

            RowLayout {
                anchors.fill: parent
                anchors.rightMargin: status.cellGap
                spacing: 8
                Rectangle {
                    objectName: "statusSavedDot"
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: 10
                    Layout.preferredHeight: 10
                    radius: 5
                    border.width: 1
                    color: status.documents.currentMatrixFileSaved ? "#6fd17f" : "#e05f5f"
                    border.color: status.documents.currentMatrixFileSaved ? "#95e6a0" : "#f09a9a"
                }
                // Shown as the document flows record it: already the real file name, decoded.
                Text {
                    objectName: "statusFileName"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: status.documents.currentMatrixFileName
                    color: Theme.textPrimary
                    font.pixelSize: 12
                    font.bold: true
                    elide: Text.ElideMiddle
                }
            }
        }

        Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: Theme.panelStroke }

        Item {
            objectName: "statusSummaryZone"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: status.summaryNeed

            HoverHandler { id: summaryHover }
            ToolTip.visible: Tips.tooltipVisible(summaryHover.hovered)
            ToolTip.delay: 800
            ToolTip.text: status.summaryTip

            Text {
                id: summary
                objectName: "statusSummary"
                anchors.fill: parent
                anchors.leftMargin: status.cellGap
                anchors.rightMargin: status.cellGap
                text: status.summaryText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: "#c7d8f2"
                font.pixelSize: 11
                font.bold: true
                elide: Text.ElideRight
            }
        }

        Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: Theme.panelStroke }

        // Below the design width the version and compute cell gives its room to the summary.
        Item {
            objectName: "statusVersionZone"
            Layout.preferredWidth: Math.max(150, status.versionDesignWidth - status.shortfall / 2)
            Layout.minimumWidth: 150
            Layout.maximumWidth: Theme.featurePanelWidth + 320
            Layout.fillHeight: true
            clip: true

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: status.cellGap
                spacing: 8

                Text {
                    objectName: "statusVersion"
                    Layout.preferredWidth: status.width >= 1600 ? 165 : implicitWidth
                    Layout.minimumWidth: implicitWidth
                    Layout.alignment: Qt.AlignVCenter
                    text: "v" + status.displayVersion
                    horizontalAlignment: Text.AlignLeft
                    color: "#c7d8f2"
                    font.pixelSize: 11
                    font.bold: true
                    elide: Text.ElideRight

                    HoverHandler { id: versionHover }
                    ToolTip.visible: Tips.tooltipVisible(versionHover.hovered)
                    ToolTip.delay: 800
                    ToolTip.text: Language.tr("tip.footer.version")
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "statusCompute"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignVCenter
                    text: status.computeText
                    horizontalAlignment: Text.AlignRight
                    color: Theme.textSecondary
                    font.pixelSize: 11
                    elide: Text.ElideLeft
                }
            }
        }
    }

    OutsideSeparatorCancelCatcher { onDisarmRequested: status.separatorDisarmRequested() }
}
