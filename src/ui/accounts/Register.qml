pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The registration sheet. Its view model lives exactly as long as the sheet's content.
Rectangle {
    id: root
    objectName: "register"
    required property Accounts accounts
    readonly property RegisterViewModel vm: RegisterViewModel { accounts: root.accounts }
    signal dismissRequested()
    // The address of the account just created, for the sign-in form.
    signal accountCreated(string email)
    color: Theme.sheetBackground

    Connections {
        target: root.vm
        function onAccountCreatedChanged() {
            if (root.vm.accountCreated)
                root.accountCreated(root.vm.email)
        }
    }

    IconButton {
        objectName: "registerCloseButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        text: "Close"
        symbol: "xmark.circle.fill"
        tint: Theme.primary
        onClicked: root.dismissRequested()
    }

    ColumnLayout {
        anchors.centerIn: parent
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
        AccountTextField {
            objectName: "registerEmailField"
            Layout.alignment: Qt.AlignHCenter
            placeholderText: "E-mail"
            focus: true
            text: root.vm.email
            onTextEdited: root.vm.email = text
        }
        AccountTextField {
            objectName: "registerPasswordField"
            Layout.alignment: Qt.AlignHCenter
            placeholderText: "Password"
            secure: true
            text: root.vm.password
            onTextEdited: root.vm.password = text
            onAccepted: root.vm.createAccount()
            Accessible.description: root.vm.passwordRules
        }
        // The rules are known before the first attempt, not learnt from a refusal.
        Text {
            objectName: "passwordRulesText"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 300
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.vm.passwordRules
            font.pointSize: Theme.captionSize
            color: Theme.secondary
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            CheckBox {
                id: termsCheckbox
                objectName: "termsCheckbox"
                checked: root.vm.acceptedTerms
                text: "I agree to the Terms of Service"
                Accessible.name: text
                onToggled: root.vm.acceptedTerms = checked
                function flip() {
                    toggle()
                    root.vm.acceptedTerms = checked
                }
                Keys.onReturnPressed: flip()
                Keys.onEnterPressed: flip()
                indicator: Item {
                    implicitWidth: 24; implicitHeight: 24
                    x: termsCheckbox.leftPadding
                    anchors.verticalCenter: parent.verticalCenter
                    SymbolIcon {
                        anchors.centerIn: parent
                        symbol: root.vm.acceptedTerms ? "checkmark.square.fill" : "square"
                        size: Theme.pt(18)
                        color: root.vm.acceptedTerms ? Theme.green : Theme.primary
                    }
                    FocusRing { target: termsCheckbox; radius: 4 }
                }
                contentItem: Text {
                    leftPadding: termsCheckbox.indicator.width + 6
                    text: "I agree to the"
                    color: Theme.primary
                    font.pointSize: Theme.bodySize
                    verticalAlignment: Text.AlignVCenter
                }
            }
            LinkButton {
                objectName: "termsLink"
                text: "Terms of Service"
                Accessible.description: "Opens in your web browser"
                onClicked: root.vm.openTerms()
            }
        }
        PurpleButton {
            objectName: "createAccountButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Create Account"
            onClicked: root.vm.createAccount()
        }
        Text {
            objectName: "registerMessage"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 500
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: root.vm.errorMessage.length > 0
            text: root.vm.errorMessage
            font.pointSize: Theme.captionSize
            color: root.vm.messageIsSuccess ? Theme.green : Theme.red
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        PurpleButton {
            objectName: "backToLoginButton"
            Layout.alignment: Qt.AlignHCenter
            implicitHeight: 30
            text: "Back to Login"
            onClicked: root.dismissRequested()
        }
    }

    SheetPopup {
        objectName: "termsSheet"
        shown: root.vm.showLegalSheet
        sheetWidth: 600
        sheetHeight: 800
        onDismissed: root.vm.closeTerms()
        content: Component {
            TermsSheet {
                title: root.vm.legalSheetTitle
                url: root.vm.legalSheetUrl
                onCloseRequested: root.vm.closeTerms()
            }
        }
    }
}
