import QtQuick
import QtQuick.Layouts
import Velmora

// One button of the mode picker: icon and raw value in a 100 x 26 rounded label.
Item {
    id: root
    required property string mode
    property bool isSelected: false
    signal action()

    implicitWidth: 100
    implicitHeight: 26
    objectName: "modePickerButton_" + mode

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: !root.isSelected ? Theme.withOpacity(Theme.blue, 0.10)
             : root.mode === "Performance" ? Theme.withOpacity(Theme.blue, 0.85)
             : Theme.blue
    }
    RowLayout {
        anchors.centerIn: parent
        spacing: 4
        SymbolIcon {
            symbol: ModeTypes.icon(root.mode)
            size: 11
            color: root.isSelected ? "white" : Theme.primary
        }
        Text {
            text: root.mode
            font.pixelSize: 11
            font.weight: root.isSelected ? Font.DemiBold : Font.Normal
            color: root.isSelected ? "white" : Theme.primary
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.action()
    }
}
