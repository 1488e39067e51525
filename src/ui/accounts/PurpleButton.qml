import QtQuick
import Velmora

// A purple button with a white semibold caption. Never disabled.
Rectangle {
    id: root
    property string text
    property real fillOpacity: 0.7
    signal clicked()
    implicitWidth: 270
    implicitHeight: 50
    radius: 10
    color: Theme.withOpacity(Theme.purple, root.fillOpacity)

    Text {
        anchors.centerIn: parent
        text: root.text
        color: "white"
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
