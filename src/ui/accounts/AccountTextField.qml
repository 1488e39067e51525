import QtQuick
import QtQuick.Controls
import Velmora

// The 270 x 50 field of the sign-in and registration forms. Its placeholder names it to
// assistive tools; a ring marks the keyboard focus.
TextField {
    id: root
    property bool secure: false
    implicitWidth: 270
    implicitHeight: 50
    font.pointSize: Theme.pt(18)
    color: Theme.primary
    placeholderTextColor: Theme.placeholder
    echoMode: root.secure ? TextInput.Password : TextInput.Normal
    leftPadding: 12
    rightPadding: 12
    Accessible.name: root.placeholderText
    background: Rectangle {
        color: Theme.fieldBackground
        radius: 8
        border.width: root.activeFocus ? 2 : 0
        border.color: Theme.focus
    }
}
