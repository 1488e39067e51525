import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The button pair of a sidebar sheet: "Cancel" on Escape, the confirming button on Return.
RowLayout {
    id: root
    property string confirmTitle
    property string objectPrefix
    property bool destructive: false
    signal cancel()
    signal confirm()
    Layout.fillWidth: true
    spacing: 10

    Shortcut { sequences: ["Escape"]; onActivated: root.cancel() }
    Shortcut { sequences: ["Return", "Enter"]; onActivated: root.confirm() }

    Item { Layout.fillWidth: true }
    Button {
        objectName: root.objectPrefix + "Cancel"
        text: "Cancel"
        onClicked: root.cancel()
    }
    Button {
        id: confirmButton
        objectName: root.objectPrefix + "Confirm"
        text: root.confirmTitle
        palette.buttonText: "white"
        background: Rectangle {
            implicitWidth: 90
            implicitHeight: 30
            radius: 6
            color: root.destructive ? Theme.red : Theme.blue
        }
        onClicked: root.confirm()
    }
}
