import QtQuick
import Velmora

// A system symbol by the name the screens use ("sparkles", "shield.fill"), drawn from the icon font.
Text {
    id: root
    property string symbol
    property real size: Theme.bodySize
    text: Icons.glyph(symbol)
    font.family: Icons.fontFamily
    font.pointSize: size * 1.15
    color: Theme.primary
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    renderType: Text.QtRendering
}
