#pragma once

// The keyboard side of a window test: who holds the focus, Tab until a control has it, and key
// presses delivered as a user's would be (to the window, reaching the focused item).

#include "WindowHarness.h"

#include <QQuickItem>
#include <QTest>

namespace velmora::testing {

inline QQuickItem* focusedItem(WindowHarness& h)
{
    return h.window() ? h.window()->activeFocusItem() : nullptr;
}

// The object name of the focused item, or of its nearest named ancestor (a drawn button's
// ButtonArea carries no name of its own).
inline QString focusedName(WindowHarness& h)
{
    for (QQuickItem* i = focusedItem(h); i; i = i->parentItem()) {
        if (!i->objectName().isEmpty())
            return i->objectName();
    }
    return {};
}

// True when the focused item lies inside `container` (a popup's item, a panel).
inline bool focusInside(WindowHarness& h, const QQuickItem* container)
{
    for (QQuickItem* i = focusedItem(h); i; i = i->parentItem()) {
        if (i == container)
            return true;
    }
    return false;
}

inline void press(WindowHarness& h, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(h.window(), Qt::Key(key), modifiers);
    WindowHarness::settle(40);
}

inline void typeText(WindowHarness& h, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(h.window(), c.toLatin1());
    WindowHarness::settle(20);
}

// Presses Tab until the control named `name` holds the focus; false if it never does within
// `maxPresses` (the control cannot be reached by keyboard).
inline bool tabTo(WindowHarness& h, const QString& name, int maxPresses = 150)
{
    for (int i = 0; i <= maxPresses; ++i) {
        if (focusedName(h) == name)
            return true;
        press(h, Qt::Key_Tab);
    }
    return false;
}

} // namespace velmora::testing
