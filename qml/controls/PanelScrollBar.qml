import QtQuick
import QtQuick.Controls.Basic as Basic

// A slim bar beside a column (or under a row) that is larger than its panel, shown for as long as
// it is: the controls beyond the fold are known to be there.
Basic.ScrollBar {
    id: bar

    required property bool needed
    // The width a column leaves free for the bar.
    readonly property int gutter: 10

    policy: needed ? Basic.ScrollBar.AlwaysOn : Basic.ScrollBar.AlwaysOff
    implicitWidth: 6
    implicitHeight: 6
    padding: 0
    minimumSize: 0.1

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: bar.pressed ? "#6f93c4" : "#456387"
    }
    background: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: "#0f1d30"
    }
}
