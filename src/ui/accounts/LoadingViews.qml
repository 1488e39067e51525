import QtQuick
import QtQuick.Controls

// Shown while the remembered session is checked.
Rectangle {
    id: root
    objectName: "loadingView"
    color: "black"

    Rectangle {
        anchors.fill: parent
        opacity: 0.3
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "black" }
            GradientStop { position: 0.5; color: "grey" }
            GradientStop { position: 1.0; color: "white" }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 20
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Velmora"
            font.pixelSize: 50
            font.weight: Font.Black
            color: "white"
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
            palette.dark: "white"
        }
    }
}
