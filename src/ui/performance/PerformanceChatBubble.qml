import QtQuick
import Velmora

// A message of the performance chat: the user's on the right in blue, the assistant's on the left
// behind its avatar, tinted purple.
ChatMessageBubble {
    assistantColor: Theme.purple
    userColor: Theme.blue
    highlightColor: Theme.purple
}
