import QtQuick
import QtQuick.Controls
import Velmora

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    visible: true
    title: "Velmora"
    width: 1100
    height: 860
    minimumWidth: Theme.minimumWindowWidth
    minimumHeight: Theme.minimumWindowHeight
    color: Theme.background

    // The sign-in gate: the loading view, the sign-in form, or the main content once a signed-in
    // user's address is verified.
    LogIn {
        anchors.fill: parent
    }
}
