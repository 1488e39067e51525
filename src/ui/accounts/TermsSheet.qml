import QtQuick
import QtQuick.Layouts
import Velmora

// The terms sheet. No embedded web engine is available here, so the page (the terms site with
// its anchor) opens once in the default browser when the sheet opens; the sheet says where.
Rectangle {
    id: root
    objectName: "termsSheetContent"
    property string title
    property url url
    signal closeRequested()
    color: Theme.sheetBackground

    Component.onCompleted: Qt.openUrlExternally(root.url)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            LinkButton {
                objectName: "termsCloseButton"
                text: "Close"
                focus: true
                onClicked: root.closeRequested()
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "termsTitle"
                text: root.title
                color: Theme.primary
                font.pointSize: Theme.title2Size
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "termsReturnButton"
                text: "Return"
                onClicked: root.closeRequested()
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                width: parent.width - 80
                spacing: 12
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "The " + root.title + " opened in your web browser."
                    color: Theme.primary
                    font.pointSize: Theme.title3Size
                }
                Text {
                    objectName: "termsAddress"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                    text: "<a href=\"" + root.url + "\">" + root.url + "</a>"
                    textFormat: Text.StyledText
                    linkColor: Theme.blue
                    font.pointSize: Theme.bodySize
                    onLinkActivated: link => Qt.openUrlExternally(link)
                }
            }
        }
    }
}
