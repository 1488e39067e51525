pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The scan under way: a ring filling with the progress, its percentage, and the scan type.
Item {
    id: root
    property real progress: 0
    property int scanType
    property string scanTitle
    // A scan still under way never reads as finished: the ring and the number stop short of 100 %
    // until the results are in.
    readonly property real runningProgress: Math.min(progress, 0.99)
    property real shownProgress: runningProgress
    Behavior on shownProgress { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    onShownProgressChanged: ring.requestPaint()

    objectName: "scanningProgressView"
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Scanning " + root.scanTitle
    Accessible.description: Math.floor(root.runningProgress * 100) + " percent"

    Column {
        anchors.centerIn: parent
        spacing: 16

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            height: 120
            Canvas {
                id: ring
                anchors.fill: parent
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.lineWidth = 10
                    const r = (width - 10) / 2
                    ctx.strokeStyle = Theme.withOpacity(Theme.blue, 0.2)
                    ctx.beginPath()
                    ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
                    ctx.stroke()
                    ctx.strokeStyle = Theme.blue
                    ctx.beginPath()
                    ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * root.shownProgress)
                    ctx.stroke()
                }
            }
            Text {
                objectName: "scanningPercentText"
                anchors.centerIn: parent
                text: Math.floor(root.runningProgress * 100) + "%"
                font.pointSize: Theme.pt(28)
                font.bold: true
                color: Theme.blue
            }
        }
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: CleaningTypes.scanTypeIcon(root.scanType)
            size: 32
            color: Theme.blue
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Scanning " + root.scanTitle + "..."
            font.pointSize: Theme.headlineSize
            font.weight: Font.DemiBold
            color: Theme.primary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Please wait while we analyze your files"
            font.pointSize: Theme.captionSize
            color: Theme.secondary
        }
    }
}
