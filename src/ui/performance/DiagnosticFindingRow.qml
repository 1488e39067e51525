import QtQuick
import QtQuick.Layouts
import Velmora

// One finding: severity icon and badge, title, detail, and "Ask AI" with its ready-made question.
Rectangle {
    id: root
    objectName: "findingRow"
    property diagnosticFinding finding
    Accessible.role: Accessible.ListItem
    Accessible.name: root.finding.title + ", " + root.finding.severity
    Accessible.description: root.finding.detail
    signal askAI(string prompt)

    readonly property color severityColor: Theme[root.finding.color]

    implicitHeight: content.implicitHeight + 20
    radius: 8
    color: Theme.withOpacity(root.severityColor, 0.05)
    border.width: 1
    border.color: Theme.withOpacity(root.severityColor, 0.25)

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 10
        spacing: 10

        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            symbol: root.finding.icon
            size: 14
            color: root.severityColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                spacing: 6
                Rectangle {
                    objectName: "severityBadge"
                    implicitWidth: badgeText.implicitWidth + 8
                    implicitHeight: badgeText.implicitHeight + 4
                    radius: 3
                    color: Theme.withOpacity(root.severityColor, 0.18)
                    Text {
                        id: badgeText
                        objectName: "severityBadgeText"
                        anchors.centerIn: parent
                        text: root.finding.severity.toUpperCase()
                        font.pointSize: Theme.pt(9)
                        font.bold: true
                        color: root.severityColor
                    }
                }
                Text {
                    objectName: "findingTitle"
                    text: root.finding.title
                    font.pointSize: Theme.captionSize
                    color: Theme.primary
                }
            }
            Text {
                objectName: "findingDetail"
                Layout.fillWidth: true
                text: root.finding.detail
                wrapMode: Text.WordWrap
                font.pointSize: Theme.caption2Size
                color: Theme.secondary
            }
        }
        Rectangle {
            objectName: "askAIButton"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: askRow.implicitWidth + 14
            implicitHeight: askRow.implicitHeight + 8
            radius: 6
            color: Theme.withOpacity(Theme.purple, 0.15)
            RowLayout {
                id: askRow
                anchors.centerIn: parent
                spacing: 4
                SymbolIcon { symbol: "sparkles"; size: Theme.caption2Size; color: Theme.purple }
                Text { text: "Ask AI"; font.pointSize: Theme.caption2Size; color: Theme.purple }
            }
            ButtonArea { text: "Ask AI"; focusRadius: 9; Accessible.description: root.finding.title; onClicked: root.askAI(root.finding.aiPrompt) }
        }
    }
}
