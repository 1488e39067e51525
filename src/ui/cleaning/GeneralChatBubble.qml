import QtQuick
import Velmora

// A message of the scan-result chat: indigo for both sides and for bold runs.
ChatMessageBubble {
    assistantColor: Theme.indigo
    userColor: Theme.indigo
    highlightColor: Theme.indigo
    showsSender: true
}
