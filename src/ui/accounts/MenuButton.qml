import QtQuick
import QtQuick.Layouts
import Velmora

// One row of the account menu: symbol, 12 points of space, title, free space.
PlainMenuItem {
    id: root
    property string symbol
    property string title
    property color tint: Theme.primary
    objectName: "menuButton_" + root.title.replace(/ /g, "")
    text: title
    implicitHeight: 36
    Layout.fillWidth: true
    focusRadius: 8

    background: Rectangle {
        radius: 6
        color: Theme.withOpacity(Theme.primary, root.down ? 0.14 : root.hovered ? 0.08 : 0)
    }
    contentItem: Item {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 12
            SymbolIcon { symbol: root.symbol; color: root.tint; size: Theme.bodySize + 2 }
            Text { text: root.title; color: root.tint; font.pointSize: Theme.bodySize }
            Item { Layout.fillWidth: true }
        }
    }
}
