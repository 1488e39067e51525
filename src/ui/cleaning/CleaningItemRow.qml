pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// One cleanable item: selection mark, category icon, name (with a duplicate badge, and "Original —
// kept" on the copy a duplicate group keeps) over its path, its size, and the button that opens
// the assistant on it. A right click offers "Discuss" and "Never clean this".
Item {
    id: root
    required property string name
    required property string path
    required property string sizeText
    required property string categoryIcon
    required property bool isSelected
    required property bool isDuplicate
    // Required, so the list's role reaches this very property (a delegate redeclaring it would
    // shadow it and the badge would never show).
    required property bool isKeptCopy
    property bool isChatting: false
    signal toggleAction()
    signal chatAction()
    signal excludeAction()

    implicitHeight: 48
    Accessible.role: Accessible.ListItem
    Accessible.name: root.name + ", " + root.sizeText
    Accessible.description: root.path + (root.isDuplicate ? (root.isKeptCopy ? ", duplicate, original kept" : ", duplicate") : "")
    Accessible.selectable: true
    Accessible.selected: root.isSelected

    MouseArea {
        objectName: "itemContextArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => itemMenu.popup(mouse.x, mouse.y)
    }

    ContextMenu {
        id: itemMenu
        objectName: "itemContextMenu"
        ContextMenuItem {
            objectName: "discussMenuItem"
            text: "Discuss"
            onTriggered: root.chatAction()
        }
        ContextMenuItem {
            objectName: "neverCleanMenuItem"
            text: "Never clean this"
            onTriggered: root.excludeAction()
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10

        PlainCheckBox {
            objectName: "selectionMark"
            implicitWidth: 22
            implicitHeight: 22
            focusRadius: 14
            text: root.name
            checked: root.isSelected
            Accessible.description: "Select to clean"
            onClicked: root.toggleAction()
            contentItem: SymbolIcon {
                symbol: root.isSelected ? "checkmark.circle.fill" : "circle"
                size: Theme.pt(16)
                color: root.isSelected ? Theme.blue : Theme.secondary
            }
        }
        SymbolIcon {
            Layout.preferredWidth: 24
            symbol: root.categoryIcon
            color: Theme.blue
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Item {
                Layout.fillWidth: true
                implicitHeight: nameText.implicitHeight
                Text {
                    id: nameText
                    width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 6 : 0)
                                    - (keptBadge.visible ? keptBadge.width + 6 : 0))
                    text: root.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pointSize: Theme.headlineSize
                    font.weight: Font.DemiBold
                    color: Theme.primary
                }
                Rectangle {
                    id: badge
                    objectName: "duplicateBadge"
                    visible: root.isDuplicate
                    x: nameText.width + 6
                    anchors.verticalCenter: nameText.verticalCenter
                    width: badgeText.implicitWidth + 8
                    height: badgeText.implicitHeight + 2
                    radius: 3
                    color: Theme.withOpacity(Theme.orange, 0.20)
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "DUPLICATE"
                        font.pointSize: Theme.pt(10)
                        font.weight: Font.DemiBold
                        color: Theme.orange
                    }
                }
                Rectangle {
                    id: keptBadge
                    objectName: "keptCopyBadge"
                    visible: root.isDuplicate && root.isKeptCopy
                    x: badge.x + badge.width + 6
                    anchors.verticalCenter: nameText.verticalCenter
                    width: keptText.implicitWidth + 8
                    height: keptText.implicitHeight + 2
                    radius: 3
                    color: Theme.withOpacity(Theme.green, 0.20)
                    Text {
                        id: keptText
                        anchors.centerIn: parent
                        text: "Original — kept"
                        font.pointSize: Theme.pt(10)
                        font.weight: Font.DemiBold
                        color: Theme.green
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                text: root.path
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pointSize: Theme.captionSize
                color: Theme.secondary
            }
        }
        Text {
            Layout.preferredWidth: 80
            text: root.sizeText
            horizontalAlignment: Text.AlignRight
            font.pointSize: Theme.subheadlineSize
            color: Theme.secondary
        }
        PlainButton {
            id: discussButton
            objectName: "discussButton"
            text: "Discuss"
            Accessible.description: "Ask the assistant about " + root.name + "; the Menu key offers more"
            // The keyboard's way to the right-click menu: the Menu key or Shift+F10.
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                    itemMenu.popup(discussButton, 0, discussButton.height)
                    event.accepted = true
                }
            }
            implicitWidth: implicitContentWidth + 16
            implicitHeight: implicitContentHeight + 8
            onClicked: root.chatAction()
            background: Rectangle {
                radius: 6
                color: root.isChatting ? Theme.purple : Theme.withOpacity(Theme.purple, discussButton.hovered ? 0.18 : 0.10)
            }
            contentItem: Item {
                implicitWidth: children[0].implicitWidth
                implicitHeight: children[0].implicitHeight
                Row {
                    anchors.centerIn: parent
                    spacing: 4
                    SymbolIcon {
                        symbol: "bubble.left.and.bubble.right.fill"
                        size: Theme.captionSize
                        color: root.isChatting ? "white" : Theme.purple
                    }
                    Text {
                        text: "Discuss"
                        font.pointSize: Theme.captionSize
                        color: root.isChatting ? "white" : Theme.purple
                    }
                }
            }
        }
    }
}
