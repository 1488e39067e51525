import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

Rectangle {
    id: root
    objectName: "deleteAccountSheet"
    property string password
    signal deleteAccount()
    signal cancel()
    color: Theme.sheetBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Text { Accessible.role: Accessible.Heading; Accessible.name: text; text: "Delete Account"; color: Theme.red; font.pointSize: Theme.headlineSize; font.bold: true }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "This action is permanent and cannot be undone. All your data will be deleted."
            color: Theme.secondary
            font.pointSize: Theme.captionSize
        }
        TextField {
            objectName: "deleteAccountPassword"
            Accessible.name: placeholderText
            Layout.fillWidth: true
            placeholderText: "Enter your password to confirm"
            echoMode: TextInput.Password
            text: root.password
            onAccepted: root.deleteAccount()
            onTextEdited: root.password = text
            focus: true
        }
        Item { Layout.fillHeight: true }
        SheetButtons {
            objectPrefix: "deleteAccount"
            confirmTitle: "Delete Account"
            destructive: true
            onCancel: root.cancel()
            onConfirm: root.deleteAccount()
        }
    }
}
