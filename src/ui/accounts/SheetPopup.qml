pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmora

// A modal sheet over the window. Its content is created each time it opens and destroyed when it
// closes, so every opening starts from empty fields. The keyboard stays inside while it is open
// (a popup is a tab fence) and Escape closes it.
Popup {
    id: root
    property bool shown: false
    property Component content
    property int sheetWidth: 400
    property int sheetHeight: 300
    property color sheetColor: Theme.sheetBackground
    signal dismissed()
    readonly property FocusReturn focusReturn: FocusReturn { popup: root }

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    // Never larger than the window: a shorter window shows the sheet at the window's height.
    width: Math.min(root.sheetWidth, parent ? parent.width : root.sheetWidth)
    height: Math.min(root.sheetHeight, parent ? parent.height : root.sheetHeight)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    visible: root.shown
    onClosed: if (root.shown) root.dismissed()
    background: Rectangle { color: root.sheetColor; radius: 12; border.color: Theme.sheetBorder }
    Overlay.modal: Rectangle { color: Theme.scrim }

    contentItem: BoundLoader {
        active: root.shown
        sourceComponent: root.content
        focus: true
    }
}
