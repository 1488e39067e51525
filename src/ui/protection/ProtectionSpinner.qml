import QtQuick
import Velmora

// A small progress indicator: a turning arrow while `running`.
SymbolIcon {
    id: root
    property bool running: true
    symbol: "arrow.trianglehead.2.clockwise.rotate.90"
    color: Theme.blue
    RotationAnimation on rotation {
        running: root.running && root.visible
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
    }
}
