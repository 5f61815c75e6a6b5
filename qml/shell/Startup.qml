import QtQuick
import Qt.labs.settings
import Brakmor

// What the window does once it and all its children are complete. No engine operation runs here.
QtObject {
    required property EditorLogic editor
    required property CardsLogic cards
    required property ViewportArea viewport
    // the window's "viewer" settings, where the projection is kept
    required property Settings viewerSettings
    required property DocumentFlows documents
    required property UpdateCheck updateCheck
    // the feature tree's list and its row for a history step
    required property FeatureJumps featureJumps
    // where the settings files moved aside at start are told
    required property NoticeBanner notice

    function run() {
        editor.syncStackInputsFromController()
        viewport.viewerOrthographic = (viewerSettings.orthographic === true || viewerSettings.orthographic === "true")
        if (Qt.isQtObject(Controller)) {
            cards.pendingStackResolutionValue = Controller.resolution
            const list = featureJumps.list
            if (list && list.count > 0) {
                const row = featureJumps.historyIndex(Controller.historyCurrentIndex)
                list.currentIndex = row
                list.positionViewAtIndex(row, ListView.Center)
            }
        }
        documents.resetCurrentFileState()
        for (let i = 0; i < cards.headerActions.length; ++i) {
            if (cards.headerActions[i].id === "files:new") {
                cards.toggleRibbonOverlay(cards.headerActions[i])
                break
            }
        }
        if (Qt.isQtObject(Controller))
            editor.restoreStackEditorDraftIfAny()
        updateCheck.checkForUpdate()
        tellSetAsideSettings()
    }

    // Told once: the file is gone from its place, so the next start finds nothing to move.
    function tellSetAsideSettings() {
        const moved = Qt.isQtObject(Controller) ? Controller.setAsideSettingsFiles : []
        const lines = []
        for (let i = 0; i < moved.length; ++i)
            lines.push(Language.tr("notice.settings_set_aside", [moved[i].file, moved[i].movedTo]))
        if (lines.length > 0)
            notice.show(lines.join("\n"), 20000)
    }
}
