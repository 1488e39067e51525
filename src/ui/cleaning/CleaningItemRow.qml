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
    property bool isKeptCopy: false
    property bool isChatting: false
    signal toggleAction()
    signal chatAction()
    signal excludeAction()

    implicitHeight: 48

    MouseArea {
        objectName: "itemContextArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => itemMenu.popup(mouse.x, mouse.y)
    }

    component ContextMenuItem: MenuItem {
        id: menuItem
        implicitWidth: 200
        implicitHeight: 30
        contentItem: Text {
            leftPadding: 10
            text: menuItem.text
            font.pixelSize: Theme.bodySize
            color: Theme.primary
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: menuItem.highlighted ? Theme.blue : "transparent"
        }
    }

    Menu {
        id: itemMenu
        objectName: "itemContextMenu"
        padding: 4
        background: Rectangle {
            implicitWidth: 200
            radius: 8
            color: Theme.background
            border.color: Theme.divider
        }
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

        Item {
            objectName: "selectionMark"
            implicitWidth: 22
            implicitHeight: 22
            SymbolIcon {
                anchors.centerIn: parent
                symbol: root.isSelected ? "checkmark.circle.fill" : "circle"
                size: 16
                color: root.isSelected ? Theme.blue : Theme.secondary
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.toggleAction()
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
                    font.pixelSize: Theme.headlineSize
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
                        font.pixelSize: 9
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
                        font.pixelSize: 9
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
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
        }
        Text {
            Layout.preferredWidth: 80
            text: root.sizeText
            horizontalAlignment: Text.AlignRight
            font.pixelSize: Theme.subheadlineSize
            color: Theme.secondary
        }
        Rectangle {
            objectName: "discussButton"
            implicitWidth: chatRow.implicitWidth + 16
            implicitHeight: chatRow.implicitHeight + 8
            radius: 6
            color: root.isChatting ? Theme.purple : Theme.withOpacity(Theme.purple, 0.10)
            Row {
                id: chatRow
                anchors.centerIn: parent
                spacing: 4
                SymbolIcon {
                    symbol: "bubble.left.and.bubble.right.fill"
                    size: Theme.captionSize
                    color: root.isChatting ? "white" : Theme.purple
                }
                Text {
                    text: "Discuss"
                    font.pixelSize: Theme.captionSize
                    color: root.isChatting ? "white" : Theme.purple
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.chatAction()
            }
        }
    }
}
