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
    readonly property ContentState state: ContentState {}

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

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 32
            color: Theme.withOpacity(Theme.blue, 0.05)

            ColumnLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    Item {
                        objectName: "sidebarButton"
                        implicitWidth: 28
                        implicitHeight: 28
                        SymbolIcon {
                            anchors.centerIn: parent
                            symbol: "line.3.horizontal"
                            size: Theme.titleSize
                            color: Theme.primary
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.showSidebar = !root.showSidebar
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "appTitle"
                        text: "VelmoraAI"
                        font.pixelSize: 30
                        font.bold: true
                        color: "white"
                    }
                    Item { Layout.fillWidth: true }
                    // Balances the sidebar button so the title sits in the middle.
                    Item { implicitWidth: 28 }
                }

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    spacing: 6
                    Repeater {
                        model: ModeTypes.allCases
                        ModePickerButton {
                            required property string modelData
                            mode: modelData
                            isSelected: modelData === root.currentMode
                            onAction: root.currentMode = modelData
                        }
                    }
                }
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
            Layout.fillWidth: true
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
            height: parent.height
            x: root.showSidebar ? 0 : -width
            isOpen: root.showSidebar
            onCloseRequested: root.showSidebar = false
            Behavior on x { SpringAnimation { spring: 4; damping: 1.0; epsilon: 0.5 } }
        }
    }
}
