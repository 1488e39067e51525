pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// The registration sheet. Its view model lives exactly as long as the sheet's content.
Rectangle {
    id: root
    objectName: "register"
    readonly property RegisterViewModel vm: RegisterViewModel {}
    signal dismissRequested()
    color: "black"

    Item {
        objectName: "registerCloseButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        width: 28; height: 28
        SymbolIcon { anchors.centerIn: parent; symbol: "xmark.circle.fill"; size: Theme.title2Size; color: "white" }
        MouseArea { anchors.fill: parent; onClicked: root.dismissRequested() }
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Velmora"
            font.pixelSize: 50
            font.weight: Font.Black
            color: "white"
        }
        AccountTextField {
            objectName: "registerEmailField"
            Layout.alignment: Qt.AlignHCenter
            placeholderText: "E-mail"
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
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Text { text: "I agree to the"; color: "white"; font.pixelSize: Theme.bodySize }
            Text {
                objectName: "termsLink"
                text: "Terms of Service"
                color: Theme.blue
                font.pixelSize: Theme.bodySize
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.vm.openTerms() }
            }
            Item {
                objectName: "termsCheckbox"
                implicitWidth: 24; implicitHeight: 24
                SymbolIcon {
                    anchors.centerIn: parent
                    symbol: root.vm.acceptedTerms ? "checkmark.square.fill" : "square"
                    size: 18
                    color: root.vm.acceptedTerms ? Theme.green : "white"
                }
                MouseArea { anchors.fill: parent; onClicked: root.vm.toggleAcceptedTerms() }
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
            font.pixelSize: Theme.captionSize
            color: root.vm.errorMessage.indexOf("successfully") >= 0 ? Theme.green : Theme.red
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
