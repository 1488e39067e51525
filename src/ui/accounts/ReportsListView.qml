pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

Rectangle {
    id: root
    objectName: "reportsListView"
    property var reports: []
    property bool isPresented: true
    color: Theme.sheetBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            Text { text: "My Reports"; color: Theme.primary; font.pointSize: Theme.headlineSize; font.bold: true }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "reportsListClose"
                text: "Close"
                Accessible.name: text
                focus: true
                Keys.onReturnPressed: root.isPresented = false
                Keys.onEnterPressed: root.isPresented = false
                onClicked: root.isPresented = false
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Text {
                objectName: "noReportsText"
                anchors.centerIn: parent
                visible: root.reports.length === 0
                text: "No reports yet"
                color: Theme.secondary
                font.pointSize: Theme.bodySize
            }
            ListView {
                objectName: "reportsList"
                anchors.fill: parent
                visible: root.reports.length > 0
                clip: true
                spacing: 10
                model: root.reports
                delegate: ColumnLayout {
                    id: row
                    required property var modelData
                    width: ListView.view.width
                    spacing: 3
                    Accessible.role: Accessible.ListItem
                    Accessible.name: row.modelData.title + ", " + row.modelData.status
                    Accessible.description: row.modelData.message
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "reportRowTitle"
                            Layout.fillWidth: true
                            text: row.modelData.title
                            elide: Text.ElideRight
                            color: Theme.primary
                            font.pointSize: Theme.headlineSize
                            font.bold: true
                        }
                        Rectangle {
                            readonly property color tone: row.modelData.status === "pending" ? Theme.orange : Theme.green
                            implicitWidth: statusText.implicitWidth + 12
                            implicitHeight: statusText.implicitHeight + 6
                            radius: 5
                            color: Theme.withOpacity(tone, 0.2)
                            Text {
                                id: statusText
                                objectName: "reportRowStatus"
                                anchors.centerIn: parent
                                text: row.modelData.status
                                color: parent.tone
                                font.pointSize: Theme.captionSize
                            }
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.message
                        wrapMode: Text.WordWrap
                        color: Theme.secondary
                        font.pointSize: Theme.subheadlineSize
                    }
                    Text {
                        visible: row.modelData.hasDate
                        text: row.modelData.date
                        color: Theme.secondary
                        font.pointSize: Theme.captionSize
                    }
                }
            }
        }
    }
}
