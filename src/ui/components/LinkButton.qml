import QtQuick
import Velmora

// A text-only button drawn as a link.
PlainButton {
    id: control
    property color tint: Theme.blue
    property bool underline: false
    property real pointSize: Theme.bodySize
    Accessible.role: Accessible.Link
    focusRadius: 4
    contentItem: Text {
        text: control.text
        font.pointSize: control.pointSize
        font.underline: control.underline || control.hovered
        color: control.tint
        opacity: control.down ? 0.6 : 1.0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
