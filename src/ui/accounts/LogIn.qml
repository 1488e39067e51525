pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The window's root gate. It owns the one sign-in session; signing out swaps ContentView (and the
// mode view models it owns) out for the sign-in form, and the next sign-in builds a fresh one.
Item {
    id: root
    objectName: "logIn"
    required property Machine machine
    required property Accounts accounts
    readonly property LogInViewModel vm: LogInViewModel { accounts: root.accounts }
    property bool signIn: false
    property bool showForgotPassword: false
    readonly property string screen: root.vm.isCheckingAuthState ? "loading"
                                    : (root.vm.isUserLoggedIn && root.vm.isEmailVerified) ? "main"
                                    : "form"

    BoundLoader {
        id: screenLoader
        objectName: "gateLoader"
        anchors.fill: parent
        // The keyboard starts in the shown screen (the sign-in form's address field).
        focus: true
        sourceComponent: root.screen === "loading" ? loadingComponent
                       : root.screen === "main" ? mainComponent
                       : formComponent
    }

    Component {
        id: loadingComponent
        LoadingViews {}
    }

    Component {
        id: mainComponent
        Item {
            // While a notice is up, the keyboard reaches only the notice.
            ContentView {
                anchors.fill: parent
                enabled: !noticeView.visible
                machine: root.machine
                accounts: root.accounts
            }
            NoticeOverlayView {
                id: noticeView
                anchors.fill: parent
                visible: root.vm.pendingNotices.length > 0
                onVisibleChanged: if (visible) forceActiveFocus()
                notice: root.vm.pendingNotices.length > 0 ? root.vm.pendingNotices[0] : ({})
                onAgree: root.vm.agreeToNotice(notice.id)
            }
        }
    }

    Component {
        id: formComponent
        SignInForm {
            vm: root.vm
            onSignUpRequested: {
                root.vm.clearForm()
                root.signIn = !root.signIn
            }
            onForgotPasswordRequested: root.showForgotPassword = true
        }
    }

    // The two sheets of the sign-in form; each builds its content when it opens.
    SheetPopup {
        id: registerSheet
        objectName: "registerSheet"
        shown: root.signIn && root.screen === "form"
        sheetWidth: 600
        sheetHeight: 800
        onDismissed: root.signIn = false
        content: Component {
            Register {
                accounts: root.accounts
                onDismissRequested: root.signIn = false
                onAccountCreated: email => root.vm.email = email
            }
        }
    }

    SheetPopup {
        id: forgotSheet
        objectName: "forgotPasswordSheet"
        shown: root.showForgotPassword && root.screen === "form"
        sheetWidth: 600
        sheetHeight: 800
        onDismissed: root.showForgotPassword = false
        content: Component {
            ForgotPasswordView {
                accounts: root.accounts
                vm: root.vm
                onDismissRequested: root.showForgotPassword = false
            }
        }
    }
}
