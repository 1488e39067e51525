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
    color: "black"

    Component {
        id: viewModelFactory
        SidebarViewModel {}
    }
    onIsOpenChanged: {
        if (!root.isOpen)
            return
        const previous = root.viewModel
        root.viewModel = viewModelFactory.createObject(root)
        if (previous)
            previous.destroy()
    }

    // Dims the part of the window beside the panel.
    Rectangle {
        objectName: "sidebarBackdrop"
        x: root.width
        width: root.parent ? Math.max(0, root.parent.width - root.x - root.width) : 0
        height: root.height
        color: Theme.withOpacity("black", 0.3)
        MouseArea { anchors.fill: parent; onClicked: root.closeRequested() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            Item {
                objectName: "sidebarCloseButton"
                implicitWidth: 28; implicitHeight: 28
                SymbolIcon { anchors.centerIn: parent; symbol: "xmark.circle.fill"; size: Theme.title2Size; color: "white" }
                MouseArea { anchors.fill: parent; onClicked: root.closeRequested() }
            }
            Item { Layout.fillWidth: true }
            // A quiet mark while the server is out of reach; the local modes keep working.
            Text {
                objectName: "offlineMark"
                visible: root.viewModel !== null && root.viewModel.isOffline
                text: "Offline"
                color: "gray"
                font.pixelSize: Theme.captionSize
            }
            BusyIndicator {
                objectName: "sidebarProgress"
                visible: root.viewModel !== null && root.viewModel.isLoading
                running: visible
                implicitWidth: 24; implicitHeight: 24
                palette.dark: "white"
            }
        }

        Text {
            objectName: "profileEmail"
            Layout.fillWidth: true
            visible: root.viewModel !== null && root.viewModel.hasUserProfile
            text: root.viewModel ? root.viewModel.userEmail : ""
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: Theme.headlineSize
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
                MenuButton { icon: "house"; title: "Home" }
                Text { text: "ACCOUNT"; color: Theme.gray; font.pixelSize: Theme.captionSize; Layout.topMargin: 10; Layout.leftMargin: 12 }
                MenuButton { icon: "envelope"; title: "Change Email"; onAction: root.showingEmailChange = true }
                MenuButton { icon: "key"; title: "Change Password"; onAction: root.showingPasswordChange = true }
                MenuButton { icon: "trash"; title: "Delete Account"; color: Theme.red; onAction: root.showingDeleteAccount = true }
                Text { text: "SUPPORT"; color: Theme.gray; font.pixelSize: Theme.captionSize; Layout.topMargin: 10; Layout.leftMargin: 12 }
                MenuButton { icon: "exclamationmark.bubble"; title: "Submit Report"; onAction: root.showingReportSheet = true }
                MenuButton {
                    icon: "list.bullet"
                    title: "My Reports"
                    onAction: {
                        if (root.viewModel)
                            root.viewModel.fetchReports()
                        root.showingReportsList = true
                    }
                }
            }
        }

        MenuButton {
            icon: "arrow.left.square"
            title: "Logout"
            color: Theme.red
            onAction: {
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
        sheetColor: Theme.windowBackground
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
        sheetColor: Theme.windowBackground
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
        sheetColor: Theme.windowBackground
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
        sheetColor: Theme.windowBackground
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
        sheetColor: Theme.windowBackground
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
