pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// One chat message across the sheet's width: a "User" message at the trailing side, any other at
// the leading side behind a round "sparkles" avatar. The text is rendered from inline markdown
// with bold runs in `highlightColor`; the bubble is the sender's colour at 8 % opacity. A note
// (such as that the answer was cut short) sits in small type under the bubble.
Item {
    id: root
    required property string role
    required property string content
    required property string note
    property color assistantColor: Theme.purple
    property color userColor: Theme.blue
    property color highlightColor: Theme.primary
    // The sender line above the text ("Assistant" / "User" in bold), as the cleaning chats show it.
    property bool showsSender: false

    readonly property bool isUser: role === "User"
    readonly property color accent: isUser ? userColor : assistantColor

    objectName: "chatBubble"
    implicitHeight: row.implicitHeight
    width: ListView.view ? ListView.view.width : implicitWidth

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8
        layoutDirection: root.isUser ? Qt.RightToLeft : Qt.LeftToRight

        Rectangle {
            visible: !root.isUser
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            radius: 12
            color: Theme.withOpacity(root.accent, 0.1)
            SymbolIcon {
                anchors.centerIn: parent
                symbol: "sparkles"
                size: 12
                color: root.accent
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Rectangle {
                id: bubble
                objectName: "chatBubbleBody"
                readonly property real maxTextWidth: Math.max(80, root.width * 0.8 - 24)
                Layout.preferredWidth: Math.min(maxTextWidth, Math.max(sender.implicitWidth, body.implicitWidth) + 2) + 24
                Layout.preferredHeight: column.implicitHeight + 24
                radius: 12
                color: Theme.withOpacity(root.accent, 0.08)

                ColumnLayout {
                    id: column
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 4

                    Text {
                        id: sender
                        visible: root.showsSender
                        textFormat: Text.RichText
                        text: root.isUser ? "<b>User</b>" : "<b>Assistant</b>"
                        font.pointSize: Theme.caption2Size
                        color: Theme.secondary
                    }
                    Text {
                        id: body
                        objectName: "chatBubbleText"
                        Layout.fillWidth: true
                        Layout.maximumWidth: bubble.maxTextWidth
                        textFormat: Text.RichText
                        text: ChatText.richText(root.content, root.highlightColor)
                        wrapMode: Text.Wrap
                        font.pointSize: Theme.bodySize
                        color: Theme.primary
                        linkColor: root.highlightColor
                        onLinkActivated: link => {
                            if (link.startsWith("http://") || link.startsWith("https://"))
                                Qt.openUrlExternally(link)
                        }
                    }
                }
            }

            Text {
                objectName: "chatBubbleNote"
                visible: root.note.length > 0
                Layout.maximumWidth: bubble.maxTextWidth
                leftPadding: 4
                text: root.note
                wrapMode: Text.Wrap
                font.pointSize: Theme.captionSize
                font.italic: true
                color: Theme.secondary
            }
        }

        Item { Layout.fillWidth: true }
    }
}
