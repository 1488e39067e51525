pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The Cleaning mode: scan types, category cards, totals, the items (or the scan ring, or the empty
// state), the deletion progress and the two action buttons, with the confirm alert and the sheets.
Item {
    id: root
    objectName: "cleaningMainView"

    required property CleaningViewModel viewModel
    property bool showingAlert: false
    // A ScanTypes.ScanType value, as read from CleaningTypes.scanTypes; "All Files" at first.
    property int selectedScanType: CleaningTypes.scanTypes[0].type
    readonly property string selectedScanTitle: CleaningTypes.scanTypeTitle(selectedScanType)
    property bool showChatSheet: false
    property bool showGeneralChatSheet: false
    // The items as a list or as a size map.
    property bool showSizeMap: false

    readonly property int itemCount: viewModel.cleanableItems.count
    readonly property bool isScanning: viewModel.isScanning
    readonly property bool isCleaning: viewModel.isCleaning
    readonly property double selectedSize: viewModel.selectedSize
    readonly property string selectedSizeText: CleaningTypes.formatFileSize(selectedSize)
    readonly property int excludedCount: viewModel.excludedPaths.length

    // Opens the assistant sheet of `kind` ("item" or "general"): a new sheet with its own chat,
    // gone when it closes.
    function openChatSheet(kind) {
        if (kind === "item")
            root.showChatSheet = true
        else
            root.showGeneralChatSheet = true
        const sheet = (kind === "item" ? fileChatSheet : generalScanChatSheet).createObject(root) as Popup
        sheet.open()
    }

    // Shows the list scrolled so the first item of `category` is in view; false when the scan
    // found nothing of it. A list not laid out yet scrolls once it has its height.
    property int pendingRow: -1
    function showCategory(category) {
        const row = root.viewModel.cleanableItems.firstRowIn(category)
        if (row < 0)
            return false
        root.showSizeMap = false
        root.pendingRow = row
        root.scrollToPendingRow()
        return true
    }
    function scrollToPendingRow() {
        if (root.pendingRow < 0 || itemList.height <= 0)
            return
        itemList.positionViewAtIndex(root.pendingRow, ListView.Beginning)
        root.pendingRow = -1
    }

    // `scanning` only makes the list be read again when a scan starts or ends.
    function foldersOf(type: int, scanning: bool): var {
        return scanning !== undefined ? root.viewModel.scanFolders(type) : []
    }

    function chatClosed(kind) {
        if (kind === "item") {
            root.showChatSheet = false
            root.viewModel.setSelectedItemForChat("")
        } else {
            root.showGeneralChatSheet = false
        }
    }

    onShowingAlertChanged: showingAlert ? confirmAlert.open() : confirmAlert.close()
    // The sheet may have been asked for while another mode was shown.
    Component.onCompleted: {
        if (root.viewModel.showFailureSheet)
            failureSheet.open()
    }

    Connections {
        target: root.viewModel
        function onShowFailureSheetChanged() {
            if (root.viewModel.showFailureSheet)
                failureSheet.open()
            else
                failureSheet.close()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Scan types
        Row {
            objectName: "scanTypeRow"
            Accessible.role: Accessible.Grouping
            Accessible.name: "Scan type"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.bottomMargin: 4
            spacing: 8
            Repeater {
                model: CleaningTypes.scanTypes
                CleaningScanTypeButton {
                    required property var modelData
                    title: modelData.title
                    symbol: modelData.icon
                    isSelected: modelData.type === root.selectedScanType
                    onClicked: root.selectedScanType = modelData.type
                }
            }
        }
        // The folders the chosen scan type looks in, as the scanner finds them on this machine
        // (read again after each scan: a folder may have appeared or gone).
        Text {
            objectName: "scanFoldersText"
            readonly property var folders: root.foldersOf(root.selectedScanType, root.isScanning)
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            visible: folders.length > 0
            text: "Looks in: " + folders.join(", ")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pointSize: Theme.captionSize
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Divider {}

        // Categories with items
        Flickable {
            objectName: "categoryRow"
            visible: root.itemCount > 0
            Layout.fillWidth: true
            implicitHeight: 80 + 24
            contentWidth: categoryCards.implicitWidth + 32
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: categoryCards
                x: 16
                y: 12
                spacing: 12
                Repeater {
                    model: root.viewModel.categorySizes
                    CleaningCategoryView {
                        required property var modelData
                        category: modelData.category
                        size: modelData.size
                    }
                }
            }
        }
        Divider { visible: root.itemCount > 0 }

        // Summary
        RowLayout {
            objectName: "summaryBar"
            Layout.fillWidth: true
            Layout.margins: 16
            Column {
                spacing: 2
                Text { text: "Total Size"; font.pointSize: Theme.captionSize; color: Theme.secondary }
                Text {
                    objectName: "totalSizeText"
                    text: CleaningTypes.formatFileSize(root.viewModel.totalSize)
                    font.pointSize: Theme.title2Size
                    font.weight: Font.DemiBold
                    color: Theme.primary
                }
            }
            Item { Layout.fillWidth: true }
            PlainButton {
                id: discussAll
                objectName: "discussAllButton"
                text: "Discuss All Results"
                visible: root.itemCount > 0 && !root.isScanning
                implicitWidth: implicitContentWidth + 24
                implicitHeight: implicitContentHeight + 14
                background: Rectangle { radius: 8; color: Theme.withOpacity(Theme.indigo, 0.12) }
                contentItem: Item {
                    implicitWidth: children[0].implicitWidth
                    implicitHeight: children[0].implicitHeight
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolIcon { symbol: "sparkles.rectangle.stack.fill"; size: 13; color: Theme.indigo }
                        Text {
                            text: "Discuss All Results"
                            font.pointSize: Theme.subheadlineSize
                            font.weight: Font.Medium
                            color: Theme.indigo
                        }
                    }
                }
                onClicked: root.openChatSheet("general")
            }
            PlainButton {
                objectName: "excludedButton"
                text: "Excluded (" + root.excludedCount + ")"
                Accessible.description: "Paths never listed by a scan"
                visible: root.excludedCount > 0
                implicitWidth: implicitContentWidth + 8
                implicitHeight: implicitContentHeight + 6
                contentItem: Text {
                    text: "Excluded (" + root.excludedCount + ")"
                    font.pointSize: Theme.captionSize
                    color: Theme.secondary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: excludedPopup.open()
            }
            Item { Layout.fillWidth: true }
            Column {
                spacing: 2
                Text {
                    anchors.right: parent.right
                    text: "Selected to Clean"
                    font.pointSize: Theme.captionSize
                    color: Theme.secondary
                }
                Text {
                    objectName: "selectedSizeText"
                    anchors.right: parent.right
                    text: root.selectedSizeText
                    font.pointSize: Theme.title2Size
                    font.weight: Font.DemiBold
                    color: Theme.blue
                }
            }
        }
        Divider {}

        // Content: the scan ring, the items, or the empty state
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            CleaningScanningProgressView {
                anchors.fill: parent
                visible: root.isScanning
                progress: root.viewModel.scanningProgress
                scanType: root.selectedScanType
                scanTitle: root.selectedScanTitle
            }

            ColumnLayout {
                objectName: "cleaningItemList"
                anchors.fill: parent
                visible: !root.isScanning && root.itemCount > 0
                spacing: 0

                // The list's one section header.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.preferredHeight: 36
                    Layout.minimumHeight: 36
                    Text {
                        objectName: "itemsHeaderText"
                        text: "Items to Clean (" + root.itemCount + ")"
                        font.pointSize: Theme.headlineSize
                        font.weight: Font.DemiBold
                        color: Theme.primary
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    // Results stay those of the scan that made them; a different type chosen
                    // since says so until it is scanned.
                    Text {
                        objectName: "resultsFromScanText"
                        Layout.fillWidth: true
                        visible: root.selectedScanType !== root.viewModel.currentScanType
                        text: "From the last " + CleaningTypes.scanTypeTitle(root.viewModel.currentScanType)
                              + " scan. Press Scan Now to scan " + root.selectedScanTitle + "."
                        elide: Text.ElideRight
                        font.pointSize: Theme.captionSize
                        color: Theme.orange
                    }
                    Item { Layout.fillWidth: true }
                    Row {
                        spacing: 2
                        Repeater {
                            model: [{ map: false, symbol: "list.bullet", name: "listToggle" },
                                    { map: true, symbol: "rectangle.on.rectangle", name: "sizeMapToggle" }]
                            PlainRadioButton {
                                id: toggleButton
                                required property var modelData
                                objectName: modelData.name
                                text: modelData.map ? "Show as size map" : "Show as list"
                                checked: root.showSizeMap === modelData.map
                                implicitWidth: 26
                                implicitHeight: 22
                                background: Rectangle {
                                    radius: 5
                                    color: root.showSizeMap === toggleButton.modelData.map ? Theme.blue : Theme.withOpacity(Theme.blue, 0.1)
                                }
                                contentItem: SymbolIcon {
                                    symbol: toggleButton.modelData.symbol
                                    size: Theme.captionSize
                                    color: root.showSizeMap === toggleButton.modelData.map ? "white" : Theme.primary
                                }
                                onClicked: root.showSizeMap = modelData.map
                            }
                        }
                    }
                    PlainButton {
                        objectName: "toggleAllButton"
                        text: "Toggle All"
                        implicitWidth: implicitContentWidth + 8
                        implicitHeight: implicitContentHeight + 6
                        contentItem: Text {
                            text: "Toggle All"
                            font.pointSize: Theme.captionSize
                            color: Theme.blue
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: root.viewModel.toggleAll()
                    }
                }
                CleaningSizeMap {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.margins: 8
                    visible: root.showSizeMap
                    model: root.showSizeMap ? root.viewModel.cleanableItems : null
                    // "Never clean this" is offered only when the view model keeps an exclusion list.
                    canExclude: true
                    onToggleRequested: (itemId) => root.viewModel.toggleSelection(itemId)
                    onDiscussRequested: (itemId) => {
                        root.viewModel.setSelectedItemForChat(itemId)
                        root.openChatSheet("item")
                    }
                    onExcludeRequested: (itemId) => root.viewModel.excludeItem(itemId)
                }
                ListView {
                    id: itemList
                    objectName: "cleaningItemListView"
                    visible: !root.showSizeMap
                    onHeightChanged: root.scrollToPendingRow()
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    reuseItems: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.viewModel.cleanableItems
                    ScrollBar.vertical: ScrollBar {}
                    delegate: CleaningItemRow {
                        required property int index
                        required property string itemId
                        objectName: "cleaningItemRow_" + index
                        width: ListView.view.width
                        readonly property var chatItem: root.viewModel.selectedItemForChat
                        isChatting: chatItem?.itemId === itemId
                        onToggleAction: root.viewModel.toggleSelection(itemId)
                        onExcludeAction: root.viewModel.excludeItem(itemId)
                        onChatAction: {
                            root.viewModel.setSelectedItemForChat(itemId)
                            root.openChatSheet("item")
                        }
                    }
                }
            }

            Column {
                objectName: "emptyState"
                anchors.centerIn: parent
                width: parent.width - 64
                visible: !root.isScanning && root.itemCount === 0
                spacing: 16
                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    objectName: "emptyStateIcon"
                    symbol: CleaningTypes.scanTypeIcon(root.selectedScanType)
                    size: 48
                    color: Theme.secondary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Click 'Scan Now' to find cleanable items"
                    font.pointSize: Theme.bodySize
                    color: Theme.secondary
                }
                Text {
                    objectName: "emptyStateSelectedText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Selected: " + root.selectedScanTitle
                    font.pointSize: Theme.captionSize
                    color: Theme.blue
                }
                Text {
                    objectName: "permissionWarningText"
                    width: parent.width
                    visible: root.viewModel.permissionWarning !== ""
                    text: root.viewModel.permissionWarning
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pointSize: Theme.captionSize
                    color: Theme.orange
                }
                Text {
                    objectName: "errorMessageText"
                    width: parent.width
                    visible: root.viewModel.errorMessage !== ""
                    text: root.viewModel.errorMessage
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pointSize: Theme.captionSize
                    color: Theme.red
                }
            }
        }

        CleaningProgressView {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            visible: root.isCleaning || root.viewModel.cleaningProgress > 0
            progress: root.viewModel.cleaningProgress
            isCleaning: root.isCleaning
            cleanedSize: root.viewModel.cleanedSize
        }

        // Actions
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 16
            spacing: 20
            BarButton {
                id: scanButton
                objectName: "scanButton"
                text: root.isScanning ? "Scanning..." : "Scan Now"
                symbol: CleaningTypes.scanTypeIcon(root.selectedScanType)
                busy: root.isScanning
                enabled: !root.isScanning && !root.isCleaning
                onClicked: root.viewModel.startScan(root.selectedScanType)
            }
            BarButton {
                objectName: "cancelScanButton"
                visible: root.isScanning
                text: "Cancel"
                symbol: "xmark.circle.fill"
                Accessible.description: "Stop the scan"
                onClicked: root.viewModel.cancelScan()
            }
            BarButton {
                id: cleanButton
                objectName: "cleanButton"
                prominent: true
                text: "Clean Selected"
                caption: "(" + root.selectedSizeText + ")"
                busy: root.isCleaning
                busyScale: 0.8
                enabled: root.selectedSize !== 0 && !root.isCleaning && !root.isScanning
                onClicked: {
                    if (root.selectedSize < 1)
                        return
                    root.showingAlert = true
                }
            }
        }
    }

    ConfirmCleanAlert {
        id: confirmAlert
        sizeText: root.selectedSizeText
        onClosed: root.showingAlert = false
        onConfirmed: root.viewModel.cleanSelected()
    }

    DeletionFailureSheet {
        id: failureSheet
        failures: root.viewModel.deletionFailures
        // The deletion that opened it disabled the button that started it; the focus goes back
        // to that button, or to "Scan Now" when nothing is left to clean.
        focusReturn.fallback: cleanButton.enabled ? cleanButton : scanButton
        onClosed: {
            root.viewModel.showFailureSheet = false
        }
    }

    Component {
        id: fileChatSheet
        ChatSheet {
            id: sheet
            objectName: "fileChatSheet"
            chat: FileChatViewModel { id: fileChat }
            placeholder: "Ask about this file..."
            highlightColor: Theme.blue
            showsSender: true
            // The item's record, or undefined while none is chosen.
            property var chatItem: root.viewModel.selectedItemForChat
            // Takes the item off this and every later scan, then closes the chat.
            headerActionText: chatItem ? "Never clean this" : ""
            onHeaderActionClicked: {
                root.viewModel.excludeItem(chatItem.itemId)
                sheet.close()
            }
            onAboutToShow: {
                if (chatItem)
                    fileChat.setUpChat(chatItem)
            }
            onDismissed: {
                root.chatClosed("item")
                sheet.destroy()
            }
        }
    }
    Component {
        id: generalScanChatSheet
        ChatSheet {
            id: sheet
            objectName: "generalScanChatSheet"
            chat: GeneralScanChatViewModel { id: scanChat }
            title: "Discuss Scan Results with A.I"
            titleIcon: "sparkles.rectangle.stack.fill"
            accentColor: Theme.indigo
            userColor: Theme.indigo
            showsSender: true
            placeholder: "Ask about the scan results..."
            minimumWidth: 520
            minimumHeight: 440
            onAboutToShow: scanChat.setUpChatForScanResult(root.viewModel)
            onDismissed: {
                root.chatClosed("general")
                sheet.destroy()
            }
        }
    }

    // The "Never clean this" paths, each with a way back.
    ExcludedPathsPopup {
        id: excludedPopup
        viewModel: root.viewModel
    }
}
