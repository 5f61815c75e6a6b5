import QtQuick

// The window's layers that close on Escape: each joins while it is shown and leaves when it goes, and
// Escape closes the top one. A layer carries `escapeLevel` and `closeOnEscape()`, what Escape does to it
// (its Cancel, never one of its answers).
QtObject {
    // Where a layer lies, top first: what turns up unasked (the update notice, the close question)
    // over the questions the user's own steps ask, those over the file dialogs, every dialog over the
    // help dialog, and the help card at the bottom.
    enum Level { Notice, CloseQuestion, Question, FileDialog, HelpDialog, HelpCard }

    property var layers: []
    readonly property bool empty: layers.length === 0

    // A layer joined the stack as it showed, or left it as it went.
    signal layerShown(var layer)
    signal layerGone(var layer)

    function follow(layer, shown) {
        const others = layers.filter(function (l) { return l !== layer && l !== null })
        const was = others.length !== layers.length
        layers = shown ? others.concat([layer]) : others
        if (shown && !was)
            layerShown(layer)
        else if (!shown && was)
            layerGone(layer)
    }

    // The layer at the topmost level; of two at one level, the one shown last.
    function top() {
        let found = null
        for (let i = 0; i < layers.length; ++i)
            if (layers[i] !== null && (found === null || layers[i].escapeLevel <= found.escapeLevel))
                found = layers[i]
        return found
    }

    // Closes the top layer; false when none is shown.
    function escapeTop() {
        const layer = top()
        if (layer === null)
            return false
        layer.closeOnEscape()
        return true
    }
}
