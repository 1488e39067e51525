import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The sidebar's alert: title "Message", the text and one "OK" button.
Popup {
    id: root
    property bool shown: false
    property string text
    signal dismissed()

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.NoAutoClose
    visible: root.shown
    width: 300
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 20
    background: Rectangle { color: Theme.sheetBackground; radius: 12; border.color: Theme.withOpacity("white", 0.15) }
    Overlay.modal: Rectangle { color: Theme.withOpacity("black", 0.3) }

    contentItem: ColumnLayout {
        spacing: 12
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Message"
            color: "white"
            font.pixelSize: Theme.headlineSize
            font.bold: true
        }
        Text {
            objectName: "sidebarAlertText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.text
            color: "white"
            font.pixelSize: Theme.bodySize
        }
        Button {
            objectName: "sidebarAlertOk"
            Layout.fillWidth: true
            text: "OK"
            onClicked: root.dismissed()
        }
    }
}
