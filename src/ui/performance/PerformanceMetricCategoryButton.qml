import QtQuick
import QtQuick.Layouts
import Velmora

// One selectable metric kind: its icon and title, a spinner while it is measured, and a dot in
// its status colour once it is rated.
PlainRadioButton {
    id: root
    objectName: "categoryButton_" + root.title
    property string title
    property string symbol
    property bool isSelected: false
    property bool isScanning: false
    // The kind's metric from the view model; not valid before the kind's first measurement starts.
    property var metric: ({})

    readonly property bool rated: root.metric.valid === true && root.metric.status !== "analyzing"
    readonly property color statusColor: root.metric.statusColor ? Theme[root.metric.statusColor] : Theme.blue

    text: title
    checked: isSelected
    Accessible.description: root.isScanning ? "Measuring"
                          : root.rated ? (root.metric.statusLabel + (root.metric.currentValue ? ", " + root.metric.currentValue : ""))
                          : "Not measured yet"
    implicitHeight: 62
    implicitWidth: 112
    focusRadius: 11

    background: Rectangle {
        radius: 8
        color: root.isSelected ? Theme.blue : Theme.withOpacity(Theme.blue, root.hovered ? 0.18 : 0.1)
    }

    contentItem: Item {
        ColumnLayout {
            anchors.centerIn: parent
            width: parent.width - 8
            spacing: 4
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                symbol: root.symbol
                size: Theme.pt(18)
                color: root.isSelected ? "white" : root.statusColor
            }
            Text {
                objectName: "categoryTitle_" + root.title
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.title
                elide: Text.ElideRight
                font.pointSize: Theme.pt(9)
                font.weight: root.isSelected ? Font.DemiBold : Font.Normal
                color: root.isSelected ? "white" : Theme.primary
            }
        }
    }

    PerformanceSpinner {
        objectName: "categorySpinner_" + root.title
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 5
        width: 14
        height: 14
        tint: root.isSelected ? "white" : Theme.blue
        running: root.isScanning
        visible: root.isScanning
    }

    Rectangle {
        objectName: "categoryDot_" + root.title
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 6
        width: 6
        height: 6
        radius: 3
        visible: root.rated
        color: root.statusColor
    }
}
