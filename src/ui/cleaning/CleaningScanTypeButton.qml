pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// One scan type: its icon above its title in a 90 x 70 tile; blue when selected.
Item {
    id: root
    required property string title
    required property string icon
    property bool isSelected: false
    signal action()

    objectName: "scanTypeButton_" + title
    implicitWidth: 90
    implicitHeight: 70

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.isSelected ? Theme.blue : Theme.withOpacity(Theme.blue, 0.10)
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 8
        spacing: 6
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: root.icon
            size: 20
            color: root.isSelected ? "white" : Theme.blue
        }
        Text {
            width: parent.width
            text: root.title
            font.pixelSize: 10
            font.weight: root.isSelected ? Font.DemiBold : Font.Normal
            color: root.isSelected ? "white" : Theme.primary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.action()
    }
}
