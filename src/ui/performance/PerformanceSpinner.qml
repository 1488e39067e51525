import QtQuick
import Velmora

// A small turning progress mark, visible at once on the dark window.
Item {
    id: root
    property color tint: Theme.primary
    property bool running: root.visible
    implicitWidth: 20
    implicitHeight: 20

    SymbolIcon {
        anchors.centerIn: parent
        symbol: "arrow.trianglehead.2.clockwise.rotate.90"
        size: Math.min(root.width, root.height) * 0.8
        color: root.tint
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: root.running
        }
    }
}
