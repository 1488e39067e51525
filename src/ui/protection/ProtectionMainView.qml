pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The Protection mode: overall threat level, status badges, the twelve check kinds and the
// detail of the selected kind (an invitation to scan, or its result).
Item {
    id: root
    objectName: "protectionMainView"
    required property ProtectionViewModel viewModel
    property bool showProtectionChatSheet: false
    // The kinds as the view model lists them: {type, title, icon}.
    readonly property var kinds: viewModel.allTypes
    // A ProtectionTypes.ProtectionType value; the first kind ("Malware Check") at first.
    property int selectedType: kinds[0].type
    readonly property string selectedTitle: root.titleOf(selectedType)

    // The checked kinds' items (protectionCheck records) by kind; a kind not checked yet has none.
    readonly property var items: viewModel.itemsByType
    readonly property var counts: viewModel.statusCounts
    readonly property int itemCount: Object.keys(items).length
    readonly property var selectedItem: items[selectedType]
    readonly property string scanningType: viewModel.currentlyScanningType
    readonly property string headerState: (counts.high || 0) > 0 ? "high" : (counts.medium || 0) > 0 ? "medium" : "other"

    function titleOf(type: int): string {
        const kind = root.kinds.find(k => k.type === type)
        return kind ? kind.title : ""
    }

    function select(type: int) {
        root.selectedType = type
        if (!root.items[type])
            root.viewModel.scanCheck(type)
    }


    // Opens the chat about the item in selectedCheckForChat: a new sheet with its own chat, gone
    // when it closes.
    function openChatSheet() {
        root.showProtectionChatSheet = true
        const sheet = chatSheet.createObject(root) as Popup
        sheet.open()
    }

    function discuss(itemId) {
        root.viewModel.selectCheckForChat(itemId)
        root.openChatSheet()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 8
            spacing: 4
            Text { text: "Threat Protection"; color: Theme.secondary; font.pointSize: Theme.captionSize }
            RowLayout {
                spacing: 8
                SymbolIcon {
                    objectName: "protectionHeaderIcon"
                    symbol: root.headerState === "high" ? "xmark.shield.fill"
                          : root.headerState === "medium" ? "exclamationmark.shield.fill" : "checkmark.shield.fill"
                    size: Theme.title2Size
                    color: root.headerState === "high" ? Theme.red : root.headerState === "medium" ? Theme.orange : Theme.green
                }
                Text {
                    objectName: "protectionHeaderLevel"
                    text: root.viewModel.overallThreatLevel
                    font.pointSize: Theme.title2Size
                    font.weight: Font.DemiBold
                    color: root.headerState === "high" ? Theme.red
                         : root.headerState === "medium" ? Theme.orange
                         : (root.itemCount > 0 && (root.counts.clean || 0) === root.itemCount) ? Theme.green
                         : Theme.secondary
                }
            }
        }

        RowLayout {
            objectName: "protectionBadges"
            visible: root.itemCount > 0
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            spacing: 16
            ProtectionThreatBadge { count: root.counts.clean || 0; label: "Clean"; color: Theme.green }
            ProtectionThreatBadge { count: root.counts.low || 0; label: "Low"; color: Theme.yellow }
            ProtectionThreatBadge { count: root.counts.medium || 0; label: "Medium"; color: Theme.orange }
            ProtectionThreatBadge { count: root.counts.high || 0; label: "High"; color: Theme.red }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

        Flickable {
            Layout.fillWidth: true
            implicitHeight: categories.implicitHeight + 16
            contentWidth: categories.implicitWidth + 32
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
            RowLayout {
                id: categories
                x: 16
                y: 8
                spacing: 8
                Repeater {
                    model: root.kinds
                    ProtectionCheckCategoryButton {
                        required property var modelData
                        title: modelData.title
                        symbol: modelData.icon
                        isSelected: modelData.type === root.selectedType
                        isScanning: root.scanningType === modelData.title
                        check: root.items[modelData.type]
                        onClicked: root.select(modelData.type)
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

        ScrollView {
            id: detailScroll
            objectName: "protectionDetailScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            contentHeight: detail.implicitHeight + 32
            clip: true

            Item {
                width: detailScroll.availableWidth
                height: detail.implicitHeight + 32

                ColumnLayout {
                    id: detail
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 16

                    ColumnLayout {
                        objectName: "protectionInvitation"
                        visible: !root.selectedItem
                        Layout.fillWidth: true
                        Layout.topMargin: 40
                        Layout.leftMargin: 40
                        Layout.rightMargin: 40
                        spacing: 16
                        SymbolIcon {
                            Layout.alignment: Qt.AlignHCenter
                            symbol: root.viewModel.icon(root.selectedType)
                            size: 48
                            color: Theme.withOpacity(Theme.red, 0.4)
                        }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: root.selectedTitle
                            color: Theme.primary
                            font.pointSize: Theme.title2Size
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "protectionInvitationSubtitle"
                            Layout.alignment: Qt.AlignHCenter
                            text: root.viewModel.subtitle(root.selectedType)
                            color: Theme.secondary
                            font.pointSize: Theme.subheadlineSize
                        }
                        ProtectionCheckInfoPanel {
                            Layout.alignment: Qt.AlignHCenter
                            Layout.fillWidth: true
                            Layout.maximumWidth: 560
                            whatItChecks: root.viewModel.whatItChecks(root.selectedType)
                            whyItMatters: root.viewModel.whyItMatters(root.selectedType)
                        }
                        Button {
                            id: scanButton
                            objectName: "protectionScanButton"
                            Layout.alignment: Qt.AlignHCenter
                            text: "Scan " + root.selectedTitle
                            Accessible.name: scanButton.text
                            onClicked: root.viewModel.scanCheck(root.selectedType)
                            Keys.onReturnPressed: root.viewModel.scanCheck(root.selectedType)
                            Keys.onEnterPressed: root.viewModel.scanCheck(root.selectedType)
                            background: Rectangle {
                                radius: 8; color: Theme.dark ? Theme.withOpacity(Theme.red, scanButton.down ? 0.7 : 0.85) : (scanButton.down ? Qt.darker(Theme.red, 1.2) : Theme.red)
                                FocusRing { target: scanButton }
                            }
                            contentItem: RowLayout {
                                spacing: 6
                                SymbolIcon { symbol: "play.fill"; color: "white"; size: Theme.bodySize }
                                Text {
                                    objectName: "protectionScanButtonLabel"
                                    text: "Scan " + root.selectedTitle
                                    color: "white"
                                    font.pointSize: Theme.bodySize
                                    font.weight: Font.DemiBold
                                }
                            }
                            leftPadding: 20
                            rightPadding: 20
                            topPadding: 10
                            bottomPadding: 10
                        }
                    }

                    ProtectionCheckRow {
                        Layout.fillWidth: true
                        visible: !!root.selectedItem
                        item: root.selectedItem
                        icon: root.viewModel.icon(root.selectedType)
                        subtitle: root.viewModel.subtitle(root.selectedType)
                        threats: root.viewModel.threatModel(root.selectedType)
                        isChatting: root.viewModel.selectedCheckForChatId !== "" && root.viewModel.selectedCheckForChatId === root.selectedItem?.itemId
                        isScanning: root.scanningType === root.selectedTitle
                        backgroundText: root.viewModel.backgroundWork[root.selectedType] || ""
                        onRescanAction: root.viewModel.scanCheck(root.selectedType)
                        onChatAction: if (root.selectedItem) root.discuss(root.selectedItem.itemId)
                    }
                }
            }
        }
    }

    Component {
        id: chatSheet
        ChatSheet {
            id: sheet
            objectName: "protectionChatSheet"
            chat: ProtectionChatSession { id: protectionChat }
            subjectIconColor: Theme.red
            statusAsBadge: true
            placeholder: "Ask about this security check..."
            onAboutToShow: protectionChat.setUpChatForSelection(root.viewModel)
            onDismissed: {
                root.showProtectionChatSheet = false
                root.viewModel.clearSelectedCheckForChat()
                sheet.destroy()
            }
        }
    }
}
