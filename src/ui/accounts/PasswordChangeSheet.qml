import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

Rectangle {
    id: root
    objectName: "passwordChangeSheet"
    property string currentPassword
    property string newPassword
    property string confirmPassword
    signal change()
    signal cancel()
    color: Theme.sheetBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Text { Accessible.role: Accessible.Heading; Accessible.name: text; text: "Change Password"; color: Theme.primary; font.pointSize: Theme.headlineSize; font.bold: true }
        TextField {
            objectName: "passwordChangeCurrentField"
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
            objectName: "passwordChangeNewField"
            Accessible.name: placeholderText
            Layout.fillWidth: true
            placeholderText: "New Password"
            echoMode: TextInput.Password
            text: root.newPassword
            onAccepted: root.change()
            onTextEdited: root.newPassword = text
        }
        TextField {
            objectName: "passwordChangeConfirmField"
            Accessible.name: placeholderText
            Layout.fillWidth: true
            placeholderText: "Confirm New Password"
            echoMode: TextInput.Password
            text: root.confirmPassword
            onAccepted: root.change()
            onTextEdited: root.confirmPassword = text
        }
        Item { Layout.fillHeight: true }
        SheetButtons {
            objectPrefix: "passwordChange"
            confirmTitle: "Update"
            onCancel: root.cancel()
            onConfirm: root.change()
        }
    }
}
