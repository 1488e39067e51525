import QtQuick
import QtQuick.Controls
import Velmora

// The window's one menu style: the sheet surface, rounded, with a border.
Menu {
    id: root
    readonly property FocusReturn focusReturn: FocusReturn { popup: root }
    padding: 4
    background: Rectangle {
        implicitWidth: 200
        radius: 8
        color: Theme.sheetBackground
        border.color: Theme.sheetBorder
    }
}
