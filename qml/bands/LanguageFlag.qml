import QtQuick

// A language's flag from plain rectangles: "es" Argentina, "en" the United States.
Item {
    id: flag

    property string code: "es"

    clip: true

    Column {
        visible: flag.code === "es"
        anchors.fill: parent
        Repeater {
            model: ["#75AADB", "#ffffff", "#75AADB"]
            Rectangle { required property string modelData; width: flag.width; height: flag.height / 3; color: modelData }
        }
    }

    Item {
        visible: flag.code === "en"
        anchors.fill: parent
        Column {
            anchors.fill: parent
            Repeater {
                model: 7
                Rectangle { required property int index; width: flag.width; height: flag.height / 7; color: index % 2 === 0 ? "#B22234" : "#ffffff" }
            }
        }
        Rectangle {
            width: flag.width * 0.42
            height: flag.height * 0.57
            color: "#3C3B6E"
            Column {
                anchors.centerIn: parent
                spacing: 1
                Repeater {
                    model: 2
                    Row {
                        spacing: 1
                        Repeater {
                            model: 3
                            Rectangle { width: 2.5; height: 2.5; radius: 1.25; color: "#ffffff" }
                        }
                    }
                }
            }
        }
    }
}
