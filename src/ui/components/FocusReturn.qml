import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Velmora

// Gives the keyboard focus back to the control that opened a popup once it closes, however it
// closes (Escape, a button, Return), instead of leaving it on the window. A popup holds one as
// `readonly property FocusReturn focusReturn: FocusReturn { popup: root }`.
QtObject {
    id: root
    // The Popup, Dialog or Menu.
    required property QtObject popup
    // The control to return to when the one that opened the popup is gone or cannot take the
    // focus any more (a row cleaned away, a button disabled while cleaning).
    property Item fallback: null
    // The item that held the focus when the popup was about to show.
    property Item opener: null
    property bool openerHadVisualFocus: false
    property T.ApplicationWindow window: null

    function openerOf(item: Item): Item {
        // An entry of a context menu opens things as its menu closes: the menu's own opener is
        // the control the user came from.
        const entry = item ? item as T.MenuItem : null
        const menu = entry ? entry.menu as ContextMenu : null
        if (menu && menu.focusReturn.opener) {
            root.openerHadVisualFocus = menu.focusReturn.openerHadVisualFocus
            return menu.focusReturn.opener
        }
        return item
    }

    // The popup item holding `item` (a child of the window's overlay), or null.
    function popupItemOf(item: Item): Item {
        const overlay = root.popup.Overlay.overlay
        for (let i = item; i; i = i.parent) {
            if (i.parent === overlay)
                return i
        }
        return null
    }

    function canTakeFocus(item: Item): bool {
        // `visible` and `enabled` are false too when an ancestor hides or disables the item.
        return item !== null && item.visible && item.enabled
    }

    readonly property Connections watcher: Connections {
        target: root.popup
        function onAboutToShow() {
            root.window = root.popup.ApplicationWindow.window as T.ApplicationWindow
            const focused = root.window ? root.window.activeFocusItem : null
            const control = focused ? focused as T.Control : null
            // A control that a click never focuses got the focus from the keyboard: it gets it
            // back with its ring.
            root.openerHadVisualFocus = control !== null && (control.visualFocus || !(control.focusPolicy & Qt.ClickFocus))
            // Only a control the keyboard can reach is returned to, not the focus scope left
            // holding the focus when a control was disabled or removed.
            const opener = root.openerOf(focused)
            root.opener = opener && opener.activeFocusOnTab ? opener : null
        }
        function onClosed() {
            const target = root.canTakeFocus(root.opener) ? root.opener
                         : root.canTakeFocus(root.fallback) ? root.fallback : null
            root.opener = null
            // A popup opened from this one (a menu entry's sheet) keeps the focus it has.
            const focusedPopup = root.window ? root.popupItemOf(root.window.activeFocusItem) : null
            if (focusedPopup && focusedPopup !== root.popupItemOf(target))
                return
            if (!target)
                return
            const reason = root.openerHadVisualFocus || target === root.fallback ? Qt.TabFocusReason : Qt.OtherFocusReason
            target.forceActiveFocus(reason)
            // Qt may have handed the focus back already (its focus scope remembers it), without
            // the keyboard's reason: the ring shows only with it.
            const control = target as T.Control
            if (control && control.activeFocus)
                control.focusReason = reason
        }
    }
}
