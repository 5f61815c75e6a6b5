import QtQml
import Brakmor.Host

// The interface's own settings of one category: keys "category/key" of the application settings,
// which the host reads and writes through its one writer, so that a replaced file keeps its owner,
// group, mode and ACL. Values are kept as their text. Without a host every key reads its fallback and
// nothing is kept.
QtObject {
    property string category

    // The stored text of key, or fallback when there is none.
    function value(key, fallback) {
        const stored = Qt.isQtObject(Controller) ? Controller.interfaceSetting(category + "/" + key) : undefined
        return stored === undefined || stored === null ? fallback : stored
    }
    function textValue(key, fallback) { return String(value(key, fallback)) }
    function boolValue(key, fallback) {
        const stored = value(key, fallback)
        return stored === true || String(stored) === "true"
    }
    function setValue(key, text) {
        if (Qt.isQtObject(Controller))
            Controller.setInterfaceSetting(category + "/" + key, text)
    }
}
