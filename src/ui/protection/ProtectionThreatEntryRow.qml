pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// One finding: severity dot, name and capsule, then where it was found and what to do.
ColumnLayout {
    id: root
    required property string name
    required property string path
    required property string severity
    required property string recommendation
    required property string severityColor
    // The palette colour for a colour name of the view model ("green", "red", ...).
    function tint(name) {
        switch (name) {
        case "blue": return Theme.blue
        case "green": return Theme.green
        case "yellow": return Theme.yellow
        case "orange": return Theme.orange
        case "red": return Theme.red
        }
        return Theme.secondary
    }
    readonly property color severityTint: root.tint(severityColor)
    objectName: "protectionThreatRow"
    Accessible.role: Accessible.ListItem
    Accessible.name: root.name + ", " + root.severity
    Accessible.description: root.path + ". " + root.recommendation
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Rectangle { objectName: "protectionThreatDot"; implicitWidth: 8; implicitHeight: 8; radius: 4; color: root.severityTint }
        Text {
            objectName: "protectionThreatName"
            Layout.fillWidth: true
            text: root.name
            // Names come from disk and devices: never interpret them as markup.
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.primary
            font.pointSize: Theme.captionSize
            font.weight: Font.DemiBold
        }
        Rectangle {
            objectName: "protectionThreatSeverity"
            implicitWidth: severityText.implicitWidth + 8
            implicitHeight: severityText.implicitHeight + 4
            radius: 3
            color: Theme.withOpacity(root.severityTint, 0.15)
            property alias textColor: severityText.color
            Text {
                id: severityText
                anchors.centerIn: parent
                text: root.severity
                font.pointSize: Theme.pt(9)
                font.bold: true
                color: root.severityTint
            }
        }
    }
    ProtectionSelectableText {
        objectName: "protectionThreatPath"
        Layout.fillWidth: true
        text: root.path
        color: Theme.secondary
    }
    ProtectionSelectableText {
        objectName: "protectionThreatRecommendation"
        Layout.fillWidth: true
        text: root.recommendation
        color: Theme.orange
    }
}
