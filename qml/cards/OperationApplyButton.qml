import QtQuick
import QtQuick.Layouts
import Brakmor

// An operation card's apply: hands the controller's operation to the busy runner under the card's
// title. A failed operation leaves the card open, so its guide is shown again.
CompactButton {
    id: button

    required property CardsLogic cards
    required property BusyRunner busyRunner
    property string titleKey: ""
    property bool hidesGuide: false
    property var operation: null

    Layout.fillWidth: true
    enabled: Qt.isQtObject(Controller)
    onClicked: {
        if (!Qt.isQtObject(Controller) || typeof button.operation !== "function")
            return
        if (button.hidesGuide)
            button.cards.clearMatrixGuide()
        const c = Controller
        const operation = button.operation
        button.busyRunner.request({ key: button.titleKey }, function () {
            const ok = operation(c)
            if (!ok)
                button.cards.applyMatrixGuideForCurrentAction()
            return ok
        })
    }
}
