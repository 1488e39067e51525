import QtQuick
import Velmora

// The account sidebar; its contents arrive with the accounts screens.
Rectangle {
    id: root
    signal closeRequested()
    width: 280
    color: Theme.windowBackground
}
