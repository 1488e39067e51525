import QtQuick
import QtQuick.Layouts
import Velmora

// A hairline between the sections of a column, as wide as the column.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: Theme.divider
}
