pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// One category card: icon, name and the size of that category's items.
Rectangle {
    id: root
    required property string category
    required property double size

    objectName: "categoryView_" + category
    implicitWidth: 90
    implicitHeight: 80
    radius: 10
    color: Theme.withOpacity(Theme.blue, 0.10)

    Column {
        anchors.centerIn: parent
        spacing: 8
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: CleaningTypes.categoryIcon(root.category)
            size: 24
            color: Theme.blue
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.category
            font.pointSize: Theme.captionSize
            color: Theme.secondary
        }
        Text {
            objectName: "categorySizeText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: CleaningTypes.formatFileSize(root.size)
            font.pointSize: Theme.caption2Size
            color: Theme.secondary
        }
    }
}
