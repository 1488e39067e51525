import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The button pair of a sidebar sheet: "Cancel" and the confirming button. The sheet closes on
// Escape; Return in a field or on the confirming button confirms, on "Cancel" it cancels.
RowLayout {
    id: root
    property string confirmTitle
    property string objectPrefix
    property bool destructive: false
    signal cancel()
    signal confirm()
    Layout.fillWidth: true
    spacing: 10

    Item { Layout.fillWidth: true }
    Button {
        id: cancelButton
        objectName: root.objectPrefix + "Cancel"
        text: "Cancel"
        Accessible.name: text
        Keys.onReturnPressed: root.cancel()
        Keys.onEnterPressed: root.cancel()
        onClicked: root.cancel()
    }
    Button {
        id: confirmButton
        objectName: root.objectPrefix + "Confirm"
        text: root.confirmTitle
        Accessible.name: text
        Accessible.description: root.destructive ? "Cannot be undone" : ""
        palette.buttonText: "white"
        background: Rectangle {
            implicitWidth: 90
            implicitHeight: 30
            radius: 6
            color: root.destructive ? Theme.red : Theme.blue
            FocusRing { target: confirmButton }
        }
        Keys.onReturnPressed: root.confirm()
        Keys.onEnterPressed: root.confirm()
        onClicked: root.confirm()
    }
}
