pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// A bordered button; `prominent` fills it with the accent colour.
PlainButton {
    id: barButton
    property bool prominent: false
    property string symbol
    property bool busy: false
    property real busyScale: 1.0
    property string caption
    implicitWidth: implicitContentWidth + 28
    implicitHeight: 30
    opacity: enabled ? 1.0 : 0.4
    background: Rectangle {
        radius: 6
        color: barButton.prominent ? (barButton.down ? Qt.darker(Theme.blue, 1.2) : Theme.blue)
                                   : Theme.withOpacity(Theme.primary, barButton.down ? 0.2 : barButton.hovered ? 0.16 : 0.12)
        border.width: barButton.prominent ? 0 : 1
        border.color: Theme.withOpacity(Theme.primary, 0.15)
    }
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight
        Row {
            anchors.centerIn: parent
            spacing: 6
            // A small spinning indicator.
            SymbolIcon {
                visible: barButton.busy
                symbol: "arrow.trianglehead.2.clockwise.rotate.90"
                color: barButton.prominent ? "white" : Theme.primary
                scale: barButton.busyScale
                anchors.verticalCenter: parent.verticalCenter
                RotationAnimator on rotation {
                    running: barButton.busy
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                }
            }
            SymbolIcon {
                visible: !barButton.busy && barButton.symbol !== ""
                symbol: barButton.symbol
                color: barButton.prominent ? "white" : Theme.primary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: barButton.text
                font.pointSize: Theme.bodySize
                color: barButton.prominent ? "white" : Theme.primary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: barButton.caption !== ""
                text: barButton.caption
                font.pointSize: Theme.captionSize
                color: barButton.prominent ? "white" : Theme.secondary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
