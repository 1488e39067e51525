pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// One of the twelve kinds: icon (or a spinner while its check runs), title and a status dot.
Item {
    id: root
    required property string title
    property string icon
    property bool isSelected: false
    property bool isScanning: false
    // The item of the kind as the view model publishes it, or undefined.
    property var check
    signal action()
    // The palette colour for a colour name of the view model ("green", "red", ...).
    function tint(name) {
        switch (name) {
        case "blue": return Theme.blue
        case "green": return Theme.green
        case "yellow": return Theme.yellow
        case "orange": return Theme.orange
        case "red": return Theme.red
        }
        return Theme.secondary
    }

    objectName: "protectionCategory_" + title
    implicitWidth: 80
    implicitHeight: 72

    readonly property string statusColorName: root.check ? root.check.statusColor : ""

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.withOpacity(Theme.red, root.isSelected ? 0.8 : 0.08)
    }
    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 6
        spacing: 5
        ProtectionSpinner {
            Layout.alignment: Qt.AlignHCenter
            visible: root.isScanning
            running: root.isScanning
            size: 16
            color: root.isSelected ? "white" : Theme.blue
        }
        SymbolIcon {
            objectName: "protectionCategoryIcon_" + root.title
            Layout.alignment: Qt.AlignHCenter
            visible: !root.isScanning
            symbol: root.icon
            size: 18
            color: root.isSelected ? "white"
                 : (!root.check || root.check.status === "scanning") ? Theme.red
                 : root.tint(root.statusColorName)
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            wrapMode: Text.WordWrap
            font.pixelSize: 9
            font.weight: root.isSelected ? Font.DemiBold : Font.Normal
            color: root.isSelected ? "white" : Theme.primary
        }
        Rectangle {
            objectName: "protectionCategoryDot_" + root.title
            Layout.alignment: Qt.AlignHCenter
            visible: !!root.check
            implicitWidth: 6
            implicitHeight: 6
            radius: 3
            color: root.check ? root.tint(root.statusColorName) : "transparent"
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.action()
    }
}
