pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// A measured metric: header with Discuss and Re-scan, the value with its status badge, the detail
// line, the detail pairs, the tip line and the diagnostics.
ColumnLayout {
    id: root
    objectName: "metricRow"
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
                font.pixelSize: Theme.headlineSize
                font.weight: Font.DemiBold
                color: Theme.primary
            }
            Text {
                text: root.metric.subtitle || ""
                font.pixelSize: Theme.captionSize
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
                    font.pixelSize: Theme.captionSize
                    color: root.isChatting ? "white" : Theme.purple
                }
            }
            MouseArea { anchors.fill: parent; onClicked: root.chatAction() }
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
                    font.pixelSize: Theme.captionSize
                    color: Theme.orange
                }
            }
            MouseArea { anchors.fill: parent; onClicked: root.rescanAction() }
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
            font.pixelSize: Theme.captionSize
            color: Theme.secondary
        }
        Text {
            objectName: "currentValueText"
            visible: !root.analyzing
            text: root.metric.currentValue || ""
            font.pixelSize: Theme.title3Size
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
                font.pixelSize: Theme.caption2Size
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
        font.pixelSize: Theme.subheadlineSize
        color: Theme.secondary
    }

    ColumnLayout {
        objectName: "metricsSection"
        Layout.fillWidth: true
        visible: (root.metric.pairs || []).length > 0
        spacing: 4
        Text {
            text: "Metrics"
            font.pixelSize: Theme.captionSize
            font.weight: Font.DemiBold
            color: Theme.primary
        }
        Repeater {
            model: root.metric.pairs || []
            RowLayout {
                id: pairRow
                required property var modelData
                Layout.fillWidth: true
                spacing: 12
                Text {
                    objectName: "pairKey_" + pairRow.modelData.key
                    text: pairRow.modelData.key
                    font.pixelSize: Theme.caption2Size
                    color: Theme.secondary
                    Layout.alignment: Qt.AlignTop
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "pairValue_" + pairRow.modelData.key
                    Layout.maximumWidth: root.width * 0.7
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.WrapAnywhere
                    text: pairRow.modelData.value
                    font.pixelSize: Theme.caption2Size
                    font.weight: Font.Medium
                    color: root.valueColor(pairRow.modelData.value)
                }
            }
        }
    }

    Text {
        objectName: "tipLine"
        visible: root.metric.canOptimize === true
        text: root.metric.optimizeTip || ""
        font.pixelSize: Theme.captionSize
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
