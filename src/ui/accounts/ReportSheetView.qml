import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

Rectangle {
    id: root
    objectName: "reportSheetView"
    property string title
    property string message
    signal submit()
    signal cancel()
    color: Theme.sheetBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Text { Accessible.role: Accessible.Heading; Accessible.name: text; text: "Submit Report"; color: Theme.primary; font.pointSize: Theme.headlineSize; font.bold: true }
        TextField {
            objectName: "reportTitleField"
            Accessible.name: placeholderText
            Layout.fillWidth: true
            placeholderText: "Title"
            text: root.title
            onTextEdited: root.title = text
            focus: true
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 150
            TextArea {
                objectName: "reportMessageField"
                text: root.message
                wrapMode: TextEdit.Wrap
                onTextChanged: if (text !== root.message) root.message = text
                background: Rectangle { color: Theme.controlBackground; border.color: Theme.divider }
            }
        }
        Item { Layout.fillHeight: true }
        SheetButtons {
            objectPrefix: "reportSheet"
            confirmTitle: "Submit"
            onCancel: root.cancel()
            onConfirm: root.submit()
        }
    }
}
