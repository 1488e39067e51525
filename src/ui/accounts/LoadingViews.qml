import QtQuick
import QtQuick.Controls
import Velmora

// Shown while the remembered session is checked.
Rectangle {
    id: root
    objectName: "loadingView"
    color: Theme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "Checking your sign-in"

    Rectangle {
        anchors.fill: parent
        opacity: 0.3
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Theme.background }
            GradientStop { position: 0.5; color: Theme.gray }
            GradientStop { position: 1.0; color: Theme.primary }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 20
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Velmora"
            font.pointSize: Theme.pt(50)
            font.weight: Font.Black
            color: Theme.primary
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
            palette.dark: Theme.primary
        }
    }
}
