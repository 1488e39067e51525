pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// A measured metric: header with Discuss and Re-scan, the value with its status badge, the detail
// line, the detail pairs, the tip line and the diagnostics.
ColumnLayout {
    id: root
    objectName: "metricRow"
    Accessible.role: Accessible.Grouping
    Accessible.name: (root.metric.type || "") + ": " + (root.metric.currentValue || "") + " " + (root.metric.statusLabel || "")
    property var metric: ({})
    property bool isChatting: false
    property bool isScanning: false
    signal chatAction()
    signal rescanAction()
    signal diagnosticAskAIAction(string prompt)

    readonly property bool analyzing: root.metric.status === "analyzing"
    readonly property color statusColor: root.metric.statusColor ? Theme[root.metric.statusColor] : Theme.blue

    // Colour of a detail value by the mark it carries.
    function valueColor(value) {
        if (value.indexOf("⚠️") >= 0)
            return Theme.orange
        if (value.indexOf("✓") >= 0)
            return Theme.green
        if (value.indexOf("✗") >= 0)
            return Theme.red
        return Theme.primary
    }

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        SymbolIcon { symbol: root.metric.icon || ""; size: 24; color: Theme.blue }
        ColumnLayout {
            spacing: 1
            Text {
                objectName: "metricTitle"
                text: root.metric.type || ""
                font.pointSize: Theme.headlineSize
                font.weight: Font.DemiBold
                color: Theme.primary
            }
            Text {
                text: root.metric.subtitle || ""
                font.pointSize: Theme.captionSize
                color: Theme.secondary
            }
        }
        Item { Layout.fillWidth: true }
        Rectangle {
            objectName: "discussButton"
            implicitWidth: discussRow.implicitWidth + 16
            implicitHeight: discussRow.implicitHeight + 10
            radius: 6
            color: root.isChatting ? Theme.purple : Theme.withOpacity(Theme.purple, 0.1)
            RowLayout {
                id: discussRow
                anchors.centerIn: parent
                spacing: 4
                SymbolIcon {
                    symbol: "bubble.left.and.bubble.right.fill"
                    size: Theme.captionSize
                    color: root.isChatting ? "white" : Theme.purple
                }
                Text {
                    text: "Discuss"
                    font.pointSize: Theme.captionSize
                    color: root.isChatting ? "white" : Theme.purple
                }
            }
            ButtonArea { objectName: "discussButtonArea"; text: "Discuss"; focusRadius: 9; onClicked: root.chatAction() }
        }
        Rectangle {
            objectName: "rescanButton"
            implicitWidth: rescanRow.implicitWidth + 16
            implicitHeight: Math.max(rescanRow.implicitHeight + 10, 24)
            radius: 6
            color: Theme.withOpacity(Theme.orange, 0.1)
            RowLayout {
                id: rescanRow
                anchors.centerIn: parent
                spacing: 4
                SymbolIcon {
                    visible: !root.isScanning
                    symbol: "arrow.clockwise"
                    size: 10
                    color: Theme.orange
                }
                PerformanceSpinner {
                    visible: root.isScanning
                    running: root.isScanning
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                    tint: Theme.orange
                }
                Text {
                    objectName: "rescanLabel"
                    text: root.isScanning ? "Scanning..." : "Re-scan"
                    font.pointSize: Theme.captionSize
                    color: Theme.orange
                }
            }
            ButtonArea { text: root.isScanning ? "Scanning..." : "Re-scan"; focusRadius: 9; onClicked: root.rescanAction() }
        }
    }

    RowLayout {
        objectName: "valueLine"
        spacing: 8
        PerformanceSpinner {
            visible: root.analyzing
            running: root.analyzing
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            tint: Theme.secondary
        }
        Text {
            objectName: "analyzingText"
            visible: root.analyzing
            text: "Scanning..."
            font.pointSize: Theme.captionSize
            color: Theme.secondary
        }
        Text {
            objectName: "currentValueText"
            visible: !root.analyzing
            text: root.metric.currentValue || ""
            font.pointSize: Theme.title3Size
            font.weight: Font.DemiBold
            color: Theme.primary
        }
        RowLayout {
            objectName: "statusBadge"
            visible: !root.analyzing
            spacing: 3
            SymbolIcon { symbol: root.metric.statusIcon || ""; size: Theme.caption2Size; color: root.statusColor }
            Text {
                objectName: "statusBadgeText"
                text: root.metric.statusLabel || ""
                font.pointSize: Theme.caption2Size
                color: root.statusColor
            }
        }
    }

    Text {
        objectName: "detailsText"
        Layout.fillWidth: true
        visible: !root.analyzing && (root.metric.details || "") !== ""
        text: root.metric.details || ""
        wrapMode: Text.WordWrap
        font.pointSize: Theme.subheadlineSize
        color: Theme.secondary
    }

    ColumnLayout {
        objectName: "metricsSection"
        Layout.fillWidth: true
        visible: (root.metric.pairs || []).length > 0
        spacing: 4
        Text {
            text: "Metrics"
            font.pointSize: Theme.captionSize
            font.weight: Font.DemiBold
            color: Theme.primary
        }
        // A two-column table: what was measured, and its value next to it.
        GridLayout {
            objectName: "metricsTable"
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 16
            rowSpacing: 4
            Accessible.role: Accessible.Table
            Accessible.name: "Metrics"
            Text {
                text: "Measurement"
                font.pointSize: Theme.caption2Size
                font.weight: Font.DemiBold
                color: Theme.secondary
                Accessible.role: Accessible.ColumnHeader
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: "Value"
                font.pointSize: Theme.caption2Size
                font.weight: Font.DemiBold
                color: Theme.secondary
                Accessible.role: Accessible.ColumnHeader
                Accessible.name: text
            }
            Repeater {
                model: root.metric.pairs || []
                Text {
                    required property var modelData
                    required property int index
                    objectName: "pairKey_" + modelData.key
                    Layout.row: 1 + index
                    Layout.column: 0
                    Layout.alignment: Qt.AlignTop
                    text: modelData.key
                    font.pointSize: Theme.caption2Size
                    color: Theme.secondary
                    Accessible.role: Accessible.RowHeader
                    Accessible.name: text
                }
            }
            Repeater {
                model: root.metric.pairs || []
                Text {
                    required property var modelData
                    required property int index
                    objectName: "pairValue_" + modelData.key
                    Layout.row: 1 + index
                    Layout.column: 1
                    Layout.fillWidth: true
                    wrapMode: Text.WrapAnywhere
                    text: modelData.value
                    font.pointSize: Theme.caption2Size
                    font.weight: Font.Medium
                    color: root.valueColor(modelData.value)
                    Accessible.role: Accessible.Cell
                    Accessible.name: modelData.key + ": " + text
                }
            }
        }
    }

    Text {
        objectName: "tipLine"
        visible: root.metric.canOptimize === true
        text: root.metric.optimizeTip || ""
        font.pointSize: Theme.captionSize
        color: Theme.orange
    }

    DiagnosticsSectionView {
        Layout.fillWidth: true
        visible: (root.metric.diagnostics || []).length > 0
        diagnostics: root.metric.diagnostics || []
        highestIcon: root.metric.highestSeverityIcon || "info.circle.fill"
        highestColor: root.metric.highestSeverityColor ? Theme[root.metric.highestSeverityColor] : Theme.blue
        onAskAI: (prompt) => root.diagnosticAskAIAction(prompt)
    }
}
