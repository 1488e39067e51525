pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The size map of the scan results with a way through it by keyboard: Tab reaches the map on its
// current tile, the arrow keys move to the next tile that way (Home and End to the first and the
// last), Space or Return selects or deselects the tile like a click, and the Menu key (or
// Shift+F10) opens its menu. A ring and a card with the tile's name, path and size follow the
// keyboard; the card sits beside the tile, never over the name drawn at the tile's top.
FocusScope {
    id: root
    objectName: "cleaningSizeMap"
    property alias model: view.model
    property alias canExclude: view.canExclude
    signal toggleRequested(string itemId)
    signal discussRequested(string itemId)
    signal excludeRequested(string itemId)
    readonly property alias map: view.map

    // The model row of the tile the keyboard is on, and what the map says about it. `revision`
    // re-reads it when the map is laid out again or a selection changes.
    property int currentRow: 0
    property int revision: 0
    readonly property var tile: root.revision >= 0 && root.currentRow < view.map.count
                                ? view.map.itemOfRow(root.currentRow) : ({})
    readonly property bool hasTile: root.tile.itemId !== undefined

    Connections {
        target: view.map
        function onLayoutChanged() {
            if (root.currentRow >= view.map.count)
                root.currentRow = 0
            root.revision++
        }
    }
    Connections {
        target: root.model
        function onDataChanged() { root.revision++ }
    }

    // The tile next to the current one in a direction (dx, dy each -1, 0 or 1): the nearest tile
    // that starts past the current tile's edge that way, those lying alongside it first.
    function neighbour(dx: int, dy: int): int {
        const c = root.tile
        if (c.itemId === undefined)
            return -1
        let best = -1
        let bestScore = Infinity
        for (let row = 0; row < view.map.count; ++row) {
            if (row === root.currentRow)
                continue
            const r = view.map.itemOfRow(row)
            if (r.width <= 0 || r.height <= 0)
                continue
            // Distance along the direction (negative: not that way), and the gap across it.
            const along = dx > 0 ? r.x - (c.x + c.width) : dx < 0 ? c.x - (r.x + r.width)
                        : dy > 0 ? r.y - (c.y + c.height) : c.y - (r.y + r.height)
            if (along < -0.5)
                continue
            const across = dx !== 0 ? Math.max(0, r.y - (c.y + c.height), c.y - (r.y + r.height))
                                    : Math.max(0, r.x - (c.x + c.width), c.x - (r.x + r.width))
            const centres = dx !== 0 ? Math.abs((r.y + r.height / 2) - (c.y + c.height / 2))
                                     : Math.abs((r.x + r.width / 2) - (c.x + c.width / 2))
            const score = (across > 0.5 ? 1e9 : 0) + Math.max(0, along) * 1000 + centres
            if (score < bestScore) {
                bestScore = score
                best = row
            }
        }
        return best
    }

    function moveTo(row: int) {
        if (row >= 0 && row < view.map.count)
            root.currentRow = row
    }

    SizeMapView {
        id: view
        anchors.fill: parent
        onToggleRequested: itemId => root.toggleRequested(itemId)
        onDiscussRequested: itemId => root.discussRequested(itemId)
        onExcludeRequested: itemId => root.excludeRequested(itemId)
    }

    // The keyboard's stand-in for the current tile: it takes no pointer events, so the painted
    // map keeps its hover card, clicks and right-click menu.
    Item {
        id: tileFocus
        objectName: "sizeMapTileFocus"
        readonly property bool visualFocus: tileFocus.activeFocus
        visible: root.hasTile
        focus: true
        activeFocusOnTab: true
        x: root.tile.x || 0
        y: root.tile.y || 0
        width: root.tile.width || 0
        height: root.tile.height || 0
        Accessible.role: Accessible.ListItem
        Accessible.name: root.hasTile ? root.tile.name + ", " + root.tile.sizeText : ""
        Accessible.description: root.hasTile ? root.tile.path + ", " + root.tile.category
                                               + (root.tile.isSelected ? ", selected" : ", not selected") : ""
        Accessible.focusable: true
        Accessible.selectable: true
        Accessible.selected: root.tile.isSelected === true
        Accessible.onPressAction: tileFocus.activate()
        Accessible.onToggleAction: tileFocus.activate()

        function activate() {
            if (root.hasTile)
                root.toggleRequested(root.tile.itemId)
        }

        Keys.onPressed: event => {
            let row = -1
            switch (event.key) {
            case Qt.Key_Left: row = root.neighbour(-1, 0); break
            case Qt.Key_Right: row = root.neighbour(1, 0); break
            case Qt.Key_Up: row = root.neighbour(0, -1); break
            case Qt.Key_Down: row = root.neighbour(0, 1); break
            case Qt.Key_Home: row = 0; break
            case Qt.Key_End: row = view.map.count - 1; break
            case Qt.Key_Space:
            case Qt.Key_Return:
            case Qt.Key_Enter:
                tileFocus.activate()
                event.accepted = true
                return
            case Qt.Key_Menu:
            case Qt.Key_F10:
                if (event.key === Qt.Key_F10 && !(event.modifiers & Qt.ShiftModifier))
                    return
                if (root.hasTile)
                    view.map.contextMenuRequested(root.tile.itemId, tileFocus.x + tileFocus.width / 2,
                                                  tileFocus.y + tileFocus.height / 2)
                event.accepted = true
                return
            default:
                return
            }
            root.moveTo(row)
            event.accepted = true
        }

        FocusRing { target: tileFocus; radius: 3 }
    }

    // The card of the keyboard's tile: below it, else above, else beside it, else inside it below
    // its label, so the tile's own name stays in sight.
    Rectangle {
        id: keyCard
        objectName: "sizeMapKeyCard"
        readonly property var t: root.tile
        // The height of the label the map draws at the tile's top (name, and size when tall enough).
        readonly property real labelBottom: (t.y || 0) + ((t.width || 0) >= 60 && (t.height || 0) >= 22
                                                          ? 3 + keyMetrics.height * ((t.height || 0) >= 38 ? 2 : 1) : 0)
        readonly property real below: (t.y || 0) + (t.height || 0) + 4
        readonly property real above: (t.y || 0) - height - 4
        readonly property real rightX: (t.x || 0) + (t.width || 0) + 4
        readonly property real leftX: (t.x || 0) - width - 4
        readonly property real centredX: Math.min(Math.max(0, (t.x || 0) + (t.width || 0) / 2 - width / 2), root.width - width)
        readonly property real besideY: Math.min(Math.max(0, t.y || 0), root.height - height)
        readonly property string place: below + height <= root.height ? "below"
                                      : above >= 0 ? "above"
                                      : rightX + width <= root.width ? "right"
                                      : leftX >= 0 ? "left" : "inside"
        visible: tileFocus.activeFocus && root.hasTile
        width: Math.min(360, Math.max(keyColumn.implicitWidth + 20, 160), root.width)
        height: keyColumn.implicitHeight + 16
        x: place === "right" ? rightX : place === "left" ? leftX : centredX
        y: place === "below" ? below : place === "above" ? above
           : place === "inside" ? Math.min(Math.max(labelBottom + 4, 0), root.height - height) : besideY
        z: 10
        radius: 8
        color: Theme.sheetBackground
        border.width: 1
        border.color: Theme.sheetBorder
        FontMetrics { id: keyMetrics; font.pointSize: 10 }
        Column {
            id: keyColumn
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 8
            width: 340
            spacing: 2
            Text {
                objectName: "sizeMapKeyCardName"
                text: keyCard.t.name || ""
                width: parent.width
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
                font.pointSize: Theme.headlineSize
                font.weight: Font.DemiBold
                color: Theme.primary
            }
            Text {
                text: keyCard.t.path || ""
                width: parent.width
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
                font.pointSize: Theme.captionSize
                color: Theme.secondary
            }
            Text {
                text: (keyCard.t.sizeText || "") + " · " + (keyCard.t.category || "")
                      + (keyCard.t.isSelected ? " · selected" : " · not selected")
                font.pointSize: Theme.captionSize
                color: Theme.blue
            }
        }
    }
}
