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
    readonly property FocusReturn focusReturn: FocusReturn { popup: root }

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    onOpened: okButton.forceActiveFocus(Qt.TabFocusReason)
    visible: root.shown
    width: 300
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 20
    background: Rectangle { color: Theme.sheetBackground; radius: 12; border.color: Theme.sheetBorder }
    Overlay.modal: Rectangle { color: Theme.scrim }

    // The popup takes the size of its one child.
    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 12
        Accessible.role: Accessible.AlertMessage
        Accessible.name: "Message"
        Accessible.description: root.text
        // Escape and Return both acknowledge the message.
        Keys.onEscapePressed: root.dismissed()
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Message"
            color: Theme.primary
            font.pointSize: Theme.headlineSize
            font.bold: true
        }
        Text {
            objectName: "sidebarAlertText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.text
            color: Theme.primary
            font.pointSize: Theme.bodySize
        }
        Button {
            id: okButton
            objectName: "sidebarAlertOk"
            Accessible.name: text
            Layout.fillWidth: true
            text: "OK"
            Keys.onReturnPressed: root.dismissed()
            Keys.onEnterPressed: root.dismissed()
            onClicked: root.dismissed()
        }
    }
}
