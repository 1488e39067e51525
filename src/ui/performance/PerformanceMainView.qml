pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The Performance mode: the summary, one button per metric kind, and the selected kind's detail
// (its measured metric, or an invitation to scan it).
Item {
    id: root
    objectName: "performanceMainView"
    required property PerformanceViewModel viewModel
    // The kinds as the view model lists them: {type, title, icon}.
    readonly property var kinds: root.viewModel.allTypes
    // A PerformanceTypes.PerformanceType value; the first kind ("CPU Usage") at first.
    property int selectedType: kinds[0].type
    readonly property string selectedTitle: root.titleOf(selectedType)
    property bool showPerformanceChatSheet: false
    // The diagnostic question to send when the chat opens; null for none.
    property var pendingDiagnosticPrompt: null

    // The view model's metric of the selected kind; not valid while that kind has none. Metrics
    // are held in var properties: they compare equal by kind, so a property of their own type
    // would keep the old reading when a new one of the same kind arrives.
    readonly property var selectedMetric: root.viewModel.selectedMetric
    Binding { target: root.viewModel; property: "selectedType"; value: root.selectedType }
    readonly property bool selectedHasMetric: root.selectedMetric.valid
    readonly property int excellentCount: root.viewModel.excellentCount
    readonly property int totalCount: root.viewModel.metricCount > 0 ? root.viewModel.metricCount : 14
    readonly property string scanningType: root.viewModel.currentlyScanningType

    // Live graphs: sampled once a second while this view is on screen, never while it is hidden.
    readonly property LiveSampler sampler: root.viewModel.liveSampler
    readonly property bool samplingWanted: root.visible && root.Window.window !== null
                                           && root.Window.visibility !== Window.Minimized && root.Window.visibility !== Window.Hidden
    onSamplingWantedChanged: if (root.sampler) root.sampler.active = root.samplingWanted
    onSamplerChanged: if (root.sampler) root.sampler.active = root.samplingWanted
    Component.onDestruction: if (root.sampler) root.sampler.active = false
    readonly property var graphKinds: ["CPU Usage", "Memory Usage", "Network"]

    function titleOf(type: int): string {
        const kind = root.kinds.find(k => k.type === type)
        return kind ? kind.title : ""
    }

    // Read once per change, not once per kind's button.
    readonly property var metrics: root.viewModel.metricsByType
    function metricOf(type) {
        return root.metrics[type]
    }

    // Every kind at once; kinds already being measured are left to finish.
    function measureAll() {
        for (const kind of root.kinds) {
            if (root.scanningType !== kind.title)
                root.viewModel.analyzeMetric(kind.type)
        }
    }
    // The first time the mode opens nothing has been measured: measure everything rather than
    // showing fourteen empty tiles.
    Component.onCompleted: if (root.viewModel.metricCount === 0) root.measureAll()

    // The summary takes the colour of the worst status measured so far.
    readonly property color summaryColor: {
        const rank = ["green", "blue", "yellow", "orange", "red"]
        let worst = -1
        for (const kind of root.kinds) {
            const metric = root.metricOf(kind.type)
            if (!metric.valid || metric.status === "analyzing")
                continue
            worst = Math.max(worst, rank.indexOf(metric.statusColor))
        }
        return worst < 0 ? Theme.secondary : (Theme[rank[worst]] ?? Theme.primary)
    }

    function selectType(type: int) {
        root.selectedType = type
        if (!root.metricOf(type).valid)
            root.viewModel.analyzeMetric(type)
    }


    // Opens the chat about the selected metric: a new sheet with its own chat, gone when it closes.
    function openChatSheet() {
        root.showPerformanceChatSheet = true
        const sheet = chatSheet.createObject(root) as Popup
        sheet.open()
    }

    function discuss() {
        root.pendingDiagnosticPrompt = null
        root.viewModel.setSelectedMetricForChat(root.selectedType)
        root.openChatSheet()
    }

    function askAI(prompt) {
        root.pendingDiagnosticPrompt = prompt
        root.viewModel.setSelectedMetricForChat(root.selectedType)
        root.openChatSheet()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        RowLayout {
        Layout.fillWidth: true
        ColumnLayout {
            spacing: 2
            Text {
                objectName: "performanceSummaryTitle"
                text: "System Performance"
                font.pointSize: Theme.captionSize
                color: Theme.secondary
            }
            Text {
                objectName: "performanceExcellentSummary"
                text: root.excellentCount + "/" + root.totalCount + " Excellent"
                font.pointSize: Theme.title2Size
                font.weight: Font.DemiBold
                color: root.summaryColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Item { Layout.fillWidth: true }
        PlainButton {
            id: measureAllButton
            objectName: "measureAllButton"
            text: "Measure all"
            Accessible.description: "Measure all fourteen kinds again"
            implicitWidth: implicitContentWidth + 24
            implicitHeight: implicitContentHeight + 14
            onClicked: root.measureAll()
            background: Rectangle {
                radius: 8
                color: measureAllButton.down ? Qt.darker(Theme.blue, 1.2) : Theme.blue
            }
            contentItem: Item {
                implicitWidth: children[0].implicitWidth
                implicitHeight: children[0].implicitHeight
                RowLayout {
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolIcon { symbol: "arrow.clockwise"; size: Theme.bodySize; color: "white" }
                    Text { text: measureAllButton.text; font.pointSize: Theme.bodySize; font.weight: Font.DemiBold; color: "white" }
                }
            }
        }
        }

        GridLayout {
            objectName: "performanceCategoryGrid"
            Layout.fillWidth: true
            columns: 7
            rowSpacing: 8
            columnSpacing: 8
            Repeater {
                model: root.kinds
                PerformanceMetricCategoryButton {
                    required property var modelData
                    Layout.fillWidth: true
                    title: modelData.title
                    symbol: modelData.icon
                    isSelected: root.selectedType === modelData.type
                    isScanning: root.scanningType === modelData.title
                    metric: root.metricOf(modelData.type)
                    onClicked: root.selectType(modelData.type)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.divider
        }

        LiveGraphCard {
            objectName: "performanceLiveGraph"
            Layout.fillWidth: true
            Layout.preferredHeight: 170
            visible: root.sampler !== null && root.graphKinds.indexOf(root.selectedTitle) >= 0
            capacity: root.sampler ? root.sampler.capacity : 300
            title: root.selectedTitle === "Network" ? "Network Throughput" : root.selectedTitle
            lineColor: root.selectedTitle === "Memory Usage" ? Theme.purple : root.selectedTitle === "Network" ? Theme.green : Theme.blue
            secondColor: Theme.orange
            maxValue: root.selectedTitle === "Network" ? 0 : 100
            values: !root.sampler ? [] : root.selectedTitle === "Memory Usage" ? root.sampler.memorySeries
                    : root.selectedTitle === "Network" ? root.sampler.receivedSeries : root.sampler.cpuSeries
            secondValues: root.sampler && root.selectedTitle === "Network" ? root.sampler.sentSeries : []
            valueText: !root.sampler ? "" : root.selectedTitle === "Memory Usage" ? root.sampler.memoryText
                       : root.selectedTitle === "Network" ? root.sampler.networkText : root.sampler.cpuText
            unit: root.selectedTitle === "Network" ? "B/s" : "%"
            firstName: root.selectedTitle === "Network" ? "received" : ""
            secondName: root.selectedTitle === "Network" ? "sent" : ""
        }

        ScrollView {
            id: detailScroll
            objectName: "performanceDetailScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            // Both states stay built and only one is shown (a Loader cannot create bound components on Qt 6.4).
            Item {
                width: detailScroll.availableWidth
                implicitHeight: root.selectedHasMetric ? metricRowView.implicitHeight : emptyStateView.implicitHeight

        ColumnLayout {
            id: emptyStateView
            objectName: "performanceEmptyState"
            width: parent.width
            visible: !root.selectedHasMetric
            spacing: 10
            readonly property var info: root.viewModel.typeInfo(root.selectedType)
            Item { implicitHeight: 12 }
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                symbol: parent.info.icon || ""
                size: 48
                color: Theme.withOpacity(Theme.blue, 0.4)
            }
            Text {
                objectName: "emptyStateTitle"
                Layout.alignment: Qt.AlignHCenter
                text: root.selectedTitle
                font.pointSize: Theme.title2Size
                font.weight: Font.DemiBold
                color: Theme.primary
            }
            Text {
                objectName: "emptyStateSubtitle"
                Layout.alignment: Qt.AlignHCenter
                text: parent.info.subtitle || ""
                font.pointSize: Theme.subheadlineSize
                color: Theme.secondary
            }
            PerformanceMetricInfoPanel {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(560, root.width - 40)
                measuring: parent.info.measuring || ""
                impact: parent.info.impact || ""
            }
            Rectangle {
                objectName: "scanButton"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: scanLabel.implicitWidth + 40
                implicitHeight: scanLabel.implicitHeight + 20
                radius: 8
                color: scanArea.pressed ? Qt.darker(Theme.blue, 1.2) : Theme.blue
                RowLayout {
                    id: scanLabel
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolIcon { symbol: "play.fill"; size: Theme.bodySize; color: "white" }
                    Text {
                        objectName: "scanButtonText"
                        text: "Scan " + root.selectedTitle
                        font.pointSize: Theme.bodySize
                        color: "white"
                    }
                }
                ButtonArea {
                    id: scanArea
                    text: "Scan " + root.selectedTitle
                    focusRadius: 11
                    onClicked: root.viewModel.analyzeMetric(root.selectedType)
                }
            }
        }

        PerformanceMetricRow {
            id: metricRowView
            width: parent.width
            visible: root.selectedHasMetric
            metric: root.selectedMetric
            readonly property var chatMetric: root.viewModel.selectedMetricForChat
            isChatting: chatMetric.valid && chatMetric.metricId === root.selectedMetric.metricId
            isScanning: root.scanningType === root.selectedTitle
            onChatAction: root.discuss()
            onRescanAction: root.viewModel.analyzeMetric(root.selectedType)
            onDiagnosticAskAIAction: (prompt) => root.askAI(prompt)
        }
            }
        }
    }

    Component {
        id: chatSheet
        ChatSheet {
            id: sheet
            objectName: "performanceChatSheet"
            chat: PerformanceChatSession { id: performanceChat }
            headerTint: "transparent"
            titleColor: Theme.purple
            subjectIconColor: Theme.orange
            placeholder: "Ask about this performance metric..."
            // With a pending diagnostic question, it is sent 0.4 s after the greeting; closing the
            // sheet first drops it.
            onAboutToShow: {
                const metric = root.viewModel.selectedMetricForChat
                if (!metric.valid)
                    return
                performanceChat.startChat(metric)
                if (root.pendingDiagnosticPrompt)
                    performanceChat.sendQuestionAfterGreeting(root.pendingDiagnosticPrompt)
            }
            onClosed: performanceChat.cancelPendingQuestion()
            onDismissed: {
                root.showPerformanceChatSheet = false
                root.pendingDiagnosticPrompt = null
                root.viewModel.clearSelectedMetricForChat()
                sheet.destroy()
            }
        }
    }
}
