pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The items a deletion run could not remove, each with the reason.
Popup {
    id: root
    property var failures: []
    readonly property FocusReturn focusReturn: FocusReturn { popup: root }

    objectName: "deletionFailureSheet"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.max(480, Math.min(640, (parent ? parent.width : 480) - 80))
    height: Math.max(320, Math.min(480, (parent ? parent.height : 320) - 80))
    padding: 0
    // Keyboard focus moves into the sheet and stays there (a popup is a tab fence); Escape closes it.
    focus: true
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: Theme.sheetBackground; radius: 12; border.color: Theme.sheetBorder }
    Overlay.modal: Rectangle { color: Theme.scrim }
    onOpened: dismiss.forceActiveFocus(Qt.TabFocusReason)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 52
            radius: 12
            color: Theme.withOpacity(Theme.orange, 0.10)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 8
                SymbolIcon { symbol: "exclamationmark.triangle.fill"; color: Theme.orange; size: Theme.headlineSize }
                Text {
                    text: "Some items could not be deleted"
                    font.pointSize: Theme.headlineSize
                    font.weight: Font.DemiBold
                    color: Theme.primary
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    objectName: "failureSheetCloseButton"
                    text: "Close"
                    symbol: "xmark.circle.fill"
                    onClicked: root.close()
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
        ListView {
            objectName: "failureList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.failures
            delegate: Item {
                id: failureRow
                required property var modelData
                required property int index
                objectName: "failureRow_" + index
                width: ListView.view.width
                Accessible.role: Accessible.ListItem
                Accessible.name: failureRow.modelData.itemName + ": " + failureRow.modelData.reason
                Accessible.description: failureRow.modelData.itemPath
                implicitHeight: failureColumn.implicitHeight + 16
                Column {
                    id: failureColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        width: parent.width
                        text: failureRow.modelData.itemName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pointSize: Theme.headlineSize
                        font.weight: Font.DemiBold
                        color: Theme.primary
                    }
                    Text {
                        width: parent.width
                        text: failureRow.modelData.itemPath
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.pointSize: Theme.captionSize
                        color: Theme.secondary
                    }
                    Row {
                        spacing: 4
                        SymbolIcon { symbol: "info.circle"; size: Theme.captionSize; color: Theme.orange }
                        Text {
                            objectName: "failureReasonText"
                            text: failureRow.modelData.reason
                            textFormat: Text.PlainText
                            font.pointSize: Theme.captionSize
                            color: Theme.orange
                        }
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
        Button {
            id: dismiss
            objectName: "dismissFailuresButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 12
            text: "Dismiss"
            Accessible.name: text
            contentItem: Text {
                text: dismiss.text
                color: "white"
                font.pointSize: Theme.bodySize
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 90; implicitHeight: 28; radius: 6; color: Theme.blue
                FocusRing { target: dismiss }
            }
            Keys.onReturnPressed: root.close()
            Keys.onEnterPressed: root.close()
            onClicked: root.close()
        }
    }
}
