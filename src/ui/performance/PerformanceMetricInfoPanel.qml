import QtQuick
import QtQuick.Layouts
import Velmora

// What a kind's scan measures and why it matters, shown before its first scan.
Rectangle {
    id: root
    objectName: "performanceInfoPanel"
    property string measuring
    property string impact

    implicitHeight: content.implicitHeight + 28
    radius: 10
    color: Theme.withOpacity(Theme.primary, 0.05)

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 6

        RowLayout {
            spacing: 6
            SymbolIcon { symbol: "magnifyingglass.circle.fill"; size: Theme.captionSize; color: Theme.blue }
            Text {
                objectName: "infoMeasuresHeading"
                text: "What This Scan Measures"
                font.pointSize: Theme.captionSize
                font.weight: Font.DemiBold
                color: Theme.primary
            }
        }
        Text {
            objectName: "infoMeasuresText"
            Layout.fillWidth: true
            text: root.measuring
            wrapMode: Text.WordWrap
            font.pointSize: Theme.captionSize
            color: Theme.secondary
        }
        Item { implicitHeight: 4 }
        RowLayout {
            spacing: 6
            SymbolIcon { symbol: "bolt.fill"; size: Theme.captionSize; color: Theme.orange }
            Text {
                objectName: "infoImpactHeading"
                text: "Performance Impact"
                font.pointSize: Theme.captionSize
                font.weight: Font.DemiBold
                color: Theme.primary
            }
        }
        Text {
            objectName: "infoImpactText"
            Layout.fillWidth: true
            text: root.impact
            wrapMode: Text.WordWrap
            font.pointSize: Theme.captionSize
            color: Theme.secondary
        }
    }
}
