import QtQuick
import Velmora

// A purple button with a white semibold caption. Never disabled.
PlainButton {
    id: root
    property real fillOpacity: 0.7
    implicitWidth: 270
    implicitHeight: 50
    focusRadius: 13
    background: Rectangle {
        radius: 10
        // Solid on a light window so the white caption keeps its contrast.
        color: Theme.dark ? Theme.withOpacity(Theme.purple, root.down ? 1.0 : root.fillOpacity)
                          : (root.down ? Qt.darker(Theme.purple, 1.2) : Theme.purple)
    }
    contentItem: Text {
        text: root.text
        color: "white"
        font.pointSize: Theme.pt(16)
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
