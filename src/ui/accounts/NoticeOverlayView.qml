import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// One pending notice over the main window. The only way out is "OK, I Understand".
FocusScope {
    id: root
    objectName: "noticeOverlay"
    property var notice: ({})
    signal agree()

    readonly property string noticeTitle: root.notice.title || ""
    readonly property string noticeMessage: root.notice.message || ""
    readonly property string noticeDate: root.notice.date || ""

    // Swallows every click and wheel turn meant for the window underneath.
    Rectangle {
        anchors.fill: parent
        color: Theme.withOpacity("black", 0.6)
        MouseArea { objectName: "backdropArea"; anchors.fill: parent; hoverEnabled: true; onWheel: wheel => wheel.accepted = true }
    }

    Rectangle {
        id: card
        objectName: "noticeCard"
        anchors.centerIn: parent
        width: 380
        height: cardColumn.implicitHeight + 48
        radius: 16
        color: Theme.sheetBackground
        border.color: Theme.sheetBorder
        Accessible.role: Accessible.Dialog
        Accessible.name: root.noticeTitle
        Accessible.description: root.noticeMessage

        Rectangle {
            // The card's shadow: black at 50 %, spread about 30 points.
            z: -1
            anchors.fill: parent
            anchors.margins: -12
            radius: 28
            color: Theme.withOpacity("black", 0.5)
        }

        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            spacing: 14

            RowLayout {
                spacing: 12
                SymbolIcon {
                    Layout.preferredWidth: 36
                    Layout.preferredHeight: 36
                    symbol: "bell.badge.fill"
                    size: 30
                    color: Theme.orange
                }
                Text {
                    objectName: "noticeTitle"
                    Layout.fillWidth: true
                    visible: root.noticeTitle.length > 0
                    text: root.noticeTitle
                    wrapMode: Text.WordWrap
                    font.pointSize: Theme.pt(20)
                    font.bold: true
                    color: Theme.primary
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            Flickable {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(messageText.implicitHeight, 200)
                contentHeight: messageText.implicitHeight
                clip: true
                ScrollBar.vertical: ScrollBar {}
                Text {
                    id: messageText
                    objectName: "noticeMessage"
                    width: parent.width
                    text: root.noticeMessage
                    wrapMode: Text.WordWrap
                    font.pointSize: Theme.pt(15)
                    color: Theme.primary
                }
            }
            LinkButton {
                objectName: "noticeLearnMore"
                visible: root.notice.linkIsValid === true
                text: "Learn More →"
                pointSize: Theme.pt(14)
                onClicked: Qt.openUrlExternally(root.notice.link)
            }
            Text {
                objectName: "noticeDate"
                visible: root.noticeDate.length > 0
                text: root.noticeDate
                font.pointSize: Theme.pt(11)
                color: Theme.secondary
            }
            PurpleButton {
                objectName: "noticeAgreeButton"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 220
                implicitHeight: 44
                fillOpacity: 1.0
                text: "OK, I Understand"
                focus: true
                onClicked: root.agree()
            }
        }
    }
}
