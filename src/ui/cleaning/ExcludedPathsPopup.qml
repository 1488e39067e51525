pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The "Never clean this" paths, each with a way back.
Popup {
    id: excludedPopup
    objectName: "excludedPopup"
    required property CleaningViewModel viewModel
    readonly property FocusReturn focusReturn: FocusReturn { popup: excludedPopup }
    anchors.centerIn: parent
    width: Math.min(parent.width - 64, 560)
    height: Math.min(parent.height - 64, 110 + excludedPopup.viewModel.excludedPaths.length * 32)
    modal: true
    focus: true
    padding: 16
    background: Rectangle { radius: 12; color: Theme.sheetBackground; border.color: Theme.sheetBorder }
    Overlay.modal: Rectangle { color: Theme.scrim }
    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: "Excluded (" + excludedPopup.viewModel.excludedPaths.length + ")"
                font.pointSize: Theme.headlineSize
                font.weight: Font.DemiBold
                color: Theme.primary
            }
            Item { Layout.fillWidth: true }
            PlainButton {
                objectName: "excludedDoneButton"
                text: "Done"
                implicitWidth: implicitContentWidth + 8
                implicitHeight: implicitContentHeight + 6
                contentItem: Text { text: "Done"; color: Theme.blue; font.pointSize: Theme.bodySize }
                onClicked: excludedPopup.close()
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Never listed by a scan and never deleted."
            wrapMode: Text.WordWrap
            font.pointSize: Theme.captionSize
            color: Theme.secondary
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: excludedPopup.viewModel.excludedPaths
            delegate: RowLayout {
                id: excludedRow
                required property int index
                required property string modelData
                width: ListView.view.width
                height: 32
                Accessible.role: Accessible.ListItem
                Accessible.name: excludedRow.modelData
                Text {
                    Layout.fillWidth: true
                    text: excludedRow.modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.pointSize: Theme.bodySize
                    color: Theme.primary
                }
                PlainButton {
                    objectName: "includeButton_" + excludedRow.index
                    text: "Clean again"
                    Accessible.description: excludedRow.modelData
                    implicitWidth: implicitContentWidth + 12
                    implicitHeight: implicitContentHeight + 6
                    contentItem: Text { text: "Clean again"; color: Theme.blue; font.pointSize: Theme.captionSize }
                    onClicked: excludedPopup.viewModel.includeExcluded(excludedRow.index)
                }
            }
        }
    }
}
