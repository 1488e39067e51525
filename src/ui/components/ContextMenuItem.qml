import QtQuick
import QtQuick.Controls
import Velmora

// An entry of ContextMenu: highlighted in the accent colour under the pointer or the keyboard.
MenuItem {
    id: menuItem
    implicitWidth: 200
    implicitHeight: 30
    contentItem: Text {
        leftPadding: 10
        text: menuItem.text
        font.pointSize: Theme.bodySize
        color: menuItem.highlighted ? "white" : Theme.primary
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 4
        color: menuItem.highlighted ? Theme.blue : "transparent"
    }
}
