import QtQuick
import QtQuick.Layouts
import Velmora

// One tab of the mode picker: icon and raw value in a 100 x 26 rounded label.
PlainTabButton {
    id: root
    required property string mode
    property bool isSelected: false

    implicitWidth: 100
    implicitHeight: 26
    objectName: "modePickerButton_" + mode
    text: mode
    checked: isSelected
    Accessible.description: "Show " + mode

    background: Rectangle {
        radius: 8
        color: !root.isSelected ? Theme.withOpacity(Theme.blue, root.hovered ? 0.18 : 0.10)
             : root.mode === "Performance" ? Theme.withOpacity(Theme.blue, 0.85)
             : Theme.blue
    }
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight
        RowLayout {
            anchors.centerIn: parent
            spacing: 4
            SymbolIcon {
                symbol: ModeTypes.icon(root.mode)
                size: Theme.subheadlineSize
                color: root.isSelected ? "white" : Theme.primary
            }
            Text {
                text: root.mode
                font.pointSize: Theme.subheadlineSize
                font.weight: root.isSelected ? Font.DemiBold : Font.Normal
                color: root.isSelected ? "white" : Theme.primary
            }
        }
    }
}
