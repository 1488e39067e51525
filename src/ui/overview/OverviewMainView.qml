pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The Overview mode: one button that runs the three modes' work at once, their progress side by
// side, and one ranked list of what they found. Each row jumps to its place in its mode or opens
// that mode's chat about it.
Item {
    id: root
    objectName: "overviewMainView"
    required property OverviewViewModel viewModel
    // A row asked to be shown in its mode: the mode, the target row, its kind (a check's or metric's
    // type; -1 for a category), whether to open the chat, and the question to send (empty for
    // "Discuss").
    signal showRequested(string mode, string target, int kind, bool chat, string prompt)

    readonly property bool isChecking: viewModel.isChecking
    readonly property var findings: viewModel.findings

    function levelColor(level) {
        return level === "High" ? Theme.red : level === "Medium" ? Theme.orange : Theme.blue
    }

    // One part's progress: the mode, a bar and a line of text.
    component PartProgress: ColumnLayout {
        id: part
        property string mode
        property real progress: 0
        property string text
        Layout.fillWidth: true
        spacing: 6
        RowLayout {
            spacing: 6
            SymbolIcon { symbol: ModeTypes.icon(part.mode); size: 12; color: Theme.blue }
            Text { text: part.mode; font.pointSize: Theme.captionSize; font.weight: Font.DemiBold; color: Theme.primary }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 6
            radius: 3
            color: Theme.withOpacity(Theme.blue, 0.2)
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, part.progress))
                height: parent.height
                radius: 3
                color: Theme.blue
                Behavior on width { NumberAnimation { duration: 200 } }
            }
        }
        Text {
            objectName: "partProgressText_" + part.mode
            text: part.text
            font.pointSize: Theme.captionSize
            color: Theme.secondary
        }
    }

    // A small rounded text button.
    component RowButton: PlainButton {
        id: rowButton
        property color tint: Theme.blue
        property string symbol
        implicitWidth: implicitContentWidth + 16
        implicitHeight: implicitContentHeight + 8
        background: Rectangle { radius: 6; color: Theme.withOpacity(rowButton.tint, rowButton.down ? 0.25 : 0.12) }
        contentItem: Item {
            implicitWidth: children[0].implicitWidth
            implicitHeight: children[0].implicitHeight
            Row {
                anchors.centerIn: parent
                spacing: 4
                SymbolIcon {
                    visible: rowButton.symbol !== ""
                    symbol: rowButton.symbol
                    size: Theme.captionSize
                    color: rowButton.tint
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: rowButton.text
                    font.pointSize: Theme.captionSize
                    color: rowButton.tint
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 16
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: "Care Overview"
                    font.pointSize: Theme.captionSize
                    color: Theme.secondary
                }
                Text {
                    objectName: "overviewHeadline"
                    Layout.fillWidth: true
                    text: root.viewModel.hasResults ? root.viewModel.headline
                          : "Check the whole machine at once: cleaning, performance and protection"
                    font.pointSize: Theme.title2Size
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    // Green only once everything has run and nothing needs attention.
                    color: !root.viewModel.hasResults ? Theme.primary
                           : root.viewModel.attentionCount > 0 ? Theme.orange
                           : root.viewModel.isComplete ? Theme.green : Theme.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            PlainButton {
                id: checkButton
                objectName: "checkEverythingButton"
                text: root.isChecking ? "Checking..." : "Check Everything"
                Accessible.description: "Run a Quick Clean scan, measure all metrics and run all security checks"
                enabled: root.viewModel.canCheck
                opacity: enabled ? 1.0 : 0.5
                implicitWidth: implicitContentWidth + 32
                implicitHeight: 34
                background: Rectangle { radius: 8; color: checkButton.down ? Qt.darker(Theme.blue, 1.2) : Theme.blue }
                contentItem: Item {
                    implicitWidth: children[0].implicitWidth
                    implicitHeight: children[0].implicitHeight
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolIcon {
                            symbol: root.isChecking ? "arrow.trianglehead.2.clockwise.rotate.90" : "checkmark.shield.fill"
                            color: "white"
                            anchors.verticalCenter: parent.verticalCenter
                            RotationAnimator on rotation {
                                running: root.isChecking
                                from: 0
                                to: 360
                                duration: 1000
                                loops: Animation.Infinite
                            }
                        }
                        Text {
                            text: checkButton.text
                            font.pointSize: Theme.bodySize
                            font.weight: Font.DemiBold
                            color: "white"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                onClicked: root.viewModel.checkEverything()
            }
        }

        RowLayout {
            objectName: "overviewProgress"
            visible: root.isChecking || root.viewModel.hasResults
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            spacing: 24
            PartProgress {
                mode: "Cleaning"
                progress: root.viewModel.cleaningProgress
                text: root.viewModel.cleaningProgressText
            }
            PartProgress {
                mode: "Performance"
                progress: root.viewModel.metricsMeasured / root.viewModel.metricsTotal
                text: root.viewModel.metricsMeasured + "/" + root.viewModel.metricsTotal + " metrics measured"
            }
            PartProgress {
                mode: "Protection"
                progress: root.viewModel.checksDone / root.viewModel.checksTotal
                text: root.viewModel.checksDone + "/" + root.viewModel.checksTotal + " checks done"
            }
        }
        Divider {}

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: findingList
                objectName: "overviewFindingList"
                anchors.fill: parent
                anchors.margins: 12
                visible: root.findings.length > 0
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                model: root.findings
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "overviewRow_" + index
                    width: ListView.view.width
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.title + ", " + modelData.level
                    Accessible.description: modelData.reason
                    implicitHeight: rowLayout.implicitHeight + 20
                    radius: 10
                    color: Theme.withOpacity(root.levelColor(modelData.level), 0.06)
                    border.width: 1
                    border.color: Theme.withOpacity(root.levelColor(modelData.level), modelData.needsAttention ? 0.35 : 0.12)

                    RowLayout {
                        id: rowLayout
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 12
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 32
                            implicitHeight: 32
                            radius: 8
                            color: Theme.withOpacity(root.levelColor(row.modelData.level), 0.15)
                            SymbolIcon {
                                anchors.centerIn: parent
                                symbol: row.modelData.icon
                                size: 15
                                color: root.levelColor(row.modelData.level)
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            RowLayout {
                                spacing: 8
                                Text {
                                    objectName: "overviewRowTitle"
                                    text: row.modelData.title
                                    font.pointSize: Theme.headlineSize
                                    font.weight: Font.DemiBold
                                    color: Theme.primary
                                    elide: Text.ElideRight
                                    Layout.maximumWidth: rowLayout.width - 340
                                }
                                Rectangle {
                                    implicitWidth: levelText.implicitWidth + 8
                                    implicitHeight: levelText.implicitHeight + 4
                                    radius: 3
                                    color: Theme.withOpacity(root.levelColor(row.modelData.level), 0.15)
                                    Text {
                                        id: levelText
                                        anchors.centerIn: parent
                                        text: row.modelData.level.toUpperCase()
                                        font.pointSize: Theme.pt(9)
                                        font.bold: true
                                        color: root.levelColor(row.modelData.level)
                                    }
                                }
                            }
                            Text {
                                objectName: "overviewRowReason"
                                Layout.fillWidth: true
                                text: row.modelData.reason
                                font.pointSize: Theme.captionSize
                                color: Theme.secondary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Repeater {
                                model: row.modelData.details
                                Text {
                                    required property string modelData
                                    Layout.fillWidth: true
                                    text: "• " + modelData
                                    font.pointSize: Theme.caption2Size
                                    color: Theme.tertiary
                                    elide: Text.ElideRight
                                }
                            }
                        }
                        RowButton {
                            objectName: "overviewShowButton"
                            Layout.alignment: Qt.AlignTop
                            text: "Show in " + row.modelData.mode
                            symbol: "arrow.up.circle.fill"
                            tint: Theme.blue
                            onClicked: root.showRequested(row.modelData.mode, row.modelData.target, row.modelData.kind, false, "")
                        }
                        RowButton {
                            objectName: "overviewChatButton"
                            Layout.alignment: Qt.AlignTop
                            text: row.modelData.chatLabel
                            symbol: "bubble.left.and.bubble.right.fill"
                            tint: Theme.purple
                            onClicked: root.showRequested(row.modelData.mode, row.modelData.target, row.modelData.kind, true, row.modelData.chatPrompt)
                        }
                    }
                }
            }

            Column {
                objectName: "overviewEmptyState"
                anchors.centerIn: parent
                width: parent.width - 64
                visible: root.findings.length === 0
                spacing: 14
                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    symbol: root.viewModel.isComplete && !root.isChecking ? "checkmark.seal.fill" : "house"
                    size: Theme.pt(48)
                    color: root.viewModel.isComplete && !root.isChecking ? Theme.green : Theme.secondary
                }
                Text {
                    objectName: "overviewEmptyText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: root.isChecking ? "Checking everything..."
                          : root.viewModel.isComplete ? "Nothing needs attention."
                          : root.viewModel.hasResults ? "Nothing found so far, but not everything has been checked yet: "
                                                        + root.viewModel.metricsMeasured + "/" + root.viewModel.metricsTotal + " metrics measured, "
                                                        + root.viewModel.checksDone + "/" + root.viewModel.checksTotal + " checks done. "
                                                        + "Click 'Check Everything' to check the rest."
                          : "Click 'Check Everything' to run a Quick Clean scan, measure all fourteen metrics and run all twelve security checks at once."
                    font.pointSize: Theme.bodySize
                    color: Theme.secondary
                }
            }
        }
    }
}
