import QtQuick
import Velmora

// A message of the protection chat: the assistant in purple behind its avatar, the user in blue.
ChatMessageBubble {
    assistantColor: Theme.purple
    userColor: Theme.blue
    highlightColor: Theme.purple
}
