import QtQuick
import QtQuick.Controls
import Velmora

// The grey 270 x 50 field of the sign-in and registration forms.
TextField {
    id: root
    property bool secure: false
    implicitWidth: 270
    implicitHeight: 50
    font.pixelSize: 20
    color: "white"
    placeholderTextColor: Theme.withOpacity("white", 0.55)
    echoMode: root.secure ? TextInput.Password : TextInput.Normal
    leftPadding: 12
    rightPadding: 12
    background: Rectangle { color: Theme.gray; radius: 8; opacity: 0.6 }
}
