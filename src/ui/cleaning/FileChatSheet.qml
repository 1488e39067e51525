import QtQuick
import QtQuick.Layouts
import Velmora

// The chat about one cleanable item. It holds its own chat view model, set up for the cleaning
// view model's selectedItemForChat when the sheet appears. (Not "ComponentBehavior: Bound": its
// header and bubble components are instantiated by ChatSheet.)
ChatSheet {
    id: root
    objectName: "fileChatSheet"

    property QtObject viewModel
    readonly property FileChatViewModel chat: FileChatViewModel {}

    minimumWidth: 500
    minimumHeight: 400
    headerTint: Theme.withOpacity(Theme.purple, 0.1)
    messagesModel: chat.messages
    responding: chat.isResponding
    inputText: chat.userInput
    placeholder: "Ask about this file..."
    sendColor: Theme.purple
    bubble: ChatBubble {}

    onInputEdited: text => root.chat.userInput = text
    onSendRequested: root.chat.sendMessage()
    onStopRequested: root.chat.stopResponding()
    onAboutToShow: root.chat.setUpChatForSelection(root.viewModel)

    headerContent: ColumnLayout {
        spacing: 4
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
        Text {
            objectName: "fileChatItemName"
            visible: root.chat.itemName.length > 0
            Layout.fillWidth: true
            text: root.chat.itemName
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font.pixelSize: Theme.captionSize
            color: Theme.secondary
        }
    }
}
