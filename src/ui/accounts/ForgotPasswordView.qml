import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The password-reset sheet. It receives the sign-in session but reads nothing from it; its own
// state starts empty at every opening.
Rectangle {
    id: root
    objectName: "forgotPasswordView"
    property LogInViewModel vm
    required property Accounts accounts
    readonly property ForgotPasswordState state: ForgotPasswordState {
        accounts: root.accounts
        onDismissRequested: root.dismissRequested()
    }
    signal dismissRequested()
    color: Theme.sheetBackground

    Timer {
        // The address field takes the keyboard focus 0.5 s after the sheet appears.
        interval: 500
        running: true
        onTriggered: emailField.forceActiveFocus()
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 480)
        spacing: 18

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Reset Password"
            font.pointSize: Theme.pt(32)
            font.weight: Font.Black
            color: Theme.primary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Enter your email address and we'll send you a link to reset your password."
            font.pointSize: Theme.pt(16)
            color: Theme.primary
        }
        AccountTextField {
            id: emailField
            objectName: "resetEmailField"
            Layout.alignment: Qt.AlignHCenter
            placeholderText: "Enter your email"
            text: root.state.resetEmail
            onTextEdited: root.state.resetEmail = text
            onAccepted: root.state.sendResetLink()
        }
        PlainButton {
            id: sendButton
            objectName: "sendResetLinkButton"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 270
            implicitHeight: 50
            focusRadius: 13
            text: root.state.isLoading ? "Sending..." : "Send Reset Link"
            onClicked: root.state.sendResetLink()
            background: Rectangle {
                radius: 10
                color: Theme.dark ? Theme.withOpacity(Theme.purple, sendButton.down ? 1.0 : 0.7) : Theme.purple
            }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    BusyIndicator {
                        visible: root.state.isLoading
                        running: root.state.isLoading
                        width: 18; height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        palette.dark: "white"
                    }
                    Text {
                        objectName: "sendResetLinkCaption"
                        anchors.verticalCenter: parent.verticalCenter
                        text: sendButton.text
                        color: "white"
                        font.pointSize: Theme.pt(16)
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
        Text {
            objectName: "resetMessage"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 460
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: root.state.message.length > 0
            text: root.state.message
            font.pointSize: Theme.pt(14)
            color: root.state.isSuccess ? Theme.green : Theme.red
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        LinkButton {
            objectName: "resetCancelButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Cancel"
            underline: true
            tint: Theme.secondary
            onClicked: {
                root.state.cancel()
                root.dismissRequested()
            }
        }
    }
}
