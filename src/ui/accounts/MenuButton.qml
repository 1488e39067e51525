import QtQuick
import QtQuick.Layouts
import Velmora

// One row of the account menu: symbol, 12 points of space, title, free space.
Item {
    id: root
    property string icon
    property string title
    property color color: "white"
    signal action()
    objectName: "menuButton_" + root.title.replace(/ /g, "")
    implicitHeight: 36
    Layout.fillWidth: true

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Theme.withOpacity("white", mouse.containsMouse ? 0.08 : 0)
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12
        SymbolIcon { symbol: root.icon; color: root.color; size: Theme.bodySize + 2 }
        Text { text: root.title; color: root.color; font.pixelSize: Theme.bodySize }
        Item { Layout.fillWidth: true }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.action()
    }
}
