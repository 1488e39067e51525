import QtQuick
import Velmora

// Filled in by this mode's screens.
Item {
    id: root
    property QtObject viewModel
}
