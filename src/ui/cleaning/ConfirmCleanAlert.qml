pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// "Confirm Clean": asks before the selected items are deleted for good.
Dialog {
    id: confirmAlert
    objectName: "confirmCleanAlert"
    // The size the clean will free, in file-size style.
    required property string sizeText
    signal confirmed()
    readonly property FocusReturn focusReturn: FocusReturn { popup: confirmAlert }
    modal: true
    focus: true
    onOpened: confirmCancel.forceActiveFocus(Qt.TabFocusReason)
    anchors.centerIn: Overlay.overlay
    width: 360
    title: "Confirm Clean"
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: Theme.sheetBackground; radius: 12; border.color: Theme.sheetBorder }
    Overlay.modal: Rectangle { color: Theme.scrim }
    header: Text {
        text: confirmAlert.title
        padding: 16
        bottomPadding: 4
        font.pointSize: Theme.headlineSize
        font.weight: Font.DemiBold
        color: Theme.primary
    }
    contentItem: Text {
        objectName: "confirmCleanMessage"
        text: "Permanently delete " + confirmAlert.sizeText + "? This cannot be undone."
        wrapMode: Text.Wrap
        font.pointSize: Theme.bodySize
        color: Theme.secondary
    }
    footer: RowLayout {
        spacing: 12
        Item { Layout.fillWidth: true }
        BarButton {
            id: confirmCancel
            objectName: "confirmCancelButton"
            Layout.bottomMargin: 16
            text: "Cancel"
            onClicked: confirmAlert.close()
        }
        BarButton {
            objectName: "confirmCleanButton"
            Layout.bottomMargin: 16
            Layout.rightMargin: 16
            text: "Clean"
            Accessible.description: "Permanently delete the selected items"
            background: Rectangle { radius: 6; color: Theme.red }
            onClicked: {
                confirmAlert.close()
                confirmAlert.confirmed()
            }
        }
    }
}
