pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The result of one check: header with its actions and status, details, the facts grid and the
// first ten findings.
Rectangle {
    id: root
    // The kind's protectionCheck record (itemId, title, status, statusLabel, statusIcon,
    // statusColor, details, additionalInfo), or undefined while the kind has none (hidden then).
    required property var item
    property string icon
    property string subtitle
    // The findings of the item's kind (ProtectionThreatListModel).
    property ProtectionThreatListModel threats
    property bool isChatting: false
    property bool isScanning: false
    // What goes on in the background after the check returned (how far it got); empty when nothing.
    property string backgroundText: ""
    signal chatAction()
    signal rescanAction()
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

    readonly property string statusKey: root.item?.status ?? ""
    readonly property bool scanning: root.statusKey === "scanning"
    readonly property color statusTint: root.tint(root.item?.statusColor ?? "")
    readonly property int threatCount: threats ? threats.totalCount : 0

    objectName: "protectionCheckRow"
    Accessible.role: Accessible.Grouping
    Accessible.name: (root.item?.title ?? "") + ": " + (root.item?.statusLabel ?? "")
    Accessible.description: (root.item?.details ?? "") + (root.backgroundText !== "" ? " " + root.backgroundText : "")
    Binding { target: root.threats; property: "displayLimit"; value: 10; when: root.threats !== null }
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Theme.withOpacity(Theme.gray, 0.05)
    border.width: root.statusKey === "medium" || root.statusKey === "high" ? 1 : 0
    border.color: root.statusKey === "high" ? Theme.withOpacity(Theme.red, 0.3)
                : root.statusKey === "medium" ? Theme.withOpacity(Theme.orange, 0.3) : "transparent"

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 8
                color: Theme.withOpacity(root.statusTint, 0.1)
                SymbolIcon {
                    objectName: "protectionRowIcon"
                    anchors.centerIn: parent
                    symbol: root.icon
                    size: 24
                    color: root.statusTint
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text { objectName: "protectionRowTitle"; text: root.item?.title ?? ""; color: Theme.primary; font.pointSize: Theme.headlineSize; font.weight: Font.DemiBold }
                Text { text: root.subtitle; color: Theme.secondary; font.pointSize: Theme.captionSize }
            }
            Button {
                id: rescan
                Accessible.name: rescan.text
                objectName: "protectionRescanButton"
                enabled: !root.isScanning
                flat: true
                text: root.isScanning ? "Scanning..." : "Re-scan"
                onClicked: root.rescanAction()
                Keys.onReturnPressed: root.rescanAction()
                Keys.onEnterPressed: root.rescanAction()
                background: Rectangle {
                    radius: 6; color: Theme.withOpacity(Theme.gray, rescan.hovered ? 0.2 : 0.1)
                    FocusRing { target: rescan }
                }
                contentItem: RowLayout {
                    spacing: 4
                    ProtectionSpinner { visible: root.isScanning; running: root.isScanning; size: Theme.captionSize; color: Theme.secondary }
                    SymbolIcon { visible: !root.isScanning; symbol: "arrow.clockwise"; size: Theme.captionSize; color: Theme.primary }
                    Text {
                        objectName: "protectionRescanLabel"
                        text: root.isScanning ? "Scanning..." : "Re-scan"
                        color: root.isScanning ? Theme.secondary : Theme.primary
                        font.pointSize: Theme.captionSize
                    }
                }
            }
            Button {
                id: discuss
                Accessible.name: discuss.text
                objectName: "protectionDiscussButton"
                flat: true
                text: "Discuss"
                onClicked: root.chatAction()
                Keys.onReturnPressed: root.chatAction()
                Keys.onEnterPressed: root.chatAction()
                background: Rectangle {
                    radius: 6; color: root.isChatting ? Theme.purple : Theme.withOpacity(Theme.purple, 0.1)
                    FocusRing { target: discuss }
                }
                contentItem: RowLayout {
                    spacing: 4
                    SymbolIcon { symbol: "bubble.left.and.bubble.right.fill"; size: Theme.captionSize; color: root.isChatting ? "white" : Theme.purple }
                    Text { text: "Discuss"; color: root.isChatting ? "white" : Theme.purple; font.pointSize: Theme.captionSize }
                }
            }
            Rectangle {
                objectName: "protectionStatusBadge"
                implicitWidth: badge.implicitWidth + 14
                implicitHeight: badge.implicitHeight + 8
                radius: 6
                color: Theme.withOpacity(root.statusTint, 0.15)
                RowLayout {
                    id: badge
                    anchors.centerIn: parent
                    spacing: 4
                    ProtectionSpinner { visible: root.scanning; running: root.scanning; size: Theme.captionSize; color: root.statusTint }
                    SymbolIcon { visible: !root.scanning; symbol: root.item?.statusIcon ?? ""; size: Theme.captionSize; color: root.statusTint }
                    Text {
                        objectName: "protectionStatusLabel"
                        text: root.item?.statusLabel ?? ""
                        color: root.statusTint
                        font.pointSize: Theme.captionSize
                        font.weight: Font.DemiBold
                    }
                }
            }
        }

        ProtectionSelectableText {
            objectName: "protectionDetails"
            Layout.fillWidth: true
            visible: (root.item?.details ?? "") !== "" && !root.scanning
            text: root.item?.details ?? ""
            color: Theme.secondary
            font.pointSize: Theme.subheadlineSize
        }

        RowLayout {
            objectName: "protectionBackgroundWork"
            Layout.fillWidth: true
            visible: root.backgroundText !== "" && !root.scanning
            spacing: 6
            ProtectionSpinner { size: Theme.captionSize; color: Theme.blue }
            ProtectionSelectableText {
                objectName: "protectionBackgroundWorkText"
                Layout.fillWidth: true
                text: root.backgroundText
                color: Theme.blue
                font.pointSize: Theme.captionSize
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: (root.item?.additionalInfo.length ?? 0) > 0
            spacing: 6
            Text { objectName: "protectionFactsHeading"; text: "Scan Results"; color: Theme.primary; font.pointSize: Theme.captionSize; font.weight: Font.DemiBold }
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 10
                rowSpacing: 8
                Repeater {
                    model: root.item?.additionalInfo ?? []
                    RowLayout {
                        id: fact
                        required property var modelData
                        readonly property string value: modelData.value
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 6
                        Text {
                            text: fact.modelData.key
                            textFormat: Text.PlainText
                            color: Theme.secondary
                            font.pointSize: Theme.caption2Size
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            objectName: "protectionFactValue_" + fact.modelData.key
                            Layout.maximumWidth: 260
                            text: fact.value
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.Wrap
                            font.pointSize: Theme.caption2Size
                            font.weight: Font.Medium
                            color: fact.value.indexOf("⚠️") >= 0 || fact.value.indexOf("DISABLED") >= 0 ? Theme.red
                                 : fact.value.indexOf("✓") >= 0 ? Theme.green : Theme.primary
                        }
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: root.threatCount > 0
            spacing: 10
            Text {
                objectName: "protectionThreatsHeading"
                text: "Threats / Warnings (" + root.threatCount + ")"
                color: Theme.red
                font.pointSize: Theme.captionSize
                font.weight: Font.DemiBold
            }
            Repeater {
                model: root.threats
                ProtectionThreatEntryRow { Layout.fillWidth: true }
            }
            Text {
                objectName: "protectionMoreThreats"
                visible: root.threatCount >= 11
                text: "+ " + (root.threatCount - 10) + " more threats — re-scan for full list"
                color: Theme.secondary
                font.pointSize: Theme.caption2Size
            }
        }
    }
}
