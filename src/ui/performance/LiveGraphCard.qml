pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// One live graph with its title and latest value: the last five minutes, newest at the right,
// with a value axis in the graph's unit, time ticks, and a colour chip per series.
Rectangle {
    id: root
    property string title
    property string valueText
    property var values: []
    property var secondValues: []
    property real maxValue: 100
    property color lineColor: Theme.blue
    property color secondColor: Theme.orange
    // Names of the two series for their colour chips; none shown when empty.
    property string firstName: ""
    property string secondName: ""
    // "%" for a percentage axis, "B/s" for a rate (shown as B/s, KB/s, MB/s, GB/s).
    property string unit: "%"
    property int capacity: 300
    readonly property alias graph: graph

    function axisText(v) {
        if (root.unit !== "B/s")
            return Math.round(v) + " " + root.unit
        const units = ["B/s", "KB/s", "MB/s", "GB/s"]
        let i = 0
        while (v >= 1000 && i < units.length - 1) {
            v /= 1000
            ++i
        }
        return (v >= 10 || i === 0 ? Math.round(v) : v.toFixed(1)) + " " + units[i]
    }

    implicitHeight: 170
    radius: 10
    color: Theme.withOpacity(Theme.gray, 0.08)
    Accessible.role: Accessible.Chart
    Accessible.name: root.title + ", last 5 minutes"
    Accessible.description: root.valueText

    component Chip: Row {
        id: chip
        property color tint
        property string name
        spacing: 4
        Rectangle { width: 10; height: 10; radius: 2; color: chip.tint; anchors.verticalCenter: parent.verticalCenter }
        Text { text: chip.name; font.pointSize: Theme.caption2Size; color: Theme.secondary }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text { text: root.title; font.pointSize: Theme.captionSize; font.weight: Font.DemiBold; color: Theme.primary }
            Text { text: "last 5 minutes"; font.pointSize: Theme.caption2Size; color: Theme.secondary }
            Chip { objectName: "liveGraphChip_first"; visible: root.firstName !== ""; tint: root.lineColor; name: root.firstName }
            Chip { objectName: "liveGraphChip_second"; visible: root.secondName !== ""; tint: root.secondColor; name: root.secondName }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "liveGraphValue"
                text: root.valueText
                font.pointSize: Theme.captionSize
                font.weight: Font.DemiBold
                color: root.lineColor
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 6
            // The value axis: top, middle and zero.
            Item {
                id: axis
                Layout.fillHeight: true
                implicitWidth: Math.max(topLabel.implicitWidth, midLabel.implicitWidth, zeroLabel.implicitWidth)
                Text {
                    id: topLabel
                    objectName: "liveGraphAxisTop"
                    anchors.right: parent.right
                    y: 0
                    text: root.axisText(graph.scale)
                    font.pointSize: Theme.caption2Size
                    color: Theme.secondary
                }
                Text {
                    id: midLabel
                    anchors.right: parent.right
                    y: (parent.height - height) / 2
                    text: root.axisText(graph.scale / 2)
                    font.pointSize: Theme.caption2Size
                    color: Theme.secondary
                }
                Text {
                    id: zeroLabel
                    anchors.right: parent.right
                    y: parent.height - height
                    text: root.axisText(0)
                    font.pointSize: Theme.caption2Size
                    color: Theme.secondary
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
                // Guide lines at the axis labels.
                Repeater {
                    model: 3
                    Rectangle {
                        required property int index
                        width: graph.width
                        height: 1
                        y: index * (graph.height - 1) / 2
                        color: Theme.divider
                    }
                }
            }
        }
        // Time ticks under the graph, a minute apart.
        Item {
            Layout.fillWidth: true
            Layout.leftMargin: axis.implicitWidth + 6
            implicitHeight: tickMetrics.height
            TextMetrics { id: tickMetrics; text: "now"; font.pointSize: Theme.caption2Size }
            Repeater {
                model: ["−5 min", "−4 min", "−3 min", "−2 min", "−1 min", "now"]
                Text {
                    required property int index
                    required property string modelData
                    objectName: "liveGraphTick_" + index
                    x: Math.max(0, Math.min(parent.width - width, index * parent.width / 5 - width / 2))
                    text: modelData
                    font.pointSize: Theme.caption2Size
                    color: Theme.secondary
                }
            }
        }
    }
}
