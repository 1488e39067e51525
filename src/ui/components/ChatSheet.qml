pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The frame every chat sheet shares: a tinted header (content given by the sheet) with a close
// button, the conversation scrolled to its newest message (also while an answer grows), "A.I
// Assistant is thinking..." with a "Stop" button while an answer is awaited, and the input row. The send button is disabled while the input is empty or
// an answer is pending; pressing return sends in every state. Closing emits `dismissed` once.
Popup {
    id: root

    property int minimumWidth: 500
    property int minimumHeight: 400
    property color headerTint: Theme.withOpacity(Theme.purple, 0.1)
    property Component headerContent
    property alias messagesModel: messageList.model
    property Component bubble
    property bool responding: false
    property string inputText: ""
    property string placeholder: ""
    property color sendColor: Theme.purple

    signal inputEdited(string text)
    signal sendRequested()
    signal stopRequested()
    signal dismissed()

    readonly property bool canSend: inputText.trim().length > 0 && !responding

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
    onOpened: input.forceActiveFocus()

    function scrollToNewest() {
        Qt.callLater(() => messageList.positionViewAtEnd())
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
                Loader {
                    Layout.fillWidth: true
                    sourceComponent: root.headerContent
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
                    MouseArea {
                        anchors.fill: parent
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
            delegate: root.bubble
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            onCountChanged: root.scrollToNewest()
        }

        Connections {
            target: messageList.model
            ignoreUnknownSignals: true
            function onDataChanged() { root.scrollToNewest() }
        }

        RowLayout {
            objectName: "chatThinking"
            visible: root.responding
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.bottomMargin: 8
            spacing: 8
            SymbolIcon {
                symbol: "arrow.trianglehead.2.clockwise.rotate.90"
                size: Theme.captionSize
                color: Theme.secondary
                RotationAnimator on rotation {
                    running: root.responding
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                }
            }
            Text {
                text: "A.I Assistant is thinking..."
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "chatStopButton"
                Layout.rightMargin: 12
                implicitWidth: stopRow.implicitWidth + 16
                implicitHeight: stopRow.implicitHeight + 6
                radius: height / 2
                color: stopArea.containsMouse ? Theme.withOpacity(root.sendColor, 0.18) : Theme.withOpacity(root.sendColor, 0.1)
                RowLayout {
                    id: stopRow
                    anchors.centerIn: parent
                    spacing: 4
                    SymbolIcon {
                        symbol: "stop.circle.fill"
                        size: Theme.captionSize + 2
                        color: root.sendColor
                    }
                    Text {
                        text: "Stop"
                        font.pixelSize: Theme.captionSize
                        color: root.sendColor
                    }
                }
                MouseArea {
                    id: stopArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.stopRequested()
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
                    text: root.inputText
                    color: Theme.primary
                    font.pixelSize: Theme.bodySize
                    background: Rectangle {
                        radius: 6
                        color: Theme.withOpacity(Theme.primary, 0.06)
                        border.color: input.activeFocus ? Theme.withOpacity(root.sendColor, 0.6) : Theme.divider
                    }
                    onTextEdited: root.inputEdited(text)
                    onAccepted: root.sendRequested()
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
                        color: root.canSend ? root.sendColor : Theme.secondary
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: root.canSend
                        onClicked: root.sendRequested()
                    }
                }
            }
        }
    }
}
