import QtQuick
import QtQuick.Layouts
import Velmora

// Not "ComponentBehavior: Bound": its header and bubble components are instantiated by ChatSheet.
// The chat about one check result, over the Protection screen. It holds its own chat, set up for
// the view model's selected check when the sheet appears; without a selection the chat stays empty
// and ignores messages. Closing emits `dismissed`; the main view then clears the selection.
ChatSheet {
    id: root
    objectName: "protectionChatSheet"

    property QtObject viewModel
    readonly property ProtectionChatSession chat: ProtectionChatSession {}

    minimumWidth: 500
    minimumHeight: 400
    headerTint: Theme.withOpacity(Theme.purple, 0.1)
    messagesModel: chat.protectionMessages
    responding: chat.protectionIsResponding
    inputText: chat.protectionUserInput
    placeholder: "Ask about this security check..."
    sendColor: Theme.purple
    bubble: ProtectionChatBubble {}

    onInputEdited: text => root.chat.protectionUserInput = text
    onSendRequested: root.chat.sendMessage()
    onStopRequested: root.chat.stopResponding()
    onAboutToShow: root.chat.setUpChatForSelection(root.viewModel)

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
                color: Theme.primary
            }
        }
        RowLayout {
            visible: root.chat.hasCheck
            spacing: 6
            SymbolIcon {
                symbol: root.chat.checkIcon
                size: Theme.captionSize
                color: Theme.red
            }
            Text {
                objectName: "protectionChatCheckTitle"
                text: root.chat.checkTitle
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
            RowLayout {
                spacing: 3
                SymbolIcon {
                    symbol: root.chat.statusIcon
                    size: Theme.caption2Size
                    color: Theme[root.chat.statusColor] ?? Theme.blue
                }
                Text {
                    text: root.chat.statusLabel
                    font.pixelSize: Theme.caption2Size
                    font.weight: Font.Medium
                    color: Theme[root.chat.statusColor] ?? Theme.blue
                }
            }
        }
    }
}
