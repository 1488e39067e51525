pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// The findings of a metric under a header that collapses and expands them.
ColumnLayout {
    id: root
    objectName: "diagnosticsSection"
    property var diagnostics: []
    property string highestIcon: "info.circle.fill"
    property color highestColor: Theme.blue
    property bool isExpanded: true
    signal askAI(string prompt)

    // 1 expanded, 0 collapsed; only the toggle animates, new findings show at once.
    property real expansion: root.isExpanded ? 1 : 0
    Behavior on expansion { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    spacing: 8

    Item {
        objectName: "diagnosticsHeader"
        Layout.fillWidth: true
        implicitHeight: headerRow.implicitHeight + 6
        RowLayout {
            id: headerRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            SymbolIcon { symbol: root.highestIcon; size: Theme.captionSize; color: root.highestColor }
            Text {
                objectName: "diagnosticsHeaderText"
                text: "Diagnostics (" + root.diagnostics.length + " finding" + (root.diagnostics.length === 1 ? "" : "s") + ")"
                font.pointSize: Theme.captionSize
                font.weight: Font.DemiBold
                color: root.highestColor
            }
            Item { Layout.fillWidth: true }
            SymbolIcon {
                objectName: "diagnosticsChevron"
                symbol: root.isExpanded ? "chevron.up" : "chevron.down"
                size: Theme.caption2Size
                color: Theme.secondary
            }
        }
        ButtonArea {
            text: "Diagnostics (" + root.diagnostics.length + " finding" + (root.diagnostics.length === 1 ? "" : "s") + ")"
            checked: root.isExpanded
            Accessible.description: root.isExpanded ? "Expanded" : "Collapsed"
            onClicked: root.isExpanded = !root.isExpanded
        }
    }

    Item {
        objectName: "diagnosticsBody"
        Layout.fillWidth: true
        clip: true
        implicitHeight: findings.implicitHeight * root.expansion
        visible: root.expansion > 0

        ColumnLayout {
            id: findings
            width: parent.width
            spacing: 8
            Repeater {
                model: root.diagnostics
                DiagnosticFindingRow {
                    required property var modelData
                    Layout.fillWidth: true
                    finding: modelData
                    onAskAI: (prompt) => root.askAI(prompt)
                }
            }
        }
    }
}
