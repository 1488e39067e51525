pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velmora

// The size map of a scan result: the painted treemap, a hover card with name, path and size, an
// outline of the hovered item, and a right-click menu. It only reports what the user asked for.
Item {
    id: root
    objectName: "sizeMapView"
    Accessible.role: Accessible.Chart
    Accessible.name: "Size map of the items to clean"
    Accessible.description: "The same items are in the list view"
    property alias model: map.model
    property bool canExclude: false
    signal toggleRequested(string itemId)
    signal discussRequested(string itemId)
    signal excludeRequested(string itemId)

    readonly property alias map: map
    property string menuItemId: ""

    SizeMapItem {
        id: map
        objectName: "sizeMapItem"
        anchors.fill: parent
        onItemClicked: (itemId) => root.toggleRequested(itemId)
        onContextMenuRequested: (itemId, x, y) => {
            root.menuItemId = itemId
            contextMenu.popup(map, x, y)
        }
    }

    // The hovered item's outline, drawn over the map so hovering never repaints ten thousand tiles.
    Rectangle {
        readonly property var h: map.hovered
        visible: h.itemId !== undefined
        x: h.x || 0
        y: h.y || 0
        width: h.width || 0
        height: h.height || 0
        color: "transparent"
        border.width: 2
        border.color: Theme.primary
    }

    Rectangle {
        id: hoverCard
        objectName: "sizeMapHoverCard"
        readonly property var h: map.hovered
        visible: h.itemId !== undefined
        width: Math.min(360, Math.max(cardColumn.implicitWidth + 20, 160))
        height: cardColumn.implicitHeight + 16
        x: Math.min(Math.max(0, (h.x || 0) + (h.width || 0) / 2 - width / 2), root.width - width)
        // Below the tile, else above it, else inside it along its bottom edge: never over the
        // tile's own label, which the map draws at the tile's top.
        readonly property real below: (h.y || 0) + (h.height || 0) + 4
        readonly property real above: (h.y || 0) - height - 4
        y: below + height <= root.height ? below
           : above >= 0 ? above
           : Math.max(0, (h.y || 0) + (h.height || 0) - height - 4)
        radius: 8
        color: Theme.sheetBackground
        border.width: 1
        border.color: Theme.sheetBorder
        Column {
            id: cardColumn
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 8
            width: 340
            spacing: 2
            Text {
                objectName: "sizeMapHoverName"
                text: hoverCard.h.name || ""
                width: parent.width
                elide: Text.ElideMiddle
                font.pointSize: Theme.headlineSize
                font.weight: Font.DemiBold
                color: Theme.primary
            }
            Text {
                text: hoverCard.h.path || ""
                width: parent.width
                elide: Text.ElideMiddle
                font.pointSize: Theme.captionSize
                color: Theme.secondary
            }
            Text {
                text: (hoverCard.h.sizeText || "") + " · " + (hoverCard.h.category || "")
                      + (hoverCard.h.isSelected ? " · selected" : " · not selected")
                font.pointSize: Theme.captionSize
                color: Theme.blue
            }
        }
    }

    ContextMenu {
        id: contextMenu
        objectName: "sizeMapContextMenu"
        ContextMenuItem {
            objectName: "sizeMapDiscuss"
            text: "Discuss"
            onTriggered: root.discussRequested(root.menuItemId)
        }
        ContextMenuItem {
            objectName: "sizeMapNeverClean"
            text: "Never clean this"
            visible: root.canExclude
            height: visible ? implicitHeight : 0
            onTriggered: root.excludeRequested(root.menuItemId)
        }
    }
}
