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
    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 760)
        spacing: 16

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Velmora"
            font.pointSize: Theme.pt(44)
            font.weight: Font.Black
            color: Theme.primary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Velmora is all-in-one care software designed to keep your device in peak condition, featuring an on-device AI assistant with no server-side processing. "
                  + "\n" + "It provides comprehensive assistance for cleaning,performance optimization and protection."
            font.pointSize: Theme.pt(17)
            color: Theme.primary
        }
        AccountTextField {
            objectName: "logInEmailField"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            placeholderText: "E-mail"
            focus: true
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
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
        LinkButton {
            objectName: "forgotPasswordLink"
            Layout.alignment: Qt.AlignHCenter
            text: "Forgot your password?"
            underline: true
            onClicked: root.forgotPasswordRequested()
        }
        Text {
            objectName: "logInErrorMessage"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 500
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: root.vm.errorMessage.length > 0
            text: root.vm.errorMessage
            font.pointSize: Theme.captionSize
            color: Theme.red
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        // Said once, in plain words, when this desktop has no keyring to remember the sign-in.
        Text {
            objectName: "keyringNotice"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 500
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: root.vm.keyringNotice.length > 0
            text: root.vm.keyringNotice
            font.pointSize: Theme.captionSize
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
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
