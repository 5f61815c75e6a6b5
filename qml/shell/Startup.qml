import QtQuick
import Brakmor

// What the window does once it and all its children are complete. No engine operation runs here.
QtObject {
    required property EditorLogic editor
    required property CardsLogic cards
    required property ViewportArea viewport
    // the window's "viewer" settings, where the projection is kept
    required property StoredSettings viewerSettings
    required property DocumentFlows documents
    required property UpdateCheck updateCheck
    // the feature tree's list and its row for a history step
    required property FeatureJumps featureJumps
    // where what the settings check found at start is told
    required property NoticeBanner notice
    readonly property int settingsNoticeMs: 20000

    function run() {
        editor.syncStackInputsFromController()
        viewport.showProjection(viewerSettings.orthographic === true || viewerSettings.orthographic === "true")
        if (Qt.isQtObject(Controller)) {
            cards.followHostResolution()
            featureJumps.markCurrentStep()
        }
        documents.resetCurrentFileState()
        for (let i = 0; i < cards.headerActions.length; ++i) {
            if (cards.headerActions[i].id === "files:new") {
                cards.toggleRibbonOverlay(cards.headerActions[i])
                break
            }
        }
        if (Qt.isQtObject(Controller)) {
            editor.restoreStackEditorDraftIfAny()
            documents.offerKeptDraft()
        }
        updateCheck.checkForUpdate()
        tellSettingsCheck()
    }

    // Told once a start: a file moved aside is gone from its place, so the next start finds nothing
    // to move; a folder that cannot be written is told again at every start while it stays so.
    function tellSettingsCheck() {
        if (!Qt.isQtObject(Controller))
            return
        const lines = []
        const moved = Controller.setAsideSettingsFiles
        for (let i = 0; i < moved.length; ++i)
            lines.push(Language.tr("notice.settings_set_aside", [moved[i].file, moved[i].movedTo]))
        const unread = Controller.unreadSettingsFiles
        for (let j = 0; j < unread.length; ++j)
            lines.push(Language.tr("notice.settings_unread", [unread[j]]))
        const unsaved = Controller.unsavedSettingsFolders
        if (unsaved.length > 0)
            lines.push(unsavedSettingsLine())
        const dropped = Controller.droppedEditorDrafts
        if (dropped === 1)
            lines.push(Language.tr("notice.draft_dropped"))
        else if (dropped > 1)
            lines.push(Language.tr("notice.drafts_dropped", [String(dropped)]))
        if (lines.length > 0)
            notice.show(lines.join("\n"), settingsNoticeMs)
    }

    function unsavedSettingsLine() {
        return Language.tr("notice.settings_unsaved", [Controller.unsavedSettingsFolders.join(", ")])
    }

    // Told when a write fails in a folder not told yet (a full disk): the host grows the list once
    // a folder, so the later failures there say nothing.
    function tellUnsavedSettings() {
        if (Qt.isQtObject(Controller))
            notice.show(unsavedSettingsLine(), settingsNoticeMs)
    }
}
