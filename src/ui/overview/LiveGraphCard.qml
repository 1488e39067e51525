import QtQuick
import QtQuick.Layouts
import Velmora

// One live graph with its title and latest value: the last five minutes, newest at the right.
Rectangle {
    id: root
    property string title
    property string valueText
    property var values: []
    property var secondValues: []
    property real maxValue: 100
    property color lineColor: Theme.blue
    property color secondColor: Theme.orange
    property string legend: ""
    property int capacity: 300
    readonly property alias graph: graph

    implicitHeight: 150
    radius: 10
    color: Theme.withOpacity(Theme.gray, 0.08)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Text { text: root.title; font.pixelSize: Theme.captionSize; font.weight: Font.DemiBold; color: Theme.primary }
            Text { text: "last 5 minutes"; font.pixelSize: Theme.caption2Size; color: Theme.tertiary }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "liveGraphValue"
                text: root.valueText
                font.pixelSize: Theme.captionSize
                font.weight: Font.DemiBold
                color: root.lineColor
            }
        }
        LiveGraphItem {
            id: graph
            objectName: "liveGraph"
            Layout.fillWidth: true
            Layout.fillHeight: true
            values: root.values
            secondValues: root.secondValues
            maxValue: root.maxValue
            capacity: root.capacity
            color: root.lineColor
            secondColor: root.secondColor
        }
        Text {
            visible: root.legend !== ""
            text: root.legend
            font.pixelSize: Theme.caption2Size
            color: Theme.secondary
        }
    }
}
