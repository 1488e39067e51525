pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The deletion run under way: a bar and the bytes freed so far.
Column {
    id: root
    property real progress: 0
    property bool isCleaning: false
    property double cleanedSize: 0

    objectName: "cleaningProgressView"
    spacing: 8

    Rectangle {
        width: root.width
        height: 8
        radius: 4
        color: Theme.withOpacity(Theme.primary, 0.12)
        Rectangle {
            width: parent.width * Math.max(0, Math.min(1, root.progress))
            height: parent.height
            radius: 4
            color: Theme.blue
        }
    }
    Text {
        objectName: "cleaningProgressText"
        text: "Cleaning... " + CleaningTypes.formatFileSize(root.cleanedSize) + " freed so far"
        font.pointSize: Theme.captionSize
        color: Theme.secondary
    }
}
