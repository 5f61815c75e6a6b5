pragma Singleton
import QtQuick
import Brakmor

// The rich tip and the help modal for any control: the help layer of the newest window that still
// exists takes the calls (each layer names itself here when made and leaves when it goes).
QtObject {
    property var layers: []
    readonly property Item layer: layers.length > 0 ? layers[layers.length - 1] : null

    function enter(helpLayer) { layers = layers.concat([helpLayer]) }
    function leave(helpLayer) { layers = layers.filter(function (l) { return l !== helpLayer && l !== null }) }

    function showRichTip(tipKey, anchor, width) {
        if (layer)
            layer.showRichTip(tipKey, anchor, width)
    }
    function hideRichTip() {
        if (layer)
            layer.hideRichTip()
    }
    // A tooltip about to show closes the help modal.
    function tooltipVisible(v) { return layer ? layer.tooltipVisible(v) : v }
    function openHelp(topic) {
        if (layer)
            layer.openHelp(topic)
    }
}
