import QtQuick
import QtQuick.Controls
import Velmora

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    visible: true
    title: "Velmora"
    width: 1100
    height: 780
    minimumWidth: Theme.minimumWindowWidth
    minimumHeight: Theme.minimumWindowHeight
    color: Theme.background

    ContentView {
        anchors.fill: parent
    }
}
