import QtQuick
import QtQuick.Layouts
import Velmora

// The sign-in form. No control is ever disabled.
Rectangle {
    id: root
    objectName: "signInForm"
    required property LogInViewModel vm
    signal signUpRequested()
    signal forgotPasswordRequested()
    color: "black"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 760)
        spacing: 16

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "VelmoraAI"
            font.pixelSize: 50
            font.weight: Font.Black
            color: "white"
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Velmora is all-in-one care software designed to keep your device in peak condition, featuring an on-device AI assistant with no server-side processing. "
                  + "\n" + "It provides comprehensive assistance for cleaning,performance optimization and protection."
            font.pixelSize: 20
            color: "white"
        }
        AccountTextField {
            objectName: "logInEmailField"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            placeholderText: "E-mail"
            text: root.vm.email
            onTextEdited: root.vm.email = text
        }
        AccountTextField {
            objectName: "logInPasswordField"
            Layout.alignment: Qt.AlignHCenter
            placeholderText: "Password"
            secure: true
            text: root.vm.password
            onTextEdited: root.vm.password = text
            onAccepted: root.vm.signIn()
        }
        PurpleButton {
            objectName: "logInButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Log in"
            onClicked: root.vm.signIn()
        }
        Text {
            objectName: "forgotPasswordLink"
            Layout.alignment: Qt.AlignHCenter
            text: "Forgot your password?"
            font.underline: true
            font.pixelSize: Theme.bodySize
            color: Theme.blue
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.forgotPasswordRequested()
            }
        }
        Text {
            objectName: "logInErrorMessage"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 500
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: root.vm.errorMessage.length > 0
            text: root.vm.errorMessage
            font.pixelSize: Theme.captionSize
            color: Theme.red
        }
        PurpleButton {
            objectName: "signUpButton"
            Layout.alignment: Qt.AlignHCenter
            implicitHeight: 30
            text: "Sign up"
            onClicked: root.signUpRequested()
        }
    }
}
