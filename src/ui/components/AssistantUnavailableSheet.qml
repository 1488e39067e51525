import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// Stands in for a chat sheet until the assistant is wired into a mode.
Popup {
    id: root
    objectName: "assistantUnavailableSheet"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 420
    height: 160
    background: Rectangle { color: Theme.sheetBackground; radius: 12 }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Text {
            text: "The assistant is not available yet."
            color: Theme.primary
            font.pixelSize: Theme.headlineSize
            font.bold: true
        }
        Item { Layout.fillHeight: true }
        Button {
            objectName: "assistantUnavailableClose"
            Layout.alignment: Qt.AlignRight
            text: "Close"
            onClicked: root.close()
        }
    }
}
