import QtQuick
import Velmora

// A message of the item chat: the assistant in purple, the user in blue, bold runs in blue.
ChatMessageBubble {
    assistantColor: Theme.purple
    userColor: Theme.blue
    highlightColor: Theme.blue
    showsSender: true
}
