pragma ComponentBehavior: Bound
import QtQuick

// A Loader for files with bound components: it builds `sourceComponent` in the component's own
// context, which Qt 6.4's Loader cannot do for bound components. The item fills this one and is
// replaced whenever `sourceComponent` or `active` changes.
FocusScope {
    id: root
    property Component sourceComponent
    property bool active: true
    property Item item: null
    signal loaded()

    implicitWidth: root.item ? root.item.implicitWidth : 0
    implicitHeight: root.item ? root.item.implicitHeight : 0

    property bool completed: false
    onSourceComponentChanged: root.reload()
    onActiveChanged: root.reload()
    Component.onCompleted: {
        root.completed = true
        root.reload()
    }

    function reload() {
        if (!root.completed)
            return
        if (root.item) {
            // Gone from the scene at once, like a Loader's item; deleted later.
            const old = root.item
            root.item = null
            old.visible = false
            old.parent = null
            old.destroy()
        }
        if (!root.active || !root.sourceComponent)
            return
        const made = root.sourceComponent.createObject(root) as Item
        made.width = Qt.binding(() => root.width)
        made.height = Qt.binding(() => root.height)
        root.item = made
        root.loaded()
    }
}
