import QtQuick
import QtQuick.Controls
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
            Item { Layout.fillWidth: true }
            // Takes the item off this and every later scan, then closes the chat.
            AbstractButton {
                objectName: "fileChatNeverCleanButton"
                visible: root.viewModel !== null && root.viewModel.selectedItemForChat.id !== undefined
                implicitWidth: neverCleanText.implicitWidth + 16
                implicitHeight: neverCleanText.implicitHeight + 8
                background: Rectangle { radius: 6; color: Theme.withOpacity(Theme.secondary, 0.15) }
                contentItem: Text {
                    id: neverCleanText
                    text: "Never clean this"
                    font.pixelSize: Theme.captionSize
                    color: Theme.primary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    root.viewModel.excludeItem(root.viewModel.selectedItemForChat.id)
                    root.close()
                }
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
