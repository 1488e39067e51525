pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The sheet of every chat: a tinted header with the chat's title, the subject under discussion
// (its icon, title and, where it has one, its status) and a close button; the conversation
// scrolled to its newest message (also while an answer grows); "A.I Assistant is thinking..." with
// a "Stop" button while an answer is awaited; and the input row. The send button is disabled while
// the input is empty or an answer is pending; pressing return sends in every state. Closing emits
// `dismissed` once. The sheet holds the chat it is given; whoever opens it sets the chat up for its
// subject when the sheet is about to show. On opening it looks for the model server; while none is
// ready, a setup card stands in for the conversation. "Settings" opens the assistant's settings.
Popup {
    id: root

    required property ChatViewModel chat
    property string title: "Discuss with A.I Assistant"
    property string titleIcon: "bubble.left.and.bubble.right.fill"
    property color titleColor: Theme.primary
    // The title icon, the send and stop buttons, and the assistant's bubbles.
    property color accentColor: Theme.purple
    property color headerTint: Theme.withOpacity(accentColor, 0.1)
    property color subjectIconColor: accentColor
    // The status as a tight badge in medium weight, instead of after a "•".
    property bool statusAsBadge: false
    property color userColor: Theme.blue
    // Bold runs in the messages.
    property color highlightColor: accentColor
    // The sender line ("Assistant" / "User") above each message's text.
    property bool showsSender: false
    property string placeholder: ""
    // A button at the right of the title, shown when it has a text.
    property string headerActionText: ""
    property int minimumWidth: 500
    property int minimumHeight: 400

    signal headerActionClicked()
    signal dismissed()
    readonly property FocusReturn focusReturn: FocusReturn { popup: root }

    readonly property bool canSend: chat.userInput.trim().length > 0 && !chat.isResponding
    readonly property bool hasStatus: chat.statusLabel.length > 0

    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.max(minimumWidth, Math.min(parent ? parent.width * 0.75 : minimumWidth, 720))
    height: Math.max(minimumHeight, Math.min(parent ? parent.height * 0.85 : minimumHeight, 640))
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: Theme.windowBackground; radius: 12; border.color: Theme.divider }

    property bool alreadyDismissed: false
    onClosed: {
        if (!alreadyDismissed) {
            alreadyDismissed = true
            root.dismissed()
        }
    }
    onOpened: {
        input.forceActiveFocus()
        root.chat.checkServer()
    }
    readonly property bool serverMissing: chat.serverState === "missing"
    // The first look for the server shows neither greeting nor card.
    readonly property bool conversationShown: chat.serverState !== "missing" && chat.serverState !== "checking"

    AssistantSettingsSheet {
        id: assistantSettings
        onSettingsSaved: root.chat.checkServer()
    }

    // Once the new rows are laid out (several changes in one pass scroll once).
    function scrollToNewest() {
        scrollLater.restart()
    }
    Timer {
        id: scrollLater
        interval: 0
        onTriggered: messageList.positionViewAtEnd()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight + 24
            color: root.headerTint
            RowLayout {
                id: headerRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                // The header's column takes the whole width left of the close button.
                Item {
                    Layout.fillWidth: true
                    implicitWidth: header.implicitWidth
                    implicitHeight: header.implicitHeight
                    ColumnLayout {
                        id: header
                        width: parent.width
                        // A status line sits a little further from the title.
                        spacing: root.hasStatus ? 6 : 4
                        RowLayout {
                            spacing: 8
                            SymbolIcon {
                                symbol: root.titleIcon
                                size: Theme.headlineSize
                                color: root.accentColor
                            }
                            Text {
                                text: root.title
                                font.pointSize: Theme.headlineSize
                                font.bold: true
                                color: root.titleColor
                            }
                            Item {
                                visible: headerAction.visible
                                Layout.fillWidth: true
                            }
                            PlainButton {
                                id: headerAction
                                text: root.headerActionText
                                objectName: "chatHeaderActionButton"
                                visible: root.headerActionText.length > 0
                                implicitWidth: contentItem.implicitWidth + 16
                                implicitHeight: contentItem.implicitHeight + 8
                                background: Rectangle { radius: 6; color: Theme.withOpacity(Theme.secondary, 0.15) }
                                contentItem: Text {
                                    text: root.headerActionText
                                    font.pointSize: Theme.captionSize
                                    color: Theme.primary
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                                onClicked: root.headerActionClicked()
                            }
                        }
                        RowLayout {
                            visible: root.chat.subjectTitle.length > 0
                            Layout.fillWidth: true
                            spacing: 6
                            SymbolIcon {
                                visible: root.chat.subjectIcon.length > 0
                                symbol: root.chat.subjectIcon
                                size: Theme.captionSize
                                color: root.subjectIconColor
                            }
                            Text {
                                objectName: "chatSubject"
                                Layout.fillWidth: !root.hasStatus
                                text: root.chat.subjectTitle
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                font.pointSize: Theme.captionSize
                                color: Theme.secondary
                            }
                            Text {
                                visible: root.hasStatus && !root.statusAsBadge
                                text: "•"
                                font.pointSize: Theme.captionSize
                                color: Theme.secondary
                            }
                            RowLayout {
                                visible: root.hasStatus
                                spacing: root.statusAsBadge ? 3 : 6
                                SymbolIcon {
                                    symbol: root.chat.statusIcon
                                    size: Theme.caption2Size
                                    color: Theme[root.chat.statusColor] ?? Theme.blue
                                }
                                Text {
                                    text: root.chat.statusLabel
                                    font.pointSize: Theme.caption2Size
                                    font.weight: root.statusAsBadge ? Font.Medium : Font.Normal
                                    color: Theme[root.chat.statusColor] ?? Theme.blue
                                }
                            }
                        }
                    }
                }
                AbstractButton {
                    id: settingsButton
                    objectName: "chatSettingsButton"
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: contentItem.implicitWidth + 16
                    implicitHeight: 24
                    Accessible.name: "Assistant settings"
                    background: Rectangle {
                        radius: 6
                        color: Theme.withOpacity(Theme.secondary, settingsButton.down ? 0.25 : 0.12)
                        border.width: settingsButton.visualFocus ? 2 : 0
                        border.color: Theme.cyan
                    }
                    contentItem: Text {
                        text: "Settings"
                        font.pointSize: Theme.captionSize
                        color: Theme.primary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: assistantSettings.open()
                }
                Item {
                    objectName: "chatCloseButton"
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 24
                    implicitHeight: 24
                    SymbolIcon {
                        anchors.centerIn: parent
                        symbol: "xmark.circle.fill"
                        size: Theme.title2Size
                        color: Theme.secondary
                    }
                    ButtonArea {
                        text: "Close"
                        focusRadius: 15
                        onClicked: root.close()
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

        ListView {
            id: messageList
            objectName: "chatMessageList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 12
            clip: true
            spacing: 12
            visible: root.conversationShown
            model: root.chat.messages
            delegate: ChatMessageBubble {
                assistantColor: root.accentColor
                userColor: root.userColor
                highlightColor: root.highlightColor
                showsSender: root.showsSender
            }
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            onCountChanged: root.scrollToNewest()
        }

        Flickable {
            id: setupArea
            objectName: "chatSetupArea"
            visible: !root.conversationShown
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 12
            clip: true
            contentWidth: width
            contentHeight: setupCard.visible ? setupCard.implicitHeight : 0
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Text {
                visible: !root.serverMissing
                text: "Looking for the model server…"
                font.pointSize: Theme.captionSize
                color: Theme.secondary
            }
            ChatSetupCard {
                id: setupCard
                visible: root.serverMissing
                width: setupArea.width
                accentColor: root.accentColor
                problem: root.chat.serverProblem
                checking: root.chat.checkingServer
                onRetry: root.chat.checkServer()
                onOpenSettings: assistantSettings.open()
            }
        }

        Connections {
            target: root.chat.messages
            function onDataChanged() { root.scrollToNewest() }
        }

        RowLayout {
            objectName: "chatThinking"
            visible: root.chat.isResponding
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.bottomMargin: 8
            spacing: 8
            SymbolIcon {
                symbol: "arrow.trianglehead.2.clockwise.rotate.90"
                size: Theme.captionSize
                color: Theme.secondary
                RotationAnimator on rotation {
                    running: root.chat.isResponding
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                }
            }
            Text {
                text: root.chat.loadingModel ? "Loading the model…" : "A.I Assistant is thinking..."
                font.pointSize: Theme.captionSize
                color: Theme.secondary
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "chatStopButton"
                Layout.rightMargin: 12
                implicitWidth: stopRow.implicitWidth + 16
                implicitHeight: stopRow.implicitHeight + 6
                radius: height / 2
                color: stopArea.hovered ? Theme.withOpacity(root.accentColor, 0.18) : Theme.withOpacity(root.accentColor, 0.1)
                RowLayout {
                    id: stopRow
                    anchors.centerIn: parent
                    spacing: 4
                    SymbolIcon {
                        symbol: "stop.circle.fill"
                        size: Theme.captionSize + 2
                        color: root.accentColor
                    }
                    Text {
                        text: "Stop"
                        font.pointSize: Theme.captionSize
                        color: root.accentColor
                    }
                }
                ButtonArea {
                    id: stopArea
                    text: "Stop"
                    onClicked: root.chat.stop()
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: inputRow.implicitHeight + 24
            color: Theme.controlBackground
            radius: 12
            RowLayout {
                id: inputRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                TextField {
                    id: input
                    objectName: "chatInput"
                    Layout.fillWidth: true
                    placeholderText: root.placeholder
                    placeholderTextColor: Theme.tertiary
                    text: root.chat.userInput
                    color: Theme.primary
                    font.pointSize: Theme.bodySize
                    background: Rectangle {
                        radius: 6
                        color: Theme.withOpacity(Theme.primary, 0.06)
                        border.color: input.activeFocus ? Theme.withOpacity(root.accentColor, 0.6) : Theme.divider
                    }
                    Accessible.name: root.placeholder
                    onTextEdited: root.chat.userInput = text
                    onAccepted: root.chat.send()
                }
                Item {
                    objectName: "chatSendButton"
                    readonly property bool enabledState: root.canSend
                    implicitWidth: 26
                    implicitHeight: 26
                    SymbolIcon {
                        anchors.centerIn: parent
                        symbol: "arrow.up.circle.fill"
                        size: Theme.title2Size + 4
                        color: root.canSend ? root.accentColor : Theme.secondary
                    }
                    ButtonArea {
                        text: "Send"
                        focusRadius: 16
                        enabled: root.canSend
                        onClicked: root.chat.send()
                    }
                }
            }
        }
    }
}
