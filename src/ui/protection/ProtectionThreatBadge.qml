pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// A coloured dot and "count label"; the text is grey while the count is zero.
RowLayout {
    id: root
    property int count: 0
    property string label
    property color color: Theme.green
    spacing: 4
    objectName: "protectionBadge_" + label

    Rectangle { implicitWidth: 8; implicitHeight: 8; radius: 4; color: root.color }
    Text {
        objectName: "protectionBadgeText_" + root.label
        text: root.count + " " + root.label
        font.pointSize: Theme.captionSize
        font.weight: Font.Medium
        color: root.count >= 1 ? root.color : Theme.secondary
    }
}
