import QtQuick
import QtQuick.Controls
import Velmora

AppWindow {
    id: window
    objectName: "mainWindow"
    visible: true
    title: "Velmora"
    // Opens at a comfortable size that always fits the screen's free area, whatever its scale.
    width: Math.max(Theme.minimumWindowWidth, Math.min(1100, Math.round(Screen.desktopAvailableWidth * 0.9)))
    height: Math.max(Theme.minimumWindowHeight, Math.min(860, Math.round(Screen.desktopAvailableHeight * 0.9)))
    // The computer the modes look after, from main.
    required property Machine machine
    // The backend client and the terms page the account screens work on, from main.
    required property Accounts accounts

    // The sign-in gate: the loading view, the sign-in form, or the main content once a signed-in
    // user's address is verified.
    LogIn {
        anchors.fill: parent
        machine: window.machine
        accounts: window.accounts
    }
}
