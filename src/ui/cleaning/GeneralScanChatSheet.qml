import QtQuick
import QtQuick.Layouts
import Velmora

// The chat about the whole result of the last scan: set up with the cleaning view model's scan
// type, items and total size as they are when the sheet appears. (Not "ComponentBehavior: Bound":
// its header and bubble components are instantiated by ChatSheet.)
ChatSheet {
    id: root
    objectName: "generalScanChatSheet"

    property QtObject viewModel
    readonly property GeneralScanChatViewModel chat: GeneralScanChatViewModel {}

    minimumWidth: 520
    minimumHeight: 440
    headerTint: Theme.withOpacity(Theme.indigo, 0.1)
    messagesModel: chat.messages
    responding: chat.isResponding
    inputText: chat.userInput
    placeholder: "Ask about the scan results..."
    sendColor: Theme.indigo
    bubble: GeneralChatBubble {}

    onInputEdited: text => root.chat.userInput = text
    onSendRequested: root.chat.sendMessage()
    onStopRequested: root.chat.stopResponding()
    onAboutToShow: root.chat.setUpChatForScanResult(root.viewModel)

    headerContent: ColumnLayout {
        spacing: 4
        RowLayout {
            spacing: 8
            SymbolIcon {
                symbol: "sparkles.rectangle.stack.fill"
                size: Theme.headlineSize
                color: Theme.indigo
            }
            Text {
                text: "Discuss Scan Results with A.I"
                font.pixelSize: Theme.headlineSize
                font.bold: true
                color: Theme.primary
            }
        }
        RowLayout {
            spacing: 6
            SymbolIcon {
                symbol: root.chat.scanIcon
                size: Theme.captionSize
                color: Theme.indigo
            }
            Text {
                objectName: "generalScanChatSummary"
                text: root.chat.scanTitle + " — " + root.chat.itemCount + " items · " + root.chat.totalSizeText
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
        }
    }
}
