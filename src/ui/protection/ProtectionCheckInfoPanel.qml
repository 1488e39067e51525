pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// What a check looks at and why that matters, in two tinted sections.
ColumnLayout {
    id: root
    property string whatItChecks
    property string whyItMatters
    objectName: "protectionInfoPanel"
    spacing: 6

    component Section: Rectangle {
        id: section
        property string icon
        property string heading
        property string body
        property color tint
        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + 20
        radius: 8
        color: Theme.withOpacity(tint, 0.05)
        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 10
            spacing: 4
            RowLayout {
                spacing: 6
                SymbolIcon { symbol: section.icon; color: section.tint; size: Theme.subheadlineSize }
                Text { text: section.heading; color: Theme.primary; font.pointSize: Theme.subheadlineSize; font.weight: Font.DemiBold }
            }
            Text {
                Layout.fillWidth: true
                text: section.body
                wrapMode: Text.WordWrap
                color: Theme.secondary
                font.pointSize: Theme.captionSize
            }
        }
    }

    Section { icon: "magnifyingglass.circle.fill"; heading: "What This Scan Checks"; body: root.whatItChecks; tint: Theme.blue }
    Section { icon: "exclamationmark.triangle.fill"; heading: "Why It Matters"; body: root.whyItMatters; tint: Theme.orange }
}
