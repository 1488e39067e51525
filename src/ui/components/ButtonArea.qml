import QtQuick
import Velmora

// Makes the drawn item it fills a real button: keyboard focus with the ring, Space/Return/Enter,
// and the accessible name `text`. Used where the look is drawn by the item underneath.
PlainButton {
    anchors.fill: parent
}
