import QtQuick
import QtQuick.Controls
import Velmora

// The keyboard focus mark: a ring just outside the control, shown only when focus came from the
// keyboard (Tab, Backtab), never after a click.
Rectangle {
    // The control whose keyboard focus this ring shows (any Qt Quick Control).
    required property var target
    anchors.fill: parent
    anchors.margins: -3
    radius: 8
    z: 100
    color: "transparent"
    border.width: 2
    border.color: Theme.focus
    visible: target ? target.visualFocus === true : false
}
