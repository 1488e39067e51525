pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The account sidebar: a 280-point panel at the left of the main window; the rest of the window
// is dimmed and a click there closes it. A new SidebarViewModel is made at every opening.
Rectangle {
    id: root
    signal closeRequested()
    property bool isOpen: false
    required property Accounts accounts
    property SidebarViewModel viewModel: null

    property bool showingReportSheet: false
    property bool showingEmailChange: false
    property bool showingPasswordChange: false
    property bool showingReportsList: false
    property bool showingDeleteAccount: false
    property string currentPasswordForEmail
    property string newEmail
    property string currentPassword
    property string newPassword
    property string confirmPassword
    property string reportTitle
    property string reportMessage
    property string deletePasswordConfirm

    width: 280
    color: Theme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "Account menu"
    // Escape closes the panel; the keyboard enters it when it opens.
    Keys.onEscapePressed: root.closeRequested()

    Component {
        id: viewModelFactory
        SidebarViewModel { accounts: root.accounts }
    }
    onIsOpenChanged: {
        if (!root.isOpen)
            return
        const previous = root.viewModel
        root.viewModel = viewModelFactory.createObject(root)
        if (previous)
            previous.destroy()
        closeButton.forceActiveFocus(Qt.TabFocusReason)
    }

    // Dims the part of the window beside the panel.
    Rectangle {
        objectName: "sidebarBackdrop"
        x: root.width
        width: root.parent ? Math.max(0, root.parent.width - root.x - root.width) : 0
        height: root.height
        color: Theme.scrim
        // A click beside the panel closes it; the keyboard closes it with Escape or "Close".
        MouseArea { objectName: "backdropArea"; anchors.fill: parent; onClicked: root.closeRequested() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            IconButton {
                id: closeButton
                objectName: "sidebarCloseButton"
                text: "Close"
                Accessible.description: "Close the account menu"
                symbol: "xmark.circle.fill"
                tint: Theme.primary
                onClicked: root.closeRequested()
            }
            Item { Layout.fillWidth: true }
            // A quiet mark while the server is out of reach; the local modes keep working.
            Text {
                objectName: "offlineMark"
                visible: root.viewModel !== null && root.viewModel.isOffline
                text: "Offline"
                color: Theme.secondary
                font.pointSize: Theme.captionSize
            }
            BusyIndicator {
                objectName: "sidebarProgress"
                visible: root.viewModel !== null && root.viewModel.isLoading
                running: visible
                implicitWidth: 24; implicitHeight: 24
                palette.dark: Theme.primary
            }
        }

        Text {
            objectName: "profileEmail"
            Layout.fillWidth: true
            visible: root.viewModel !== null && root.viewModel.hasUserProfile
            text: root.viewModel ? root.viewModel.userEmail : ""
            elide: Text.ElideRight
            color: Theme.primary
            font.pointSize: Theme.headlineSize
            font.bold: true
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: menu.implicitHeight
            clip: true
            ColumnLayout {
                id: menu
                width: parent.width
                spacing: 2
                MenuButton { symbol: "house"; title: "Home"; Accessible.description: "Back to the main window"; onClicked: root.closeRequested() }
                Text { text: "ACCOUNT"; color: Theme.secondary; Accessible.role: Accessible.Heading; Accessible.name: text; font.pointSize: Theme.captionSize; Layout.topMargin: 10; Layout.leftMargin: 12 }
                MenuButton { symbol: "envelope"; title: "Change Email"; onClicked: root.showingEmailChange = true }
                MenuButton { symbol: "key"; title: "Change Password"; onClicked: root.showingPasswordChange = true }
                MenuButton { symbol: "trash"; title: "Delete Account"; tint: Theme.red; onClicked: root.showingDeleteAccount = true }
                Text { text: "SUPPORT"; color: Theme.secondary; Accessible.role: Accessible.Heading; Accessible.name: text; font.pointSize: Theme.captionSize; Layout.topMargin: 10; Layout.leftMargin: 12 }
                MenuButton { symbol: "exclamationmark.bubble"; title: "Submit Report"; onClicked: root.showingReportSheet = true }
                MenuButton {
                    symbol: "list.bullet"
                    title: "My Reports"
                    onClicked: {
                        if (root.viewModel)
                            root.viewModel.fetchReports()
                        root.showingReportsList = true
                    }
                }
            }
        }

        MenuButton {
            symbol: "arrow.left.square"
            title: "Logout"
            tint: Theme.red
            onClicked: {
                if (root.viewModel)
                    root.viewModel.signOut()
                root.closeRequested()
            }
        }
    }

    SheetPopup {
        objectName: "reportSheet"
        shown: root.showingReportSheet
        sheetWidth: 400; sheetHeight: 300
        onDismissed: root.showingReportSheet = false
        content: Component {
            ReportSheetView {
                title: root.reportTitle
                message: root.reportMessage
                onTitleChanged: root.reportTitle = title
                onMessageChanged: root.reportMessage = message
                onCancel: root.showingReportSheet = false
                onSubmit: {
                    root.viewModel.sendReport(root.reportTitle, root.reportMessage)
                    root.reportTitle = ""
                    root.reportMessage = ""
                    root.showingReportSheet = false
                }
            }
        }
    }

    SheetPopup {
        objectName: "emailChangePopup"
        shown: root.showingEmailChange
        sheetWidth: 400; sheetHeight: 200
        onDismissed: root.showingEmailChange = false
        content: Component {
            EmailChangeSheet {
                currentPassword: root.currentPasswordForEmail
                newEmail: root.newEmail
                onCurrentPasswordChanged: root.currentPasswordForEmail = currentPassword
                onNewEmailChanged: root.newEmail = newEmail
                onCancel: root.showingEmailChange = false
                onChange: {
                    root.viewModel.updateEmail(root.currentPasswordForEmail, root.newEmail)
                    root.currentPasswordForEmail = ""
                    root.newEmail = ""
                    root.showingEmailChange = false
                }
            }
        }
    }

    SheetPopup {
        objectName: "passwordChangePopup"
        shown: root.showingPasswordChange
        sheetWidth: 400; sheetHeight: 250
        onDismissed: root.showingPasswordChange = false
        content: Component {
            PasswordChangeSheet {
                currentPassword: root.currentPassword
                newPassword: root.newPassword
                confirmPassword: root.confirmPassword
                onCurrentPasswordChanged: root.currentPassword = currentPassword
                onNewPasswordChanged: root.newPassword = newPassword
                onConfirmPasswordChanged: root.confirmPassword = confirmPassword
                onCancel: root.showingPasswordChange = false
                onChange: {
                    // Differing passwords raise the alert and keep the sheet and its fields.
                    if (!root.viewModel.changePassword(root.currentPassword, root.newPassword, root.confirmPassword))
                        return
                    root.currentPassword = ""
                    root.newPassword = ""
                    root.confirmPassword = ""
                    root.showingPasswordChange = false
                }
            }
        }
    }

    SheetPopup {
        objectName: "deleteAccountPopup"
        shown: root.showingDeleteAccount
        sheetWidth: 400; sheetHeight: 220
        onDismissed: root.showingDeleteAccount = false
        content: Component {
            DeleteAccountSheet {
                password: root.deletePasswordConfirm
                onPasswordChanged: root.deletePasswordConfirm = password
                onCancel: root.showingDeleteAccount = false
                onDeleteAccount: {
                    root.viewModel.removeAccount(root.deletePasswordConfirm)
                    root.deletePasswordConfirm = ""
                    root.showingDeleteAccount = false
                }
            }
        }
    }

    SheetPopup {
        objectName: "reportsListPopup"
        shown: root.showingReportsList
        sheetWidth: 500; sheetHeight: 400
        onDismissed: root.showingReportsList = false
        content: Component {
            ReportsListView {
                reports: root.viewModel ? root.viewModel.reports : []
                onIsPresentedChanged: if (!isPresented) root.showingReportsList = false
            }
        }
    }

    MessageAlert {
        objectName: "sidebarAlert"
        shown: root.viewModel !== null && root.viewModel.showAlert
        text: root.viewModel ? root.viewModel.errorMessage : ""
        onDismissed: if (root.viewModel) root.viewModel.showAlert = false
    }
}
