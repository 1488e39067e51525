pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// One of the twelve kinds: icon (or a spinner while its check runs), title and a status dot.
PlainRadioButton {
    id: root
    required property string title
    property string symbol
    property bool isSelected: false
    property bool isScanning: false
    // The kind's protectionCheck record, or undefined while it has none.
    property var check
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
    text: title
    checked: isSelected
    Accessible.description: root.isScanning ? "Checking"
                          : root.check ? (root.check.statusLabel || root.check.status || "") : "Not checked yet"
    focusRadius: 13

    readonly property string statusColorName: root.check?.statusColor ?? ""

    background: Rectangle {
        radius: 10
        color: Theme.withOpacity(Theme.red, root.isSelected ? 0.8 : root.hovered ? 0.14 : 0.08)
    }
    contentItem: Item {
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
            symbol: root.symbol
            size: 18
            color: root.isSelected ? "white"
                 : (root.check?.status ?? "scanning") === "scanning" ? Theme.red
                 : root.tint(root.statusColorName)
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            wrapMode: Text.WordWrap
            font.pointSize: Theme.pt(9)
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
    }
}
