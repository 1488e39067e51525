import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

Rectangle {
    id: root
    objectName: "emailChangeSheet"
    property string currentPassword
    property string newEmail
    signal change()
    signal cancel()
    color: Theme.sheetBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Text { Accessible.role: Accessible.Heading; Accessible.name: text; text: "Change Email"; color: Theme.primary; font.pointSize: Theme.headlineSize; font.bold: true }
        TextField {
            objectName: "emailChangeCurrentPassword"
            Accessible.name: placeholderText
            Layout.fillWidth: true
            placeholderText: "Current Password"
            echoMode: TextInput.Password
            text: root.currentPassword
            onAccepted: root.change()
            onTextEdited: root.currentPassword = text
            focus: true
        }
        TextField {
            objectName: "emailChangeNewEmail"
            Accessible.name: placeholderText
            Layout.fillWidth: true
            placeholderText: "New Email Address"
            text: root.newEmail
            onAccepted: root.change()
            onTextEdited: root.newEmail = text
        }
        Item { Layout.fillHeight: true }
        SheetButtons {
            objectPrefix: "emailChange"
            confirmTitle: "Update"
            onCancel: root.cancel()
            onConfirm: root.change()
        }
    }
}
