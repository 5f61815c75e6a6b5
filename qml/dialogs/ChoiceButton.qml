import QtQuick
import QtQuick.Layouts
import Brakmor

// One answer of a document question; the answers of a row share its width equally.
CompactButton {
    Layout.fillWidth: true
    Layout.preferredWidth: 1
}
