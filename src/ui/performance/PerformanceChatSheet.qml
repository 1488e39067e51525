import QtQuick
import QtQuick.Layouts
import Velmora

// The chat about the view model's selectedMetricForChat. When it appears it starts the chat for
// that metric and, with a pending diagnostic question, sends it 0.4 s after the greeting; closing
// the sheet first drops the question. (Not "ComponentBehavior: Bound": its header and bubble
// components are instantiated by ChatSheet.)
ChatSheet {
    id: root
    objectName: "performanceChatSheet"

    property QtObject viewModel
    property var initialDiagnosticPrompt: null
    readonly property PerformanceChatSession chat: PerformanceChatSession {}

    headerTint: "transparent"
    messagesModel: chat.performanceMessages
    responding: chat.performanceIsResponding
    inputText: chat.performanceUserInput
    placeholder: "Ask about this performance metric..."
    sendColor: Theme.purple
    bubble: PerformanceChatBubble {}

    onInputEdited: text => root.chat.performanceUserInput = text
    onSendRequested: root.chat.sendMessage()
    onStopRequested: root.chat.stopResponding()
    onAboutToShow: root.chat.startChatForSelection(root.viewModel, root.initialDiagnosticPrompt ?? "")
    onClosed: root.chat.cancelPendingQuestion()

    headerContent: ColumnLayout {
        spacing: 6
        RowLayout {
            spacing: 8
            SymbolIcon {
                symbol: "bubble.left.and.bubble.right.fill"
                size: Theme.headlineSize
                color: Theme.purple
            }
            Text {
                text: "Discuss with A.I Assistant"
                font.pixelSize: Theme.headlineSize
                font.bold: true
                color: Theme.purple
            }
        }
        RowLayout {
            visible: root.chat.hasMetric
            spacing: 6
            SymbolIcon {
                symbol: root.chat.metricIcon
                size: Theme.captionSize
                color: Theme.orange
            }
            Text {
                objectName: "performanceChatMetricTitle"
                text: root.chat.metricTitle
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
            Text {
                text: "•"
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
            SymbolIcon {
                symbol: root.chat.statusIcon
                size: Theme.caption2Size
                color: Theme[root.chat.statusColor] ?? Theme.blue
            }
            Text {
                text: root.chat.statusLabel
                font.pixelSize: Theme.caption2Size
                color: Theme[root.chat.statusColor] ?? Theme.blue
            }
        }
    }
}
