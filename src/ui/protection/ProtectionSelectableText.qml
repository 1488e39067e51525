import QtQuick
import Velmora

// Read-only text that wraps and can be selected and copied (paths and ready-to-paste commands).
TextEdit {
    readOnly: true
    selectByMouse: true
    persistentSelection: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    selectionColor: Theme.withOpacity(Theme.blue, 0.6)
    selectedTextColor: "white"
    color: Theme.secondary
    font.pointSize: Theme.pt(10)
}
