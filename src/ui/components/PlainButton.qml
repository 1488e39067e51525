import QtQuick
import QtQuick.Controls
import Velmora

// The base of the window's own buttons: a real control that takes the keyboard focus, shows the
// focus ring, activates on Space, Return and Enter, and names itself to assistive tools by its
// text (set `text` even where only an icon is drawn). Its role is a button unless a user of it
// says otherwise (tab, radio button, menu item, link).
AbstractButton {
    id: control
    property alias focusRadius: ring.radius
    // Tab reaches it; a click does not take the focus from a text field being typed in.
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.name: control.text
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    FocusRing { id: ring; target: control }
}
