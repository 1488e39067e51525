pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// One scan type: its icon above its title in a 90 x 70 tile; blue when selected.
PlainRadioButton {
    id: root
    required property string title
    required property string symbol
    property bool isSelected: false

    objectName: "scanTypeButton_" + title
    implicitWidth: 90
    implicitHeight: 70
    text: title
    checked: isSelected
    Accessible.description: "Scan type"
    focusRadius: 13

    background: Rectangle {
        radius: 10
        color: root.isSelected ? Theme.blue : Theme.withOpacity(Theme.blue, root.hovered ? 0.18 : 0.10)
    }
    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width - 8
            spacing: 6
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                symbol: root.symbol
                size: Theme.pt(20)
                color: root.isSelected ? "white" : Theme.blue
            }
            Text {
                width: parent.width
                text: root.title
                font.pointSize: Theme.captionSize
                font.weight: root.isSelected ? Font.DemiBold : Font.Normal
                color: root.isSelected ? "white" : Theme.primary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
    }
}
