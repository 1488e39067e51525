pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velmora

// The main window content: header with the sidebar button, title and mode picker, a divider, and
// the main view of the current mode. The view models live in `state` for this view's life.
Item {
    id: root
    objectName: "contentView"
    property string currentMode: "Overview"
    property bool showSidebar: false
    required property Machine machine
    // For the account sidebar.
    required property Accounts accounts
    readonly property ContentState state: ContentState { machine: root.machine }

    Rectangle { anchors.fill: parent; color: Theme.background }

    // A row of the overview asked to be shown in its mode (and maybe discussed): switch, then
    // point the freshly loaded mode view at the row.
    property var pendingJump: null
    function jumpTo(mode, target, kind, chat, prompt) {
        root.pendingJump = { mode: mode, target: target, kind: kind, chat: chat, prompt: prompt }
        if (root.currentMode === mode)
            root.applyPendingJump()
        else
            root.currentMode = mode
    }
    function applyPendingJump() {
        const jump = root.pendingJump
        const view = modeLoader.item
        if (!jump || !view || jump.mode !== root.currentMode)
            return
        root.pendingJump = null
        if (jump.mode === "Performance") {
            const performance = view as PerformanceMainView
            performance.selectType(jump.kind)
            if (jump.chat) {
                if (jump.prompt)
                    performance.askAI(jump.prompt)
                else
                    performance.discuss()
            }
        } else if (jump.mode === "Protection") {
            const protection = view as ProtectionMainView
            protection.select(jump.kind)
            const item = protection.items[jump.kind]
            if (jump.chat && item)
                protection.discuss(item.itemId)
        } else if (jump.mode === "Cleaning") {
            const cleaning = view as CleaningMainView
            cleaning.selectedScanType = cleaning.viewModel.currentScanType
            cleaning.showCategory(jump.target)
            if (jump.chat)
                cleaning.openChatSheet("general")
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // While the account sidebar is open, the keyboard stays in it.
        enabled: !root.showSidebar

        // A compact header: the sidebar button, the name and the mode picker in one row.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 16
            color: Theme.withOpacity(Theme.blue, 0.05)

            RowLayout {
                id: header
                anchors.centerIn: parent
                width: Math.min(parent.width - 24, Theme.maximumContentWidth)
                spacing: 12

                IconButton {
                    id: sidebarButton
                    objectName: "sidebarButton"
                    text: root.showSidebar ? "Close account menu" : "Account menu"
                    Accessible.description: "Account, reports and sign-out"
                    symbol: "line.3.horizontal"
                    size: Theme.title2Size
                    tint: Theme.primary
                    onClicked: root.showSidebar = !root.showSidebar
                }
                Text {
                    objectName: "appTitle"
                    text: "Velmora"
                    font.pointSize: Theme.title2Size
                    font.bold: true
                    color: Theme.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                RowLayout {
                    objectName: "modePicker"
                    spacing: 6
                    Accessible.role: Accessible.PageTabList
                    Accessible.name: "Modes"
                    Repeater {
                        model: ModeTypes.allCases
                        ModePickerButton {
                            required property string modelData
                            mode: modelData
                            isSelected: modelData === root.currentMode
                            onClicked: root.currentMode = modelData
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                // Balances the button and the name so the picker sits in the middle.
                Item { implicitWidth: sidebarButton.implicitWidth + 12 + titleMetrics.width }
                TextMetrics { id: titleMetrics; text: "Velmora"; font.pointSize: Theme.title2Size; font.bold: true }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.divider
        }

        BoundLoader {
            id: modeLoader
            objectName: "modeLoader"
            // On a wide screen the content stops widening, centred, so labels stay near their values.
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.maximumContentWidth
            Layout.alignment: Qt.AlignHCenter
            Layout.fillHeight: true
            sourceComponent: root.currentMode === "Performance" ? performanceView
                           : root.currentMode === "Protection" ? protectionView
                           : root.currentMode === "Cleaning" ? cleaningView
                           : overviewView
            onLoaded: root.applyPendingJump()
        }
    }

    Component {
        id: overviewView
        OverviewMainView {
            viewModel: root.state.overviewVM
            onShowRequested: (mode, target, kind, chat, prompt) => root.jumpTo(mode, target, kind, chat, prompt)
        }
    }
    Component {
        id: cleaningView
        CleaningMainView { viewModel: root.state.cleaningVM }
    }
    Component {
        id: performanceView
        PerformanceMainView { viewModel: root.state.performanceVM }
    }
    Component {
        id: protectionView
        ProtectionMainView { viewModel: root.state.protectionVM }
    }

    Item {
        id: sidebarLayer
        anchors.fill: parent
        visible: root.showSidebar || sidebar.x > -sidebar.width
        SidebarViews {
            id: sidebar
            objectName: "sidebar"
            accounts: root.accounts
            height: parent.height
            x: root.showSidebar ? 0 : -width
            isOpen: root.showSidebar
            onCloseRequested: {
                root.showSidebar = false
                sidebarButton.forceActiveFocus(Qt.TabFocusReason)
            }
            Behavior on x { SpringAnimation { spring: 4; damping: 1.0; epsilon: 0.5 } }
        }
    }
}
