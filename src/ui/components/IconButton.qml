import QtQuick
import Velmora

// A round icon-only button (close, menu). `text` names it to assistive tools.
PlainButton {
    id: control
    property string symbol
    property real size: Theme.title2Size
    property color tint: Theme.secondary
    implicitWidth: 28
    implicitHeight: 28
    focusRadius: width / 2 + 3
    contentItem: SymbolIcon {
        symbol: control.symbol
        size: control.size
        color: control.tint
        opacity: control.down ? 0.6 : 1.0
    }
}
