import QtQuick
import QtQuick.Controls
import Velmora

// A PlainButton that assistive tools know as a radio button: Qt 6.4 reports a control's role from its
// type, not from a declared `Accessible.role`. Like PlainButton it takes the focus from Tab,
// shows the ring, activates on Space, Return and Enter and is named by `text`; `checked` is the
// user's to bind (a click only reports, it never toggles).
RadioButton {
    id: control
    property alias focusRadius: ring.radius
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    checkable: false
    autoExclusive: false
    indicator: null
    padding: 0
    spacing: 0
    Accessible.name: control.text
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    FocusRing { id: ring; target: control }
}
