pragma Singleton
import QtQuick
import Brakmor.Host

// The interface's texts in the chosen language, looked up in the host's dictionaries; the key itself
// without a host.
QtObject {
    readonly property string code: Qt.isQtObject(Controller) ? Controller.language : "es"

    function tr(key, args) {
        // The host's lookup notifies nothing; reading the language here makes every binding that
        // shows a text depend on it, so a switch redoes them all.
        if (code === "" || !Qt.isQtObject(Controller))
            return key
        return Controller.trf(key, args === undefined || args === null ? [] : args)
    }
}
